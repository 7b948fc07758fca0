// What the two card device modules (RynDeviceVrd and RynDevice2Vrd) work out
// the same way: the feature record of a board, the raster an image item
// gets from the card's format and pixel format, and the audio item of one
// frame. Kept in one place so the modules cannot drift apart.
#pragma once

#include <cstdint>

#include "base/common/ZAVTimeBase.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVAudioBase.h"

class CVRDCard;
class RynData;
class RynDataDeviceFeatures;
class ZAVVideoFormat;

// Fills `features` for board `board` (the card's model when a card is given,
// else the scanned one): name, video and pixel formats, capability bits and
// audio. `format24Bit` adds bit 0x200 for a model that takes frame buffer
// format 24. 0, or 3 when the board is not there.
int FillVrdDeviceFeatures(RynDataDeviceFeatures& features, int64_t board, CVRDCard* card, bool format24Bit);

// The raster of an image item in video format `format` and framework pixel
// format `pixel`, with the width and pixel aspect of a reduced-resolution
// mode (`reduced` 1, 2 or 4; others keep the full raster).
struct VrdImageRaster {
    int32_t width = 0;
    int32_t height = 0;
    RynFourcc fourcc;
    int64_t rowBytes = 0;
    RynRect aspect;  // a negative component goes into the origin and counts as 0
    ZAVTimeBase timeBase;
};
VrdImageRaster VrdRasterFor(const ZAVVideoFormat& format, int pixel, int32_t reduced);

// The card's audio: 48 kHz, 4-byte samples, `channels` channels.
ZAVAudioBase VrdAudioBase(uint32_t channels);

// Prepares audio item `blip` for its frame number (key kFrameNumber) of `timeBase`: its
// byte count (two buffers of the frame's 48 kHz samples), time base and audio.
void PrepareVrdBlip(RynData* blip, const ZAVTimeBase& timeBase, const ZAVAudioBase& audio, uint32_t channels);
