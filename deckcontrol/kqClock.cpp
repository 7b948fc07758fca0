// Monotonic clocks and the local time of log entries.
#include "deckcontrol/kqClock.h"

#include "deckcontrol/kqTypes.h"

#include <ctime>
#include <sys/time.h>

namespace {

// Supplies the library's time stamps from CLOCK_MONOTONIC, which setting the system clock does not
// move, and fills kqSystemTime with wall-clock local time. Both tick functions divide the
// nanosecond count, so fractions are dropped: 1999999 ns gives 1 ms.
uint64_t counterNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace

uint64_t kqMilliseconds()
{
    return counterNs() / 1000000ull;
}

uint64_t kqMicroseconds()
{
    return counterNs() / 1000ull;
}

kqTickFunction kqGetTickMs = kqMilliseconds;

void kqOSGetLocalTime(kqSystemTime* t)
{
    if (!t)
        return;
    // One wall-clock reading supplies both the seconds and the milliseconds, so the two cannot
    // straddle a second boundary.
    timeval tv;
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm local;
    localtime_r(&secs, &local);
    // tm counts years from 1900 and months from 0: 124 and 4 become 2024 and 5.
    t->year = static_cast<uint16_t>(local.tm_year + 1900);
    t->month = static_cast<uint16_t>(local.tm_mon + 1);
    t->dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    t->day = static_cast<uint16_t>(local.tm_mday);
    t->hour = static_cast<uint16_t>(local.tm_hour);
    t->minute = static_cast<uint16_t>(local.tm_min);
    t->second = static_cast<uint16_t>(local.tm_sec);
    t->milliseconds = static_cast<uint16_t>(tv.tv_usec / 1000);
}
