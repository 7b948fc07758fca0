// Storage of the image conversion tables. The range tables come from the
// lookup curves (RynImageConv::BuildRangeTables); the coefficient and float
// tables are computed here.
#include "media/processing/image/ImageConvTables.h"

#include <atomic>

namespace {

// Keeps one process-wide table set and the flag that publishes it. A builder fills the range
// curves through the mutable reference, then runs the fixed fill, which reads one of those curves,
// and sets the flag last. ImageConvTablesGet checks nothing, so readers rely on
// ImageConvTablesBuilt having returned true.
ImageConvTables gTables;
std::atomic<bool> gBuilt{false};

const double k601[9] = {0.2567882, 0.5041294, 0.0979059, -0.1482235, -0.2909922,
                        0.4392157, 0.4392157, -0.3677882, -0.0714275};
const double k709[9] = {0.18258432, 0.61423135, 0.06200784, -0.10064314, -0.33857256,
                        0.4392157,  0.4392157,  -0.3989412, -0.04027451};

void FillCoefficients(int32_t (*table)[256], const double* k)
{
    for (int c = 0; c < 9; ++c) {
        for (int i = 0; i < 256; ++i) {
            // With k601[0], i = 255 gives 65.48 and stores 65; with k601[3] it gives -37.80 and
            // stores -37.
            double v = i * k[c];
            v = v < -255.0 ? -255.0 : (v > 255.0 ? 255.0 : v);
            table[c][i] = static_cast<int32_t>(v);  // truncates toward zero
        }
    }
}

// The decode's clamp of a float sum to a byte (truncating).
uint8_t Clamp8(float v)
{
    // The bounds are tested before the cast because converting an out-of-range float to uint8_t is
    // undefined.
    return v <= 0.0f ? 0 : (v >= 255.0f ? 255 : uint8_t(v));
}

}  // namespace

ImageConvTables& ImageConvTablesMutable()
{
    return gTables;
}

void ImageConvTablesFillFixed()
{
    ImageConvTables& t = gTables;
    // Adding 128 modulo 256 flips the top bit: 128 becomes 0 and 127 becomes 255.
    for (int i = 0; i < 256; ++i)
        t.ChromaToFullSigned[i] = static_cast<uint8_t>((t.ChromaToFull[i] + 128) & 0xFF);
    FillCoefficients(t.rgbToYcc601, k601);
    FillCoefficients(t.rgbToYcc709, k709);
    for (int i = 0; i < 256; ++i) {
        t.luma[i] = static_cast<float>(i - 16) * 1.164f;
        t.crToR[i] = static_cast<float>(i - 128) * 1.596f;
        t.crToG[i] = static_cast<float>(i - 128) * 0.813f;
        t.cbToG[i] = static_cast<float>(i - 128) * 0.39f;
        t.cbToB[i] = static_cast<float>(i - 128) * 2.017f;
    }
    // Must follow the float fill above, whose entries it sums.
    for (int y = 0; y < 256; ++y) {
        for (int c = 0; c < 256; ++c) {
            t.yCbToB[y][c] = Clamp8(t.luma[y] + t.cbToB[c]);
            t.yCrToR[y][c] = Clamp8(t.luma[y] + t.crToR[c]);
        }
    }
}

void ImageConvTablesMarkBuilt()
{
    // The release store pairs with the acquire load in ImageConvTablesBuilt, making earlier table
    // writes visible to a thread that reads true.
    gBuilt.store(true, std::memory_order_release);
}

const ImageConvTables& ImageConvTablesGet()
{
    return gTables;
}

bool ImageConvTablesBuilt()
{
    return gBuilt.load(std::memory_order_acquire);
}
