// How the card's input measurements (frame-rate code, scan code, progressive
// bit, 3G flag, HDMI standard code) compose into a video format. 0 when the
// combination has no format.
#ifndef VRDINPUTFORMATRULES_H
#define VRDINPUTFORMATRULES_H

#include <cstdint>

#include "sdk/include/VRDEnums.h"

VRDVideoFormat InputStatusToVideoFormat(uint32_t rate, uint32_t scanCode, uint32_t progressiveBit, bool is3G,
                                        bool progressive);
// A scan code of 8 marks the 2048-pixel-wide formats.
VRDVideoFormat RateAndStandardToVideoFormat(uint32_t rate, uint32_t standard, bool is3G, uint32_t scanCode,
                                            bool progressive);
VRDVideoFormat RateAndHDMIStandardToVideoFormat(uint32_t rate, uint32_t hdmiStandard, bool is3G, uint32_t scanCode,
                                                bool progressive);
// The older one-byte status form: rate in bits 0-2 (and the high bit given
// apart), scan in bits 4-6, progressive in bit 7.
VRDVideoFormat VideoFormatFromInputStatusByte(uint32_t statusByte, uint32_t highRateBit);

#endif
