// Reading the configuration program's command line and starting it (see
// ZWCHelperProgram.h).
#include "plugins/streaming/zwccommon/ZWCHelperProgram.h"

#include <cstdlib>
#include <fstream>
#include <spawn.h>

#include "plugins/streaming/zwccommon/ZWCText.h"

// Looks up one named value in a per-user key file and turns a command line into a running child
// process. StartHelperProgram passes its text through SplitCommandLine and hands the resulting
// array, with this process's environment, to posix_spawn. No state is kept between calls: a lookup
// opens the key file anew.
extern char** environ;

namespace {
// An XDG_CONFIG_HOME that is set but empty counts as unset.
std::string KeyFilePath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config) return std::string(config) + "/Zav/ZAV";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/Zav/ZAV";
}
}  // namespace

// The first matching line wins, and `value` stays untouched on false. Only the name goes through
// TrimText, so blanks after the '=' remain part of the value.
bool ReadZavKeyValue(const std::string& name, std::string& value) {
    std::ifstream in(KeyFilePath());
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (TrimText(line.substr(0, eq)) != name) continue;
        value = line.substr(eq + 1);
        // The value is at most 1,024 bytes, as the key's reader allows.
        if (value.size() > 1024) value.resize(1024);
        return true;
    }
    return false;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    // `any` records that an argument has begun, so "" yields an empty argument while a run of
    // blanks yields none.
    bool quoted = false, any = false;
    for (char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) args.push_back(current);
    return args;
}

bool StartHelperProgram(const std::string& commandLine) {
    const std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty() || args[0].empty()) return false;
    std::vector<char*> argv;
    // The pointers borrow from `args`, which must outlive the spawn call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = args[0].find('/') == std::string::npos
                       ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                       : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    return rc == 0;
}
