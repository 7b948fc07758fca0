// The sixteen patterns: eight from the stored line images (bands of lines per
// raster), flat fields, a border, two ramps, a zone plate and two colour
// quadrant layouts.
#include "devicepanel/patterns/ZAVTestPatternGenEx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/common/ZAVTestPatternImages.h"
#include "base/common/ZAVVideoBufferUtils.h"
#include "devicepanel/patterns/PackComponentLine.h"
#include "sdk/src/VRDVideoFormats.h"

// Draws a test pattern, chosen by its number, into a frame buffer of a given size and format.
// DrawTestPattern sets up the shared members and calls one drawing method, which fills mLine with
// 10-bit components, has PackLine convert it into mPacked, and places the row in the frame, mostly
// through EmitLines. The bar patterns come from stored images, while the others are computed.
// mOut, mLine and mPacked are set up just for the length of a call, so the drawing methods and
// helpers depend on DrawTestPattern having prepared them.
void ConvertRgb8ToYCbCr10(uint32_t rgb, uint16_t& y, uint16_t& cb, uint16_t& cr)
{
    const int32_t r = int32_t((rgb >> 16) & 0xFF), g = int32_t((rgb >> 8) & 0xFF), b = int32_t(rgb & 0xFF);
    // Fixed-point weights scaled by 16384, with the shift removing the scale. White 0xFFFFFF gives
    // 255 * 56059 >> 14 = 872, so y is 936, while cb and cr come to 513; black gives 64, 512, 512.
    y = uint16_t(((g * 40095 + b * 4050 + r * 11914) >> 14) + 64);
    cb = uint16_t(((b * 28073 - r * 6388 - g * 21595) >> 14) + 512);
    cr = uint16_t(((r * 28017 - b * 2566 - g * 25349) >> 14) + 512);
}

int ZonePlateSample(double phi, bool chroma, double amplitude)
{
    const double s = std::sin(phi);
    // Adding 0.5 makes the cast round. At amplitude 1, luma spans 64 to 940 and chroma 64 to 960.
    return chroma ? int(s * 448.0 * amplitude + 512.0 + 0.5) : int(s * 438.0 * amplitude + 502.0 + 0.5);
}

ZAVTestPatternGenEx::ZAVTestPatternGenEx()
{
    // The order of names must match the ids in DrawTestPattern's switch: stored patterns first,
    // then the computed ones.
    for (int id = 0; id < ZAVTestPatternImages::kStoredPatterns; ++id)
        mNames.emplace_back(ZAVTestPatternImages::Name(id));
    for (const char* name : {"Black", "White", "Border", "Linear Ramp", "Slant Ramp", "Zone Plate", "Color Quadrant",
                             "Color Quadrant Border"})
        mNames.emplace_back(name);
}

ZAVTestPatternGenEx::~ZAVTestPatternGenEx() = default;

bool ZAVTestPatternGenEx::DrawTestPattern(int patternId, uint32_t width, uint32_t height, int32_t format,
                                          std::vector<uint8_t>& frame)
{
    mPatternId = patternId;
    mWidth = width;
    mHeight = height;
    mFormat = format;
    mRowBytes = CalcRowBytesForFormat(VRDFrameBufferFormat(format), width);
    if (mRowBytes == 0)
        return false;
    mBarRowBytes = CalcRowBytesForFormat(VRD_FBF_10BIT_YCBCR, width);
    mTotal = size_t(mRowBytes) * height;
    if (mTotal == 0)
        return false;
    // A frame that already has the right size keeps its contents, so lines a pattern does not draw
    // still show what was there before. The buffer is also resized before the id and raster are
    // checked, so it can change even when the answer is false.
    if (frame.size() != mTotal)
        frame.assign(mTotal, 0);
    // Taken after the resize, which may move the storage.
    mOut = frame.data();
    // One line of each kind for the whole frame; 4K doubling needs the room.
    mLine.assign(std::max<size_t>(size_t(width) * 4, ZAVWorkingLineSamples(int32_t(width)) + 8), 0);
    // Eight bytes a pixel is what PackComponentLine needs for its intermediate steps, even if the
    // finished row is smaller.
    mPacked.assign(size_t(width) * 8 + 64, 0);
    FillYCbCr422Line(mLine.data(), 64, 512, 512, int32_t(width));
    bool ok;
    switch (patternId) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: ok = DrawTableBars(); break;
    case 8: ok = DrawFlatField(64, 512, 512); break;
    case 9: ok = DrawFlatField(940, 512, 512); break;
    case 10: ok = DrawBorder(); break;
    case 11: ok = DrawLinearRamp(); break;
    case 12: ok = DrawSlantRamp(); break;
    case 13: ok = DrawZonePlate(); break;
    case 14: ok = DrawQuadrantColors(); break;
    case 15: ok = DrawQuadrantBorders(); break;
    default: ok = false; break;
    }
    // The pointer belongs to the caller's vector and must not outlive the call; EmitLines does
    // nothing while it is null.
    mOut = nullptr;
    mLine.clear();
    mPacked.clear();
    return ok;
}

