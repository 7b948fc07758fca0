// The channel object and the C interface: settings read at open, closing
// that stops the status thread first, the port scan that opens nothing, even
// parity, channels opened at initialisation, values of the 9-pin channel,
// commands racing the status thread (run under ThreadSanitizer too), and a
// channel without a port that keeps standard output clean.
#include "deckcontrol/CExt422.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/hbwExt.h"
#include "deckcontrol/kqOSSerial.h"
#include "deckcontrol/tests/DeckChannelSupport.h"
#include "deckcontrol/tests/DeckTestSupport.h"
#include "deckcontrol/tests/SimDeck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace decktest;
using simdeck::Profile;
using simdeck::SimDeck;

namespace {

int32_t readDword(const char* key, const char* name)
{
    int32_t v = -12345;
    kqConfigDword(KQ_CONFIG_PROCESS, key, name, &v, 0);
    return v;
}

void setDword(const char* key, const char* name, int32_t v)
{
    kqConfigDword(KQ_CONFIG_PROCESS, key, name, &v, 1);
}

int32_t value(CExt422& c, int32_t command, int32_t id, int32_t position = -1)
{
    Mivok r = MakeRecord(command);
    r.param = id;
    r.position = position;
    c.ProcessCommand(&r);
    return r.position;
}

} // namespace

TEST(Channel, SettingsCorrectedAtOpen)
{
    VirtualTime vt;
    const char* key = "HBW\\External20";
    setDword(key, "Preroll", 20);
    setDword(key, "Postroll", 29);
    setDword(key, "PortCurrent", 7);
    setDword(key, "PortPlay", 1);
    setDword(key, "PortRecord", 129);
    setDword(key, "ComPort", 0);
    {
        SimDeck deck;
        CExt422 c(key);
        c.SetCallbacks(&deck, simdeck::SimAttach, simdeck::SimRelease, simdeck::SimPurge, simdeck::SimRead,
                       simdeck::SimWrite);
        ASSERT_EQ(c.Open(20), 0);
        EXPECT_EQ(c.mPreroll, 150);
        EXPECT_EQ(readDword(key, "Preroll"), 150);
        EXPECT_EQ(c.mPostroll, 29);
        EXPECT_EQ(c.mPortCurrent, 1);
        EXPECT_EQ(readDword(key, "EditFrames"), 8);
        EXPECT_TRUE(c.ThreadRunning());
        c.Close();
        // Closing stops and joins the status thread before anything is freed.
        EXPECT_FALSE(c.ThreadRunning());
        EXPECT_EQ(readDword(key, "LastTCType"), c.TcType());
    }
}

TEST(Channel, PortScanOpensNoPort)
{
    // A port held open exclusively elsewhere is still found present, and
    // the scan never takes it.
    hbwExtResetPortScan();
    EXPECT_EQ(hbwExtPortScan(9), 0);
    EXPECT_NE(hbwExtPortMask() & (1u << 8), 0u);
    EXPECT_GE(hbwExtHighestPort(), 9);
    hbwExtStorePorts();
    EXPECT_GE(readDword("HBW\\Config", "Ports"), 9);
    hbwExtResetPortScan();
}

TEST(Channel, EvenParityIsHonoured)
{
    // The stored parity as the port is set up with it (pseudo-terminals
    // take or refuse parity changes as they please, so no port is used).
    const char* key = "HBW\\External21";
    const int32_t table[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {-1, 1}};
    for (const auto& row : table) {
        setDword(key, "ComPort", 0);
        setDword(key, "Parity", row[0]);
        CExt422 c(key);
        SimDeck deck;
        c.SetCallbacks(&deck, simdeck::SimAttach, simdeck::SimRelease, simdeck::SimPurge, simdeck::SimRead,
                       simdeck::SimWrite);
        ASSERT_EQ(c.Open(21), 0);
        EXPECT_EQ(c.LineParity(), row[1]) << row[0];
        c.Close();
    }
}

