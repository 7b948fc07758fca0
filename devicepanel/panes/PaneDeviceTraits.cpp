// The per-model capability table of the panes. The counts come from the
// device record the scanner filled; the capabilities the record does not
// carry by name are listed here per model.
#include "devicepanel/panes/PaneDeviceTraits.h"

#include "devicepanel/support/DpDevicePredicates.h"
#include "sdk/include/VRDDeviceInfo.h"
#include "sdk/src/VRDDeviceFeatures.h"

namespace
{
// Turns a device record into the flat set of counts and switches that the panes ask about. The
// device ID picks a row of kModels, whose bits are spread into the bool fields; video counts are
// copied from the record, and audio counts come from the feature functions by model. Nothing is
// cached, so each request searches the table and builds a new result. The format tests at the end
// depend on no device and compare plain format numbers.
enum : uint32_t
{
    kDown = 1u << 0,
    kUp = 1u << 1,
    kIso = 1u << 2,
    kDualLink = 1u << 3,
    k4K = 1u << 4,
    kRgbOut = 1u << 5,
    kRgbIn = 1u << 6,
    k3G = 1u << 7,
    kSdiStereo = 1u << 8,
    kStereoIn = 1u << 9,
    kLtcPort = 1u << 10,
    kHdmiStereo = 1u << 11,
    kSmpte425 = 1u << 12,
    kHdmiOut = 1u << 13,
    kHdmiAudio16 = 1u << 14
};

// Joins a device ID to the OR of its capability bits. A model gets a capability in the panes by
// having the bit in its row, so a new bit also needs a line in PaneDeviceTraitsFor.
struct ModelRow
{
    int32_t id;
    uint32_t flags;
};

// Dual-link, RGB and stereo input and the LTC port follow the models with
// two or more 3G SDI inputs and a breakout connector.
constexpr ModelRow kModels[] = {
    {DEVICE_ID_VELMAR1, 0},
    {DEVICE_ID_RVI, kDown | kUp | kIso | kHdmiOut | kLtcPort},
    {DEVICE_ID_ONDRAEXPRESS, kDown | kHdmiOut},
    {DEVICE_ID_VELMAR22, k3G | kSdiStereo | kDualLink | kRgbIn | kStereoIn},
    {DEVICE_ID_TOLVAN3G, kDown | kUp | kIso | kHdmiOut | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn |
                             kStereoIn | kLtcPort | kHdmiStereo | kHdmiAudio16},
    {DEVICE_ID_VELMAR3G, k3G},
    {DEVICE_ID_TOLVAN3GQUAD, k4K | kHdmiOut | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn | kStereoIn |
                                 kLtcPort | kHdmiStereo | kHdmiAudio16},
    {DEVICE_ID_RVE_PLUS, kDown | k3G},
    {DEVICE_ID_ONDRAXT, kDown | kUp | kIso | kHdmiOut | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn |
                            kStereoIn | kHdmiStereo},
    {DEVICE_ID_VELMAR24, k4K | k3G | kSdiStereo | kDualLink | kRgbIn | kStereoIn},
    {DEVICE_ID_PLINQ, kHdmiOut},
    {DEVICE_ID_ONDRA4K, k4K | kHdmiOut | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn | kStereoIn | kSmpte425 |
                            kLtcPort | kHdmiAudio16},
    {DEVICE_ID_ONDRA4KUFC, kDown | kUp | kIso | kHdmiOut | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn |
                               kStereoIn | kHdmiStereo | kHdmiAudio16},
    {DEVICE_ID_TOLVAN4, k4K | kHdmiOut | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn | kStereoIn | kSmpte425 |
                            kLtcPort | kHdmiStereo | kHdmiAudio16},
    {DEVICE_ID_TOLVAN4UFC, kDown | kUp | kIso | kHdmiOut | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn |
                               kStereoIn | kLtcPort | kHdmiStereo | kHdmiAudio16},
    {DEVICE_ID_VELMAR88, k4K | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn | kStereoIn | kSmpte425},
    {DEVICE_ID_VELMAR44, k4K | kRgbOut | k3G | kSdiStereo | kDualLink | kRgbIn | kStereoIn | kSmpte425},
};

// Linear search in which the first matching row wins. An ID without a row gives 0, the same answer
// as a row with no flags, so a caller can't tell an unlisted model from one without these
// capabilities.
uint32_t FlagsOf(int32_t id)
{
    for (const ModelRow& row : kModels)
        if (row.id == id)
            return row.flags;
    return 0;
}

bool InList(int format, std::initializer_list<int> list)
{
    for (int f : list)
        if (f == format)
            return true;
    return false;
}
} // namespace

