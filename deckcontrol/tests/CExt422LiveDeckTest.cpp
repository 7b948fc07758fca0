// The 9-pin channel against a deck that behaves as decks do on a real line:
// replies that take time to arrive, refused cues, cues that take time to
// settle, 24-frame decks, auto edits, retries after a refused command, and
// reconnects while the deck is healthy. All in virtual time.
#include "deckcontrol/CExt422.h"
#include "deckcontrol/kqSleep.h"
#include "deckcontrol/tests/DeckChannelSupport.h"
#include "deckcontrol/tests/SimDeck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace decktest;
using simdeck::Profile;
using simdeck::SimDeck;
using simdeck::Transport;

namespace {

size_t countFrames(const std::vector<std::string>& transcript, const char* head)
{
    size_t n = 0;
    for (const std::string& l : transcript)
        n += l.rfind(head, 0) == 0;
    return n;
}

} // namespace

// After a NAK with the time-out or overrun bit the command goes out again
// no sooner than 10 ms later, on the deck's clock.
TEST(LiveDeck, RetryAfterTimeoutNakWaitsTenMilliseconds)
{
    VirtualTime vt;
    DeckChannel d;
    d.channel->CExt::Close(); // no thread: virtual time moves only here
    for (uint8_t error : {uint8_t(0x80), uint8_t(0x20), uint8_t(0xA0)}) {
        d.deck.ClearTranscript();
        d.deck.InjectNak(error);
        uint8_t play[3] = {0x20, 0x01, 0}, reply[18];
        EXPECT_EQ(d.channel->vExtSerial(play, reply), 0) << int(error);
        std::vector<uint64_t> times = d.deck.FrameTimes();
        ASSERT_EQ(times.size(), 2u) << int(error);
        EXPECT_GE(times[1] - times[0], 10u) << int(error);
    }
}

// After any NAK the line stays quiet for 10 ms or more before the next
// block goes out, whether it repeats the refused command (a time-out) or is
// the next command (a checksum error, an undefined command): on the deck's
// clock, the frame after a NAKed one comes 10 ms or more after it.
TEST(LiveDeck, EveryNakIsFollowedByTenQuietMilliseconds)
{
    VirtualTime vt;
    DeckChannel d;
    d.channel->CExt::Close(); // no thread: virtual time moves only here
    struct Case {
        uint8_t error;
        int naks; // a time-out twice: the repeat is refused too
    } cases[] = {{0x04, 1}, {0x01, 1}, {0x10, 1}, {0x80, 1}, {0x80, 2}, {0x20, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.error) * 10 + c.naks);
        d.deck.ClearTranscript();
        d.deck.InjectNak(c.error, c.naks);
        uint8_t play[3] = {0x20, 0x01, 0}, stop[3] = {0x20, 0x00, 0}, reply[18];
        d.channel->vExtSerial(play, reply);
        EXPECT_EQ(d.channel->vExtSerial(stop, reply), 0);
        const std::vector<std::string> t = d.deck.Transcript();
        const std::vector<uint64_t> times = d.deck.FrameTimes();
        size_t frame = 0, checked = 0;
        for (size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i][0] != '>')
                continue;
            const bool nak = t[i + 1].rfind("< 11 12", 0) == 0;
            if (nak && frame + 1 < times.size()) {
                EXPECT_GE(times[frame + 1] - times[frame], 10u) << t[i];
                ++checked;
            }
            ++frame;
        }
        EXPECT_EQ(checked, size_t(c.naks));
    }
}