// Has to run after each change to mLine, because EmitLines copies mPacked and never looks at
// mLine.
void ZAVTestPatternGenEx::PackLine()
{
    PackComponentLine(mLine.data(), mPacked.data(), mWidth, mFormat, fullRangeRgb, alphaFromLuma);
}

void ZAVTestPatternGenEx::EmitLines(uint32_t first, uint32_t count)
{
    if (!mOut)
        return;
    // Lines past the bottom of the frame are dropped, so a band may reach beyond it. The packed
    // row stays intact, so one PackLine can serve many lines.
    for (uint32_t i = 0; i < count && first + i < mHeight; ++i)
        std::memcpy(mOut + size_t(first + i) * mRowBytes, mPacked.data(), mRowBytes);
}

void ZAVTestPatternGenEx::FillPairs(uint32_t firstPixel, uint32_t endPixel, uint16_t y, uint16_t cb, uint16_t cr)
{
    for (uint32_t p = firstPixel; p < endPixel; ++p) {
        // Chroma is chosen by the pixel's position in the line, not in the range, so neighbouring
        // ranges fit together even at an odd boundary. Pixel 3 puts cr in sample 6 and y in sample
        // 7.
        mLine[2 * size_t(p)] = (p & 1) ? cr : cb;
        mLine[2 * size_t(p) + 1] = y;
    }
}

