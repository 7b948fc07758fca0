// The first video-processing unit: mixer/keyer crosspoints, mode, split and
// slit wipes, mix coefficient and flat matte. Setters that change part of a
// register use the board's masked write, which the board applies under its
// lock, so two processes setting different fields never lose each other's.
#include "sdk/src/CVRDVidProc.h"

#include <algorithm>

#include "sdk/include/VRDRegisterNames.h"
#include "base/common/ZAVTestPatternGen.h"

namespace {

// The split register is shared: these top two bits hold the mode, and the split and slit setters
// write with the complement of this mask so that the mode survives them.
constexpr uint32_t kSplitModeBits = 0xC0000000u;
constexpr uint32_t kRegControl = RegVidProc1Control;
constexpr uint32_t kRegCrosspoints = RegVidProcXptControl;
constexpr uint32_t kRegSplit = RegSplitControl;

// Nearest integer of a 16.16 product, as a signed 16-bit value.
int32_t Nearest(int64_t x)
{
    // Halves round away from zero on both sides: 0x8000 gives 1 and -0x8000 gives -1. A plain
    // right shift of a negative value would round towards minus infinity instead.
    const int64_t r = x >= 0 ? (x + 0x8000) >> 16 : -((0x8000 - x) >> 16);
    return int16_t(uint16_t(r));
}

}  // namespace

CVRDVidProc::CVRDVidProc(uint32_t boardNumber, bool displayErrors, uint16_t boardType)
    : CVRDTestPattern(boardNumber, displayErrors, boardType, false, nullptr, VRD_CHANNEL1)
{
}

// A failed read comes back as 0 and is decoded like a real register value, so GetVidProcMode
// answers 2 for it.
uint32_t CVRDVidProc::ReadControl()
{
    uint32_t value = 0;
    return GetVidProc1Control(value) ? value : 0;
}

uint32_t CVRDVidProc::ReadCrosspoints()
{
    uint32_t value = 0;
    return GetVidProcXptControl(value) ? value : 0;
}

uint32_t CVRDVidProc::ReadSplit()
{
    uint32_t value = 0;
    return GetSplitControl(value) ? value : 0;
}

// The wipe direction stays as the split register has it, because SetSplitParameters reads the mode
// from there and nothing here sets it. Position 0x8000 is half of the range in 16.16.
bool CVRDVidProc::SetupDefaultSplit()
{
    SetForegroundVideoCrosspoint(0);
    SetForegroundKeyCrosspoint(0);
    SetBackgroundVideoCrosspoint(2);
    SetBackgroundKeyCrosspoint(2);
    SetVidProcMode(1);
    SetSplitParameters(0x8000, 0);
    return SetMixCoefficient(0x10000);
}

bool CVRDVidProc::SetupDefaultMixer()
{
    SetForegroundVideoCrosspoint(0);
    SetForegroundKeyCrosspoint(0);
    SetBackgroundVideoCrosspoint(1);
    SetBackgroundKeyCrosspoint(1);
    SetVidProcMode(0);
    return SetMixCoefficient(0x10000);
}

bool CVRDVidProc::SetVidProcMode(uint32_t mode)
{
    // Bits 2-3 tell the modes apart, and GetVidProcMode decodes just those: 5 holds 1 there (mode
    // 0), 9 holds 2 (mode 1) and 1 holds 0 (mode 2). Other modes write 0, which reads back as mode
    // 2.
    const uint32_t code = mode == 0 ? 5u : mode == 1 ? 9u : mode == 2 ? 1u : 0u;
    return WriteRegister(kRegControl, code, 0x3Fu, 0);
}

uint32_t CVRDVidProc::GetVidProcMode()
{
    const uint32_t bits = (ReadControl() >> 2) & 3u;
    // 3 is never written; it is answered as it stands.
    return bits == 0 ? 2u : bits == 1 ? 0u : bits == 2 ? 1u : 3u;
}

bool CVRDVidProc::SetCh2OutputMode(uint32_t mode)
{
    const uint32_t code = (mode == 1 || mode == 2) ? mode : 0u;
    return WriteRegister(kRegControl, code << 8, 0x300u, 0);
}

uint32_t CVRDVidProc::GetCh2OutputMode()
{
    return (ReadControl() >> 8) & 3u;
}

// The crosspoint is not limited to its four bits: bits above them are set
// in the register as well (never cleared), so the mask takes them in.
bool CVRDVidProc::WriteCrosspoint(uint32_t crosspoint, uint32_t shift)
{
    const uint32_t bits = crosspoint << shift;
    return WriteRegister(kRegCrosspoints, bits, (0xFu << shift) | bits, 0);
}

bool CVRDVidProc::SetForegroundVideoCrosspoint(uint32_t crosspoint)
{
    return WriteCrosspoint(crosspoint, 0);
}

bool CVRDVidProc::SetForegroundKeyCrosspoint(uint32_t crosspoint)
{
    return WriteCrosspoint(crosspoint, 8);
}

bool CVRDVidProc::SetBackgroundVideoCrosspoint(uint32_t crosspoint)
{
    return WriteCrosspoint(crosspoint, 4);
}

bool CVRDVidProc::SetBackgroundKeyCrosspoint(uint32_t crosspoint)
{
    return WriteCrosspoint(crosspoint, 12);
}

