// The destination frame size above which the pixel converters' frame
// runner and the image primitives write their output with streaming
// (non-temporal) stores, from the size of the processor's last-level cache,
// as memcpy does for large copies.
#pragma once

#include <cstdint>

namespace ZAVCacheSize
{

// Bytes of the last-level cache the calling processor shares: the kernel's
// cache description (/sys/devices/system/cpu/cpu0/cache), else what the C
// library reports, else 32 MiB. Read once.
int64_t LastLevelBytes();
// Half the last-level cache: a destination frame larger than that, with
// its source beside it, no longer stays in the cache for whoever reads it
// next, so writing it through the cache only costs a read of every
// output line before it is written and evicts the source.
int64_t StreamingThresholdBytes();

}  // namespace ZAVCacheSize