// Works for the listed rasters only and answers false for others before drawing anything. The
// 2160-line rasters reuse the 1080-line images, doubled in both directions.
bool ZAVTestPatternGenEx::DrawTableBars()
{
    ZAVTestPatternImages::RasterClass raster;
    bool doubling = false;
    const uint32_t w = mWidth, h = mHeight;
    if ((w == 1920 || w == 2048) && h == 1080)
        raster = ZAVTestPatternImages::k1080Line;
    else if (w == 1280 && h == 720)
        raster = ZAVTestPatternImages::k720Line;
    else if (w == 720 && h == 486)
        raster = ZAVTestPatternImages::k486Line;
    else if (w == 720 && h == 576)
        raster = ZAVTestPatternImages::k576Line;
    else if (w == 2048 && h == 1556)
        raster = ZAVTestPatternImages::k1556Line;
    else if ((w == 3840 || w == 4096) && h == 2160)
        raster = ZAVTestPatternImages::k1080Line, doubling = true;
    else
        return false;
    int count = 0;
    const ZAVPatternBand* bands = ZAVTestPatternImages::Bands(mPatternId, raster, &count);
    const int32_t imageWidth = ZAVTestPatternImages::ImageWidth(raster);
    const bool wide = w == 2048 || w == 4096;
    std::vector<uint16_t> source(ZAVWorkingLineSamples(imageWidth) + 8);
    for (int i = 0; i < count; ++i) {
        const ZAVPatternBand& band = bands[i];
        if (!band.image)
            continue;
        Unpack10BitWords(band.image, source.data(), imageWidth);
        uint32_t pixels = uint32_t(imageWidth);
        if (wide) {
            // The 2048 and 4096 widths stretch the image to 2048 pixels first; 4096 is then
            // reached by the doubling below.
            ResampleYCbCr422Line(source.data(), mLine.data(), imageWidth, 2048);
            pixels = 2048;
        } else {
            std::copy(source.begin(), source.begin() + 2 * size_t(imageWidth), mLine.begin());
        }
        uint32_t first = uint32_t(band.firstLine);
        // lastLine is inclusive, hence the + 1.
        uint32_t lines = uint32_t(band.lastLine - band.firstLine + 1);
        if (doubling) {
            // Every pair twice, from the end backwards, so nothing unread is overwritten.
            for (int64_t pair = int64_t(pixels / 2) - 1; pair >= 0; --pair)
                for (int k = 0; k < 4; ++k) {
                    // A whole Cb, Y, Cr, Y group is repeated, which keeps the chroma order. Pair 1
                    // moves from samples 4-7 to 8-11 and 12-15.
                    const uint16_t v = mLine[size_t(pair) * 4 + k];
                    mLine[size_t(pair) * 8 + k] = v;
                    mLine[size_t(pair) * 8 + 4 + k] = v;
                }
            first *= 2;
            lines *= 2;
        }
        // Uses the output width, so it must come after the resampling and doubling.
        if (mPatternId == 3 || mPatternId == 4)
            MaskYCbCr10Line(mLine.data(), 1, int32_t(w));
        PackLine();
        EmitLines(first, lines);
    }
    return true;
}

bool ZAVTestPatternGenEx::DrawFlatField(uint16_t y, uint16_t cb, uint16_t cr)
{
    FillYCbCr422Line(mLine.data(), y, cb, cr, int32_t(mWidth));
    PackLine();
    EmitLines(0, mHeight);
    return true;
}

bool ZAVTestPatternGenEx::DrawBorder()
{
    FillYCbCr422Line(mLine.data(), 940, 512, 512, int32_t(mWidth));
    PackLine();
    EmitLines(0, 1);
    EmitLines(mHeight - 1, 1);
    FillYCbCr422Line(mLine.data(), 64, 512, 512, int32_t(mWidth));
    // The line already has neutral chroma, so raising luma alone turns the first and last pixels
    // white.
    mLine[1] = 940;
    mLine[2 * size_t(mWidth - 1) + 1] = 940;
    PackLine();
    // The height is unsigned, so mHeight - 2 would wrap for a one-line frame.
    if (mHeight > 2)
        EmitLines(1, mHeight - 2);
    return true;
}

bool ZAVTestPatternGenEx::DrawLinearRamp()
{
    uint16_t v = 64;
    for (uint32_t j = 0; j < mWidth; ++j) {
        mLine[2 * size_t(j)] = v;
        mLine[2 * size_t(j) + 1] = v;
        // The ramp has 877 steps: pixel 876 holds 940 and pixel 877 starts again at 64. Chroma
        // samples carry the same value as luma.
        v = v >= 940 ? 64 : uint16_t(v + 1);
    }
    PackLine();
    EmitLines(0, mHeight);
    return true;
}

bool ZAVTestPatternGenEx::DrawSlantRamp()
{
    for (uint32_t i = 0; i < mHeight; ++i) {
        uint16_t v = uint16_t(64 + i % 876);
        for (uint32_t j = 0; j < mWidth; ++j) {
            mLine[2 * size_t(j)] = v;
            mLine[2 * size_t(j) + 1] = v;
            v = v >= 940 ? 64 : uint16_t(v + 1);
        }
        PackLine();
        EmitLines(i, 1);
    }
    return true;
}

