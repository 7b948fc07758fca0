// Clocks of the deck-control library on the monotonic clock. kqGetTickMs is
// the library's one clock entry for time stamps and time-outs; tests may point
// it at a virtual clock.
#pragma once

#include <cstdint>

uint64_t kqMilliseconds();
uint64_t kqMicroseconds();

typedef uint64_t (*kqTickFunction)();
extern kqTickFunction kqGetTickMs;
