/*
 * Draws a frame by building one working line of interleaved chroma and luma samples, converting it
 * to the target format and copying the result to the rows that share it. DrawTestPattern sets the
 * raster members, sizes the buffers and picks the pattern method, which works through ConvertLine
 * and a row writer. These act on members, so a line must be filled, then converted, then written;
 * one conversion can serve many rows. mFrame points into the caller's vector during one call, and
 * CallScope clears it afterwards, which is why each pattern method starts by testing it.
 */
#include "base/common/ZAVTestPatternGen.h"

#include "base/common/ZAVTestPatternImages.h"
#include "base/common/ZAVVideoBufferUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace
{
struct Colour
{
    uint16_t cb, y, cr;
};

Colour FromRGB(uint8_t r, uint8_t g, uint8_t b)
{
    const uint8_t bgr[3] = {b, g, r};
    Colour c;
    ConvertRGBPixelToYCbCr10(bgr, &c.cb, &c.y, &c.cr);
    return c;
}

// Pixel x of a working line: its chroma sample (Cb for even x, Cr for odd x)
// and its luma sample.
inline void SetSlot(uint16_t* line, int32_t x, uint16_t chroma, uint16_t luma)
{
    line[2 * size_t(x)] = chroma;
    line[2 * size_t(x) + 1] = luma;
}

inline void SetPixel(uint16_t* line, int32_t x, const Colour& c)
{
    // Neighbouring pixels share a chroma pair, so the even pixel supplies Cb and the odd one Cr;
    // at a colour change on an odd x the pair mixes both colours.
    SetSlot(line, x, (x % 2) ? c.cr : c.cb, c.y);
}

// Releases the per-call state however a drawing call ends.
struct CallScope
{
    uint8_t*& frame;
    std::vector<uint8_t>& converted;
    std::vector<uint16_t>& working;
    ~CallScope()
    {
        frame = nullptr;
        // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(converted);
        std::vector<uint16_t>().swap(working);
    }
};
} // namespace

ZAVTestPatternGen::ZAVTestPatternGen() = default;

ZAVTestPatternGen::~ZAVTestPatternGen() = default;

void ConvertRGBPixelToYCbCr10(const uint8_t* bgr, uint16_t* cb, uint16_t* y, uint16_t* cr)
{
    const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
    // Right shifts of negative sums are arithmetic (floor), as intended.
    const int32_t yv = ((40095 * g + 4050 * b + 11914 * r) >> 14) + 64;
    // Weights are scaled by 16384. Pure blue gives (28073 x 255) >> 14 = 436, so Cb is 948; yellow
    // gives -436 and Cb 76, so the 10-bit mask below leaves these values unchanged.
    const int32_t cbv = ((28073 * b - 6388 * r - 21595 * g) >> 14) + 512;
    const int32_t crv = ((28017 * r - 2566 * b - 25349 * g) >> 14) + 512;
    *y = uint16_t(yv);
    *cb = uint16_t(cbv & 0x3FF);
    *cr = uint16_t(crv & 0x3FF);
}

bool ZAVTestPatternGen::DrawTestPatternWithPhase(int32_t patternId, int32_t width, int32_t height,
                                                 int32_t pixelFormat, int bayerPhase,
                                                 std::vector<uint8_t>& frame)
{
    // The phase stays set after the call, so a later plain DrawTestPattern uses it too; until one
    // is given it is 1.
    mBayerPhase = bayerPhase;
    return DrawTestPattern(patternId, width, height, pixelFormat, frame);
}

