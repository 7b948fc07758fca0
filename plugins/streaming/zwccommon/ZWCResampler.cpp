// Four-tap cubic audio resampler (see ZWCResampler.h).
#include "plugins/streaming/zwccommon/ZWCResampler.h"

#include <array>

namespace {

// The Catmull-Rom weights scaled by 65536 for t = phase / 32.
std::array<std::array<int32_t, 4>, 32> MakeTable() {
    // The scale 65536 is 2 * 32^3, so every weight is an exact integer and each row sums to 65536.
    // Phase 16, halfway, gives -4096, 36864, 36864, -4096.
    std::array<std::array<int32_t, 4>, 32> t{};
    for (int32_t p = 0; p < 32; ++p) {
        t[p][0] = -p * p * p + 64 * p * p - 1024 * p;
        t[p][1] = 3 * p * p * p - 160 * p * p + 65536;
        t[p][2] = -3 * p * p * p + 128 * p * p + 1024 * p;
        t[p][3] = p * p * p - 32 * p * p;
    }
    return t;
}

const std::array<std::array<int32_t, 4>, 32>& Table() {
    static const auto kTable = MakeTable();
    return kTable;
}

// Needs count of at least 1, which ResampleCubic checks before any tap is read.
inline int32_t Tap(const int16_t* source, int32_t count, int32_t index) {
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    return source[index];
}

inline int16_t Interpolate(const int16_t* source, int32_t count, uint32_t position) {
    // `position` is 16.16 fixed point: the high half is the sample index, the next five bits the
    // phase. 0x18000 gives index 1, phase 16.
    const int32_t k = static_cast<int32_t>(position >> 16);
    const int32_t* w = Table()[(position >> 11) & 31].data();
    const double gain = 0.98;
    double sum = static_cast<double>(Tap(source, count, k - 1) * w[0]) * gain;
    sum += static_cast<double>(Tap(source, count, k) * w[1]) * gain;
    sum += static_cast<double>(Tap(source, count, k + 1) * w[2]) * gain;
    sum += static_cast<double>(Tap(source, count, k + 2) * w[3]) * gain;
    // Overshoot past full scale would not fit 32 bits: saturate before the
    // conversion rather than wrap to the opposite sign.
    if (sum > 2147483647.0) sum = 2147483647.0;
    if (sum < -2147483648.0) sum = -2147483648.0;
    // The shift removes the weight scale: a steady input of 1001 comes out as 980.
    int32_t v = static_cast<int32_t>(sum) >> 16;
    if (v > 32767) v = 32767;
    // The lower limit mirrors the upper one, so -32768 is never returned.
    if (v < -32767) v = -32767;
    return static_cast<int16_t>(v);
}

}  // namespace

const int32_t* CubicPhaseWeights(uint32_t phase) { return Table()[phase & 31].data(); }

void ResampleCubic(const int16_t* source, int16_t* destination, uint16_t firstSource, uint16_t endSource,
                   int32_t sourceCount, int32_t destinationCount, int16_t stride) {
    if (!source || !destination || sourceCount <= 0 || destinationCount <= 0) return;
    // Both bounds round down the same way, so adjoining pieces meet without gap or overlap: for
    // 480 to 441 samples, source 0-240 fills 0-219 and source 240-480 fills 220-440. The products
    // are 32-bit and must fit.
    const int32_t f = destinationCount * firstSource / sourceCount;
    const int32_t e = destinationCount * endSource / sourceCount;
    if (f >= e) return;
    // Source distance per output sample in 16.16, rounded down: 480 to 441 gives 71331. Positions
    // are computed as i * step rather than accumulated, so a piece yields the same samples as the
    // whole block.
    const uint32_t step = static_cast<uint32_t>((static_cast<int64_t>(sourceCount) * 65536) / destinationCount);
    int32_t i = f;
    // Four destination samples a pass, then the rest one by one; the same
    // results as the plain loop.
    for (; i + 4 <= e; i += 4) {
        destination[i * stride] = Interpolate(source, sourceCount, static_cast<uint32_t>(i) * step);
        destination[(i + 1) * stride] = Interpolate(source, sourceCount, static_cast<uint32_t>(i + 1) * step);
        destination[(i + 2) * stride] = Interpolate(source, sourceCount, static_cast<uint32_t>(i + 2) * step);
        destination[(i + 3) * stride] = Interpolate(source, sourceCount, static_cast<uint32_t>(i + 3) * step);
    }
    for (; i < e; ++i) destination[i * stride] = Interpolate(source, sourceCount, static_cast<uint32_t>(i) * step);
}
