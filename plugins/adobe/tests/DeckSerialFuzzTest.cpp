// Bounded random mutation of what the deck plug-in reads: the host's device
// record (commands, modes, positions, pre-roll, flags, a settings handle of
// any size and content, suites offered or not) and the deck's replies
// (garbled, short, late, refused or missing), run in-process under the
// sanitizers. Nothing may crash and no call may hang.
#include "media/devices/tests/DeckCable.h"

#include "deckcontrol/CExt422.h"
#include "plugins/adobe/deckserial/DeckSerial.h"

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

// Drives the deck plug-in through 1000 steps against a simulated deck, changing the deck's
// behaviour and the host's record before each call. The functions below play the host: they hand
// out counted memory handles and refuse suites or ask for an abort at random. They are plain
// function pointers, so they reach the test's generator through gRng, which must be set before the
// first call. The run passes if the steps finish within the time limit and, after cleanup, no
// handle is left.
std::mt19937* gRng = nullptr;
int gLive = 0;

// A handle is the address of data, and HandleSize and DisposeHandle cast it straight back to the
// block, so data must stay the first member.
struct Block {
    char* data;
    int64_t size;
};

DeviceHandleMem NewHandle(int64_t size)
{
    if (size < 0 || size > (1 << 20))
        return nullptr;
    // The extra zeroed byte gives a handle of size 0 real storage too; size keeps what was asked
    // for.
    auto* b = new Block{static_cast<char*>(std::calloc(1, size_t(size) + 1)), size};
    ++gLive;
    return &b->data;
}

int64_t HandleSize(DeviceHandleMem h)
{
    return reinterpret_cast<Block*>(h)->size;
}

void DisposeHandle(DeviceHandleMem h)
{
    auto* b = reinterpret_cast<Block*>(h);
    std::free(b->data);
    delete b;
    --gLive;
}

int32_t Abort()
{
    return (*gRng)() % 4 == 0 ? 1 : 0;
}

void Position(int32_t, int64_t) {}

int32_t Acquire(const char*, int32_t, const void** suite)
{
    static int dummy;
    // A refusal leaves *suite untouched. A granted suite is only a non-null address with no
    // functions behind it.
    if ((*gRng)() % 3 == 0)
        return 1;
    *suite = &dummy;
    return 0;
}

int32_t Release(const char*, int32_t)
{
    return 0;
}

DeviceBasicSuite gBasic = {&Acquire, &Release};
DeviceBasicSuite* Basic() { return &gBasic; }

class DeckSerialFuzz : public devtest::Boards {};

TEST_F(DeckSerialFuzz, RandomRecordsAndAGarblingDeck)
{
    CExt422::SetPluginBuild(true);
    deckserial::Timing& t = deckserial::Times();
    // Times returns a reference, so the writes below change the plug-in's own waits; this copy
    // puts them back at the end.
    const deckserial::Timing saved = t;
    t.deckAnswerMs = 300;
    t.locateLimitMs = 300;
    t.completeSleepMs = 5;
    t.seekPollMs = 5;
    t.failedReadSleepMs = 5;
    // The seed is fixed, but Abort and Acquire draw from the same generator, so how often the
    // plug-in calls them shifts the values of later steps.
    std::mt19937 rng(20261217);
    gRng = &rng;
    auto board = Board(0);
    ASSERT_NE(board, nullptr);
    simdeck::SimDeck deck;
    devtest::Cable cable(*board, deck);

    DeviceMemoryFuncs memory{};
    memory.newHandle = &NewHandle;
    memory.getHandleSize = &HandleSize;
    memory.disposeHandle = &DisposeHandle;
    DeviceUtilityFuncs utility{};
    utility.getBasicSuite = &Basic;
    DeviceHostSuites suites{};
    DevicePut<void*>(&suites, offsetof(DeviceHostSuites, memoryFuncs), &memory);
    DevicePut<void*>(&suites, offsetof(DeviceHostSuites, utilityFuncs), &utility);
    DeviceRec* record = static_cast<DeviceRec*>(std::calloc(1, sizeof(DeviceRec)));
    DEVICE_PUT(record, suites, static_cast<void*>(&suites));
    DEVICE_PUT(record, abortCheck, DeviceAbortProc(&Abort));
    DEVICE_PUT(record, position, DevicePositionProc(&Position));
    char name[32];
    DEVICE_PUT(record, displayName, name);
    DeviceHand handle = &record;

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(deckserial::xDevice(dsInit, handle), 0);
    for (int i = 0; i < 1000; ++i) {
        // The deck misbehaves now and then.
        switch (rng() % 8) {
        case 0: deck.InjectBadChecksum(1 + int(rng() % 3)); break;
        case 1: deck.InjectPartial(1 + int(rng() % 4)); break;
        case 2: deck.InjectNak(uint8_t(1u << (rng() % 8))); break;
        case 3: deck.InjectSilence(1); break;
        case 4: deck.SetLocal(rng() % 2 == 0); break;
        default: break;
        }
        // The host's record takes random values.
        DEVICE_PUT(record, command, int16_t(int(rng() % 20) - 3));
        // The cast to int comes before the subtraction, which would wrap as unsigned: the range is
        // -4 to 23.
        DEVICE_PUT(record, mode, int16_t(int(rng() % 28) - 4));
        DEVICE_PUT(record, timecode, int32_t(rng() % 3 ? rng() % 5000 : rng()));
        DEVICE_PUT(record, xtimecode, int32_t(rng() % 2 ? rng() % 300 : rng()));
        DEVICE_PUT(record, preroll, int16_t(rng()));
        DEVICE_PUT(record, editFlags, uint8_t(rng()));
        DEVICE_PUT(record, audioChannelMask, uint32_t(rng()));
        if (rng() % 50 == 0) {
            // A handle of another size or with garbage settings.
            DeviceHandleMem h = DEVICE_GET(record, settings);
            if (rng() % 2 && h) {
                // Going through the host's own functions keeps gLive balanced; the new handle
                // holds 0 to 2047 zeroed bytes.
                DisposeHandle(h);
                DEVICE_PUT(record, settings, NewHandle(int64_t(rng() % 2048)));
            } else if (h) {
                uint32_t* words = reinterpret_cast<uint32_t*>(*h);
                for (int w = 0; w < 8; ++w) words[w] = rng() % 3 ? rng() % 12 : rng();
            }
        }
        const uint32_t pick = rng() % 40;
        // Three picks in four execute a command; the rest give selectors from -2 to 7, so 35 gives
        // 3.
        const int16_t selector = pick < 30 ? int16_t(dsExecute) : int16_t(int(pick % 10) - 2);
        if (selector == dsSetup || selector == dsInit)
            continue;  // the dialog needs a script; initialise resets what we garble
        deckserial::xDevice(selector, handle);
        if (rng() % 10 == 0)
            deckserial::PrintProc(handle, int16_t(int(rng() % 6) - 1));
        // The limit covers the whole loop, not one step, and is checked once the calls have
        // returned.
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120)) << "step " << i;
    }
    deckserial::PrintProc(nullptr, idle);
    // Cleanup must run before the count is checked and while the record still exists, since the
    // settings handle hangs from it.
    EXPECT_EQ(deckserial::xDevice(dsCleanup, handle), 0);
    EXPECT_EQ(gLive, 0);
    std::free(record);
    t = saved;
    CExt422::SetPluginBuild(false);
}

} // namespace