// A time-code read asks for the time of its source with the user bits of
// the same source: LTC with LTC user bits (61 0C 11), VITC with VITC user
// bits (61 0C 22). One exchange a read, from a deck that answers a mixed
// request, from one that calls its data missing and from one that refuses
// it (a request of LTC time with VITC user bits never gave a position there).
TEST(LiveDeck, TimeSenseAsksForTheUserBitsOfItsOwnSource)
{
    VirtualTime vt;
    using Mix = Profile::MixedTimeSense;
    struct Case {
        int32_t source;
        const char* request;
        Mix mix;
    } cases[] = {{1, "> 61 0C 11 7E", Mix::Answer}, {1, "> 61 0C 11 7E", Mix::Missing},
                 {1, "> 61 0C 11 7E", Mix::Refuse}, {2, "> 61 0C 22 8F", Mix::Answer},
                 {2, "> 61 0C 22 8F", Mix::Missing}, {2, "> 61 0C 22 8F", Mix::Refuse}};
    int number = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " mix " + std::to_string(int(c.mix)));
        Profile p;
        p.mixedTimeSense = c.mix;
        DeckChannel d(p, true, number++);
        d.channel->CExt::Close();
        Mivok source = MakeRecord(MivokSetValue);
        source.flags = 0x10040;
        source.param = 7;
        source.position = c.source;
        d.channel->ProcessCommand(&source);
        d.deck.SetPosition(108000 + 17);
        d.deck.ClearTranscript();
        EXPECT_EQ(d.Command(MivokDetectTimecode), 0);
        std::vector<std::string> senses;
        for (const std::string& l : d.deck.Transcript())
            if (l.rfind("> 61 0C", 0) == 0)
                senses.push_back(l);
        ASSERT_EQ(senses.size(), 1u);
        EXPECT_EQ(senses[0], c.request);
        EXPECT_EQ(d.Status().position, 108017);
    }
}

// A reconnect of a healthy line succeeds in one step and leaves it up: the
// deck keeps playing and commands keep working.
TEST(LiveDeck, ReconnectOfALiveDeckKeepsTheLineUp)
{
    VirtualTime vt;
    DeckChannel d(Profile(), false);
    d.channel->CExt::Close();
    EXPECT_EQ(d.Command(MivokReconnect), 0);
    ASSERT_EQ(d.channel->CheckLine(true), 0); // one reconnect brings it up
    EXPECT_EQ(d.Command(MivokPlay), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.Command(MivokReconnect), 0);
        EXPECT_EQ(d.channel->CheckLine(true), 0) << i;
        d.Command(MivokRefreshStatus);
        EXPECT_EQ(d.Status().command, 2) << i;
        EXPECT_EQ(d.deck.State(), Transport::Play);
    }
    EXPECT_EQ(d.Command(MivokStop), 0);
    EXPECT_EQ(d.deck.State(), Transport::Stop);
}

// On a line whose replies take a few milliseconds, the bring-up reads every
// reply before the next command: the deck is identified by its first
// answer and no reply is taken for another command's.
TEST(LiveDeck, BringUpReadsEveryReply)
{
    VirtualTime vt;
    for (int delay : {2, 5}) {
        SCOPED_TRACE(delay);
        Profile film;
        film.tcType = 1;
        film.deviceType = 0x2225;
        DeckChannel d(film, false, 2 + delay);
        d.channel->CExt::Close();
        d.deck.SetReplyDelay(delay);
        d.deck.SetPosition(86400 + 17);
        LogCapture log;
        EXPECT_EQ(d.Command(MivokReconnect), 0);
        ASSERT_EQ(d.channel->CheckLine(true), 0);
        std::vector<std::string> t = d.deck.Transcript();
        // The probe's request, the bring-up's identification and the
        // reconnect command's own: none asked again for a wrong answer.
        EXPECT_EQ(countFrames(t, "> 00 11"), 3u);
        EXPECT_FALSE(log.Contains("VTR type response illegal"));
        EXPECT_EQ(d.channel->DeviceType(), 0x2225);
        EXPECT_EQ(d.channel->TcType(), 1);
        EXPECT_EQ(d.Status().position, 86417);
        EXPECT_EQ(d.Command(MivokPlay), 0);
        EXPECT_EQ(d.deck.State(), Transport::Play);
    }
}

// A 24-frame deck is counted at 24 frames: the time-code read keeps the
// type the identification found, and a cue goes out as the frame's label.
TEST(LiveDeck, TwentyFourFrameDeckKeepsItsType)
{
    VirtualTime vt;
    Profile film;
    film.tcType = 1;
    film.deviceType = 0x2225; // 24-frame bit 0x200
    DeckChannel d(film);
    d.channel->CExt::Close();
    EXPECT_EQ(d.channel->TcType(), 1);
    d.Refresh();
    EXPECT_EQ(d.channel->TcType(), 1);
    d.deck.ClearTranscript();
    const int32_t frame = 86400 + 17; // 01:00:00:17 at 24 frames
    EXPECT_EQ(d.Command(MivokPause, 0x10040, frame), 0);
    EXPECT_EQ(countFrames(d.deck.Transcript(), "> 24 31 17 00 00 01"), 1u);
    EXPECT_EQ(d.deck.Position(), frame);
    d.Refresh();
    EXPECT_EQ(d.Status().position, frame);
    EXPECT_EQ(d.Status().command, 1);
}

