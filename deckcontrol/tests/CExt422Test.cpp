// The 9-pin channel against the simulated deck: frames and the exchange,
// the line probe, a whole session against a golden transcript, status
// decoding, speeds, deck names, the internal seek and stop at an end frame.
#include "deckcontrol/CExt422.h"
#include "deckcontrol/hbwExt.h"
#include "deckcontrol/kqSleep.h"
#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/tests/DeckChannelSupport.h"
#include "deckcontrol/tests/SimDeck.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace decktest;
using simdeck::Profile;
using simdeck::SimDeck;
using simdeck::Transport;

namespace {

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string l;
    while (std::getline(in, l))
        if (!l.empty() && l[0] != '#')
            lines.push_back(l);
    return lines;
}

// Waits (in real time, which advances nothing) while the framework's
// refresh polls keep the status current, until the job chain is done.
bool runJobs(DeckChannel& d, int maxPolls)
{
    for (int i = 0; i < maxPolls; ++i) {
        d.Refresh();
        if (!d.channel->JobPending())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Drives the job chain on this thread in virtual time: the status thread is
// stopped (the port stays open) and each pass follows a refresh poll.
bool driveJobs(DeckChannel& d, int maxPasses)
{
    d.channel->CExt::Close();
    for (int i = 0; i < maxPasses; ++i) {
        d.Refresh();
        if (!d.channel->JobPending())
            return true;
        uint32_t wait = d.channel->ThreadPass();
        kqSleepMs(wait);
    }
    return false;
}

} // namespace

TEST(Exchange, AckNakChecksumAndSilence)
{
    VirtualTime vt;
    DeckChannel d;
    uint8_t reply[18];
    uint8_t play[3] = {0x20, 0x01, 0};
    EXPECT_EQ(d.channel->vExtSerial(play, reply), 0);
    EXPECT_EQ(play[2], 0x21);
    EXPECT_EQ(reply[0], 0x10);
    EXPECT_EQ(reply[2], 0x11);

    d.deck.InjectBadChecksum();
    EXPECT_EQ(d.channel->vExtSerial(play, reply), 1);
    EXPECT_EQ(reply[0], 0x10); // received bytes stay in the buffer

    d.deck.InjectNak(0x80);
    d.deck.ClearTranscript();
    EXPECT_EQ(d.channel->vExtSerial(play, reply), 0); // retried once
    EXPECT_EQ(d.deck.Transcript().size(), 4u);
    d.deck.InjectNak(0x20, 2);
    EXPECT_EQ(d.channel->vExtSerial(play, reply), -1);
    d.deck.InjectNak(0x04);
    d.deck.ClearTranscript();
    EXPECT_EQ(d.channel->vExtSerial(play, reply), -1); // not retried
    EXPECT_EQ(d.deck.Transcript().size(), 2u);

    d.deck.InjectSilence();
    EXPECT_EQ(d.channel->vExtSerial(play, reply), 1);
    d.deck.InjectPartial(2);
    EXPECT_EQ(d.channel->vExtSerial(play, reply), 1);
    d.deck.InjectLate(500);
    EXPECT_EQ(d.channel->vExtSerial(play, reply), 1);
    d.deck.Purge();
    d.deck.SetDead(true);
    EXPECT_EQ(d.channel->vExtSerial(play, nullptr), 0); // no reply asked for
    EXPECT_EQ(d.channel->vExtSerial(nullptr, reply), -1);

    uint8_t sense[4] = {0x61, 0x20, 0x09, 0};
    d.deck.SetDead(false);
    d.deck.Purge();
    EXPECT_EQ(d.channel->vExtSerial(sense, reply), 0);
    EXPECT_EQ(reply[0], 0x79);
}

TEST(LineState, DownUntilProbedAndRecovers)
{
    VirtualTime vt;
    DeckChannel d(Profile(), false);
    Mivok s = d.Status();
    EXPECT_EQ(s.command, 17);
    EXPECT_EQ(d.Command(MivokPlay), -1);
    ASSERT_TRUE(d.Connect());
    s = d.Status();
    EXPECT_NE(s.command, 17);
    EXPECT_EQ(s.flags & 0x10002, 0x10002);

    // A deck that stops answering takes the line down after the limit.
    d.deck.SetDead(true);
    for (int i = 0; i < 20; ++i)
        d.Command(MivokRefreshStatus);
    EXPECT_EQ(d.Status().command, 17);
    EXPECT_EQ(d.Command(MivokStop), -1);
    d.deck.SetDead(false);
    bool up = false;
    for (int i = 0; i < 70 && !up; ++i) {
        d.Command(MivokReconnect);
        up = d.channel->CheckLine(true) == 0;
    }
    EXPECT_TRUE(up);
    EXPECT_EQ(d.Command(MivokStop), 0);
}

// Speed of the Sony speed bytes as the status poll decodes a speed sense:
// T[N] = 65520 x 10^(N/32 - 2) rounded, T[54] half play, fine steps of
// (T[N+1] - T[N]) / 256.
static int32_t senseSpeed(int coarse, int fine)
{
    auto t = [](int n) -> int32_t {
        return n == 54 ? 32760 : static_cast<int32_t>(std::lround(65520.0 * std::pow(10.0, n / 32.0 - 2.0)));
    };
    return t(coarse) + fine * ((t(coarse + 1) - t(coarse)) / 256);
}

TEST(Session, GoldenTranscript)
{
    VirtualTime vt;
    Profile p;
    p.tcType = 4;
    DeckChannel d(p);
    // No step queues a job; without the status thread's sleeps virtual time
    // moves only as the steps wait.
    d.channel->CExt::Close();
    d.deck.SetPosition(1000);
    d.Refresh();
    d.deck.ClearTranscript();
    Mivok insert = MakeRecord(MivokEditMode);
    insert.flags = 0x10020;
    insert.videoChannels = 1;
    insert.audioChannels = 3;
    insert.infoChannels = 0;
    const int32_t none = -1;
    // Each step, then the channel status after the framework's refresh poll:
    // the state and speed the deck's status bytes decode to (and the masks
    // of an edit preset); unchanged status bytes leave the record as it was.
    // The deck's preroll is 150 frames (5005 ms).
    struct Step {
        const char* what;
        std::function<int32_t()> run;
        int32_t state;
        int32_t speed;
        int32_t video;
        int32_t audio;
    } steps[] = {
        {"play", [&] { return d.Command(MivokPlay); }, 2, 65520, none, none},
        {"stop", [&] { return d.Command(MivokStop); }, 0, 0, none, none},
        {"cue to 00:01:00;02", [&] { return d.Command(MivokPause, 0x10040, 1800); }, 1, 0, none, none},
        {"shuttle 10x", [&] { return d.Command(MivokPlay, 0x10010, -1, -1, -1, 655200); }, 2, senseSpeed(0x60, 0),
         none, none},
        {"var reverse 2x", [&] { return d.Command(MivokPlay, 0x10010, -1, -1, -1, -131040); }, 2,
         -senseSpeed(0x49, 0xA2), none, none},
        // The same status bytes as before: the poll keeps the speed the
        // command wrote.
        {"shuttle reverse", [&] { return d.Command(MivokPlay, 0x10010, -1, -1, -1, -131041); }, 2, -131041, none,
         none},
        {"fast forward", [&] { return d.Command(MivokPlay, 0x10010, -1, -1, -1, 700000); }, 2, 5896800, none, none},
        {"jog 0.1x", [&] { return d.Command(MivokPlay, 0x10010, -1, -1, -1, 6552); }, 2, senseSpeed(0x20, 0), none,
         none},
        {"still", [&] { return d.Command(MivokPlay, 0x10010, -1, -1, -1, 0); }, 1, 0, none, none},
        {"step one frame",
         [&] {
             d.deck.SetPosition(2000);
             d.Refresh();
             return d.Command(MivokPause, 0x10080, 1);
         },
         1, 0, none, none},
        // The state is what the deck shows: playing its preroll.
        {"record in to out (preroll)", [&] { return d.Command(MivokRecord, 0x10500, -1, 3000, 3300); }, 2, 65520, none,
         none},
        {"record in to out (past the in point)",
         [&] {
             kqSleepMs(5100);
             return 0;
         },
         3, 65520, none, none},
        {"record in to out (past the out point)",
         [&] {
             kqSleepMs(10100);
             return 0;
         },
         1, 0, none, none},
        {"insert edit video, A1, A2", [&] { return d.channel->ProcessCommand(&insert); }, 1, 0, 1, 3},
        {"eject", [&] { return d.Command(MivokEject); }, 5, 0, none, none},
    };
    for (Step& step : steps) {
        EXPECT_EQ(step.run(), 0) << step.what;
        EXPECT_FALSE(d.channel->JobPending()) << step.what;
        d.Refresh();
        Mivok s = d.Status();
        EXPECT_EQ(s.command, step.state) << step.what;
        EXPECT_EQ(s.speed, step.speed) << step.what;
        if (step.video != none) {
            EXPECT_TRUE(s.flags & MivokMasksValid) << step.what;
            EXPECT_EQ(s.videoChannels, step.video) << step.what;
            EXPECT_EQ(s.audioChannels, step.audio) << step.what;
        }
        if (std::string(step.what) == "cue to 00:01:00;02") {
            EXPECT_EQ(d.deck.Position(), 1800);
        }
        if (std::string(step.what) == "step one frame") {
            EXPECT_EQ(d.deck.Position(), 2001);
        }
    }
    EXPECT_EQ(d.deck.InPoint(), 3000);
    EXPECT_EQ(d.deck.OutPoint(), 3300);
    EXPECT_EQ(d.deck.EditPresetByte(), 0x53);

    std::vector<std::string> got = d.deck.Commands();
    std::vector<std::string> want = readLines(std::string(ZAV_TEST_DIR) + "/data/deck_session.txt");
    std::ofstream(std::string(ZAV_TEST_OUT) + "/deck_session.txt") << [&] {
        std::ostringstream o;
        for (auto& l : got)
            o << l << "\n";
        return o.str();
    }();
    EXPECT_EQ(got, want);
}

TEST(Status, DecodingTable)
{
    VirtualTime vt;
    DeckChannel d;
    struct Row {
        uint8_t b[9];
        int32_t state;
        int32_t speed;
    } rows[] = {
        {{0x04, 0x20, 0, 0, 0, 0, 0, 0, 0}, 17, 0},
        {{0x20, 0x01, 0, 0, 0, 0, 0, 0, 0}, 5, 0},
        {{0, 0x20, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {{0, 0, 0x02, 0, 0, 0, 0, 0, 0}, 1, 0},
        // The record bit is recording, with or without the auto-edit bit.
        {{0, 0x02, 0, 0, 0x04, 0, 0, 0, 0}, 3, 65520},
        {{0, 0x02, 0, 0x01, 0x04, 0, 0, 0, 0}, 3, 65520},
        {{0, 0x02, 0, 0x03, 0x04, 0, 0, 0, 0}, 3, 65520},
        {{0, 0x03, 0, 0x03, 0x14, 0, 0, 0, 0}, 3, 65520},
        {{0, 0x02, 0, 0, 0x04, 0, 0, 0x01, 0}, 3, 65520},
        {{0, 0x01, 0, 0x03, 0x04, 0, 0, 0, 0}, 2, 65520},
        {{0, 0x04, 0, 0, 0, 0, 0, 0, 0}, 2, 5896800},
        {{0, 0x08, 0, 0, 0, 0, 0, 0, 0}, 2, -5896800},
        {{0, 0x01, 0, 0, 0, 0, 0, 0, 0}, 2, 65520},
    };
    for (const Row& r : rows) {
        d.deck.ForceStatus(r.b);
        EXPECT_EQ(d.Command(MivokRefreshStatus), 0);
        Mivok s = d.Status();
        EXPECT_EQ(s.command, r.state) << int(r.b[0]) << " " << int(r.b[1]);
        EXPECT_EQ(s.speed, r.speed) << int(r.b[1]);
    }
    // Shuttle motion reads the speed sense; the sign follows D2 0x04.
    d.deck.ForceStatus(nullptr);
    d.deck.SetPosition(100000);
    d.Command(MivokPlay, 0x10010, -1, -1, -1, -655200);
    d.Command(MivokRefreshStatus);
    Mivok s = d.Status();
    EXPECT_EQ(s.command, 2);
    EXPECT_LT(s.speed, -600000);
    // An unknown combination is logged and leaves the state.
    LogCapture log;
    uint8_t odd[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0x40};
    d.deck.ForceStatus(odd);
    EXPECT_EQ(d.Command(MivokRefreshStatus), 0);
    EXPECT_TRUE(log.Contains("Ext Unknown Status"));
    EXPECT_EQ(d.Status().command, 2);
}

TEST(Status, TimecodeDropFrameBitSetsType)
{
    VirtualTime vt;
    Profile p;
    p.tcType = 4;
    DeckChannel d(p);
    d.deck.SetPosition(17982);
    d.Command(MivokDetectTimecode);
    EXPECT_EQ(d.channel->TcType(), 4);
    EXPECT_EQ(d.Status().position, 17982);
    Profile pal;
    pal.deviceType = 0x2125;
    pal.tcType = 8;
    DeckChannel e(pal, true, 2);
    EXPECT_EQ(e.channel->TcType(), 8);
}

TEST(Speed, SonyBytes)
{
    EXPECT_EQ(CExt422::SpeedToSony(65520), 64 * 256);
    EXPECT_EQ(CExt422::SpeedToSony(32760), 54 * 256);
    EXPECT_EQ(CExt422::SonyToSpeed(64, 128), 67952);
    EXPECT_EQ(CExt422::SpeedTable(128), CExt422::SpeedTable(127) + 256);
    for (int n = 1; n < 127; ++n)
        EXPECT_EQ(CExt422::SpeedToSony(CExt422::SpeedTable(n)) >> 8, n);
    EXPECT_EQ(SimDeck::SonySpeed(64, 128), CExt422::SonyToSpeed(64, 128));
}

TEST(Identify, DeviceTypeNames)
{
    std::vector<std::string> rows = readLines(std::string(ZAV_TEST_DIR) + "/data/device_names.txt");
    ASSERT_FALSE(rows.empty());
    for (const std::string& row : rows) {
        unsigned type = 0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%x", &type), 1);
        std::string want = row.substr(row.find('|') + 1);
        CExt422 c("HBW\\External9");
        c.mDeviceType = static_cast<int32_t>(type);
        char name[64];
        c.DeviceTypeName(name);
        EXPECT_EQ(want, name) << row;
    }
}

TEST(Seek, InternalSeekConvergesInVirtualTime)
{
    VirtualTime vt;
    DeckChannel d;
    // A deck the channel does not trust to cue: the thread seeks.
    d.channel->mCanSeek = 0;
    d.deck.SetPosition(100);
    d.Refresh();
    EXPECT_EQ(d.Command(MivokPlay, 0x10140, 6000, 6000), 0);
    ASSERT_TRUE(runJobs(d, 200000));
    EXPECT_GE(d.deck.Position(), 6000);
    EXPECT_EQ(d.deck.State(), Transport::Play);
}

TEST(Seek, InternalSeekLandsOnTheFrame)
{
    VirtualTime vt;
    struct Case {
        int32_t from;
        int32_t to;
    } cases[] = {{100, 9000}, {20000, 12345}, {5000, 5400}, {3000, 2950}};
    for (const Case& c : cases) {
        DeckChannel d;
        d.channel->mCanSeek = 0;
        d.deck.SetPosition(c.from);
        d.Refresh();
        LogCapture log;
        // Seek alone: a play from a frame whose chain is cut after the seek.
        EXPECT_EQ(d.channel->Play(65520, c.to, -1), 0);
        d.channel->CExt::Close();
        bool reached = false;
        for (int i = 0; i < 40000 && !reached; ++i) {
            d.Refresh();
            if (!d.channel->JobPending())
                break;
            Mivok s = d.Status();
            reached = d.channel->JobState(0) == 0 && s.position == c.to;
            kqSleepMs(d.channel->ThreadPass());
        }
        EXPECT_TRUE(reached) << c.from << " -> " << c.to << " at " << d.deck.Position();
    }
}

// The stop job halts on the first time-code read that shows the end frame.
// Near the end the thread passes every millisecond and the framework polls
// before each pass, so a read sees each frame within a few milliseconds of
// its start and the halt follows that read in the same pass: it reaches the
// deck, which parks on the frame it is showing, well inside the end frame.
TEST(Seek, StopAtEndHaltsOnEndFrame)
{
    VirtualTime vt;
    struct Case {
        int32_t from;
        int32_t start;
        int32_t end;
        int tcType;
    } cases[] = {{500, 1000, 1100, 2}, {0, 300, 400, 2}, {4000, 2000, 2500, 8}, {17000, 17950, 18000, 4}};
    for (const Case& c : cases) {
        Profile p;
        p.tcType = c.tcType;
        if (c.tcType == 8)
            p.deviceType = 0x2125;
        DeckChannel d(p);
        d.deck.SetPosition(c.from);
        d.Refresh();
        d.deck.ClearTranscript();
        EXPECT_EQ(d.Command(MivokPlay, 0x10540, c.start, c.start, c.end), 0);
        ASSERT_TRUE(driveJobs(d, 20000)) << c.end;
        EXPECT_EQ(d.deck.Position(), c.end) << c.end;
        EXPECT_EQ(d.deck.State(), Transport::Still) << c.end;
        // After the play from the start frame exactly one halt, sent after
        // the first read that showed the end frame; no read before it had
        // passed the end.
        std::vector<std::string> t = d.deck.Transcript();
        size_t play = 0, halts = 0, at = 0;
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i].rfind("> 20 01 ", 0) == 0)
                play = i;
        for (size_t i = play; i < t.size(); ++i)
            if (t[i].rfind("> 22 11 00 00", 0) == 0)
                ++halts, at = i;
        ASSERT_EQ(halts, 1u) << c.end;
        int32_t lastRead = -1;
        for (size_t i = play; i < at; ++i) {
            if (t[i].rfind("< 74 04 ", 0) != 0)
                continue;
            unsigned b[4];
            ASSERT_EQ(std::sscanf(t[i].c_str() + 8, "%x %x %x %x", &b[0], &b[1], &b[2], &b[3]), 4);
            uint8_t bytes[4] = {uint8_t(b[0]), uint8_t(b[1]), uint8_t(b[2]), uint8_t(b[3])};
            lastRead = SimDeck::BcdToFrames(bytes, c.tcType);
            if (lastRead > c.end)
                ADD_FAILURE() << "read " << lastRead << " past end " << c.end << " before the halt";
        }
        EXPECT_EQ(lastRead, c.end);
    }
}

TEST(Commands, EdgeCases)
{
    VirtualTime vt;
    DeckChannel d;
    // Relative start resolved against the deck position.
    d.deck.SetPosition(1000);
    d.Refresh();
    Mivok r = MakeRecord(MivokRecordSetup);
    r.flags = 0x10200;
    r.start = -30;
    d.channel->ProcessCommand(&r);
    EXPECT_EQ(r.start, 970);
    EXPECT_EQ(r.flags & 0x300, 0x100);
    // Clip select without a name.
    EXPECT_EQ(d.Command(MivokClipSelect), -1);
    EXPECT_EQ(d.last.position, -1);
    // Record with only an out point queues the stop-record job alone, which
    // finishes without a deck command.
    d.deck.ClearTranscript();
    d.Command(MivokRecord, 0x10400, -1, -1, 1500);
    ASSERT_TRUE(driveJobs(d, 100));
    std::vector<std::string> sent = d.deck.Commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 7), "> 41 30");
    EXPECT_EQ(d.deck.OutPoint(), -1);
    // Edit without an in point on a deck that shows none.
    LogCapture log;
    EXPECT_EQ(d.channel->Edit(-1, 2000, 0), -1);
    EXPECT_TRUE(log.Contains("Edit - no in point specified or set"));
    // Variable play refused once, tried again after an eject.
    Profile noVar;
    noVar.varPlay = false;
    DeckChannel v(noVar, true, 3);
    EXPECT_EQ(v.channel->Play(-65520, -1, -1), 1);
    EXPECT_FALSE(v.channel->VariablePlay());
    v.Command(MivokEject);
    EXPECT_TRUE(v.channel->VariablePlay());
}

