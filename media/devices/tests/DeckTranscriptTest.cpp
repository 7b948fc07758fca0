// Exact 9-pin transcripts of the deck protocols: what each transport command
// of the library module and of the 9-pin module puts on the line through the
// card's UART, the edits both send, and the library module's refresh cadence
// in the deck library's virtual time.
#include "media/devices/tests/DeckCable.h"

#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqSleep.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/devices/RynControl.h"
#include "media/devices/RynProtocolMorvane2.h"
#include "media/devices/RynProtocolSony.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
const ZAVTimeBase kNtsc(30000, 1001);

struct Step {
    const char* name;
    int64_t command;
    int64_t key2;
    int64_t key4;
    Lines sent;                  // the deck's transcript of commands (polls left out)
    simdeck::Transport state;    // where the deck ends
    int32_t position;            // -1: any
};

class DeckTranscript : public devtest::DeckOnUart {
protected:
    // Runs the steps in order; each must reach the deck as exactly its lines.
    void Drive(RynLib& module, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            deck_.ClearTranscript();
            RynDataControl c(RynDataControl::kCommand, s.command);
            c.SetType64(RynDataControl::kArgument, s.key2);
            c.SetType64(RynDataControl::kSpeed, s.key4);
            c.SetTimeBase(RynDataControl::kTimeBase, &kNtsc);
            EXPECT_EQ(module.Write(&c), 0) << s.name;
            for (int i = 0; i < 200 && !(deck_.State() == s.state && Sent().size() >= s.sent.size() &&
                                         (s.position < 0 || deck_.Position() == s.position));
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(Sent(), s.sent) << s.name;
            EXPECT_EQ(deck_.State(), s.state) << s.name;
            if (s.position >= 0) {
                EXPECT_EQ(deck_.Position(), s.position) << s.name;
            }
        }
    }
    // The deck's commands without those of the library module's device
    // refresh (time-code source and edit preset, re-sent every sixth tick).
    Lines Sent() {
        static const char* const refresh[] = {"> 41 36 ", "> 41 30 ", "> 42 30 20 00 "};
        Lines out;
        for (const std::string& l : deck_.Commands()) {
            bool skip = false;
            for (const char* r : refresh) skip = skip || (m_skipRefresh && l.compare(0, strlen(r), r) == 0);
            if (!skip) out.push_back(l);
        }
        return out;
    }
    // Waits until the module reads the deck's position as `frames`.
    void WaitPosition(RynLib& module, int64_t frames) {
        RynDataControl position(RynDataControl::kCommand, RynDataControl::kTell);
        position.SetTimeBase(RynDataControl::kTimeBase, &kNtsc);
        for (int i = 0; i < 200; ++i) {
            if (module.Read(&position) == 0 && position.Get64(RynDataControl::kArgument) == frames) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "position never read as " << frames;
    }
    bool m_skipRefresh = false;
    static RynDataEdit InsertEdit(int64_t preview) {
        RynDataEdit edit;
        edit.SetType64(RynDataEdit::kPreroll, 5);       // preroll seconds
        edit.SetType64(RynDataEdit::kEditType, RynDataEdit::kInsertEdit);       // insert
        edit.SetType64(RynDataEdit::kFlag4, preview);
        edit.SetType64(RynDataEdit::kRateId, kNtsc.GetFrameRateId());
        edit.SetType64(RynDataEdit::kRecordIn, 2000);   // 00:01:06:20
        edit.SetType64(RynDataEdit::kRecordOut, 2300);   // 00:01:16:20
        edit.SetType64(RynDataEdit::kValue17, 300);
        edit.SetType64(RynDataEdit::kTracks, 0x7);    // video, audio 1 and 2
        return edit;
    }
};

using T = simdeck::Transport;

TEST_F(DeckTranscript, LibraryModuleCommandsOnTheLine)
{
    RynControl holder(1);
    ASSERT_TRUE(OpenHolder(holder, &kNtsc)) << "the deck never came online";
    // The refresh keeps the module's position current (a step starts from it);
    // its own device refresh is left out of the comparison.
    m_skipRefresh = true;
    Drive(holder, {{"cue", 1, 900, 0, {"> 24 31 00 30 00 00 85 | < 10 01 11"}, T::Still, 900}});
    WaitPosition(holder, 900);
    Drive(holder, {{"step", 19, 5, 0, {"> 24 31 05 30 00 00 8A | < 10 01 11"}, T::Still, 905}});
    WaitPosition(holder, 905);
    Drive(holder, {
        {"step back", 19, -1, 0, {"> 24 31 04 30 00 00 89 | < 10 01 11"}, T::Still, 904},
        {"play", 7, 0, 0, {"> 20 01 21 | < 10 01 11"}, T::Play, -1},
        {"still", 11, 0, 0, {"> 22 12 00 00 34 | < 10 01 11"}, T::Still, -1},
        {"stop", 12, 0, 0, {"> 20 00 20 | < 10 01 11"}, T::Stop, -1},
        {"shuttle 50", 20, 0, 50, {"> 22 12 36 00 6A | < 10 01 11"}, T::Shuttle, -1},
        {"fast forward", 18, 0, 0, {"> 22 13 60 00 95 | < 10 01 11"}, T::Shuttle, -1},
        {"rewind", 17, 0, 0, {"> 22 23 60 00 A5 | < 10 01 11"}, T::Shuttle, -1},
    });
    EXPECT_EQ(deck_.Speed(), -655200);  // ten times play speed, backwards
    Drive(holder, {
        {"shuttle -200", 20, 0, -200, {"> 22 22 49 A2 2F | < 10 01 11"}, T::Shuttle, -1},
        {"stop", 12, 0, 0, {"> 20 00 20 | < 10 01 11"}, T::Stop, -1},
        {"eject", 16, 0, 0, {"> 20 0F 2F | < 10 01 11"}, T::Eject, -1},
    });
    RynDataControl suspend(RynDataControl::kCommand, RynDataControl::kPausePolling);
    ASSERT_EQ(holder.Write(&suspend), 0);
    RynDataControl resume(RynDataControl::kCommand, RynDataControl::kResumePolling);
    EXPECT_EQ(holder.Write(&resume), 0);
    EXPECT_EQ(holder.Close(), 0);
}

TEST_F(DeckTranscript, RewindAtTheStartOfTheTapeStops)
{
    // What looked like a rewind that never started: a deck parked at frame 0
    // has no tape to wind back, so it stops at once as a real deck does. From
    // any later frame the same command winds backwards.
    RynControl holder(1);
    ASSERT_TRUE(OpenHolder(holder)) << "the deck never came online";
    RynDataControl rewind(RynDataControl::kCommand, RynDataControl::kRewind);
    rewind.SetTimeBase(RynDataControl::kTimeBase, &kNtsc);
    EXPECT_EQ(holder.Write(&rewind), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(deck_.State(), T::Stop);
    EXPECT_EQ(deck_.Position(), 0);
    deck_.SetPosition(3000);
    EXPECT_EQ(holder.Write(&rewind), 0);
    for (int i = 0; i < 100 && deck_.Speed() >= 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(deck_.State(), T::Shuttle);
    EXPECT_EQ(deck_.Speed(), -655200);
    holder.Close();
}

TEST_F(DeckTranscript, SonyModuleCommandsOnTheLine)
{
    RynProtocolSony sony;
    ASSERT_EQ(sony.AttachLib(&serial_, 1), 0);
    Drive(sony, {
        {"cue", 1, 900, 0, {"> 24 31 00 30 00 00 85 | < 10 01 11"}, T::Still, 900},
        {"step", 19, 5, 0, {"> 21 11 00 32 | < 10 01 11", "> 24 31 05 30 00 00 8A | < 10 01 11"}, T::Still, 905},
        {"step back", 19, -1, 0, {"> 21 21 00 42 | < 10 01 11", "> 24 31 04 30 00 00 89 | < 10 01 11"}, T::Still,
         904},
        {"play", 7, 0, 0, {"> 20 01 21 | < 10 01 11"}, T::Play, -1},
        {"shuttle 100", 20, 0, 100, {"> 21 13 40 74 | < 10 01 11"}, T::Shuttle, -1},
        {"shuttle -50", 20, 0, -50, {"> 21 23 20 64 | < 10 01 11"}, T::Shuttle, -1},
        {"stop", 12, 0, 0, {"> 20 00 20 | < 10 01 11"}, T::Stop, -1},
        {"fast forward", 18, 0, 0, {"> 20 10 30 | < 10 01 11"}, T::FastForward, -1},
        {"rewind", 17, 0, 0, {"> 20 20 40 | < 10 01 11"}, T::Rewind, -1},
        {"record", 13, 0, 0, {"> 20 02 22 | < 10 01 11"}, T::Record, -1},
        {"eject", 16, 0, 0, {"> 20 0F 2F | < 10 01 11"}, T::Eject, -1},
    });
    EXPECT_EQ(deck_.Speed(), 0);
}

TEST_F(DeckTranscript, SonyModuleEditPresetsAndAutoEdit)
{
    RynProtocolSony sony;
    ASSERT_EQ(sony.AttachLib(&serial_, 1), 0);
    RynDataEdit edit = InsertEdit(0);
    ASSERT_EQ(sony.Set(&edit), 0);
    deck_.ClearTranscript();
    RynDataControl run(RynDataControl::kCommand, RynDataControl::kEditStart);
    ASSERT_EQ(sony.Write(&run), 0);
    const Lines sent = deck_.Commands();
    const Lines expected = {
        "> 44 31 00 05 00 00 7A | < 10 01 11", "> 44 14 20 06 01 00 7F | < 10 01 11",
        "> 44 16 20 06 01 00 81 | < 10 01 11", "> 44 15 20 16 01 00 90 | < 10 01 11",
        "> 44 17 20 16 01 00 92 | < 10 01 11", "> 42 30 54 03 C9 | < 10 01 11",
        "> 20 42 62 | < 10 01 11",
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(deck_.InPoint(), 2000);
    EXPECT_EQ(deck_.OutPoint(), 2300);
    EXPECT_EQ(deck_.EditPresetByte(), 0x54);
    EXPECT_EQ(deck_.State(), T::Edit);
    // An ejected deck refuses: the status check stops the edit before any preset.
    deck_.SetNoTape(true);
    deck_.ClearTranscript();
    EXPECT_EQ(sony.Write(&run), 20);
    EXPECT_TRUE(deck_.Commands().empty());
}

TEST_F(DeckTranscript, LibraryModuleInsertEditPresetsTheDeck)
{
    RynControl holder(1);
    ASSERT_TRUE(OpenHolder(holder, &kNtsc)) << "the deck never came online";
    RynDataEdit edit = InsertEdit(0);
    ASSERT_EQ(holder.Set(&edit), 0);
    deck_.ClearTranscript();
    RynDataControl run(RynDataControl::kCommand, RynDataControl::kEditStart);
    run.SetTimeBase(RynDataControl::kTimeBase, &kNtsc);
    ASSERT_EQ(holder.Write(&run), 0);
    const Lines sent = deck_.Commands();
    auto has = [&](const std::string& line) { return std::find(sent.begin(), sent.end(), line) != sent.end(); };
    EXPECT_TRUE(has("> 44 31 00 05 00 00 7A | < 10 01 11"));  // preroll 5 s
    EXPECT_TRUE(has("> 44 14 20 06 01 00 7F | < 10 01 11"));  // in point
    EXPECT_TRUE(has("> 44 15 20 16 01 00 90 | < 10 01 11"));  // out point
    EXPECT_EQ(deck_.InPoint(), 2000);
    EXPECT_EQ(deck_.OutPoint(), 2300);
    // The library sets up the edit with the deck and runs it from its own
    // thread: the deck is cued to the in point less the preroll.
    EXPECT_NE(deck_.EditPresetByte(), 0);
    for (int i = 0; i < 200 && deck_.Position() != 2000 - 150; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(deck_.Position(), 2000 - 150);
    EXPECT_EQ(holder.Close(), 0);
}

// A serial module that hands bytes straight to a deck: with nothing on a
// wire, waits cost virtual time only.
class DirectSerial : public RynLib {
public:
    explicit DirectSerial(simdeck::SimDeck& deck) : m_deck(deck) {}
    int Write(RynData* data) override {
        auto* b = static_cast<RynDataBuffer*>(data);
        m_deck.Receive(b->GetData(), size_t(b->Get64(RynDataBuffer::kSize)));
        b->SetType64(RynDataBuffer::kTransferred, b->Get64(RynDataBuffer::kSize));
        return 0;
    }
    int Read(RynData* data) override {
        auto* b = static_cast<RynDataBuffer*>(data);
        const size_t want = size_t(std::min<int64_t>(b->Get64(RynDataBuffer::kSize), b->GetSize()));
        b->SetType64(RynDataBuffer::kTransferred, int64_t(m_deck.Send(b->GetData(), want)));
        return 0;
    }

private:
    simdeck::SimDeck& m_deck;
};

TEST(DeckRefresh, CadenceHoldsInVirtualTime)
{
    // The deck library's clock and sleep run virtually: the refresh thread's
    // 30 ms tick and every wait of an exchange advance the clock, wall time
    // does not, so a loaded machine cannot stretch the cadence.
    static std::atomic<uint64_t> now{5000000};
    kqGetTickMs = [] { return now.load(); };
    kqSetSleepFunction([](uint32_t ms) {
        now += ms;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    {
        simdeck::SimDeck deck;
        DirectSerial serial(deck);
        RynProtocolMorvane2 module;
        ASSERT_EQ(module.AttachLib(&serial, 1), 0);
        RynDataProtocolSetting setting;
        setting.SetTimeBase(RynDataProtocolSetting::kDeckRate, kNtsc);
        module.Set(&setting);
        ASSERT_EQ(module.Open(), 0);
        RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
        int answer = -1;
        for (int i = 0; i < 500 && (answer = module.Read(&probe)) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(answer, 0);
        const uint64_t from0 = now.load();
        while (now.load() < 100 + from0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t from = now.load();
        const uint64_t ticks0 = module.Ticks();
        while (now.load() < from + 3600)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint64_t to = now.load();
        const uint64_t ticks = module.Ticks() - ticks0;
        ASSERT_EQ(module.Close(), 0);
        const Lines lines = deck.Transcript();
        const std::vector<uint64_t> times = deck.FrameTimes();
        int timeSense = 0, statusSense = 0;
        size_t frame = 0;
        for (const std::string& l : lines) {
            if (l.compare(0, 2, "> ") != 0) continue;
            const uint64_t t = frame < times.size() ? times[frame] : 0;
            ++frame;
            if (t < from || t >= to) continue;
            if (l.compare(0, 7, "> 61 0C") == 0) ++timeSense;
            if (l.compare(0, 7, "> 61 20") == 0) ++statusSense;
        }
        const double span = double(to - from);
        // A tick is 30 ms of sleep plus the virtual waits of its exchanges
        // (the library's own thread sleeps on the same clock meanwhile).
        EXPECT_LE(double(ticks), span / 30) << span;
        EXPECT_GE(double(ticks), span / 240) << span;
        // Every second tick refreshes the time code (at 30 frames a second),
        // every sixth the status: at least one time sense (61 0C) and one
        // status sense (61 20) reach the deck for each.
        EXPECT_GE(timeSense, int(ticks / 2)) << ticks;
        EXPECT_GE(statusSense, int(ticks / 6)) << ticks;
        EXPECT_LE(statusSense, timeSense);
    }
    kqSetSleepFunction(nullptr);
    kqGetTickMs = kqMilliseconds;
}

} // namespace
