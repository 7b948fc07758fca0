// Deck-control library: time-code conversion, settings reads and the log.
#include "deckcontrol/hbwBaseClass/kqConfig.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqTimeCode.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Times time-code round trips, settings reads and log writes, where the last two first call this
// function to point both data directories at a per-process path under /tmp, replacing values
// already set, and later calls change nothing.
void folders()
{
    static bool done = false;
    if (done)
        return;
    std::string root = "/tmp/bench-deck1-" + std::to_string(::getpid());
    setenv("ZAV_COMMON_DATA_DIR", (root + "/common").c_str(), 1);
    setenv("ZAV_USER_DATA_DIR", (root + "/user").c_str(), 1);
    done = true;
}

void FramesToBcdAndBack(benchmark::State& state)
{
    // Argument 2 gives type 0x1202, 4 gives 0x1204 and 32 gives 0x1220.
    uint32_t type = static_cast<uint32_t>(state.range(0)) | 0x1200;
    int32_t f = 0;
    for (auto _ : state) {
        uint8_t b[4];
        kqFramesToTC(f, type, b);
        int32_t back = 0;
        benchmark::DoNotOptimize(kqTCToFrames(b, type, &back));
        // Keeps f within 0 to 2589406, so the addition cannot overflow int32_t.
        f = (f + 7919) % 2589407;
    }
}
BENCHMARK(FramesToBcdAndBack)->Arg(2)->Arg(4)->Arg(32);

void SettingsRead(benchmark::State& state)
{
    folders();
    for (auto _ : state) {
        int32_t v = 0;
        benchmark::DoNotOptimize(kqConfigDword(KQ_CONFIG_PROCESS, "HBW\\External0", "BaudRate", &v, 0));
    }
}
BENCHMARK(SettingsRead);

void LogMessage(benchmark::State& state)
{
    folders();
    int i = 0;
    for (auto _ : state) {
        // The counter makes each message of a run different; building the string is timed along
        // with the log call.
        std::string text = "message " + std::to_string(i++);
        benchmark::DoNotOptimize(kqLogAdd(0, text.c_str()));
    }
}
BENCHMARK(LogMessage);

} // namespace
