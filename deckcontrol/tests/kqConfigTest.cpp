// The XML settings store: value rules, the defaults of a new file, backups,
// recovery, and two programs sharing the file.
#include "deckcontrol/hbwBaseClass/TiXmlConfig.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"

#include "DeckTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace decktest;

namespace {

// A root with no keys in it. Opening this file gives an empty store, while a path with no file
// behind it would be filled with the defaults, so a test built on it sees only what it writes
// itself.
const char* const kMinimal =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\" ?>\n<MorvaneConfig>\n</MorvaneConfig>\n";

// A folder of its own for one test's settings file.
std::string folderFor(const std::string& name)
{
    // The result ends in a slash so that callers can append a file name directly. The backup and
    // save-as tests count on scratch(name) being this same folder.
    std::string f = scratch(name);
    std::filesystem::create_directories(f);
    return f + "/";
}

// For an opened store the handle is the object's own address. Keeping the typed pointer lets the
// tests look at pending and path besides calling the functions.
kqConfigHandle handle(TiXmlConfig* s)
{
    return reinterpret_cast<kqConfigHandle>(s);
}

// The caller owns the store and deletes it. A failed open comes back as null, so callers assert on
// the pointer before using it.
TiXmlConfig* minimalStore(const std::string& name)
{
    std::string path = folderFor(name) + "config.xml";
    writeFile(path, kMinimal);
    return kqConfigOpen(path.c_str());
}

// The return code is dropped, so the preset stands for "not found": a missing key or item leaves v
// at -77. An item that exists but has no value gives -1 instead.
int32_t dword(TiXmlConfig* s, const char* key, const char* name, int32_t preset = -77)
{
    int32_t v = preset;
    kqConfigDword(handle(s), key, name, &v, 0);
    return v;
}

// The last argument picks the direction, 1 to write and 0 to read. A refused write goes unnoticed
// here and shows only in a later read or flush.
void setDword(TiXmlConfig* s, const char* key, const char* name, int32_t v)
{
    kqConfigDword(handle(s), key, name, &v, 1);
}

} // namespace

TEST(kqConfig, FirstStartWritesTheDefaults)
{
    std::string folder = folderFor("first");
    std::string path = folder + "config.xml";
    TiXmlConfig* s = kqConfigOpen(path.c_str());
    ASSERT_NE(s, nullptr);
    // The open itself has put the defaults on disk, so nothing waits for a flush.
    EXPECT_EQ(s->pending, 0);
    std::string golden = folder + "golden.xml";
    // The expected file is built by a script from a table of defaults, apart from the C++ code,
    // and compared byte for byte. The single quotes keep the shell from eating the backslashes in
    // the folder argument.
    ASSERT_EQ(run(std::string(ZAV_PYTHON) + " " + ZAV_TEST_DIR + "/config_golden.py " + ZAV_TEST_DIR +
                  "/data/config_defaults.txt / 'C:\\Share\\inetpub' > " + golden),
              0);
    EXPECT_EQ(readFile(path), readFile(golden));
    EXPECT_EQ(run("xmllint --noout " + path), 0);
    EXPECT_FALSE(exists(folder + "config.000.xml"));
    EXPECT_EQ(dword(s, "HBW\\External0", "BaudRate"), 38400);
    EXPECT_EQ(dword(s, "HBW\\Control0", "EditOn"), 6);
    EXPECT_EQ(dword(s, "HBW\\Internal0", "EditOff"), 4);
    char text[KQ_MAX_PATH];
    int32_t length = 0;
    // The defaults hold no DefaultLogName, and a string read answers 3 for an item that is not
    // there.
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Advanced\\Debug", "DefaultLogName", text, &length, 0), 3);
    delete s;
}