// A pause (play at speed 0) returns once the deck shows it, as a play does:
// the status known right after it says paused, not still playing.
TEST(Commands, PauseIsKnownWhenItReturns)
{
    VirtualTime vt;
    DeckChannel d;
    d.channel->CExt::Close();
    auto known = [&d]() {
        Mivok k = MakeRecord(MivokStatus);
        k.flags = 0x10000 | MivokKnownStatus;
        d.channel->ProcessCommand(&k);
        return k.command;
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(d.Command(MivokPlay), 0);
        EXPECT_EQ(known(), 2);
        ASSERT_EQ(d.Command(MivokPlay, 0x10010, -1, -1, -1, 0), 0);
        EXPECT_EQ(d.deck.State(), Transport::Still);
        EXPECT_EQ(known(), 1);
    }
}

TEST(Values, DeckValues)
{
    VirtualTime vt;
    DeckChannel d;
    Mivok r = MakeRecord(MivokSetValue);
    r.param = 18;
    r.position = 2;
    d.channel->ProcessCommand(&r);
    r = MakeRecord(MivokGetValue);
    r.param = 18;
    d.channel->ProcessCommand(&r);
    EXPECT_EQ(r.position, 2);
    d.deck.ClearTranscript();
    r = MakeRecord(MivokSetValue);
    r.param = 605;
    r.position = 5;
    d.channel->ProcessCommand(&r);
    EXPECT_EQ(r.position, -1);
    EXPECT_TRUE(d.deck.Transcript().empty());
    r = MakeRecord(MivokGetValue);
    r.param = 914;
    d.channel->ProcessCommand(&r);
    EXPECT_STREQ(r.clipName, "Sony422");
    EXPECT_EQ(r.position, 0x2025 + 0x10000);
    r = MakeRecord(MivokGetValue);
    r.param = 60003;
    d.channel->ProcessCommand(&r);
    EXPECT_STREQ(r.clipName, "Sony NTSC BVW (2025)");
}