// A refused cue (NAK) fails the command, leaves the state as the deck shows
// it, and does not switch cueing off: the next play from a frame cues.
TEST(LiveDeck, RefusedCueFailsAndCueingStaysOn)
{
    VirtualTime vt;
    DeckChannel d;
    d.channel->CExt::Close();
    d.deck.SetPosition(500);
    d.Refresh();
    EXPECT_EQ(d.Status().command, 0);
    d.deck.SetRefuseCue(true);
    d.deck.ClearTranscript();
    EXPECT_NE(d.Command(MivokPause, 0x10040, 1800), 0);
    EXPECT_EQ(countFrames(d.deck.Transcript(), "> 24 31"), 2u); // asked twice, 66 ms apart
    EXPECT_EQ(d.channel->mCanSeek.load(), 1);
    d.Refresh();
    EXPECT_EQ(d.Status().command, 0); // not "cued"
    EXPECT_EQ(d.deck.Position(), 500);
    // A play from a frame that the deck refuses to cue fails too.
    EXPECT_NE(d.Command(MivokPlay, 0x10140, 3000, 3000), 0);
    EXPECT_FALSE(d.channel->JobPending());
    EXPECT_EQ(d.channel->mCanSeek.load(), 1);
    // Once the deck cues again, a play from a frame cues instead of
    // playing and winding toward it.
    d.deck.SetRefuseCue(false);
    d.deck.ClearTranscript();
    EXPECT_EQ(d.Command(MivokPlay, 0x10140, 3000, 3000), 0);
    std::vector<std::string> t = d.deck.Transcript();
    EXPECT_GE(countFrames(t, "> 24 31"), 1u);
    EXPECT_EQ(countFrames(t, "> 20 10"), 0u);
    EXPECT_EQ(countFrames(t, "> 20 20"), 0u);
    EXPECT_EQ(d.deck.Position(), 3000);
    EXPECT_TRUE(d.channel->JobPending()); // then plays from there
}

// The channel's state follows the deck's status: while the deck searches
// for a cue point it is not reported cued, and it is once the deck is.
TEST(LiveDeck, StateFollowsTheDeckWhileItSearches)
{
    VirtualTime vt;
    Profile slow;
    slow.cueSettleMs = 1000;
    DeckChannel d(slow);
    d.channel->CExt::Close();
    d.deck.SetPosition(100);
    d.Refresh();
    EXPECT_EQ(d.Command(MivokPause, 0x10040, 1800), 0);
    ASSERT_EQ(d.deck.State(), Transport::Cueing);
    d.Refresh();
    Mivok s = d.Status();
    EXPECT_EQ(s.command, 2);
    EXPECT_GT(s.speed, 65520);
    kqSleepMs(1000);
    d.Refresh();
    EXPECT_EQ(d.Status().command, 1);
    // A state set meanwhile by something other than the decode (here a
    // failed poll) is corrected by the next poll even though the status
    // bytes did not change.
    d.deck.InjectSilence();
    d.Command(MivokRefreshStatus);
    EXPECT_EQ(d.Status().command, 17);
    d.Command(MivokRefreshStatus);
    EXPECT_EQ(d.Status().command, 1);
}

// An auto edit shows play with the auto-edit bit during the preroll, then
// record with play: the channel reports playing, then recording, then the
// still after the out point.
TEST(LiveDeck, AutoEditStatusFromItsBits)
{
    VirtualTime vt;
    DeckChannel d;
    d.channel->CExt::Close(); // no thread: virtual time moves only here
    d.deck.SetPosition(1000);
    d.Refresh();
    EXPECT_EQ(d.Command(MivokRecord, 0x10500, -1, 3000, 3300), 0);
    d.Refresh();
    Mivok s = d.Status();
    EXPECT_EQ(s.command, 2); // preroll: playing, not yet recording
    EXPECT_EQ(s.speed, 65520);
    kqSleepMs(5100); // past the in point (preroll of 150 frames)
    d.Refresh();
    EXPECT_EQ(d.Status().command, 3);
    kqSleepMs(10100); // past the out point
    d.Refresh();
    EXPECT_EQ(d.Status().command, 1);
}
