// Small mappings between channels, input sources, audio systems and the
// Ringflow circulation codes.
#ifndef VRDCHANNELCODES_H
#define VRDCHANNELCODES_H

#include "sdk/include/VRDEnums.h"

#include <cstdint>
#include <string>

// 1-7 unchanged, anything else 0.
int32_t AudioSystemToCode(int32_t value);
// "VRD_AUDIOSYSTEM_1" .. "VRD_AUDIOSYSTEM_8"; empty for 8 and above.
std::string AudioSystemToString(VRDAudioSystem system);
// The channel whose input a source is; VRD_CHANNEL_INVALID for analog, HDMI
// and unknown sources.
VRDChannel InputSourceToChannel(VRDInputSource source);

// Ringflow circulation codes; 18 means no code.
enum { VRD_CIRCULATION_CODE_NONE = 18 };
int32_t ChannelToInputCirculationCode(VRDChannel channel);
int32_t ChannelToOutputCirculationCode(VRDChannel channel);
bool IsInputCirculationCode(int32_t code);

#endif
