// The log: numbering, repeats, the ring of 999 entries, the file, forms and
// reads. Scenarios that depend on the switches a process loads at its first
// message run in a fresh process of this program.
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqTypes.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"

#include "DeckTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace decktest;

namespace {

// Collects what the log sends to its debug output during a test. The hook is a plain function with
// no state of its own, so the text has to live here.
std::string gDebug;

void capture(const char* text)
{
    gDebug += text;
}

struct Read {
    int32_t next = 0, number = 0, ym = 0, dd = 0, hm = 0, sm = 0;
    uint32_t code = 0;
    char text[1024] = {0};
};

// Asking for number -1 gives, in next, the number the next entry will get. In the tests below form
// 0 is a full line with time and code, 1 and 7 the bare text, 100 and 200 HTML, and 300 XML.
Read read(int32_t number, int32_t form, size_t room = 1024)
{
    Read r;
    r.next = kqLogRead(number, form, &r.number, &r.ym, &r.dd, &r.hm, &r.sm, &r.code, r.text, room);
    return r;
}

class kqLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing restarts the numbering at 0, which the entry numbers in the tests rely on.
        kqLogControl(KQ_LOG_CLEAR, nullptr);
        gDebug.clear();
        kqSetDebugOutput(capture);
    }
    // Unhooks capture, so messages logged between tests do not reach gDebug.
    void TearDown() override { kqSetDebugOutput(nullptr); }
};

// Runs this program again with one scenario test and its own data folders.
// A filter that selects nothing (a renamed test) also exits 0, so the answer
// is 0 only when exactly one test ran and passed.
int runScenario(const std::string& scenario)
{
    std::string exe = std::string(ZAV_BINARY_DIR) + "/deckcontrol/deckcontrol_tests";
    std::string out = scratch("scenario-" + scenario + ".txt");
    // The variable is set for the child process alone; without it the selected test skips itself.
    int status = run("ZAV_DECK_LOG_SCENARIO=" + scenario + " " + exe + " --gtest_filter=kqLogScenario.Run > " + out +
                     " 2>&1");
    if (status != 0)
        return status;
    std::string text = readFile(out);
    // A skipped test also exits 0, so the child's output has to show one test run, one passed and
    // none skipped.
    if (text.find("[==========] 1 test from 1 test suite ran.") == std::string::npos ||
        text.find("[  PASSED  ] 1 test.") == std::string::npos || text.find("[  SKIPPED ]") != std::string::npos)
        return -1;
    return 0;
}

} // namespace

TEST_F(kqLogTest, RepeatsAreCountedWhileAFileIsOpen)
{
    EXPECT_EQ(kqLogAdd(0, "same"), 0);
    // -2 says the text equals the previous one and was only counted.
    EXPECT_EQ(kqLogAdd(0, "same"), -2);
    EXPECT_EQ(kqLogAdd(0, "same"), -2);
    kqLog("other");
    // A different text ends the run and releases the count. It includes the first occurrence, so
    // one entry and two repeats make x3.
    EXPECT_NE(gDebug.find("[repeat x3]\nother"), std::string::npos) << gDebug;
    std::string file = readFile(logFile());
    size_t repeat = file.find("\t\t\t\t\t\t[repeat x3]\n");
    size_t other = file.find("\tother\n");
    ASSERT_NE(repeat, std::string::npos);
    ASSERT_NE(other, std::string::npos);
    EXPECT_LT(repeat, other);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(file.rfind("LOG STARTED ", 0), 0u);
    EXPECT_EQ(read(-1, 0).next, 2); // two entries, numbered 0 and 1
    // Texts ending in a line break never repeat.
    kqLogAdd(0, "line\n");
    kqLogAdd(0, "line\n");
    EXPECT_EQ(kqLogAdd(0, "line\n"), 0);
    // The repeats of "same" took no numbers, but each of the three broken-off lines did: 2 + 3 =
    // 5.
    EXPECT_EQ(read(-1, 0).next, 5);
    EXPECT_STREQ(read(4, 1).text, "line"); // kept without its break
}

TEST_F(kqLogTest, ShortTextsAreNumberedButNotKept)
{
    EXPECT_EQ(kqLogAdd(0, "x"), 0);
    EXPECT_EQ(kqLogAdd(0, "ab"), 0);
    // "x" took number 0 but was not stored, so asking for 0 gives the next entry kept, number 1.
    // Two characters are enough to be stored.
    Read r = read(0, 1);
    EXPECT_EQ(r.number, 1);
    EXPECT_STREQ(r.text, "ab");
}