TEST(kqConfig, ProcessStoreLivesInTheDataFolder)
{
    int32_t v = 31;
    EXPECT_EQ(kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\Test", "Process", &v, 1), 0);
    // A flush answers 1 when it wrote the file and 0 when it did not, so the 31 above has to be a
    // change from what the process store held.
    EXPECT_EQ(kqConfigFlush(KQ_CONFIG_PROCESS, nullptr), 1);
    EXPECT_NE(readFile(dataFolder() + "config.xml").find("<Process Value=\"31\" Type=\"2\" />"), std::string::npos);
}

TEST(kqConfig, DwordRules)
{
    TiXmlConfig* s = minimalStore("dword");
    ASSERT_NE(s, nullptr);
    int32_t v = 123;
    // Reading an absent item fails without touching v or marking the store as changed; a read
    // never creates a key.
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\External", "Preroll", &v, 0), -1);
    EXPECT_EQ(v, 123);
    EXPECT_EQ(s->pending, 0);
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\External", "Preroll", &v, 1), 0); // creates HBW, External, item
    EXPECT_EQ(s->pending, 1);
    EXPECT_EQ(kqConfigFlush(handle(s), nullptr), 1);
    EXPECT_EQ(readFile(s->path).find("<Preroll Value=\"123\" Type=\"2\" />") != std::string::npos, true);
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\External", "Preroll", &v, 1), 0);
    EXPECT_EQ(s->pending, 0); // the same value leaves the store clean
    // Swaps the last four characters for the newest backup's ending: config.xml becomes
    // config.000.xml.
    std::string backup = std::string(s->path).replace(std::string(s->path).size() - 4, 4, ".000.xml");
    // The flush that wrote 123 may have left this backup. With it gone, its absence after the next
    // flush shows that a clean store writes no backup.
    std::filesystem::remove(backup);
    EXPECT_EQ(kqConfigFlush(handle(s), nullptr), 0);
    EXPECT_FALSE(exists(backup));
    v = -5;
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\External", "Neg", &v, 1), 0);
    EXPECT_EQ(dword(s, "HBW\\External", "Neg"), -5);
    // The top bit is set, so as a signed number this is -1412567295. It has to survive being
    // written as text and parsed again.
    v = static_cast<int32_t>(0xABCDEF01u);
    kqConfigDword(handle(s), "HBW\\External", "Big", &v, 1);
    EXPECT_EQ(dword(s, "HBW\\External", "Big"), static_cast<int32_t>(0xABCDEF01u));
    EXPECT_EQ(dword(s, "HBW\\External\\", "Preroll"), -77);   // trailing backslash: not found
    EXPECT_EQ(dword(s, "HBW\\\\External", "Preroll"), -77);   // doubled backslash: not found
    EXPECT_EQ(dword(s, "HBW\\external", "Preroll"), -77);     // names are case-sensitive
    // With no place for the value the read still answers 0 for an existing item, so it can serve
    // as a test for presence.
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\External", "Preroll", nullptr, 0), 0);
    v = 1;
    EXPECT_EQ(kqConfigDword(handle(s), "Lonely", "Value", &v, 1), -1); // one-level keys are not made
    // Key parts and item names become XML element names, which cannot contain a space.
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\Bad Name", "Value", &v, 1), -1);
    delete s;
}

TEST(kqConfig, DwordWithoutValueOrNumber)
{
    std::string path = folderFor("novalue") + "config.xml";
    writeFile(path, "<?xml version=\"1.0\" ?>\n<MorvaneConfig><HBW Type=\"0\"><Debug Type=\"0\">"
                    "<A Type=\"2\" /><B Value=\"abc\" Type=\"2\" /></Debug></HBW></MorvaneConfig>\n");
    TiXmlConfig* s = kqConfigOpen(path.c_str());
    ASSERT_NE(s, nullptr);
    int32_t v = 9;
    // The same -1 as for an absent item, but here v is overwritten with -1. The return code alone
    // does not tell the two cases apart.
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\Debug", "A", &v, 0), -1);
    EXPECT_EQ(v, -1);
    v = 9;
    // A value that is no number still counts as found. The answer is 0 and v keeps the caller's 9,
    // so callers should set a default before reading.
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\Debug", "B", &v, 0), 0);
    EXPECT_EQ(v, 9);
    v = 0;
    EXPECT_EQ(kqConfigDword(handle(s), "HBW\\Debug", "B", &v, 1), 0); // "abc" counts as 0
    EXPECT_EQ(s->pending, 0);
    delete s;
}

TEST(kqConfig, StringWithoutTextReadsEmpty)
{
    std::string path = folderFor("notext") + "config.xml";
    writeFile(path, "<?xml version=\"1.0\" ?>\n<MorvaneConfig><HBW Type=\"0\"><Names Type=\"0\">"
                    "<Tape Type=\"1\" /><Reel Type=\"1\"></Reel></Names></HBW></MorvaneConfig>\n");
    TiXmlConfig* s = kqConfigOpen(path.c_str());
    ASSERT_NE(s, nullptr);
    for (const char* name : {"Tape", "Reel"}) {
        // Both start with leftovers, so a call that merely left them alone would fail the checks
        // for an empty text and a length of 0.
        char text[KQ_MAX_PATH] = "stale";
        int32_t length = 77;
        EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", name, text, &length, 0), 0) << name;
        EXPECT_STREQ(text, "") << name;
        EXPECT_EQ(length, 0) << name;
        EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", name, nullptr, &length, 0), 0) << name;
        EXPECT_EQ(length, 0) << name;
    }
    delete s;
}

TEST(kqConfig, StringRules)
{
    TiXmlConfig* s = minimalStore("string");
    ASSERT_NE(s, nullptr);
    char text[KQ_MAX_PATH] = "ABC";
    int32_t length = 0;
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Tape", text, &length, 1), 3); // key created
    char abc[] = "abc";
    // Texts are compared without regard to case: "abc" equals the stored "ABC", so the write
    // changes nothing and the old spelling is read back below.
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Tape", abc, &length, 1), 0);
    char out[KQ_MAX_PATH] = {0};
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Tape", out, &length, 0), 0);
    EXPECT_STREQ(out, "ABC");
    EXPECT_EQ(length, 3);
    // Without a buffer the call answers the length of the stored text, 3 for "ABC". That is the
    // same number as "not found", so this form cannot tell a three-character text from a missing
    // item.
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Tape", nullptr, &length, 0), 3);
    char other[] = "Reel 7";
    // Replacing a stored text answers the new length, here the 6 characters of "Reel 7".
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Tape", other, &length, 1), 6);
    EXPECT_EQ(length, 6);
    char empty[] = "";
    // An empty text does not create an item; the answer is the "not found" 3. A text that is not
    // empty, as in the next call, adds the item to the existing key and answers 0.
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Missing", empty, &length, 1), 3);
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Added", other, &length, 1), 0);
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Nope", out, &length, 0), 3);
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Nokey", "Nope", out, &length, 0), 3);
    std::string longText(400, 'x');
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Long", &longText[0], &length, 1), 0);
    EXPECT_EQ(kqConfigString(handle(s), "HBW\\Names", "Long", out, &length, 0), 0);
    EXPECT_EQ(length, 259); // strings keep at most 259 characters
    // These characters have a meaning in XML and must be escaped on the way out; xmllint below
    // would reject the file otherwise.
    char markup[] = "a<b>&\"c\"";
    kqConfigString(handle(s), "HBW\\Names", "Markup", markup, &length, 1);
    EXPECT_EQ(kqConfigFlush(handle(s), nullptr), 1);
    EXPECT_EQ(run(std::string("xmllint --noout ") + s->path), 0);
    delete s;
}

TEST(kqConfig, BinaryRules)
{
    TiXmlConfig* s = minimalStore("binary");
    ASSERT_NE(s, nullptr);
    uint8_t data[2] = {0x01, 0xAB};
    int32_t size = 2;
    // The first write, into a key that does not exist yet, answers 4; the same bytes again answer
    // 0.
    EXPECT_EQ(kqConfigBinary(handle(s), "HBW\\Bin", "Pair", data, &size, 1), 4);
    EXPECT_EQ(kqConfigBinary(handle(s), "HBW\\Bin", "Pair", data, &size, 1), 0);
    uint8_t out[8] = {0};
    // A size of 0 sets no limit, so the buffer must have room for the whole item. On return size
    // holds the number of bytes read.
    size = 0;
    EXPECT_EQ(kqConfigBinary(handle(s), "HBW\\Bin", "Pair", out, &size, 0), 2);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[1], 0xAB);
    // Only an item missing from an existing key gives -1. A missing key gives 0, the same as a
    // read that yields no bytes.
    EXPECT_EQ(kqConfigBinary(handle(s), "HBW\\Bin", "Missing", out, &size, 0), -1);
    EXPECT_EQ(kqConfigBinary(handle(s), "HBW\\NoKey", "Missing", out, &size, 0), 0);
    // Unlike strings, binary items do not report their length when the buffer is null.
    EXPECT_EQ(kqConfigBinary(handle(s), "HBW\\Bin", "Pair", nullptr, &size, 0), 0);
    std::string path = s->path;
    kqConfigFlush(handle(s), nullptr);
    // Bytes are stored as upper-case hex in the element's text, not in a Value attribute as
    // numbers are.
    EXPECT_NE(readFile(path).find("<Pair Type=\"3\">01AB</Pair>"), std::string::npos);
    delete s;
    // An odd last digit is ignored; a read never writes beyond the size asked.
    std::string odd = folderFor("odd") + "config.xml";
    writeFile(odd, "<MorvaneConfig><HBW Type=\"0\"><Bin Type=\"0\"><Odd Type=\"3\">01A</Odd>"
                   "<Many Type=\"3\">0102030405060708</Many></Bin></HBW></MorvaneConfig>");
    s = kqConfigOpen(odd.c_str());
    ASSERT_NE(s, nullptr);
    size = 0;
    EXPECT_EQ(kqConfigBinary(handle(s), "HBW\\Bin", "Odd", out, &size, 0), 1);
    EXPECT_EQ(out[0], 0x01);
    uint8_t small[3] = {0};
    // A size above 0 is the room in the buffer: 3 of the 8 stored bytes are copied, which fills
    // small exactly.
    size = 3;
    EXPECT_EQ(kqConfigBinary(handle(s), "HBW\\Bin", "Many", small, &size, 0), 3);
    EXPECT_EQ(small[2], 0x03);
    // Lower-case digits are accepted too: 10 * 16 + 15 = 175, which is 0xAF.
    EXPECT_EQ(kqHexPairToByte('a', 'f'), 0xAF);
    delete s;
}