TEST(Interface, ChannelCodes)
{
    Mivok r = MakeRecord(MivokStatus);
    EXPECT_EQ(static_cast<uint32_t>(hbwExtCommand(64, &r)), 0xE8041001u);
    EXPECT_EQ(static_cast<uint32_t>(hbwExtCommand(5, &r)), 0xE8041005u);
    EXPECT_EQ(static_cast<uint32_t>(hbwExtClose(70)), 0xE8041001u);
    EXPECT_EQ(hbwExtOpen(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(hbwExtChannel(0), nullptr);
    SimDeck deck;
    int32_t zero = 0;
    kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\External0", "ComPort", &zero, 1);
    ASSERT_EQ(hbwExtOpen(&deck, simdeck::SimAttach, simdeck::SimRelease, simdeck::SimPurge, simdeck::SimRead,
                         simdeck::SimWrite),
              0);
    EXPECT_EQ(hbwExtOpen(nullptr, simdeck::SimAttach, simdeck::SimRelease, simdeck::SimPurge, simdeck::SimRead,
                         simdeck::SimWrite),
              0);
    r = MakeRecord(MivokReconnect);
    hbwExtCommand(0, &r);
    r = MakeRecord(MivokReconnect);
    hbwExtCommand(0, &r);
    r = MakeRecord(MivokStatus);
    EXPECT_EQ(hbwExtCommand(0, &r), 0);
    EXPECT_EQ(hbwExtClose(0), 0);
    EXPECT_EQ(hbwExtQuit(), 0);
}

namespace {

// Configures port `port` as the device `path` and channel `key` on it, with
// the parity given (-1: the setting left out, so the channel's default odd
// parity applies).
void configurePort(const char* key, int32_t port, const std::string& path, int32_t parity)
{
    char device[KQ_MAX_PATH];
    std::snprintf(device, sizeof device, "%s", path.c_str());
    int32_t length = 0;
    std::string com = "COM" + std::to_string(port);
    kqConfigString(KQ_CONFIG_PROCESS, "HBW\\Ports", com.c_str(), device, &length, 1);
    kqConfigDword(KQ_CONFIG_PROCESS, key, "ComPort", &port, 1);
    if (parity >= 0)
        kqConfigDword(KQ_CONFIG_PROCESS, key, "Parity", &parity, 1);
}

bool bringUp(CExt422& c, int maxReconnects)
{
    for (int i = 0; i < maxReconnects; ++i) {
        Mivok r = MakeRecord(MivokReconnect);
        c.ProcessCommand(&r);
        if (c.CheckLine(true) == 0)
            return true;
    }
    return false;
}

} // namespace

// The same session with no parity and with the default odd parity, which a
// pseudo-terminal cannot keep.
TEST(Pty, SessionThroughTheSerialLayer)
{
    struct Case {
        const char* key;
        int32_t port;
        int32_t parity;
    } cases[] = {{"HBW\\External4", 14, 0}, {"HBW\\External5", 13, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        SimDeck deck;
        simdeck::PtyDeck pty(&deck);
        ASSERT_TRUE(pty.Ok()) << pty.Error();
        configurePort(k.key, k.port, pty.SlavePath(), k.parity);
        CExt422 c(k.key);
        ASSERT_EQ(c.Open(4), 0);
        EXPECT_EQ(c.LineParity(), k.parity == 0 ? 0 : 1);
        ASSERT_TRUE(bringUp(c, 70));
        Mivok r = MakeRecord(MivokPlay);
        EXPECT_EQ(c.ProcessCommand(&r), 0);
        EXPECT_EQ(deck.State(), Transport::Play);
        // A NAK with time-out is retried once and the command goes through.
        deck.InjectNak(0x80);
        r = MakeRecord(MivokStop);
        EXPECT_EQ(c.ProcessCommand(&r), 0);
        EXPECT_EQ(deck.State(), Transport::Stop);
        // Silence and bad checksums are failures, never success.
        uint8_t play[3] = {0x20, 0x01, 0}, reply[18];
        deck.InjectSilence();
        EXPECT_EQ(c.vExtSerial(play, reply), 1);
        deck.InjectBadChecksum();
        EXPECT_EQ(c.vExtSerial(play, reply), 1);
        // A deck that goes away takes the line down; it comes back.
        deck.SetDead(true);
        for (int i = 0; i < 15; ++i) {
            r = MakeRecord(MivokRefreshStatus);
            c.ProcessCommand(&r);
        }
        r = MakeRecord(MivokStatus);
        EXPECT_EQ(c.ProcessCommand(&r), -1);
        EXPECT_EQ(r.command, 17);
        deck.SetDead(false);
        EXPECT_TRUE(bringUp(c, 70));
        c.Close();
        pty.Stop();
    }
}

// On a real line (a pseudo-terminal, timed at the deck's end of it) the
// block after a NAK leaves 10 ms or more after the NAK did.
TEST(Pty, QuietLineAfterANak)
{
    SimDeck deck;
    simdeck::PtyDeck pty(&deck);
    ASSERT_TRUE(pty.Ok()) << pty.Error();
    configurePort("HBW\\External30", 9, pty.SlavePath(), 0);
    CExt422 c("HBW\\External30");
    ASSERT_EQ(c.Open(30), 0);
    ASSERT_TRUE(bringUp(c, 70));
    struct Case {
        uint8_t error;
        int naks;
    } cases[] = {{0x04, 1}, {0x01, 1}, {0x80, 1}, {0x80, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.error) * 10 + k.naks);
        deck.ClearTranscript();
        deck.InjectNak(k.error, k.naks);
        uint8_t play[3] = {0x20, 0x01, 0}, stop[3] = {0x20, 0x00, 0}, reply[18];
        c.vExtSerial(play, reply);
        EXPECT_EQ(c.vExtSerial(stop, reply), 0);
        const std::vector<SimDeck::LineTime> line = deck.LineTimes();
        int checked = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i].direction != '<' || line[i].bytes.rfind("11 12", 0) != 0)
                continue;
            for (size_t j = i + 1; j < line.size(); ++j) {
                if (line[j].direction != '>')
                    continue;
                EXPECT_GE(line[j].us - line[i].us, 10000) << line[i].bytes << " then " << line[j].bytes;
                std::cerr << "note: NAK " << line[i].bytes << ", the next block " << (line[j].us - line[i].us)
                          << " us later\n";
                ++checked;
                break;
            }
        }
        EXPECT_EQ(checked, k.naks);
    }
    c.Close();
    pty.Stop();
}