// A null record gives the default traits, with zero counts and false switches, so panes can call
// this before a device is known and simply offer less.
PaneDeviceTraits PaneDeviceTraitsFor(const VRDDeviceInfo* info)
{
    PaneDeviceTraits t;
    if (!info)
        return t;
    const int32_t id = int32_t(info->deviceID);
    const uint32_t f = FlagsOf(id);
    t.deviceId = id;
    t.sdiInputs = info->numVideoInputs;
    t.videoOutputs = info->numVideoOutputs;
    t.analogVideoInputs = info->numAnalogVideoInputs;
    t.analogVideoOutputs = info->numAnalogVideoOutputs;
    t.hdmiVideoInputs = info->numHDMIVideoInputs;
    t.hdmiOutput = (f & kHdmiOut) != 0;
    t.downConverter = (f & kDown) != 0;
    t.upConverter = (f & kUp) != 0;
    t.isoConversion = (f & kIso) != 0;
    t.dualLink = (f & kDualLink) != 0;
    t.fourK = (f & k4K) != 0;
    t.rgbOutput = (f & kRgbOut) != 0;
    t.rgbInput = (f & kRgbIn) != 0;
    t.sdi3G = (f & k3G) != 0;
    t.sdiStereo = (f & kSdiStereo) != 0;
    t.stereoInput = (f & kStereoIn) != 0;
    t.ltcPort = (f & kLtcPort) != 0;
    // Unlike the other switches, this one is asked of the shared device predicate and has no bit
    // in the table.
    t.ltcOnReference = DeviceCanDoLtcOnRefIn(uint32_t(id));
    t.hdmiStereo = (f & kHdmiStereo) != 0;
    t.smpte425 = (f & kSmpte425) != 0;
    t.sixteenChannelHdmiAudio = (f & kHdmiAudio16) != 0;
    // Audio counts by model: the simulated devices' records carry no audio.
    const VRDDeviceID model = VRDDeviceID(id);
    t.analogAudioInputs = int(GetAudioChannelCountD(model));
    t.aesAudioInputs = int(GetAudioChannelCountA(model));
    t.embeddedAudioInputs = int(GetNumEmbeddedAudioInputChannels(model));
    t.hdmiAudioInputs = int(GetNumHDMIAudioInputChannels(model));
    return t;
}

// The families overlap, so these tests are not alternatives to each other: 110 passes here and in
// IsPaneFormat2K, and 100 passes here and in IsPaneQuadFormat.
bool IsPaneFormatA(int format)
{
    return InList(format, {23, 24, 25, 100, 101, 102, 103, 104, 105, 106, 107, 110, 111, 114, 115, 116});
}

// Both ends count: 18, 19 and 20 pass, 17 and 21 do not.
bool IsPaneFormatB(int format) { return format >= 18 && format <= 20; }

bool IsPaneFormat2K(int format)
{
    return InList(format, {13, 14, 15, 16, 26, 27, 64, 65, 66, 67, 68, 110, 111, 112, 113, 114, 115, 116});
}

// Covers 80 to 109 inclusive; 110 already falls outside. SdiOutPane relies on this range to decide
// when its two groups merge into one title.
bool IsPaneQuadFormat(int format) { return format >= 80 && format <= 109; }
