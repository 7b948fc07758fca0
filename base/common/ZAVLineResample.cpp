// Catmull-Rom resampling of a working line, used to widen the 1920-pixel
// stored line images to 2048-pixel rasters.
#include "base/common/ZAVVideoBufferUtils.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
using Weights = std::array<std::array<int32_t, 4>, 32>;

Weights MakeWeights()
{
    Weights w{};
    for (int k = 0; k < 32; ++k)
    {
        const double t = k / 32.0, t2 = t * t, t3 = t2 * t;
        const double f[4] = {(-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2,
                             (-3 * t3 + 4 * t2 + t) / 2, (t3 - t2) / 2};
        for (int i = 0; i < 4; ++i)
            w[k][i] = int32_t(std::lround(f[i] * 65536.0));
    }
    return w;
}

const Weights& CubicWeights()
{
    static const Weights w = MakeWeights();
    return w;
}

// Resamples `count` outputs from a sequence stored from index 1 of `ext`
// (ext[0] repeats the first value, the two places after the end the last).
template <typename Store>
void Resample(const std::vector<int32_t>& ext, int32_t count, uint32_t step, Store store)
{
    const Weights& w = CubicWeights();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint64_t x = uint64_t(i) * step;
        const size_t j = size_t(x >> 16);
        const auto& wt = w[(x >> 11) & 31];
        int64_t sum = int64_t(wt[0]) * ext[j] + int64_t(wt[1]) * ext[j + 1] +
                      int64_t(wt[2]) * ext[j + 2] + int64_t(wt[3]) * ext[j + 3];
        int64_t v = sum >> 16;
        v = v < 4 ? 4 : (v > 1019 ? 1019 : v);
        store(i, uint16_t(v));
    }
}

std::vector<int32_t> Extend(const uint16_t* samples, size_t stride, size_t count)
{
    std::vector<int32_t> ext(count + 3);
    for (size_t i = 0; i < count; ++i)
        ext[i + 1] = samples[i * stride];
    ext[0] = ext[1];
    ext[count + 1] = ext[count + 2] = ext[count];
    return ext;
}
} // namespace

void ResampleYCbCr422Line(const uint16_t* in, uint16_t* out, int32_t sourceWidth,
                          int32_t destinationWidth)
{
    if (sourceWidth <= 0 || destinationWidth <= 0)
        return;
    const size_t srcPairs = size_t(sourceWidth + 1) / 2;
    const std::vector<int32_t> luma = Extend(in + 1, 2, size_t(sourceWidth));
    const std::vector<int32_t> cb = Extend(in, 4, srcPairs);
    const std::vector<int32_t> cr = Extend(in + 2, 4, srcPairs);
    const uint32_t step = uint32_t(uint64_t(sourceWidth) * 65536 / uint64_t(destinationWidth));

    Resample(luma, destinationWidth, step, [&](int32_t i, uint16_t v) { out[2 * size_t(i) + 1] = v; });
    // Chroma for every output pair, so an odd width's last pair is filled too.
    const int32_t dstPairs = (destinationWidth + 1) / 2;
    Resample(cb, dstPairs, step, [&](int32_t i, uint16_t v) { out[4 * size_t(i)] = v; });
    Resample(cr, dstPairs, step, [&](int32_t i, uint16_t v) { out[4 * size_t(i) + 2] = v; });
    if (destinationWidth % 2)
        out[2 * size_t(destinationWidth) + 1] = out[2 * size_t(destinationWidth) - 1];
}
