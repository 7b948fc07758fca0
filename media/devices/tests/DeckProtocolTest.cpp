// The deck protocols end to end: the holder with the 9-pin module and with
// the deck-control library's module, over the card's serial I/O module and
// the simulated board's UART, to the simulated 9-pin deck.
#include "media/devices/tests/DeckCable.h"

#include "deckcontrol/tests/SimDeck.h"
#include "media/core/RynDataBuffer.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataProtocolStatus.h"
#include "media/core/data/RynDataSerial.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/devices/RynControl.h"
#include "media/devices/RynIoVrdSerial.h"
#include "media/devices/RynProtocolMorvane2.h"
#include "media/devices/RynProtocolSony.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

class Deck : public devtest::DeckOnUart {};

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(RynControl, HolderDrivesTheFirstProtocolModule)
{
    {
        RynControl holder(1);
        RynDataEdit edit;
        edit.SetType64(RynDataEdit::kRecordIn, 1234);
        edit.SetType64(RynDataEdit::kEditType, RynDataEdit::kInsertEdit);
        ASSERT_EQ(holder.Set(&edit), 0);
        RynDataEdit back;
        EXPECT_EQ(holder.Query(&back), 3);  // the library module answers only while open
        RynProtocolSony sony;
        ASSERT_EQ(sony.Set(&edit), 0);
        ASSERT_EQ(sony.Query(&back), 0);
        EXPECT_EQ(back.Get64(RynDataEdit::kRecordIn), 1234);
        RynDataVideoImage image;
        EXPECT_EQ(holder.Query(&image), 3);
        RynDataControl play(RynDataControl::kCommand, RynDataControl::kPlay);
        EXPECT_EQ(holder.Write(&play), 3);  // not open: no serial module
        EXPECT_EQ(holder.Close(), 0);
        EXPECT_EQ(holder.Write(&play), 3);
        EXPECT_EQ(holder.Open(), 0);
        EXPECT_EQ(holder.GetLib(1), nullptr);
    }
    RynControl older(0);
    RynDataControl resume(RynDataControl::kCommand, RynDataControl::kResumePolling);
    EXPECT_EQ(older.Write(&resume), 3);
    EXPECT_EQ(RynControl::CreateProtocol(2, 1), nullptr);
    std::unique_ptr<RynLib> second(RynControl::CreateProtocol(1, 1));
    EXPECT_TRUE(second->IsName("RynProtocolSony"));
    std::unique_ptr<RynLib> first(RynControl::CreateProtocol(0, 1));
    EXPECT_TRUE(first->IsName("RynProtocolMorvane2"));
    std::unique_ptr<RynLib> plain(RynControl::CreateProtocol(0, 0));
    EXPECT_TRUE(plain->IsName("RynProtocolMorvane"));
}

