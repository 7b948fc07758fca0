// The video format an SDI input reports, as the snapshot and the panes show
// it: the card's detected format matched against the primary format, moved
// to a format the device's converter can make, and told apart from its 2K
// twin by the input's raster code on high-rate quad primaries.
#pragma once

#include <cstdint>

class CVRDVidProc;

struct DpInputFormatContext
{
    uint32_t deviceId = 0;
    int primary = 0;
    int secondary = 0;
    int converterCount = 0;  // format converters of the device record
};

int ReadInputVideoFormat(CVRDVidProc& card, const DpInputFormatContext& context, int input);
// The raster code (0-15) of SDI input 0-3 from its pair's status register; -1 when unread.
int ReadInputRasterCode(CVRDVidProc& card, int input);
// `format` itself when it converts to `target` on the device, else its
// interlaced/PsF twin when that does, else `format`.
int BestConvertibleFormatOn(uint32_t deviceId, int format, int target);