TEST(kqConfig, SixFlushesLeaveFiveBackups)
{
    TiXmlConfig* s = minimalStore("backups");
    ASSERT_NE(s, nullptr);
    std::string folder = scratch("backups") + "/";
    std::string before;
    // Each flush moves the previous file to .000 and the older backups up by one. After round 6
    // the file holds 6, and .000 to .004 hold 5, 4, 3, 2 and 1; the empty starting file has
    // dropped off the end.
    for (int i = 1; i <= 6; ++i) {
        before = readFile(s->path);
        setDword(s, "HBW\\Count", "Flush", i);
        ASSERT_EQ(kqConfigFlush(handle(s), nullptr), 1);
    }
    for (int n = 0; n <= 4; ++n)
        EXPECT_TRUE(exists(folder + "config.00" + std::to_string(n) + ".xml")) << n;
    EXPECT_FALSE(exists(folder + "config.005.xml"));
    EXPECT_EQ(readFile(folder + "config.000.xml"), before);
    EXPECT_NE(readFile(folder + "config.000.xml").find("Value=\"5\""), std::string::npos);
    EXPECT_NE(readFile(folder + "config.004.xml").find("Value=\"1\""), std::string::npos);
    delete s;
}

TEST(kqConfig, UnreadableFileIsRecoveredFromABackup)
{
    std::string folder = folderFor("recover");
    std::string path = folder + "config.xml";
    writeFile(path, "<MorvaneConfig><broken");
    // There is no .000 file, so recovery has to search on past a gap in the numbers.
    writeFile(folder + "config.001.xml",
              "<MorvaneConfig><HBW Type=\"0\"><Saved Type=\"0\"><Value Value=\"42\" Type=\"2\" /></Saved></HBW>"
              "</MorvaneConfig>\n");
    TiXmlConfig* s = kqConfigOpen(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(dword(s, "HBW\\Saved", "Value"), 42);
    EXPECT_EQ(readFile(path), readFile(folder + "config.001.xml"));
    EXPECT_EQ(readFile(path + ".bad"), "<MorvaneConfig><broken");
    delete s;

    // No backup loads: the file is set aside and a new one made.
    std::string fresh = folderFor("nobackup") + "config.xml";
    writeFile(fresh, "not xml at all <<<");
    s = kqConfigOpen(fresh.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(readFile(fresh + ".bad"), "not xml at all <<<");
    // The value comes from the defaults, since nothing could be recovered.
    EXPECT_EQ(dword(s, "HBW\\Config", "Ports"), 6);
    delete s;
}

TEST(kqConfig, FileWithoutRootGivesNoStore)
{
    std::string path = folderFor("noroot") + "config.xml";
    writeFile(path, "<Other><HBW/></Other>\n");
    // Well-formed XML with a foreign root is not treated as damage: the open fails, and the file
    // is neither replaced by defaults nor changed.
    EXPECT_EQ(kqConfigOpen(path.c_str()), nullptr);
    EXPECT_EQ(readFile(path), "<Other><HBW/></Other>\n");
}

TEST(kqConfig, ReadOnlyFileKeepsChangesPending)
{
    TiXmlConfig* s = minimalStore("readonly");
    ASSERT_NE(s, nullptr);
    setDword(s, "HBW\\Ro", "Value", 1);
    ::chmod(s->path, 0444);
    EXPECT_EQ(kqConfigFlush(handle(s), s->path), 0);
    EXPECT_EQ(s->pending, 1);
    // The folder is still writable, so POSIX would allow a rename over the file whatever its mode.
    // The 0 shows that the mode of the file itself is respected.
    EXPECT_EQ(kqConfigFlush(handle(s), nullptr), 0); // never replaced while read-only
    EXPECT_EQ(s->pending, 1);
    ::chmod(s->path, 0644);
    EXPECT_EQ(kqConfigFlush(handle(s), nullptr), 1);
    EXPECT_EQ(s->pending, 0);
    delete s;
}

TEST(kqConfig, FailedWriteKeepsChangesPending)
{
    TiXmlConfig* s = minimalStore("vanish");
    ASSERT_NE(s, nullptr);
    std::string path = s->path;
    setDword(s, "HBW\\V", "Value", 5);
    std::filesystem::remove(path);
    EXPECT_EQ(kqConfigFlush(handle(s), nullptr), 0);
    EXPECT_EQ(s->pending, 1);
    // The file returns without the new value. The change is still held in memory, so the next
    // flush adds the 5 to what is now on disk.
    writeFile(path, kMinimal);
    EXPECT_EQ(kqConfigFlush(handle(s), nullptr), 1);
    EXPECT_NE(readFile(path).find("<Value Value=\"5\" Type=\"2\" />"), std::string::npos);
    delete s;
}

TEST(kqConfig, SaveAsMovesTheStore)
{
    TiXmlConfig* s = minimalStore("saveas");
    ASSERT_NE(s, nullptr);
    setDword(s, "HBW\\S", "Value", 8);
    std::string other = scratch("saveas") + "/copy.xml";
    // Given another path, the flush writes there and the store then belongs to that file, as
    // s->path shows.
    EXPECT_EQ(kqConfigFlush(handle(s), other.c_str()), 1);
    EXPECT_EQ(std::string(s->path), other);
    EXPECT_NE(readFile(other).find("Value=\"8\""), std::string::npos);
    EXPECT_EQ(s->pending, 0);
    delete s;
}

TEST(kqConfig, TwoStoresMergeTheirChanges)
{
    TiXmlConfig* a = minimalStore("merge");
    ASSERT_NE(a, nullptr);
    // Both stores load the file before either writes, so each starts without the other's change.
    TiXmlConfig* b = kqConfigOpen(a->path);
    ASSERT_NE(b, nullptr);
    setDword(a, "HBW\\External0", "EditMode", 2);
    setDword(b, "HBW\\External0", "LastTCType", 4);
    EXPECT_EQ(kqConfigFlush(handle(a), nullptr), 1);
    EXPECT_EQ(kqConfigFlush(handle(b), nullptr), 1);
    EXPECT_EQ(dword(b, "HBW\\External0", "EditMode"), 2); // b took over a's value
    setDword(a, "HBW\\External0", "Preroll", 90);
    EXPECT_EQ(kqConfigFlush(handle(a), nullptr), 1);
    // A third store reads the file afresh, so the values checked come from disk and not from the
    // memory of a or b.
    TiXmlConfig* c = kqConfigOpen(a->path);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(dword(c, "HBW\\External0", "EditMode"), 2);
    EXPECT_EQ(dword(c, "HBW\\External0", "LastTCType"), 4);
    EXPECT_EQ(dword(c, "HBW\\External0", "Preroll"), 90);
    delete a;
    delete b;
    delete c;
}

// Two programs write different values at the same time; both keep theirs.
TEST(kqConfig, TwoProcessesWritingAtOnceBothKeepTheirValues)
{
    // The file exists before the fork, so neither child starts by writing defaults.
    std::string path = folderFor("processes") + "config.xml";
    writeFile(path, kMinimal);
    const int rounds = 25;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Opened after the fork, so the children share only the file and no store in memory.
            TiXmlConfig* s = kqConfigOpen(path.c_str());
            // The exit code tells the parent what failed: 1 for no store, 2 for a flush that wrote
            // nothing. A null store also keeps the loop from running.
            int bad = s ? 0 : 1;
            for (int i = 0; i < rounds && !bad; ++i) {
                std::string name = std::string(c ? "B" : "A") + std::to_string(i);
                // Child 0 writes A0 to A24 as 0 to 24, child 1 writes B0 to B24 as 1000 to 1024.
                // Every round adds a new name, so every flush has something to write and must
                // answer 1.
                int32_t v = 1000 * c + i;
                kqConfigDword(handle(s), c ? "HBW\\Second" : "HBW\\First", name.c_str(), &v, 1);
                v = c;
                // Both children work in this one key but under different names, which tests
                // merging inside a key and not only of separate keys.
                kqConfigDword(handle(s), "HBW\\Shared", c ? "ByB" : "ByA", &v, 1);
                if (kqConfigFlush(handle(s), nullptr) != 1)
                    bad = 2;
            }
            // Leaves without running the exit handlers or flushing the output buffers inherited
            // from the parent's test run.
            _exit(bad);
        }
        children[c] = pid;
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    TiXmlConfig* s = kqConfigOpen(path.c_str());
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < rounds; ++i) {
        // A value lost by an overlapping flush would read as -77.
        EXPECT_EQ(dword(s, "HBW\\First", ("A" + std::to_string(i)).c_str()), i);
        EXPECT_EQ(dword(s, "HBW\\Second", ("B" + std::to_string(i)).c_str()), 1000 + i);
    }
    EXPECT_EQ(dword(s, "HBW\\Shared", "ByA"), 0);
    EXPECT_EQ(dword(s, "HBW\\Shared", "ByB"), 1);
    EXPECT_EQ(run("xmllint --noout " + path), 0);
    delete s;
}