bool ZAVTestPatternGen::DrawTestPattern(int32_t patternId, int32_t width, int32_t height,
                                        int32_t pixelFormat, std::vector<uint8_t>& frame)
{
    mPatternId = patternId;
    mWidth = width;
    mHeight = height;
    mPixelFormat = pixelFormat;
    mRowBytes = RowBytesForPixelFormat(pixelFormat, width);
    mPackedRowBytes = RowBytesForPixelFormat(1, width);
    // A size of 0 marks a raster or format that cannot be drawn, and the return below leaves the
    // caller's vector untouched.
    mFrameSize = (height > 0 && mRowBytes > 0) ? size_t(mRowBytes) * size_t(height) : 0;
    if (mFrameSize == 0)
        return false;

    // Created before the allocations so that their failure returns release the buffers as well.
    CallScope scope{mFrame, mConverted, mWorking};
    try
    {
        // A vector that already has the right size is not cleared. Rows a pattern does not write
        // therefore keep the bytes the caller passed in.
        if (frame.size() != mFrameSize)
            frame.resize(mFrameSize);
        // Room for the converted line and for whole packing groups; bytes that a
        // conversion does not produce stay zero.
        mConverted.assign(std::max<size_t>(8 * size_t(width), size_t(mRowBytes)), 0);
        mWorking.assign(ZAVWorkingLineSamples(width) + 2, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }
    // Taken only after the resize, which may move the storage; nothing may resize the vector while
    // mFrame is in use.
    mFrame = frame.data();
    FillYCbCr422Line(mWorking.data(), 64, 512, 512, width);

    switch (patternId)
    {
    case kColorBars100:
    case kColorBars75:
    case kRamp:
    case kMultiburst:
    case kLinesweep:
    case kCheckField:
    case kFlatField:
    case kMultiPattern: return DrawStoredPattern();
    case kBlack: return DrawSolidFrame(64, 512, 512);
    case kWhite: return DrawSolidFrame(940, 512, 512);
    case kBorder: return DrawBorderFrame();
    case kLinearRamp: return DrawLinearRampFrame();
    case kSlantRamp: return DrawSlantRampFrame();
    case kZonePlate: return DrawZonePlateFrame();
    case kColorQuadrants: return DrawQuadrantFrame();
    case kColorQuadrantBorder: return DrawQuadrantBorderFrame();
    default: return false;
    }
}

void ZAVTestPatternGen::ConvertLine()
{
    ConvertYCbCr422LineToPixelFormat(mWorking.data(), mConverted.data(), mWidth, mPixelFormat);
}

void ZAVTestPatternGen::WriteLine(int32_t y)
{
    WriteLineToFrame(mPixelFormat, mBayerPhase, y, mWidth, mRowBytes, mFrame, mConverted.data());
}

// A whole row copied as is, whatever the format (the border's rows).
void ZAVTestPatternGen::PutRow(int32_t y, const uint8_t* converted)
{
    std::memcpy(mFrame + size_t(y) * size_t(mRowBytes), converted, size_t(mRowBytes));
}

bool ZAVTestPatternGen::DrawStoredPattern()
{
    if (!mFrame)
        return false;
    using Images = ZAVTestPatternImages;
    Images::RasterClass rasterClass;
    bool doubled = false;
    const int32_t w = mWidth, h = mHeight;
    // Only these rasters have stored images. Frames 2048 or 4096 wide start from the 1920-pixel
    // images and are resampled, and the 2160-line ones double the 1080-line set.
    if ((w == 1920 || w == 2048) && h == 1080)
        rasterClass = Images::k1080Line;
    else if (w == 1280 && h == 720)
        rasterClass = Images::k720Line;
    else if (w == 720 && h == 486)
        rasterClass = Images::k486Line;
    else if (w == 720 && h == 576)
        rasterClass = Images::k576Line;
    else if (w == 2048 && h == 1556)
        rasterClass = Images::k1556Line;
    else if ((w == 3840 || w == 4096) && h == 2160)
        rasterClass = Images::k1080Line, doubled = true;
    else
        return false;

    int32_t bandCount = 0;
    const ZAVPatternBand* bands = Images::Bands(mPatternId, rasterClass, &bandCount);
    const int32_t imageWidth = Images::ImageWidth(rasterClass);
    const bool wide = (w == 2048 || w == 4096);
    const int32_t lineWidth = wide ? 2048 : imageWidth; // before doubling

    std::vector<uint16_t> image(ZAVWorkingLineSamples(2048) + 2);
    std::vector<uint16_t> resampled(wide ? image.size() : 0);
    for (int32_t b = 0; b < bandCount; ++b)
    {
        const ZAVPatternBand& band = bands[b];
        if (!band.image)
            continue;
        const uint16_t* source = image.data();
        Unpack10BitWords(band.image, image.data(), imageWidth);
        if (wide)
        {
            ResampleYCbCr422Line(image.data(), resampled.data(), imageWidth, 2048);
            source = resampled.data();
        }
        int32_t first = band.firstLine, count = band.lastLine - band.firstLine + 1;
        if (doubled)
        {
            // Every pixel pair twice: 1920 becomes 3840, 2048 becomes 4096.
            for (int32_t k = 0; k < lineWidth / 2; ++k)
                for (int r = 0; r < 2; ++r)
                    std::memcpy(&mWorking[8 * size_t(k) + 4 * r], &source[4 * size_t(k)], 8);
            // Rows double along with pixels: the 1080-line sweep band 182 to 901 has 720 rows and
            // becomes 1440 rows starting at 364.
            first *= 2;
            count *= 2;
        }
        else
            std::memcpy(mWorking.data(), source, size_t(lineWidth) * 2 * sizeof(uint16_t));

        // The test is on the pattern id, so the multiburst band inside kMultiPattern is not
        // masked. Masking works on the finished working line and so must come before ConvertLine.
        if (mPatternId == kMultiburst || mPatternId == kLinesweep)
        {
            mMask = 1;
            MaskYCbCr10Line(mWorking.data(), mMask, w);
        }
        ConvertLine();
        const int32_t last = std::min(first + count, h);
        for (int32_t y = first; y < last; ++y)
            WriteLine(y);
    }
    return true;
}

bool ZAVTestPatternGen::DrawSolidFrame(uint16_t y, uint16_t cb, uint16_t cr)
{
    if (!mFrame)
        return false;
    FillYCbCr422Line(mWorking.data(), y, cb, cr, mWidth);
    ConvertLine();
    for (int32_t line = 0; line < mHeight; ++line)
        WriteLine(line);
    return true;
}

bool ZAVTestPatternGen::DrawBorderFrame()
{
    if (!mFrame)
        return false;
    FillYCbCr422Line(mWorking.data(), 940, 512, 512, mWidth);
    ConvertLine();
    // Copied because the next ConvertLine overwrites mConverted, and both lines are needed in the
    // loop below.
    const std::vector<uint8_t> white = mConverted;

    FillYCbCr422Line(mWorking.data(), 64, 512, 512, mWidth);
    // Sample 1 is the luma of the first pixel, and the one set next is that of the last. Chroma is
    // left alone because white and black both use 512.
    mWorking[1] = 940;
    mWorking[2 * size_t(mWidth - 1) + 1] = 940;
    ConvertLine();

    for (int32_t y = 0; y < mHeight; ++y)
        PutRow(y, (y == 0 || y == mHeight - 1) ? white.data() : mConverted.data());
    return true;
}

namespace
{
// v(0) = start, then +1 per pixel, 64 again after 940.
void RampLine(uint16_t* line, int32_t width, int32_t start)
{
    int32_t v = start;
    for (int32_t x = 0; x < width; ++x)
    {
        SetSlot(line, x, uint16_t(v), uint16_t(v));
        // One period is 877 pixels: from 64, pixel 876 holds 940 and pixel 877 is 64 again. The
        // equality test needs a start of at most 940.
        v = (v == 940) ? 64 : v + 1;
    }
}
} // namespace

bool ZAVTestPatternGen::DrawLinearRampFrame()
{
    if (!mFrame)
        return false;
    RampLine(mWorking.data(), mWidth, 64);
    ConvertLine();
    for (int32_t y = 0; y < mHeight; ++y)
        WriteLine(y);
    return true;
}

bool ZAVTestPatternGen::DrawSlantRampFrame()
{
    if (!mFrame)
        return false;
    for (int32_t y = 0; y < mHeight; ++y)
    {
        // Each row starts one code higher, which slants the ramp. The start peaks at 939 on row
        // 875 and returns to 64 on row 876.
        RampLine(mWorking.data(), mWidth, 64 + (y % 876));
        ConvertLine();
        WriteLine(y);
    }
    return true;
}

bool ZAVTestPatternGen::DrawZonePlateFrame()
{
    if (!mFrame)
        return false;
    const double cy = double(mHeight / 2), cx = double(mWidth / 2);
    // The phase grows with the squared distance from the centre, so its step per pixel is about 2
    // x distance x scale. For 1920 pixels that is 2 x 960 x 1.5708 / 1921, or 1.57 radians at the
    // side edges, roughly four pixels per cycle.
    const double scale = 1.5707963267949 / (double(mWidth) + 1);
    for (int32_t y = 0; y < mHeight; ++y)
    {
        const double dy2 = (y - cy) * (y - cy);
        for (int32_t x = 0; x < mWidth; ++x)
        {
            const double r2 = dy2 + (x - cx) * (x - cx);
            const double s = std::sin(r2 * scale);
            // With amplitude 0.9 luma stays within 108 to 896 and chroma within 109 to 915. The
            // values are positive, so adding 0.5 before the truncating cast rounds to nearest.
            const int32_t luma = int32_t(s * 438 * mAmplitude + 502 + 0.5);
            const int32_t chroma = int32_t(s * 448 * mAmplitude + 512 + 0.5);
            SetSlot(mWorking.data(), x, uint16_t(chroma), uint16_t(luma));
        }
        ConvertLine();
        WriteLine(y);
    }
    return true;
}

bool ZAVTestPatternGen::DrawQuadrantFrame()
{
    if (!mFrame)
        return false;
    const Colour topLeft = FromRGB(235, 235, 140), topRight = FromRGB(187, 235, 235);
    const Colour bottomLeft = FromRGB(140, 235, 140), bottomRight = FromRGB(235, 140, 187);
    const int32_t half = mWidth / 2, halfHeight = mHeight / 2;

    for (int part = 0; part < 2; ++part)
    {
        const Colour& left = part ? bottomLeft : topLeft;
        const Colour& right = part ? bottomRight : topRight;
        for (int32_t x = 0; x < mWidth; ++x)
            SetPixel(mWorking.data(), x, x < half ? left : right);
        ConvertLine();
        // With an odd height the last line is left as it was.
        for (int32_t y = part * halfHeight; y < (part + 1) * halfHeight; ++y)
            WriteLine(y);
    }
    return true;
}

bool ZAVTestPatternGen::DrawQuadrantBorderFrame()
{
    if (!mFrame)
        return false;
    const Colour red = FromRGB(255, 0, 0), green = FromRGB(0, 255, 0);
    const Colour blue = FromRGB(0, 0, 255), magenta = FromRGB(255, 0, 255);
    const Colour black = {512, 64, 512};
    const int32_t w = mWidth, half = w / 2;
    uint16_t* line = mWorking.data();

    auto fill = [&](const Colour& c) {
        for (int32_t x = 0; x < w; ++x)
            SetPixel(line, x, c);
    };
    // The pair starting at pixel x: magenta chroma, magenta luma on its first pixel.
    auto magentaPair = [&](int32_t x) {
        SetSlot(line, x, magenta.cb, magenta.y);
        // The second pixel keeps the luma already in the line, so the line must be filled before
        // this runs, and the bright mark is one pixel wide.
        if (x + 1 < w)
            SetSlot(line, x + 1, magenta.cr, line[2 * size_t(x + 1) + 1]);
    };
    // The pair ending at pixel x: green.
    auto greenPair = [&](int32_t x) {
        if (x - 1 >= 0)
            SetSlot(line, x - 1, green.cb, green.y);
        SetSlot(line, x, green.cr, green.y);
    };

    fill(red);
    ConvertLine();
    WriteLine(0);
    if (mHeight > 1)
        WriteLine(mHeight - 1);

    fill(blue);
    ConvertLine();
    // For heights 1 and 2 the middle row is also the first or last row, and the test keeps that
    // row red.
    if (mHeight / 2 != 0 && mHeight / 2 != mHeight - 1)
        WriteLine(mHeight / 2);

    fill(black);
    magentaPair(0);
    if (half < w)
        magentaPair(half);
    // For 1920 pixels the magenta pairs start at 0 and 960 and the green pairs end at 959 and
    // 1919.
    if (half >= 1)
        greenPair(half - 1);
    greenPair(w - 1);
    ConvertLine();
    // Rows 0, mHeight / 2 and mHeight - 1 already hold the red and blue lines, so they are passed
    // over.
    for (int32_t y = 1; y < mHeight - 1; ++y)
        if (y != mHeight / 2)
            WriteLine(y);
    return true;
}
