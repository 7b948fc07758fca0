// Per-process data folders of the deck-control tests.
#include "DeckTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace decktest {

namespace {

// Builds a private folder tree for one test process and points the library at it through
// environment variables. The work is done once, on the first call of root, which a global triggers
// before main; the path helpers all derive from that root. Unless a log scenario is requested, a
// settings file that turns logging on is written too, and the tree is removed when the process
// exits.
std::string makeRoot()
{
    std::string r = std::string(ZAV_TEST_OUT) + "/deck-" + std::to_string(::getpid());
    // A process id can be reused, so leftovers of an earlier run are cleared first.
    std::filesystem::remove_all(r);
    std::filesystem::create_directories(r + "/common");
    std::filesystem::create_directories(r + "/user");
    std::filesystem::create_directories(r + "/scratch");
    setenv("ZAV_COMMON_DATA_DIR", (r + "/common").c_str(), 1);
    setenv("ZAV_USER_DATA_DIR", (r + "/user").c_str(), 1);
    // The log of every test process writes into the test folder, unless a
    // test runs a scenario of its own.
    if (!getenv("ZAV_DECK_LOG_SCENARIO")) {
        std::filesystem::create_directories(r + "/common/Morvane");
        std::filesystem::create_directories(r + "/log");
        std::ofstream(r + "/common/Morvane/config.xml")
            << "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n<MorvaneConfig>\n"
            << "    <HBW Type=\"0\">\n        <Advanced Type=\"0\">\n            <Debug Type=\"0\">\n"
            << "                <EnableLog Value=\"1\" Type=\"2\" />\n"
            << "                <DefaultLogName Type=\"1\">" << r << "/log/debugout.log</DefaultLogName>\n"
            << "            </Debug>\n        </Advanced>\n    </HBW>\n</MorvaneConfig>\n";
    }
    // Static because the exit handler is a plain function pointer and its lambda cannot capture
    // anything.
    static pid_t owner = ::getpid();
    std::atexit([] {
        // A forked child inherits the handler; the check keeps its exit from deleting the parent's
        // folders.
        if (::getpid() == owner)
            std::filesystem::remove_all(std::string(ZAV_TEST_OUT) + "/deck-" + std::to_string(owner));
    });
    return r;
}

// Set before main, before any settings store exists.
const std::string& gRoot = root();

} // namespace

// The local static is built on first use, so initialisers of other source files may call this
// before gRoot is set.
const std::string& root()
{
    static const std::string r = makeRoot();
    return r;
}

std::string commonFolder()
{
    return root() + "/common/";
}

std::string dataFolder()
{
    return root() + "/common/Morvane/";
}

std::string logFile()
{
    return root() + "/log/debugout.log";
}

std::string scratch(const std::string& name)
{
    return root() + "/scratch/" + name;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// True for folders as well as files.
bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int run(const std::string& command)
{
    int status = std::system(command.c_str());
    // A command ended by a signal, or one that could not be started, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace decktest
