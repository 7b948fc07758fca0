// The deck-control library's one way to wait: every pause of a channel and
// its status thread goes through kqSleepMs, so tests that drive a channel in
// virtual time can make a wait advance their clock instead of the wall clock.
#pragma once

#include <cstdint>

typedef void (*kqSleepFunction)(uint32_t ms);

void kqSleepMs(uint32_t ms);
// Replaces the wait (null restores the real one); answers the previous one.
kqSleepFunction kqSetSleepFunction(kqSleepFunction function);
// The real wait on the monotonic clock.
void kqSleepReal(uint32_t ms);
