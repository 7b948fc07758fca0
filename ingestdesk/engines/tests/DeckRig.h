// The deck tests' common rig, shared by the edit engine's and the batch
// capture's test programs: the simulated 9-pin deck cabled to board 0's
// RS-422 port, the card's serial module and deck-protocol holder when a test
// drives the protocol itself, waits for the deck to answer or fall silent,
// and the ffmpeg checks of what was captured (ffprobe entries and the
// board's frame counters in the pictures).
#pragma once

#include "media/devices/tests/DeckCable.h"

#include "base/common/ZAVTimeBase.h"
#include "deckcontrol/tests/SimDeck.h"
#include "media/devices/RynControl.h"
#include "media/devices/RynIoVrdSerial.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class RynLib;

namespace decktest {

// A board with the simulated deck on its RS-422 port. The cable goes before
// the board it reads.
//
// Frame-locked, the rig is a studio on house reference: the board runs on
// its controlled clock, which a thread moves on in steps of at most a
// millisecond at about the pace of real time (a loaded machine only slows
// it), the deck-control library and the deck take their time from it, and
// the deck moves its tape by the board's frames of channel `lockChannel`.
// The deck's frame p is then exactly one of the board's frames, so what a
// capture should hold is known to the frame.
class DeckRig {
public:
    explicit DeckRig(std::unique_ptr<ZAVSimBoard> board, bool frameLocked = false, uint32_t lockChannel = 0,
                     const simdeck::Profile& profile = simdeck::Profile());
    ~DeckRig();
    DeckRig(const DeckRig&) = delete;
    DeckRig& operator=(const DeckRig&) = delete;

    ZAVSimBoard& board() { return *m_board; }
    simdeck::SimDeck& deck() { return m_deck; }
    bool frameLocked() const { return m_locked; }
    // The board frame (picture counter) during which the deck showed
    // `position` playing forward; -1 when it did not.
    int64_t boardFrameOf(int32_t position) { return m_deck.ReferenceOf(position); }
    // The board frame a time in microseconds of the deck library's clock (the
    // board's, frame-locked) falls in.
    int64_t boardFrameAt(int64_t microseconds);

private:
    void runClock();

    std::unique_ptr<ZAVSimBoard> m_board;
    simdeck::SimDeck m_deck;
    std::unique_ptr<devtest::Cable> m_cable;
    bool m_locked = false;
    uint32_t m_lockChannel = 0;
    std::atomic<bool> m_stopClock{false};
    std::thread m_clock;
};

// The card's serial module and the deck-protocol holder on it, as the viewer
// state builds them, for tests that give the protocol to an engine directly.
class DeckProtocol {
public:
    ~DeckProtocol() { close(); }
    // Opens the port (115200 baud), the protocol at the time base (with the
    // drop-frame flag, or matching the deck), and waits for the deck; false
    // (with the protocol closed) when it never answers.
    bool open(const ZAVTimeBase& timeBase, int readyWithinMs = 20000, bool dropFrame = false,
              bool matchDeck = false);
    void close();
    RynControl& holder() { return m_holder; }

private:
    RynIoVrdSerial m_serial;
    RynControl m_holder{1};
    bool m_serialOpen = false;
};

// Reads the deck's status (command 6) through `protocol` until it answers
// ready (status 0); false after `ms`.
bool WaitDeckReady(RynLib& protocol, int ms);
// Reads the status until two reads running find no deck (a late answer to
// an earlier command is gone by the second); false after `ms`.
bool WaitDeckSilent(RynLib& protocol, int ms);

// Runs a shell command and gives its output without trailing line ends;
// `status`, when given, receives its exit code.
std::string Shell(const std::string& command, int* status = nullptr);
// One entry of a movie's first video stream by ffprobe, e.g.
// "stream=nb_frames" or "stream_tags=timecode".
std::string ProbeVideo(const std::string& movie, const std::string& entry);
// The board's frame counter (its bar code in the top 64 lines) of every
// picture of a movie `width` pixels wide; -1 where none can be read.
// `scratch` is a file the raw pictures pass through.
std::vector<int64_t> BoardCounters(const std::string& movie, const std::string& scratch, uint32_t width);
// The same for any ffmpeg input arguments (a movie's stream, an image
// sequence); empty when ffmpeg fails.
std::vector<int64_t> BoardCountersOf(const std::string& ffmpegInput, const std::string& scratch, uint32_t width);
// Frames the counters skip between the file's frames.
int64_t Gaps(const std::vector<int64_t>& counters);

}  // namespace decktest