// The simulated deck program's front panel, worked from its standard
// input as an operator at the deck would: the channel sees the deck leave
// remote, come back, stop and lose its tape.
TEST(Pty, SimdeckFrontPanelOnStandardInput)
{
    int out[2], in[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(in), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        dup2(in[0], 0);
        close(out[0]);
        close(out[1]);
        close(in[0]);
        close(in[1]);
        execl(ZAV_SIMDECK, ZAV_SIMDECK, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(in[0]);
    struct Reaper {
        pid_t pid;
        int out, in;
        int status = -1;
        int stop()
        {
            if (pid > 0) {
                close(in);
                kill(pid, SIGTERM);
                waitpid(pid, &status, 0);
                close(out);
                pid = 0;
            }
            return status;
        }
        ~Reaper() { stop(); }
    } reaper{pid, out[0], in[1]};
    auto line = [&]() {
        std::string l;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n')
            l += ch;
        return l;
    };
    const std::string path = line();
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    configurePort("HBW\\External31", 8, path, -1);
    CExt422 c("HBW\\External31");
    ASSERT_EQ(c.Open(31), 0);
    ASSERT_TRUE(bringUp(c, 70));
    auto press = [&](const char* button) {
        const std::string l = std::string(button) + "\n";
        ASSERT_EQ(write(in[1], l.data(), l.size()), ssize_t(l.size()));
        EXPECT_EQ(line(), std::string("front panel: ") + button);
    };
    auto status = [&]() {
        Mivok r = MakeRecord(MivokRefreshStatus);
        c.ProcessCommand(&r);
        r = MakeRecord(MivokStatus);
        c.ProcessCommand(&r);
        return r.command;
    };
    auto local = [&]() {
        Mivok r = MakeRecord(MivokGetValue);
        r.flags = 0x10040;
        r.param = 1000;
        c.ProcessCommand(&r);
        return r.position;
    };
    Mivok r = MakeRecord(MivokPlay);
    ASSERT_EQ(c.ProcessCommand(&r), 0);
    EXPECT_EQ(status(), 2);
    press("local");
    EXPECT_EQ(status(), 2);   // still playing, but no longer under remote control
    EXPECT_EQ(local(), 1);
    r = MakeRecord(MivokStop);
    EXPECT_NE(c.ProcessCommand(&r), 0);   // the deck takes no command in local
    press("stop");
    EXPECT_EQ(status(), 0);
    press("remote");
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(local(), 0);
    press("eject");
    EXPECT_EQ(status(), 5);
    {
        const std::string l = "jump\n";
        ASSERT_EQ(write(in[1], l.data(), l.size()), ssize_t(l.size()));
        EXPECT_EQ(line().rfind("no such button: jump", 0), 0u);
    }
    c.Close();
    int exit = reaper.stop();
    EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << exit;
}

// The simulated deck program, driven through the serial layer with the
// default line setting as a user would configure it.
TEST(Pty, SimdeckProgramWithTheDefaultLine)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execl(ZAV_SIMDECK, ZAV_SIMDECK, "--type", "2025", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    // The program ends with the test, whatever the test's outcome.
    struct Reaper {
        pid_t pid;
        int fd;
        int status = -1;
        int stop()
        {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, &status, 0);
                close(fd);
                pid = 0;
            }
            return status;
        }
        ~Reaper() { stop(); }
    } reaper{pid, out[0]};
    std::string path;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n')
        path += ch;
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;
    configurePort("HBW\\External6", 12, path, -1);
    {
        CExt422 c("HBW\\External6");
        ASSERT_EQ(c.Open(6), 0);
        EXPECT_TRUE(bringUp(c, 70));
        Mivok r = MakeRecord(MivokPlay);
        EXPECT_EQ(c.ProcessCommand(&r), 0);
        r = MakeRecord(MivokRefreshStatus);
        c.ProcessCommand(&r);
        r = MakeRecord(MivokStatus);
        EXPECT_EQ(c.ProcessCommand(&r), 0);
        EXPECT_EQ(r.command, 2);
        c.Close();
    }
    int status = reaper.stop();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Transfer, EditToTapeWithoutTheOutsideEntryPoint)
{
    VirtualTime vt;
    Profile p;
    DeckChannel d(p, true, 8);
    d.deck.SetPosition(100);
    d.Refresh();
    d.deck.ClearTranscript();
    Mivok r = MakeRecord(MivokTransfer);
    r.flags = 0x10000000 | 0x10000 | 0x20 | 0x540;
    r.param = -1;
    r.position = 5000;
    r.start = 0;
    r.end = 300;
    r.videoChannels = 1;
    r.audioChannels = 3;
    r.infoChannels = 0;
    EXPECT_EQ(d.channel->ProcessCommand(&r), 0);
    EXPECT_EQ(d.deck.InPoint(), 5000);
    EXPECT_EQ(d.deck.OutPoint(), 5300);
    EXPECT_TRUE(d.channel->JobPending());
    // The chain (reach the preroll point, edit, play start, preset) runs its
    // deck side and skips the second channel.
    ASSERT_TRUE(driveJobs(d, 20000));
    bool autoEdit = false;
    for (const std::string& l : d.deck.Commands())
        autoEdit |= l.compare(0, 7, "> 20 42") == 0 || l.compare(0, 7, "> 20 40") == 0;
    EXPECT_TRUE(autoEdit);
}