TEST(Interface, InitOpensOnlyChannelsWithAPort)
{
    setDword("HBW\\External30", "AutoStart", 1);
    setDword("HBW\\External31", "AutoStart", 0);
    setDword("HBW\\External31", "ExportServer", 0);
    setDword("HBW\\External31", "ComPort", 0);
    EXPECT_EQ(hbwExtInit(), 0);
    EXPECT_EQ(hbwExtChannel(30), nullptr);
    EXPECT_EQ(hbwExtChannel(31), nullptr);
    EXPECT_EQ(hbwExtOpenChannel(64), -1);
    EXPECT_EQ(hbwExtOpenChannel(30), -1);
    EXPECT_EQ(hbwExtQuit(), 0);
}

TEST(Values, SpecEdgeCases)
{
    VirtualTime vt;
    LogCapture log;
    DeckChannel d(Profile(), true, 22);
    CExt422& c = *d.channel;
    c.CExt::Close(); // members are set directly below
    // Value 17 on a PAL channel: seconds x 25 frames, sent as a preroll preset.
    c.mTcType = 8;
    d.deck.ClearTranscript();
    value(c, MivokSetValue, 17, 3);
    EXPECT_EQ(readDword("HBW\\External22", "Preroll"), 75);
    bool preset = false;
    for (const std::string& l : d.deck.Transcript())
        preset |= l.compare(0, 19, "> 44 31 00 03 00 00") == 0;
    EXPECT_TRUE(preset);
    c.mTcType = 2;
    // Value 19 set to its current value sends nothing.
    d.deck.ClearTranscript();
    int32_t current = value(c, MivokGetValue, 19);
    value(c, MivokSetValue, 19, current);
    EXPECT_TRUE(d.deck.Transcript().empty());
    // Value 8 set to automatic with type changes allowed.
    c.mAllowTcTypeChange = 1;
    value(c, MivokSetValue, 8, 6);
    EXPECT_TRUE(log.Contains("Using auto detected time code"));
    // Value 7: the source and the timer selection.
    d.deck.ClearTranscript();
    value(c, MivokSetValue, 7, 4);
    EXPECT_EQ(d.deck.Transcript().at(0).substr(0, 10), "> 41 36 01");
    EXPECT_EQ(value(c, MivokGetValue, 7), 4);
    // In and out points through values 11 and 13.
    EXPECT_EQ(value(c, MivokSetValue, 11, 450), 1);
    EXPECT_EQ(d.deck.InPoint(), 450);
    EXPECT_EQ(value(c, MivokGetValue, 11), 450);
    EXPECT_EQ(value(c, MivokSetValue, 13, -2), 1);
    EXPECT_EQ(d.deck.OutPoint(), -1);
    EXPECT_EQ(value(c, MivokGetValue, 900), 0x1120421D);
    Mivok r = MakeRecord(MivokGetValue);
    r.param = 60004;
    c.ProcessCommand(&r);
    EXPECT_STREQ(r.clipName, "Ext. 22 on Com 0 ");
}

TEST(Commands, PlayWithoutSpeedAndDownLine)
{
    VirtualTime vt;
    DeckChannel d(Profile(), true, 23);
    Mivok r = MakeRecord(MivokPlay);
    r.flags = 0;
    EXPECT_EQ(d.channel->ProcessCommand(&r), 0);
    EXPECT_EQ(r.speed, 65520);
    EXPECT_EQ(d.Status().command, 2);
    DeckChannel down(Profile(), false, 24);
    r = MakeRecord(MivokStatus);
    EXPECT_EQ(down.channel->ProcessCommand(&r), -1);
    EXPECT_EQ(r.command, 17);
    // A disk recorder answers clip-name requests; a tape deck does not.
    Profile disk;
    disk.disk = true;
    DeckChannel dd(disk, true, 25);
    char name[16];
    EXPECT_EQ(dd.channel->ClipNameRequest(name, 1), 0);
    EXPECT_STREQ(name, "CLIPA   ");
    EXPECT_EQ(dd.channel->ClipNameRequest(name, 0), 0);
    EXPECT_STREQ(name, "CLIPB   ");
    EXPECT_EQ(dd.Command(MivokPause, 0x12540, 300, 300, 600, 0x7FFFFFFF, "CLIPB"), 0);
    Mivok s = dd.Status();
    EXPECT_STREQ(s.clipName, "CLIPB");
    EXPECT_EQ(s.start, 300);
}

