// The deck tests' common rig: cabling, opening the protocol, waiting on the
// deck's status, and the ffmpeg checks of captured movies.
#include "ingestdesk/engines/tests/DeckRig.h"

#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataSerial.h"
#include "sdk/include/VRDEnums.h"
#include "simboard/ZAVSimPicture.h"
#include "base/tests/support/ShellCommand.h"
#include "deckcontrol/kqClock.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace decktest {

namespace {

// The board whose clock the deck library and the deck read while frame-locked.
std::atomic<ZAVSimBoard*> g_clockBoard{nullptr};

uint64_t BoardMilliseconds()
{
    ZAVSimBoard* board = g_clockBoard.load();
    // Integer division drops the part of a millisecond: 1,999,999 ns reads as 1. With no board
    // set, the library's own clock answers, so a late caller after the rig is gone still gets a
    // time.
    return board ? uint64_t(board->ClockNs() / 1000000) : kqMilliseconds();
}

}  // namespace

DeckRig::DeckRig(std::unique_ptr<ZAVSimBoard> board, bool frameLocked, uint32_t lockChannel,
                 const simdeck::Profile& profile)
    : m_board(std::move(board)), m_deck(profile), m_locked(frameLocked), m_lockChannel(lockChannel)
{
    // The lock holds only if the board accepts a controlled clock; otherwise the rig runs unlocked
    // and frameLocked() says so.
    if (m_locked && m_board->SetClockControlled(true)) {
        // Set before the two clock hooks below, which would otherwise start on the library's own
        // time and then jump to the board's.
        g_clockBoard = m_board.get();
        kqGetTickMs = BoardMilliseconds;
        m_deck.SetClock(BoardMilliseconds);
        ZAVSimBoard* b = m_board.get();
        const uint32_t channel = m_lockChannel;
        m_deck.SetFrameLock([b, channel] { return int64_t(b->CurrentFrameTick(channel)); });
        m_clock = std::thread([this] { runClock(); });
    } else {
        // Keeps the destructor from joining a thread that was not started.
        m_locked = false;
    }
    m_cable.reset(new devtest::Cable(*m_board, m_deck));
}

DeckRig::~DeckRig()
{
    m_cable.reset();
    if (m_locked) {
        // The clock thread advances the board through m_board, so it has to end before the hooks
        // are undone and the board is destroyed.
        m_stopClock = true;
        m_clock.join();
        // The frame lock holds a raw pointer to the board and must be gone before the reset below.
        m_deck.SetFrameLock(nullptr);
        m_deck.SetClock(nullptr);
        kqGetTickMs = kqMilliseconds;
        g_clockBoard = nullptr;
        m_board->SetClockControlled(false);
    }
    // Reset by hand because m_board is the first member and would otherwise outlive the deck.
    m_board.reset();
}

void DeckRig::runClock()
{
    // At most a millisecond a step, at about real-time pace: a delayed step
    // does not make up the time, so nothing downstream meets a burst.
    auto last = std::chrono::steady_clock::now();
    while (!m_stopClock) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const auto now = std::chrono::steady_clock::now();
        int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
        last = now;
        // After a 7 ms delay the board moves 1 ms and the other 6 are dropped, since `last` has
        // already moved on.
        if (ns > 1000000)
            ns = 1000000;
        m_board->AdvanceClock(ns);
    }
}

int64_t DeckRig::boardFrameAt(int64_t microseconds)
{
    return int64_t(m_board->FrameTickAt(m_lockChannel, microseconds * 1000));
}

bool DeckProtocol::open(const ZAVTimeBase& timeBase, int readyWithinMs, bool dropFrame, bool matchDeck)
{
    RynDataSerial settings;
    settings.SetType64(RynDataSerial::kBoardIndex, 0);
    settings.SetType64(RynDataSerial::kBaudRate, 115200);
    m_serial.Set(&settings);
    if (m_serial.Open(uint8_t(1)) != 0)
        return false;
    // Noted at once, so that close(), which the destructor also runs, releases the port even when
    // a later step fails.
    m_serialOpen = true;
    if (m_holder.AttachLib(&m_serial, 1) != 0)
        return false;
    RynDataProtocolSetting setting;
    setting.SetTimeBase(RynDataProtocolSetting::kDeckRate, timeBase);
    setting.SetType64(RynDataProtocolSetting::kDeckFlag, dropFrame ? 1 : 0);
    setting.SetType64(RynDataProtocolSetting::kAskDeck, matchDeck ? 1 : 0);
    m_holder.Set(&setting);
    if (m_holder.Open() != 0 || !WaitDeckReady(m_holder, readyWithinMs)) {
        close();
        return false;
    }
    return true;
}