bool ZAVTestPatternGenEx::DrawZonePlate()
{
    // Scales the phase to the width: at the left and right edges it changes by nearly pi/2 per
    // pixel, so the finest horizontal waves are about four pixels long.
    const double k = 1.5707963267949 / (double(mWidth) + 1.0);
    for (uint32_t i = 0; i < mHeight; ++i) {
        const double dy = double(i) - mHeight * 0.5;
        for (uint32_t j = 0; j < mWidth; ++j) {
            const double dx = double(j) - mWidth * 0.5;
            // The phase grows with the squared distance from the centre, which gives rings that
            // get narrower outwards. At the centre it is 0, giving luma 502 and chroma 512.
            const double phi = k * (dy * dy + dx * dx);
            mLine[2 * size_t(j)] = uint16_t(ZonePlateSample(phi, true, amplitude));
            mLine[2 * size_t(j) + 1] = uint16_t(ZonePlateSample(phi, false, amplitude));
        }
        PackLine();
        EmitLines(i, 1);
    }
    return true;
}

bool ZAVTestPatternGenEx::DrawQuadrantColors()
{
    const uint32_t half = mWidth / 2;
    // Leaves the finished two-colour row in mPacked, so its lines must be emitted before the next
    // build replaces it.
    auto build = [&](uint32_t left, uint32_t right) {
        uint16_t y, cb, cr;
        ConvertRgb8ToYCbCr10(left, y, cb, cr);
        FillPairs(0, half, y, cb, cr);
        ConvertRgb8ToYCbCr10(right, y, cb, cr);
        FillPairs(half, mWidth, y, cb, cr);
        PackLine();
    };
    const uint32_t top = mHeight / 2;
    build(0xEBEB8C, 0xBBEBEB);
    EmitLines(0, top);
    // The lower colours fill the rest, so an odd height's last line is drawn too.
    build(0x8CEB8C, 0xEB8CBB);
    EmitLines(top, mHeight - top);
    return true;
}

bool ZAVTestPatternGenEx::DrawQuadrantBorders()
{
    uint16_t y, cb, cr;
    ConvertRgb8ToYCbCr10(0xFF0000, y, cb, cr);
    FillPairs(0, mWidth, y, cb, cr);
    PackLine();
    // Copied out because the next PackLine overwrites mPacked, which finally holds the edge line.
    std::vector<uint8_t> red(mPacked.begin(), mPacked.begin() + mRowBytes);
    ConvertRgb8ToYCbCr10(0x0000FF, y, cb, cr);
    FillPairs(0, mWidth, y, cb, cr);
    PackLine();
    std::vector<uint8_t> blue(mPacked.begin(), mPacked.begin() + mRowBytes);

    // The edge line: black, magenta at pixels 0 and width/2, green pixel pairs
    // just left of the middle and at the right edge.
    FillYCbCr422Line(mLine.data(), 64, 512, 512, int32_t(mWidth));
    ConvertRgb8ToYCbCr10(0xFF00FF, y, cb, cr);
    const uint32_t half = mWidth / 2;
    for (uint32_t p : {0u, half}) {
        if (p < mWidth) {
            mLine[2 * size_t(p)] = (p & 1) ? cr : cb;
            mLine[2 * size_t(p) + 1] = y;
        }
    }
    ConvertRgb8ToYCbCr10(0x00FF00, y, cb, cr);
    // These width checks keep the unsigned subtraction from wrapping. At width 3840, green covers
    // pixels 1918-1919 and 3838-3839, and magenta sits at 0 and 1920.
    if (half >= 2)
        FillPairs(half - 2, half, y, cb, cr);
    if (mWidth >= 2)
        FillPairs(mWidth - 2, mWidth, y, cb, cr);
    PackLine();
    for (uint32_t i = 0; i < mHeight; ++i) {
        const uint8_t* row = mPacked.data();
        if (i == 0 || i == 1080)
            row = red.data();
        else if (i == 1079 || i == 2159)
            row = blue.data();
        // Copies directly instead of using EmitLines, because the row may come from red or blue
        // and not from mPacked.
        std::memcpy(mOut + size_t(i) * mRowBytes, row, mRowBytes);
    }
    return true;
}