uint32_t CVRDVidProc::GetForegroundVideoCrosspoint() { return ReadCrosspoints() & 0xFu; }
uint32_t CVRDVidProc::GetForegroundKeyCrosspoint() { return (ReadCrosspoints() >> 8) & 0xFu; }
uint32_t CVRDVidProc::GetBackgroundVideoCrosspoint() { return (ReadCrosspoints() >> 4) & 0xFu; }
uint32_t CVRDVidProc::GetBackgroundKeyCrosspoint() { return (ReadCrosspoints() >> 12) & 0xFu; }

// Modes 0 and 1 are taken by SetSplitParameters, 2 and 3 by SetSlitParameters; the odd mode of
// each pair is the vertical one. Set the mode before the parameters, whose scaling depends on it.
bool CVRDVidProc::SetSplitMode(uint32_t mode)
{
    return WriteRegister(kRegSplit, mode << 30, kSplitModeBits, 0);
}

uint32_t CVRDVidProc::GetSplitMode()
{
    return ReadSplit() >> 30;
}

// Gives the span that a 16.16 position is scaled to, and the offset added to the result. A size
// not listed leaves both at 0, so every position then scales to 0.
void CVRDVidProc::SplitRange(bool vertical, int32_t& range, int32_t& offset)
{
    uint32_t width = 0, height = 0;
    GetActiveVideoSize(width, height, 0);
    range = 0;
    offset = 0;
    if (!vertical) {
        if (width == 720) {
            range = 1440;
            offset = 8;
        } else if (width == 1280 || width == 1920) {
            range = int32_t(width);
            offset = 8;
        }
    } else {
        if (height == 486) {
            range = 244;
            offset = 8;
        } else if (height == 576) {
            range = 289;
            offset = 8;
        } else if (height == 720 || height == 1080) {
            range = int32_t(height) + 1;
            offset = 7;
        }
    }
}

// In a slit mode this succeeds without writing. Example for width 1920, mode 0, position 0x8000,
// softness 0: p is 960, w is 1, the field is (960 + 8) << 2 = 0xF20 and the slope 8191.
bool CVRDVidProc::SetSplitParameters(int32_t position, int32_t softness)
{
    const uint32_t reg = ReadSplit();
    const uint32_t mode = reg >> 30;
    if (mode > 1)
        return true;
    int32_t range = 0, offset = 0;
    SplitRange(mode == 1, range, offset);
    const int32_t p = Nearest(int64_t(position) * range);
    int32_t w = 1;
    if (softness != 0) {
        // The soft edge is bounded by the distance to the nearer end and by a quarter of the
        // range. With p 960 of 1920 and softness 0x10000, h is 480 and w becomes 479.
        int32_t h = p <= range / 2 ? p : range - p;
        h = std::min(h, range / 4);
        if (h != 0) {
            w = Nearest(int64_t(h - 1) * softness + 1);
            // A tiny softness can round to 0, and w is a divisor below.
            if (w == 0)
                w = 1;
        }
    }
    // The edge starts half its width before p, so it is centred there. The 16-bit mask keeps a
    // negative start out of the slope bits.
    const uint32_t field = uint32_t((p - w / 2 + offset) << 2) & 0xFFFFu;
    return WriteRegister(kRegSplit, field | (uint32_t(8191 / w) << 16), ~kSplitModeBits, 0);
}

// Counterpart of SetSplitParameters for modes 2 and 3; here the position is not moved back by half
// the width. With height 1080 and position 0x8000, 540.5 rounds to 541 and the field is (7 + 541)
// << 2.
bool CVRDVidProc::SetSlitParameters(int32_t position, int32_t softness)
{
    const uint32_t reg = ReadSplit();
    const uint32_t mode = reg >> 30;
    if (mode < 2)
        return true;
    int32_t range = 0, offset = 0;
    SplitRange(mode == 3, range, offset);
    const int32_t p = Nearest(int64_t(position) * range);
    const int32_t w = Nearest(int64_t(softness) * (range - 1) + 1);
    const int32_t factor = softness == 0 || w == 0 ? 8191 : 8191 / w;
    const uint32_t field = uint32_t((offset + p) << 2) & 0xFFFFu;
    return WriteRegister(kRegSplit, field | (uint32_t(factor) << 16), ~kSplitModeBits, 0);
}

bool CVRDVidProc::SetMixCoefficient(uint32_t value)
{
    return SetMixer1Coefficient(value);
}

uint32_t CVRDVidProc::GetMixCoefficient()
{
    uint32_t value = 0;
    return GetMixer1Coefficient(value) ? value : 0;
}

bool CVRDVidProc::SetMatteColor(uint32_t color)
{
    const uint8_t pixel[3] = {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)};
    uint16_t cb = 0, y = 0, cr = 0;
    ConvertRGBPixelToYCbCr10(pixel, &cb, &y, &cr);
    return SetMatteValue(uint32_t(cb) | (uint32_t(y) << 16), cr);
}

bool CVRDVidProc::SetMatteValue(uint32_t cbY, uint32_t cr)
{
    const uint16_t cb = uint16_t(cbY);
    const uint16_t y = uint16_t(cbY >> 16);
    // Luma is stored relative to 64, and lower values clamp to 0 instead of wrapping: 940 becomes
    // 876. Each component must already fit ten bits, since they are packed unmasked.
    const uint16_t luma = y < 64 ? 0 : uint16_t(y - 64);
    const uint32_t value = uint32_t(cb) | (uint32_t(luma) << 10) | (uint32_t(uint16_t(cr)) << 20);
    return SetFlatMatteValue(value);
}