TEST(Concurrency, CommandsRaceTheStatusThread)
{
    VirtualTime vt;
    DeckChannel d(Profile(), true, 26);
    d.channel->mCanSeek = 0; // plays from a frame run the internal seek
    d.deck.SetPosition(100);
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        while (!stop) {
            d.Refresh();
            Mivok s;
            d.channel->SnapshotStatus(&s);
        }
    });
    for (int i = 0; i < 5; ++i) {
        Mivok r = MakeRecord(MivokPlay);
        r.flags = 0x10140;
        r.position = r.start = 2000 + 500 * i;
        d.channel->ProcessCommand(&r);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        r = MakeRecord(MivokStop);
        d.channel->ProcessCommand(&r);
    }
    stop = true;
    poller.join();
    EXPECT_FALSE(d.channel->JobPending());
}

// Every port that cannot be opened says why.
TEST(Channel, OpenFailuresAreLogged)
{
    LogCapture log;
    setDword("HBW\\External27", "ComPort", 0);
    CExt422 refused("HBW\\External27");
    refused.SetCallbacks(nullptr, [](void*) -> int32_t { return 0; }, simdeck::SimRelease, simdeck::SimPurge,
                         simdeck::SimRead, simdeck::SimWrite);
    EXPECT_EQ(refused.Open(27), 1);
    EXPECT_TRUE(log.Contains("Unable to attach the serial callbacks for Ext")) << log.Text();
    refused.Close();
    char missing[KQ_MAX_PATH];
    std::snprintf(missing, sizeof missing, "%s", scratch("no-deck-here").c_str());
    int32_t length = 0;
    kqConfigString(KQ_CONFIG_PROCESS, "HBW\\Ports", "COM19", missing, &length, 1);
    setDword("HBW\\External28", "ComPort", 19);
    CExt422 absent("HBW\\External28");
    EXPECT_EQ(absent.Open(28), 1);
    EXPECT_TRUE(log.Contains("kqOSSerialOpen(COM19," + scratch("no-deck-here") + ")-FAIL: ")) << log.Text();
    EXPECT_TRUE(log.Contains("Unable to open ComPort for Ext")) << log.Text();
    absent.Close();
}

// A channel whose port never came up waits quietly: its status thread's
// "extthwait" goes to the log's trace, never to the program's standard
// output (ingestdesk with a deck channel and no deck printed it every 75 ms).
TEST(Channel, UnconnectedThreadKeepsStandardOutputClean)
{
    LogCapture log;
    setDword("HBW\\External29", "ComPort", 0);
    std::fflush(stdout);
    char path[] = "/tmp/zavdeck-stdout-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    const int saved = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(::dup2(file, STDOUT_FILENO), STDOUT_FILENO);
    {
        CExt422 down("HBW\\External29");
        down.SetCallbacks(nullptr, [](void*) -> int32_t { return 0; }, simdeck::SimRelease, simdeck::SimPurge,
                          simdeck::SimRead, simdeck::SimWrite);
        down.Open(29);
        // The thread's passes, and one more on this thread.
        for (int i = 0; i < 100 && !log.Contains("extthwait"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(down.ThreadPass(), 75u);
        down.Close();
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::string printed;
    char buffer[256];
    ssize_t n = 0;
    ::lseek(file, 0, SEEK_SET);
    while ((n = ::read(file, buffer, sizeof buffer)) > 0)
        printed.append(buffer, size_t(n));
    ::close(file);
    ::unlink(path);
    EXPECT_EQ(printed.find("extthwait"), std::string::npos) << printed;
    EXPECT_TRUE(log.Contains("extthwait\n")) << log.Text();
}
