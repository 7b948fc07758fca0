// The picture layout of a simulated board's channel, from the channel's
// registers and the SDK's format tables: what the board's Ringflow engine
// generates for an input and copies for an output.
#ifndef VRDSIMRASTER_H
#define VRDSIMRASTER_H

#include <cstdint>

#include "simboard/ZAVSimBoard.h"

// Width, height, row bytes and frame-buffer format of `channel` (0-7); the
// frame size is left to the board (one frame size for all channels).
bool VRDSimChannelRaster(ZAVSimBoard& board, uint32_t channel, zavsim::ZAVSimRaster* raster);

#endif
