// The line counter of the simulated board (register 18): the line of channel
// 1's output raster being scanned now, 1 up to the lines of a frame of its
// standard, moving with the channel's clock.
#pragma once

#include <cstdint>

#include "simboard/ZAVSimBoardLayout.h"

// `globalControl` is channel 1's global control register (standard in bits
// 7-9); `now` CLOCK_MONOTONIC nanoseconds.
uint32_t ZAVSimLineCount(const zavsim::ChannelClock& clock, uint32_t globalControl, int64_t now);
