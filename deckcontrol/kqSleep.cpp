// Waits of the deck-control library.
#include "deckcontrol/kqSleep.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

// Sends each wait through a replaceable atomic function pointer that is never null, so kqSleepMs
// calls it unchecked.
std::atomic<kqSleepFunction> gSleep{kqSleepReal};

} // namespace

void kqSleepReal(uint32_t ms)
{
    timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // An interrupted nanosleep leaves the remaining time in ts, so the retry does not lengthen the
    // wait.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void kqSleepMs(uint32_t ms)
{
    gSleep.load(std::memory_order_acquire)(ms);
}

kqSleepFunction kqSetSleepFunction(kqSleepFunction function)
{
    return gSleep.exchange(function ? function : kqSleepReal, std::memory_order_acq_rel);
}