TEST_F(Deck, SonyModuleDrivesTheDeckThroughTheBoardUart)
{
    RynProtocolSony sony;
    ASSERT_EQ(sony.AttachLib(&serial_, 1), 0);
    RynDataControl play(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(sony.Write(&play), 0);
    EXPECT_EQ(deck_.State(), simdeck::Transport::Play);
    RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
    ASSERT_EQ(sony.Read(&status), 0);
    EXPECT_EQ(status.Get64(RynDataControl::kMode), 0);
    RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
    ASSERT_EQ(sony.Write(&stop), 0);
    EXPECT_EQ(deck_.State(), simdeck::Transport::Stop);
    // Cue to 108000 frames at 29.97 without drop frame: 01:00:00:00.
    RynDataControl cue(RynDataControl::kCommand, RynDataControl::kSeekFromStart);
    cue.SetType64(RynDataControl::kArgument, 108000);
    const ZAVTimeBase ntsc(30000, 1001);
    cue.SetTimeBase(RynDataControl::kTimeBase, &ntsc);
    ASSERT_EQ(sony.Write(&cue), 0);
    EXPECT_TRUE(Contains(deck_.Transcript(), "> 24 31 00 00 00 01 56"));
    RynDataControl shuttle(RynDataControl::kCommand, RynDataControl::kShuttle);
    shuttle.SetType64(RynDataControl::kSpeed, 100);
    ASSERT_EQ(sony.Write(&shuttle), 0);
    EXPECT_TRUE(Contains(deck_.Transcript(), "> 21 13 40 74"));
    shuttle.SetType64(RynDataControl::kSpeed, 500);
    ASSERT_EQ(sony.Write(&shuttle), 0);
    EXPECT_TRUE(Contains(deck_.Transcript(), "> 21 13 FF 33"));
    RynDataControl rewind(RynDataControl::kCommand, RynDataControl::kRewind);
    ASSERT_EQ(sony.Write(&rewind), 0);
    EXPECT_EQ(deck_.State(), simdeck::Transport::Rewind);
    RynDataControl eject(RynDataControl::kCommand, RynDataControl::kEject);
    ASSERT_EQ(sony.Write(&eject), 0);
    EXPECT_TRUE(Contains(deck_.Transcript(), "> 20 0F 2F"));
    RynDataControl other(RynDataControl::kCommand, 99);
    EXPECT_EQ(sony.Write(&other), 3);
}

TEST_F(Deck, SonyPositionStatusAndFaults)
{
    RynProtocolSony sony;
    sony.AttachLib(&serial_, 1);
    deck_.SetPosition(1234);
    RynDataControl position(RynDataControl::kCommand, RynDataControl::kTell);
    const ZAVTimeBase ntsc(30000, 1001);
    position.SetTimeBase(RynDataControl::kTimeBase, &ntsc);
    ASSERT_EQ(sony.Read(&position), 0);
    EXPECT_EQ(position.Get64(RynDataControl::kArgument), 1234);
    EXPECT_GT(position.Get64(RynDataControl::kArgument8), 0);
    RynDataProtocolStatus status;
    ASSERT_EQ(sony.Query(&status), 0);
    EXPECT_EQ(status.Get64(RynDataProtocolStatus::kTextCount), 8);
    // A deck that stays silent: the exchange fails with 7.
    RynDataControl play(RynDataControl::kCommand, RynDataControl::kPlay);
    deck_.SetDead(true);
    EXPECT_EQ(sony.Write(&play), 7);
    deck_.SetDead(false);
    deck_.SetLocal(true);
    RynDataControl state(RynDataControl::kCommand, RynDataControl::kStatus);
    ASSERT_EQ(sony.Read(&state), 0);
    EXPECT_EQ(state.Get64(RynDataControl::kMode), 1);
    EXPECT_EQ(state.GetPath(RynDataControl::kPath).GetUtf8(), "Device is local");
    RynProtocolSony unlinked;
    EXPECT_EQ(unlinked.Write(&play), 5);
    uint8_t many[16] = {};
    EXPECT_EQ(sony.SendCommand(2, 0x01, many, 16, nullptr, nullptr, nullptr, nullptr), 4);
}

// A serial module that answers with canned bytes.
class CannedSerial : public RynLib {
public:
    std::vector<uint8_t> reply;
    size_t at = 0;
    int Write(RynData* data) override {
        data->SetType64(RynDataBuffer::kTransferred, data->Get64(RynDataBuffer::kSize));
        return 0;
    }
    int Read(RynData* data) override {
        auto* b = static_cast<RynDataBuffer*>(data);
        int64_t n = 0;
        while (n < b->GetSize() && at < reply.size()) b->GetData()[n++] = reply[at++];
        b->SetType64(RynDataBuffer::kTransferred, n);
        return 0;
    }
};

TEST(RynProtocolSony, ChecksumShortRepliesAndStatusBits)
{
    struct Case {
        std::vector<uint8_t> reply;
        int answer;
    };
    const Case cases[] = {
        {{0x10, 0x01, 0x11}, 0},
        {{0x10, 0x01, 0x12}, 7},        // checksum off by one
        {{0x10, 0x01}, 7},              // short: no checksum byte
        {{0x12, 0x01, 0x05}, 7},        // header announces two data bytes that never come
    };
    for (const Case& c : cases) {
        CannedSerial serial;
        serial.reply = c.reply;
        RynProtocolSony sony;
        sony.AttachLib(&serial, 1);
        RynDataControl play(RynDataControl::kCommand, RynDataControl::kPlay);
        EXPECT_EQ(sony.Write(&play), c.answer);
    }
    // STATUS SENSE with byte 0 = 0x21: local wins over cassette out, answer 20.
    CannedSerial serial;
    serial.reply = {0x71, 0x20, 0x21, 0xB2};
    RynProtocolSony sony;
    sony.AttachLib(&serial, 1);
    int state = -1;
    EXPECT_EQ(sony.GetStatus(&state), 20);
    EXPECT_EQ(state, 1);
    uint8_t bytes[4];
    sony.BuildTimecode(false, 1, 2, 3, 4, bytes);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    bool drop = false;
    int h, m, s, f;
    const uint8_t tc[4] = {0x59, 0x59, 0x59, 0x23};
    sony.ParseTimecode(tc, &drop, &h, &m, &s, &f);
    EXPECT_TRUE(drop);
    EXPECT_EQ(f, 19);
    EXPECT_EQ(h, 23);
}

TEST_F(Deck, LibraryModuleDrivesTheDeckAndClosesAfterItsThread)
{
    RynControl holder(1);
    const ZAVTimeBase ntsc(30000, 1001);
    // The refresh thread brings the line up (status, then reconnect).
    ASSERT_TRUE(OpenHolder(holder, &ntsc)) << "the deck never came online";
    RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
    ASSERT_EQ(holder.Read(&probe), 0);
    EXPECT_EQ(probe.Get64(RynDataControl::kMode), 0);
    RynDataEdit edit;
    edit.SetType64(RynDataEdit::kRecordIn, 77);
    ASSERT_EQ(holder.Set(&edit), 0);
    RynDataEdit back;
    ASSERT_EQ(holder.Query(&back), 0);
    EXPECT_EQ(back.Get64(RynDataEdit::kRecordIn), 77);
    RynDataControl play(RynDataControl::kCommand, RynDataControl::kPlay);
    EXPECT_EQ(holder.Write(&play), 0);
    for (int i = 0; i < 100 && deck_.State() != simdeck::Transport::Play; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(deck_.State(), simdeck::Transport::Play);
    RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
    EXPECT_EQ(holder.Write(&stop), 0);
    // Each transport command reaches the deck as the deck's own state.
    auto reaches = [&](int64_t command, simdeck::Transport state, int64_t arg2 = 0, int64_t speed = 100) {
        RynDataControl c(RynDataControl::kCommand, command);
        c.SetType64(RynDataControl::kArgument, arg2);
        c.SetType64(RynDataControl::kSpeed, speed);
        c.SetTimeBase(RynDataControl::kTimeBase, &ntsc);
        EXPECT_EQ(holder.Write(&c), 0) << command;
        for (int i = 0; i < 100 && deck_.State() != state; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(deck_.State(), state) << command;
    };
    // Fast forward goes out as a ten-times play speed: the deck shuttles.
    reaches(18, simdeck::Transport::Shuttle);
    EXPECT_GT(deck_.Speed(), 0);
    reaches(20, simdeck::Transport::Shuttle, 0, 50);
    reaches(11, simdeck::Transport::Still);
    reaches(12, simdeck::Transport::Stop);
    RynDataControl cue(RynDataControl::kCommand, RynDataControl::kSeekFromStart);
    cue.SetType64(RynDataControl::kArgument, 900);
    cue.SetTimeBase(RynDataControl::kTimeBase, &ntsc);
    EXPECT_EQ(holder.Write(&cue), 0);
    RynDataControl position(RynDataControl::kCommand, RynDataControl::kTell);
    position.SetTimeBase(RynDataControl::kTimeBase, &ntsc);
    int64_t at = -1;
    for (int i = 0; i < 100 && at != 900; ++i) {
        EXPECT_EQ(holder.Read(&position), 0);
        at = position.Get64(RynDataControl::kArgument);
        if (at != 900) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(at, 900);
    RynDataControl step(RynDataControl::kCommand, RynDataControl::kStep);
    step.SetType64(RynDataControl::kArgument, 5);
    step.SetTimeBase(RynDataControl::kTimeBase, &ntsc);
    EXPECT_EQ(holder.Write(&step), 0);
    for (int i = 0; i < 100 && at != 905; ++i) {
        holder.Read(&position);
        at = position.Get64(RynDataControl::kArgument);
        if (at != 905) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(at, 905);
    reaches(16, simdeck::Transport::Eject);
    RynDataControl pause(RynDataControl::kCommand, RynDataControl::kPausePolling);
    EXPECT_EQ(holder.Write(&pause), 0);
    RynDataControl resume(RynDataControl::kCommand, RynDataControl::kResumePolling);
    EXPECT_EQ(holder.Write(&resume), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(holder.Close(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(deck_.Transcript().empty());
}

// The library module's status from what the library knows (command 6 with
// key 3 = 1): answered at once while a command holds the module for a second,
// with the deck's status bits, the library's state and the position's stamps;
// a position read tells when its exchange began (key 8) and by when its
// reply had arrived (key 13).
TEST_F(Deck, LibraryModuleAnswersWhatItKnowsAtOnce)
{
    RynControl holder(1);
    const ZAVTimeBase ntsc(30000, 1001);
    ASSERT_TRUE(OpenHolder(holder, &ntsc)) << "the deck never came online";

    RynDataControl position(RynDataControl::kCommand, RynDataControl::kTell);
    position.SetTimeBase(RynDataControl::kTimeBase, &ntsc);
    position.SetType64(RynDataControl::kSpeed, 100);
    ASSERT_EQ(holder.Read(&position), 0);
    EXPECT_GT(position.Get64(RynDataControl::kArgument8), 0);
    EXPECT_GE(position.Get64(RynDataControl::kArgument13), position.Get64(RynDataControl::kArgument8));
    EXPECT_LT(position.Get64(RynDataControl::kArgument13) - position.Get64(RynDataControl::kArgument8), 1000000);

    RynDataControl play(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(holder.Write(&play), 0);
    auto known = [&](RynDataControl* status) {
        status->SetTimeBase(RynDataControl::kTimeBase, &ntsc);
        status->SetType64(RynDataControl::kArgument2, 1);
        return holder.Read(status);
    };
    bool playing = false;
    for (int i = 0; i < 200 && !playing; ++i) {
        RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
        playing = known(&status) == 0 && status.Get64(RynDataControl::kArgument12) == 2 &&
                  (status.Get64(RynDataControl::kArgumentU32) & 0x100) != 0;
        if (!playing)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(playing) << "the known status never showed the deck's PLAY bit";

    // An aborted edit holds the module for a second; what is known is
    // answered meanwhile.
    std::atomic<bool> holding{true};
    std::thread abort([&] {
        RynDataControl cancel(RynDataControl::kCommand, RynDataControl::kCancelEdit);
        holder.Write(&cancel);
        holding = false;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    double longest = 0;
    int answered = 0;
    while (holding.load()) {
        RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
        const auto t0 = std::chrono::steady_clock::now();
        const int r = known(&status);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (holding.load()) {
            longest = std::max(longest, ms);
            answered += r == 0 ? 1 : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    abort.join();
    EXPECT_GT(answered, 10);
    EXPECT_LT(longest, 100.0);
    RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
    EXPECT_EQ(holder.Write(&stop), 0);
    EXPECT_EQ(holder.Close(), 0);
}

}  // namespace

namespace {

// A deck of the given counting on the board's port in place of the
// fixture's, and the library module opened with a 29.97 setting: matching
// the deck, or with the preference's drop-frame flag.
class DeckOfType : public devtest::DeckOnUart {
protected:
    void Use(int tcType) {
        cable_.reset();
        simdeck::Profile p;
        p.tcType = tcType;
        tape_.reset(new simdeck::SimDeck(p));
        cable_.reset(new devtest::Cable(*board_, *tape_));
    }
    // The setting as the deck preferences fill it (Match Deck: 29.97 non-drop
    // with the key that asks to match the deck).
    static void Preferences(RynControl& holder, bool drop, bool match) {
        RynDataProtocolSetting setting;
        setting.SetTimeBase(RynDataProtocolSetting::kDeckRate, ZAVTimeBase(30000, 1001));
        setting.SetType64(RynDataProtocolSetting::kDeckFlag, drop ? 1 : 0);
        setting.SetType64(RynDataProtocolSetting::kAskDeck, match ? 1 : 0);
        holder.Set(&setting);
    }
    bool Open(RynControl& holder, bool drop, bool match) {
        if (holder.AttachLib(&serial_, 1) != 0)
            return false;
        Preferences(holder, drop, match);
        if (holder.Open() != 0)
            return false;
        for (int i = 0; i < 300; ++i) {
            RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
            if (holder.Read(&probe) == 0 && probe.Get64(RynDataControl::kMode) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // The type the library counts with now, as the module tells it.
    static int64_t Counting(RynControl& holder) {
        RynDataControl known(RynDataControl::kCommand, RynDataControl::kStatus);
        known.SetType64(RynDataControl::kArgument2, 1);
        return holder.Read(&known) == 0 ? known.Get64(RynDataControl::kArgument10) : -1;
    }
    std::unique_ptr<simdeck::SimDeck> tape_;
};

}  // namespace

// The library counts a 29.97 tape as its time code says, drop frame or
// not, however the status is read: full status reads every 200 ms (as the
// viewer's poller makes them) used to force the "Match Deck" setting's
// non-drop counting on a drop-frame deck, and a 29.97 preference forced its
// own flag on any tape. The setting given back carries the tape's flag.
TEST_F(DeckOfType, A2997TapeIsCountedAsItsTimeCodeSays)
{
    struct Case {
        int tape;
        bool drop, match;
    } cases[] = {{4, false, true}, {2, false, true}, {2, true, false}, {4, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tape " + std::to_string(c.tape) + (c.match ? " matched" : c.drop ? " DF preference" : " NDF preference"));
        Use(c.tape);
        RynControl holder(1);
        ASSERT_TRUE(Open(holder, c.drop, c.match)) << "the deck never came online";
        RynDataControl apply(RynDataControl::kCommand, RynDataControl::kCueOutput);
        EXPECT_EQ(holder.Write(&apply), 0);
        // The viewer sets the preferences' record again whenever it shows
        // the deck's rate; its poller then reads the status.
        Preferences(holder, c.drop, c.match);
        for (int i = 0; i < 8; ++i) {
            RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
            EXPECT_EQ(holder.Read(&status), 0);
            RynDataControl position(RynDataControl::kCommand, RynDataControl::kTell);
            position.SetType64(RynDataControl::kSpeed, 100);
            holder.Read(&position);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(Counting(holder), c.tape);
        RynDataProtocolSetting back;
        ASSERT_EQ(holder.Query(&back), 0);
        EXPECT_EQ(back.Get64(RynDataProtocolSetting::kDeckFlag), c.tape == 4 ? 1 : 0);
        EXPECT_EQ(holder.Close(), 0);
    }
}
