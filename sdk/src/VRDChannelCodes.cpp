/*
 * Translates channels, input sources and audio systems with fixed tables and range checks. Each
 * result depends on the argument alone, and an unsuitable value gives a neutral answer such as 0,
 * an empty string or VRD_CIRCULATION_CODE_NONE. The channel and source tables are indexed directly
 * by enum value, so their lookups check the range first.
 */
#include "sdk/src/VRDChannelCodes.h"

namespace {

// Entry i belongs to channel value i. The two code tables share no value, so
// IsInputCirculationCode never accepts an output code.
const int32_t kInputCirculationCodes[8] = {2, 3, 8, 9, 14, 15, 16, 17};
const int32_t kOutputCirculationCodes[8] = {0, 1, 6, 7, 10, 11, 12, 13};

// Indexed by VRDInputSource 0-25.
const VRDChannel kInputSourceChannels[26] = {
    VRD_CHANNEL1, VRD_CHANNEL_INVALID, VRD_CHANNEL2, VRD_CHANNEL_INVALID,  // SDI1 ANALOG SDI2 HDMI
    VRD_CHANNEL1, VRD_CHANNEL2, VRD_CHANNEL3, VRD_CHANNEL4,                // DL1 DL2 SDI3 SDI4
    VRD_CHANNEL3, VRD_CHANNEL4,                                            // DL3 DL4
    VRD_CHANNEL1, VRD_CHANNEL2, VRD_CHANNEL3, VRD_CHANNEL4,                // SDI1-4 DS2
    VRD_CHANNEL5, VRD_CHANNEL6, VRD_CHANNEL7, VRD_CHANNEL8,                // SDI5-8
    VRD_CHANNEL5, VRD_CHANNEL6, VRD_CHANNEL7, VRD_CHANNEL8,                // SDI5-8 DS2
    VRD_CHANNEL5, VRD_CHANNEL6, VRD_CHANNEL7, VRD_CHANNEL8,                // DL5-8
};

}  // namespace

int32_t AudioSystemToCode(int32_t value)
{
    return value >= 1 && value <= 7 ? value : 0;
}

std::string AudioSystemToString(VRDAudioSystem system)
{
    if (system < VRD_AUDIOSYSTEM_1 || system >= VRD_AUDIOSYSTEM_INVALID)
        return std::string();
    // The enum counts from zero and the text from one.
    return "VRD_AUDIOSYSTEM_" + std::to_string(int(system) + 1);
}

VRDChannel InputSourceToChannel(VRDInputSource source)
{
    if (source < 0 || source > VRD_INPUTSOURCE_DUALLINK8)
        return VRD_CHANNEL_INVALID;
    return kInputSourceChannels[source];
}

int32_t ChannelToInputCirculationCode(VRDChannel channel)
{
    if (channel < 0 || channel > VRD_CHANNEL8)
        return VRD_CIRCULATION_CODE_NONE;
    return kInputCirculationCodes[channel];
}

int32_t ChannelToOutputCirculationCode(VRDChannel channel)
{
    if (channel < 0 || channel > VRD_CHANNEL8)
        return VRD_CIRCULATION_CODE_NONE;
    return kOutputCirculationCodes[channel];
}

bool IsInputCirculationCode(int32_t code)
{
    for (int32_t c : kInputCirculationCodes) {
        if (c == code)
            return true;
    }
    return false;
}
