// The board's copies of whole frames into its own memory: with streaming
// (non-temporal) stores where the processor has them. A frame put into the
// board's rings is read next by the board, a frame or more later and
// after other frames, never by the thread that wrote it: writing it through
// the cache first reads every line of it from memory (ring frames are
// rarely cached) and evicts the caller's own data. A real board's DMA
// engine leaves the processor's caches alone the same way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ZAVSimCopy {

// Copies smaller than this go through memcpy.
constexpr size_t kStreamingBytes = size_t(1) << 20;

// memcpy(to, from, bytes), with streaming stores from kStreamingBytes on.
void IntoBoard(uint8_t* to, const uint8_t* from, size_t bytes);

}  // namespace ZAVSimCopy
