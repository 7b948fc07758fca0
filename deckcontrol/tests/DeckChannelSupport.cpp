// Channel test helpers.
#include "deckcontrol/tests/DeckChannelSupport.h"

#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqClock.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqSleep.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace decktest {

namespace {

// Gives channel tests a controlled surrounding: a shared virtual clock that moves only when the
// library sleeps, a shared buffer for debug output, and a channel wired to a simulated deck. The
// clock and the buffer are globals because the library takes plain function pointers, so one
// VirtualTime and one LogCapture should be alive at a time. DeckChannel sends records through the
// channel and keeps the last one for the test to inspect.
std::atomic<uint64_t> gNow{1000000};

uint64_t virtualTick()
{
    return gNow.load();
}

// The clock jumps by the full wait while the real thread pauses only about 20 microseconds, enough
// to let other threads run.
void virtualSleep(uint32_t ms)
{
    gNow += ms;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

// Output can arrive from the channel's thread while a test reads the text.
std::mutex gLogLock;
std::string gLog;

void capture(const char* text)
{
    std::lock_guard<std::mutex> g(gLogLock);
    gLog += text;
}

} // namespace

VirtualTime::VirtualTime()
{
    kqGetTickMs = virtualTick;
    kqSetSleepFunction(virtualSleep);
}

// The clock value itself is not reset, so time never runs backwards from one test to the next.
VirtualTime::~VirtualTime()
{
    kqSetSleepFunction(nullptr);
    kqGetTickMs = kqMilliseconds;
}

uint64_t VirtualTime::Now()
{
    return gNow.load();
}

LogCapture::LogCapture()
{
    std::lock_guard<std::mutex> g(gLogLock);
    // Emptied before the hook is installed, so the text starts with this capture.
    gLog.clear();
    kqSetDebugOutput(capture);
}

LogCapture::~LogCapture()
{
    kqSetDebugOutput(nullptr);
}

std::string LogCapture::Text()
{
    std::lock_guard<std::mutex> g(gLogLock);
    return gLog;
}

Mivok MakeRecord(int32_t command)
{
    Mivok r;
    std::memset(&r, 0, sizeof r);
    r.tag = kMivokTag;
    r.size = kMivokSize;
    r.subChannel = -1;
    r.command = command;
    r.speed = 0x7FFFFFFF;
    r.videoChannels = r.audioChannels = r.infoChannels = -1;
    r.position = r.start = r.end = -1;
    return r;
}

// The port number is stored as 0 before the channel is built from the same key, and the callbacks
// are set before Open so that Open already talks to the simulated deck.
DeckChannel::DeckChannel(const simdeck::Profile& profile, bool connect, int number) : deck(profile)
{
    std::string key = "HBW\\External" + std::to_string(number);
    int32_t zero = 0;
    kqConfigDword(KQ_CONFIG_PROCESS, key.c_str(), "ComPort", &zero, 1);
    channel.reset(new CExt422(key.c_str()));
    channel->SetCallbacks(&deck, simdeck::SimAttach, simdeck::SimRelease, simdeck::SimPurge, simdeck::SimRead,
                          simdeck::SimWrite);
    channel->Open(number);
    if (connect)
        Connect();
}

// The channel goes first because its callbacks hold a pointer to the deck member.
DeckChannel::~DeckChannel()
{
    channel->Close();
    channel.reset();
}

bool DeckChannel::Connect()
{
    // As the framework asks: again until the line is up. A probe made less
    // than a second of the library's clock before (the channel thread's own,
    // beside this one) holds the next one off, and the waits between the
    // asks let that second pass.
    for (int i = 0; i < 40; ++i) {
        Command(MivokReconnect);
        if (channel->CheckLine(true) == 0)
            return true;
        kqSleepMs(100);
    }
    return false;
}

// The record stays in last after the call, with whatever the channel wrote into it. A clip name
// that is too long is cut, and passing one adds its flag to the caller's.
int32_t DeckChannel::Command(int32_t command, int32_t flags, int32_t position, int32_t start, int32_t end,
                             int32_t speed, const char* clip)
{
    last = MakeRecord(command);
    last.flags = flags;
    last.position = position;
    last.start = start;
    last.end = end;
    last.speed = speed;
    if (clip) {
        std::snprintf(last.clipName, sizeof last.clipName, "%s", clip);
        last.flags |= MivokClipNameValid;
    }
    return channel->ProcessCommand(&last);
}

Mivok DeckChannel::Status()
{
    // A record of its own keeps last as the previous command left it.
    Mivok r = MakeRecord(MivokStatus);
    r.flags = 0x10000;
    channel->ProcessCommand(&r);
    return r;
}

void DeckChannel::Refresh()
{
    Command(MivokRefreshStatus);
    Command(MivokDetectTimecode);
}

} // namespace decktest