TEST_F(kqLogTest, RingKeepsTheNewest999)
{
    for (int i = 0; i < 1000; ++i)
        kqLogAdd(0, ("message " + std::to_string(i)).c_str());
    // This counts numbers given out, not entries held: message 0 has already made way for message
    // 999.
    EXPECT_EQ(read(-1, 0).next, 1000);
    Read first = read(0, 1);
    EXPECT_EQ(first.number, 1);
    EXPECT_STREQ(first.text, "message 1");
    for (int i = 1000; i < 1500; ++i)
        kqLogAdd(0, ("message " + std::to_string(i)).c_str());
    // Numbers now run to 1499, so the oldest of the 999 entries is 1500 - 999 = 501.
    Read r = read(0, 1);
    EXPECT_EQ(r.number, 501);
    EXPECT_EQ(r.next, 502);
    // Reading on from the cursor and back again.
    EXPECT_EQ(read(502, 1).number, 502);
    // A jump ahead and then a step back, so a remembered reading position must not limit which
    // entries can be found.
    EXPECT_EQ(read(900, 1).number, 900);
    EXPECT_EQ(read(600, 1).number, 600);
    EXPECT_EQ(read(1499, 1).next, 1500);
    // No entry has this number yet, and -1 in next marks the end of the list.
    EXPECT_EQ(read(1500, 1).next, -1);
    EXPECT_EQ(read(10, 1).number, 501); // below every entry: the oldest
}

TEST_F(kqLogTest, FormsAndColours)
{
    kqLogAdd(0xC0000000u, "failed <b>&");
    kqLogAdd(0x40000001u, "careful");
    // The top two bits of the code choose the colour: both set is Red, only the highest Fuchsia,
    // only the second Lime. Here both are clear, so the text gets no colour.
    kqLogAdd(0x3FFFFFFFu, "plain text");
    kqLogAdd(0x80000000u, "warned");
    Read e = read(0, 100);
    EXPECT_NE(std::string(e.text).find("<FONT color=Red>0xC0000000  failed &lt;b&gt;&amp;</FONT><BR>\n"),
              std::string::npos)
        << e.text;
    EXPECT_EQ(e.code, 0xC0000000u);
    EXPECT_EQ(e.ym >> 16, e.ym >> 16); // year in the high half
    EXPECT_GE(e.ym >> 16, 2020);
    EXPECT_NE(std::string(read(1, 100).text).find("color=Lime"), std::string::npos);
    EXPECT_EQ(std::string(read(2, 100).text).find("FONT"), std::string::npos);
    EXPECT_NE(std::string(read(3, 200).text).find("<td class=kqerrmsg><font color=Fuchsia>warned</font></td></tr>\n"),
              std::string::npos);
    std::string xml = read(0, 300).text;
    EXPECT_NE(xml.find("<errorCode>0xC0000000</errorCode><message>failed &lt;b&gt;&amp;</message>\n"),
              std::string::npos);
    // The entry is several elements side by side, so it is wrapped in a root to be a document; the
    // last character, a line break, is cut off first. The single quotes keep the shell away from
    // the markup.
    EXPECT_EQ(run("echo '<m>" + xml.substr(0, xml.size() - 1) + "</m>' | xmllint --noout -"), 0);
    EXPECT_STREQ(read(2, 7).text, "plain text");
    std::string plain = read(2, 0).text;
    EXPECT_NE(plain.find("@"), std::string::npos);
    EXPECT_NE(plain.find("ms: 0x3FFFFFFF  plain text\n"), std::string::npos);
    // A small destination is never overrun.
    Read small = read(0, 200, 16);
    // Room for 16 means 15 characters and the terminating zero.
    EXPECT_EQ(std::strlen(small.text), 15u);
}

TEST_F(kqLogTest, DumpWritesTheListToTheDataFolder)
{
    kqLogAdd(0, "first entry");
    kqLogAdd(0, "second entry");
    // A name of blanks counts as none given. The dump picks its own path and writes it back here,
    // so the buffer must hold a full path.
    char path[KQ_MAX_PATH] = "   ";
    EXPECT_EQ(kqLogControl(KQ_LOG_DUMP, path), 0);
    EXPECT_EQ(std::string(path), dataFolder() + "debugout.log");
    std::string dump = readFile(path);
    EXPECT_EQ(dump.rfind("Error     Time(ms)                ", 0), 0u) << dump;
    EXPECT_NE(dump.find("0         first entry\n"), std::string::npos);
    EXPECT_NE(dump.find("1         second entry\n"), std::string::npos);
}

TEST_F(kqLogTest, FileWrapsAtHalfAMegabyte)
{
    std::string big(1000, 'w');
    for (int i = 0; i < 600; ++i)
        kqLogAdd(0, (big + std::to_string(i)).c_str());
    std::string file = readFile(logFile());
    EXPECT_NE(file.find("\tLog Wrapped\n"), std::string::npos);
    EXPECT_LE(file.size(), 530000u);
    EXPECT_GT(kqLogNow(), 0);
    // Equal is allowed, because both messages may fall within the same clock tick.
    EXPECT_GE(kqLogLastTime(), kqLogFirstTime());
}