void DeckProtocol::close()
{
    // The holder works through the serial module, so it closes first. A second call skips the port
    // because the flag is cleared below.
    m_holder.Close();
    if (m_serialOpen)
        m_serial.Close();
    m_serialOpen = false;
}

namespace {

// Polls the deck's status every 10 ms until `done` says so or `ms` pass.
template <typename Done>
bool PollStatus(RynLib& protocol, int ms, Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
        const int answer = protocol.Read(&probe);
        // A failed read counts as not ready, the same as an answer with a nonzero mode.
        if (done(answer == 0 && probe.Get64(RynDataControl::kMode) == 0))
            return true;
        // Checked after the read, so the deck is asked at least once even when `ms` is 0.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

bool WaitDeckReady(RynLib& protocol, int ms)
{
    return PollStatus(protocol, ms, [](bool ready) { return ready; });
}

bool WaitDeckSilent(RynLib& protocol, int ms)
{
    int silent = 0;
    return PollStatus(protocol, ms, [&](bool ready) {
        // One ready answer starts the count again: silent, ready, silent, silent gives 1, 0, 1, 2
        // and ends there.
        silent = ready ? 0 : silent + 1;
        return silent >= 2;
    });
}

std::string Shell(const std::string& command, int* status)
{
    std::string out = zavtest::RunShell(command, status);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string ProbeVideo(const std::string& movie, const std::string& entry)
{
    return Shell("ffprobe -v error -select_streams v:0 -show_entries " + entry + " -of default=nw=1:nk=1 '" + movie +
                 "' 2>/dev/null");
}

std::vector<int64_t> BoardCounters(const std::string& movie, const std::string& scratch, uint32_t width)
{
    return BoardCountersOf("-i '" + movie + "' -map 0:v:0", scratch, width);
}

std::vector<int64_t> BoardCountersOf(const std::string& ffmpegInput, const std::string& scratch, uint32_t width)
{
    // Only the top 64 lines: the bar code is in the first eight.
    int status = 0;
    Shell("ffmpeg -v error -y " + ffmpegInput + " -vf crop=" + std::to_string(width) +
              ":64:0:0 -f rawvideo -pix_fmt rgb24 '" + scratch + "' 2>&1",
          &status);
    // A failed run may leave part of a file behind, so the scratch file is removed here too.
    if (status != 0) {
        std::remove(scratch.c_str());
        return {};
    }
    std::ifstream in(scratch, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::remove(scratch.c_str());
    const std::string pixels = bytes.str();
    zavsim::ZAVSimRaster r{};
    r.width = width;
    r.height = 64;
    r.rowBytes = width * 3;
    r.pixelFormat = VRD_FBF_24BIT_RGB;
    r.frameBytes = r.rowBytes * r.height;
    std::vector<int64_t> counters;
    // The raw video has no headers, so pictures are found by size alone: at width 1920 each takes
    // 1920 * 3 * 64 = 368640 bytes. An incomplete last picture is left out.
    for (size_t at = 0; at + r.frameBytes <= pixels.size(); at += r.frameBytes) {
        uint32_t count = 0;
        const bool read =
            ZAVSimPicture::ReadCounter(r, reinterpret_cast<const uint8_t*>(pixels.data() + at), r.frameBytes, &count);
        // An unreadable picture keeps its place as -1, so an index in the result is still the
        // picture's index in the movie.
        counters.push_back(read ? int64_t(count) : -1);
    }
    return counters;
}

int64_t Gaps(const std::vector<int64_t>& counters)
{
    int64_t gaps = 0;
    // Counters 10, 11, 14 give 0 + 2 = 2. A repeated counter adds -1, and an empty or single-entry
    // list gives 0.
    for (size_t i = 1; i < counters.size(); ++i)
        gaps += counters[i] - counters[i - 1] - 1;
    return gaps;
}

}  // namespace decktest
