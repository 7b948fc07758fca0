// The input format steps of the snapshot.
#include "devicepanel/support/DpInputVideoFormat.h"

#include "devicepanel/support/DpConversionModes.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "sdk/src/CVRDVidProc.h"

namespace
{
bool ConvertsOn(uint32_t deviceId, int from, int to)
{
    if (from == to)
        return true;
    const int mode = GetConversionMode(from, to);
    return mode != kNoConversionMode && DeviceCanDoConversionMode(deviceId, mode);
}

// Status registers of SDI input pairs 1-2 and 3-4.
constexpr uint32_t kInputStatusRegisters[2] = {232, 287};
} // namespace

int BestConvertibleFormatOn(uint32_t deviceId, int format, int target)
{
    if (ConvertsOn(deviceId, format, target))
        return format;
    const int twin = InterlacedPsfTwin(format);
    if (ConvertsOn(deviceId, twin, target))
        return twin;
    return format;
}

int ReadInputRasterCode(CVRDVidProc& card, int input)
{
    if (input < 0 || input > 3)
        return -1;
    uint32_t value = 0;
    if (!card.ReadRegister(kInputStatusRegisters[input / 2], value))
        return -1;
    // The first input of a pair: bit 30 as 8 plus bits 4-6; the second: bit 31 plus bits 12-14.
    if (input % 2 == 0)
        return int(((value >> 30) & 1u) * 8 + ((value >> 4) & 7u));
    return int(((value >> 31) & 1u) * 8 + ((value >> 12) & 7u));
}

int ReadInputVideoFormat(CVRDVidProc& card, const DpInputFormatContext& c, int input)
{
    int detected = int(card.GetInputVideoFormat(uint32_t(input), IsProgressivePicture(c.primary)));
    const bool highRateQuad = IsHighRate4kFormat(c.primary);
    if (highRateQuad && detected == 27)
        detected = 18;
    if (IsSameFormatOrPsfTwin(detected, c.primary) || InterlacedPsfTwin(detected) == c.primary)
        detected = c.primary;
    if (detected != c.primary && c.converterCount != 0)
        detected = BestConvertibleFormatOn(c.deviceId, detected, c.secondary);
    if (highRateQuad && detected >= 18 && detected <= 20) {
        // Level-B 1080 and 2K high-rate pictures share a format number; the raster code tells them apart.
        static const int k2k[] = {114, 111, 110};
        static const int kLevelA[] = {23, 24, 25};
        detected = ReadInputRasterCode(card, input) == 8 ? k2k[detected - 18] : kLevelA[detected - 18];
    }
    return detected;
}