TEST_F(kqLogTest, StopDeletesTheFileAndStartOpensANewOne)
{
    kqLogAdd(0, "before stop");
    ASSERT_TRUE(exists(logFile()));
    kqLogControl(KQ_LOG_STOP, nullptr);
    EXPECT_FALSE(exists(logFile()));
    kqLogControl(KQ_LOG_START, nullptr);
    EXPECT_EQ(readFile(logFile()).rfind("LOG STARTED ", 0), 0u);
    kqLogControl(KQ_LOG_START, nullptr); // a second start keeps the previous file as .last
    EXPECT_TRUE(exists(logFile()));
}

TEST_F(kqLogTest, CodedMessages)
{
    EXPECT_EQ(kqLogCode(0x80000000u, "deck.cpp", 12, "value %d", 5), 0);
    // The stored text keeps its leading line break and the two trailing spaces around the file,
    // line and formatted message.
    EXPECT_STREQ(read(0, 1).text, "\ndeck.cpp(12) : value 5  ");
    EXPECT_EQ(kqLogCode(0, nullptr, 0, nullptr), -1);
    kqTrace("traced %s", "only");
    EXPECT_NE(gDebug.find("traced only"), std::string::npos);
    // The call with a null format took no number either.
    EXPECT_EQ(read(-1, 0).next, 1); // a trace is not kept
}

// The scenarios run in a fresh process (see runScenario).
TEST(kqLogScenario, Run)
{
    const char* scenario = std::getenv("ZAV_DECK_LOG_SCENARIO");
    if (!scenario)
        GTEST_SKIP() << "runs only as a scenario of another test";
    std::string web = root() + "/web";
    std::filesystem::create_directories(web);
    std::filesystem::create_directories(dataFolder());
    std::string config = "<MorvaneConfig><HBW Type=\"0\"><Advanced Type=\"0\"><Debug Type=\"0\">";
    std::string s = scenario;
    if (s == "bare")
        config += "<DefaultLogName Type=\"1\">bare.log</DefaultLogName>";
    if (s == "off")
        config += "<EnableList Value=\"0\" Type=\"2\" />";
    config += "</Debug></Advanced><NetServer Type=\"0\"><HttpDirs Type=\"0\"><Path Type=\"1\">" + web +
              "</Path></HttpDirs></NetServer></HBW></MorvaneConfig>\n";
    // The settings must be on disk before the first message, because that message makes the
    // process load its log switches.
    writeFile(dataFolder() + "config.xml", config);
    int32_t added = kqLogAdd(0, "scenario message");
    char name[KQ_MAX_PATH] = {0};
    int32_t length = 0;
    // Reads the name back after the first message, since the log may have replaced the configured
    // one in the store.
    kqConfigString(KQ_CONFIG_PROCESS, "HBW\\Advanced\\Debug", "DefaultLogName", name, &length, 0);
    if (s == "bare") {
        // A name without a drive gives way to the web folder's log.
        EXPECT_EQ(std::string(name), web + "/debugout.log");
        EXPECT_NE(readFile(web + "/debugout.log").find("scenario message"), std::string::npos);
        EXPECT_NE(readFile(dataFolder() + "config.xml").find(web + "/debugout.log"), std::string::npos);
    } else if (s == "missing") {
        EXPECT_STREQ(name, "."); // stored, and no file this time
        EXPECT_FALSE(exists(web + "/debugout.log"));
        // Having no file does not stop the list: the message is still numbered and kept.
        EXPECT_EQ(read(-1, 0).next, 1);
    } else if (s == "off") {
        // With the list off, adding still answers 0, so the return value does not show that the
        // message was dropped.
        EXPECT_EQ(added, 0);
        EXPECT_EQ(read(-1, 0).next, 0);
        // With the list off, a read answers 0 even when there is nowhere to put any of its
        // results.
        EXPECT_EQ(kqLogRead(0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
        EXPECT_EQ(kqLogNow(), 0);
    }
}

TEST(kqLogScenarios, DefaultLogNameAndEnableList)
{
    // The child's output is read only if the check fails, by which time the scenario has written
    // it.
    EXPECT_EQ(runScenario("bare"), 0) << readFile(scratch("scenario-bare.txt"));
    EXPECT_EQ(runScenario("missing"), 0) << readFile(scratch("scenario-missing.txt"));
    EXPECT_EQ(runScenario("off"), 0) << readFile(scratch("scenario-off.txt"));
}
