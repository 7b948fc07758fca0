/*
 * Builds the stored test pattern lines on first use and tells the caller which image covers which
 * rows of each raster. The constant band table names images by enum value; BuildImage draws each
 * one through LineBuilder as 10-bit samples and packs it into 32-bit words. Store keeps the packed
 * words and a second band table with pointers to them, so the images have to exist before the
 * bands are filled in. Bands then hands out entries from that one static Store, which stays
 * unchanged once built.
 */
#include "base/common/ZAVTestPatternImages.h"

#include "base/common/ZAVLinePacking.h"
#include "base/common/ZAVVideoBufferUtils.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Line images the band table refers to.
enum Image
{
    // These values index Store::images, so a new image goes before kImageCount and needs its own
    // case in BuildImage. They are separate from the generator's pattern ids, although names such
    // as kRamp exist in both sets.
    kBars100,
    kBars75,
    kRamp,
    kMultiburst,
    kSweepMarkers,
    kSweep,
    kCheckFirst,
    kCheckUpper,
    kCheckLower,
    kFlat,
    kMultiGrey,
    kImageCount
};

struct BandRow
{
    int32_t first, last;
    Image image;
};

struct PatternClass
{
    // Unused band entries are zero-filled and would read as row 0 of kBars100, so loops must stop
    // at count.
    int32_t count;
    BandRow bands[ZAVTestPatternImages::kMaxBands];
};

using C = ZAVTestPatternImages;

// [pattern][raster class]: 1080, 720, 486, 576, 1556 lines.
const PatternClass kBandTable[C::kStoredPatterns][C::kClassCount] = {
    // 0 "100% ColorBars"
    {{1, {{0, 1079, kBars100}}}, {1, {{0, 719, kBars100}}}, {1, {{0, 485, kBars100}}},
     {1, {{0, 575, kBars100}}}, {1, {{0, 1555, kBars100}}}},
    // 1 "75% ColorBars"
    {{1, {{0, 1079, kBars75}}}, {1, {{0, 719, kBars75}}}, {1, {{0, 485, kBars75}}},
     {1, {{0, 575, kBars75}}}, {1, {{0, 1555, kBars75}}}},
    // 2 "Ramp"
    {{1, {{0, 1079, kRamp}}}, {1, {{0, 719, kRamp}}}, {1, {{0, 485, kRamp}}},
     {1, {{0, 575, kRamp}}}, {1, {{0, 1555, kRamp}}}},
    // 3 "Multiburst"
    {{1, {{0, 1079, kMultiburst}}}, {1, {{0, 719, kMultiburst}}}, {1, {{0, 485, kMultiburst}}},
     {1, {{0, 575, kMultiburst}}}, {1, {{0, 1555, kMultiburst}}}},
    // 4 "Linesweep"
    {{3, {{0, 181, kSweepMarkers}, {182, 901, kSweep}, {902, 1079, kSweepMarkers}}},
     {3, {{0, 120, kSweepMarkers}, {121, 600, kSweep}, {601, 719, kSweepMarkers}}},
     {2, {{0, 340, kSweep}, {341, 485, kSweepMarkers}}},
     {2, {{0, 403, kSweep}, {404, 575, kSweepMarkers}}},
     {3, {{0, 261, kSweepMarkers}, {262, 1298, kSweep}, {1299, 1555, kSweepMarkers}}}},
    // 5 "Check Field"
    {{5,
      {{0, 0, kCheckFirst},
       {1, 1, kCheckUpper},
       {2, 2, kCheckUpper},
       {3, 542, kCheckUpper},
       {543, 1079, kCheckLower}}},
     {3, {{0, 1, kCheckFirst}, {2, 360, kCheckUpper}, {361, 719, kCheckLower}}},
     {2, {{0, 242, kCheckUpper}, {243, 485, kCheckLower}}},
     {2, {{0, 287, kCheckUpper}, {288, 575, kCheckLower}}},
     {5,
      {{0, 0, kCheckFirst},
       {1, 1, kCheckUpper},
       {2, 2, kCheckUpper},
       {3, 781, kCheckUpper},
       {782, 1555, kCheckLower}}}},
    // 6 "Flat Field"
    {{1, {{0, 1079, kFlat}}}, {1, {{0, 719, kFlat}}}, {1, {{0, 485, kFlat}}},
     {1, {{0, 575, kFlat}}}, {1, {{0, 1555, kFlat}}}},
    // 7 "Multi Pattern"
    {{5,
      {{0, 215, kBars100},
       {216, 431, kBars75},
       {432, 647, kRamp},
       {648, 863, kMultiburst},
       {864, 1079, kMultiGrey}}},
     {5,
      {{0, 143, kBars100},
       {144, 287, kBars75},
       {288, 431, kRamp},
       {432, 575, kMultiburst},
       {576, 719, kMultiGrey}}},
     {5,
      {{0, 97, kBars100},
       {98, 195, kBars75},
       {196, 293, kRamp},
       {294, 389, kMultiburst},
       {390, 485, kMultiGrey}}},
     {5,
      {{0, 115, kBars100},
       {116, 231, kBars75},
       {232, 347, kRamp},
       {348, 463, kMultiburst},
       {464, 575, kMultiGrey}}},
     {5,
      {{0, 310, kBars100},
       {311, 621, kBars75},
       {622, 932, kRamp},
       {933, 1243, kMultiburst},
       {1244, 1555, kMultiGrey}}}},
};

const char* const kNames[C::kStoredPatterns] = {
    "100% ColorBars", "75% ColorBars", "Ramp",       "Multiburst",
    "Linesweep",      "Check Field",   "Flat Field", "Multi Pattern"};

struct YCbCr
{
    uint16_t y, cb, cr;
};

// Bar colours as Y, Cb, Cr: HD rasters use the Rec. 709 levels, SD Rec. 601.
const YCbCr kBars100HD[8] = {{940, 512, 512}, {877, 64, 553},  {754, 615, 64},  {690, 167, 105},
                             {314, 857, 919}, {250, 409, 960}, {127, 960, 471}, {64, 512, 512}};
// The first bar stays at full white; the others are scaled to 75 percent around black and neutral
// chroma. For the second bar, 64 + 0.75 x (877 - 64) is 673.75, stored as 674, and its Cb is 512 -
// 0.75 x 448 = 176.
const YCbCr kBars75HD[8] = {{940, 512, 512}, {674, 176, 543}, {581, 589, 176}, {534, 253, 207},
                            {251, 771, 817}, {204, 435, 848}, {111, 848, 481}, {64, 512, 512}};
const YCbCr kBars100SD[8] = {{940, 512, 512}, {840, 64, 585},  {678, 663, 64},  {578, 215, 137},
                             {426, 809, 887}, {326, 361, 960}, {164, 960, 439}, {64, 512, 512}};
const YCbCr kBars75SD[8] = {{940, 512, 512}, {646, 176, 567}, {525, 625, 176}, {450, 289, 231},
                            {335, 735, 793}, {260, 399, 848}, {139, 848, 457}, {64, 512, 512}};

// Burst frequencies in cycles per pixel (sample rates 74.25 and 13.5 MHz).
const double kBurstsHD[6] = {5 / 74.25, 10 / 74.25, 15 / 74.25, 20 / 74.25, 25 / 74.25, 30 / 74.25};
// The top frequencies, 30 / 74.25 = 0.40 and 5.8 / 13.5 = 0.43, stay under the 0.5 cycles per
// pixel that sampled luma can carry.
const double kBurstsSD[6] = {0.5 / 13.5, 1 / 13.5, 2 / 13.5, 3 / 13.5, 4.2 / 13.5, 5.8 / 13.5};

const double kPi = 3.14159265358979323846;

class LineBuilder
{
public:
    explicit LineBuilder(int32_t width) : mWidth(width), mLine(ZAVWorkingLineSamples(width))
    {
        // Each image starts as neutral black, so a case that sets luma alone comes out grey
        // without touching chroma.
        FillYCbCr422Line(mLine.data(), 64, 512, 512, width);
    }

    void Luma(int32_t x, int32_t y) { mLine[2 * size_t(x) + 1] = Clamp(y); }
    void Chroma(int32_t pair, int32_t cb, int32_t cr)
    {
        mLine[4 * size_t(pair)] = Clamp(cb);
        mLine[4 * size_t(pair) + 2] = Clamp(cr);
    }
    uint16_t LumaAt(int32_t x) const { return mLine[2 * size_t(x) + 1]; }

    // Equal bars across the line, each edge softened over one pixel (one
    // chroma pair) on either side.
    void Bars(const YCbCr* colours, int count)
    {
        const int32_t bar = mWidth / count;
        for (int32_t x = 0; x < mWidth; ++x)
        {
            const int b = std::min<int32_t>(x / bar, count - 1);
            Luma(x, colours[b].y);
            if (x % 2 == 0)
                Chroma(x / 2, colours[b].cb, colours[b].cr);
        }
        for (int b = 1; b < count; ++b)
        {
            const int32_t e = b * bar;
            const YCbCr& l = colours[b - 1];
            const YCbCr& r = colours[b];
            // Overwrites the flat values from the first loop. Between bars of 940 and 877 meeting
            // at pixel 240, pixel 239 becomes (3 x 940 + 877) / 4 = 924 and pixel 240 becomes (940
            // + 3 x 877) / 4 = 892.
            Luma(e - 1, (3 * l.y + r.y) / 4);
            Luma(e, (l.y + 3 * r.y) / 4);
            // An odd edge would fall inside a chroma pair, so chroma is softened only where the
            // edge lies between two pairs.
            if (e % 2 == 0 && e >= 2)
            {
                Chroma(e / 2 - 1, (3 * l.cb + r.cb) / 4, (3 * l.cr + r.cr) / 4);
                Chroma(e / 2, (l.cb + 3 * r.cb) / 4, (l.cr + 3 * r.cr) / 4);
            }
        }
    }

    // Writes the line as packed words, a whole number of 48-pixel groups.
    std::vector<uint32_t> Pack() const
    {
        std::vector<uint32_t> words(size_t(RowBytesForPixelFormat(1, mWidth)) / 4);
        // For 1280 pixels the packer writes ceil(2560 / 12) = 214 groups of four words. Words
        // after the last group keep the zeros the vector was created with.
        ZAVLinePacking::Pack16BitYCbCrTo10BitWords(mLine.data(),
                                                   reinterpret_cast<uint8_t*>(words.data()), mWidth);
        return words;
    }

private:
    // Codes 0 to 3 and 1020 to 1023 are reserved for timing references in serial digital video, so
    // samples stay within 4 to 1019.
    static uint16_t Clamp(int32_t v) { return uint16_t(v < 4 ? 4 : (v > 1019 ? 1019 : v)); }

    int32_t mWidth;
    std::vector<uint16_t> mLine;
};

std::vector<uint32_t> BuildImage(Image image, int32_t width, bool hd)
{
    LineBuilder line(width);
    switch (image)
    {
    case kBars100: line.Bars(hd ? kBars100HD : kBars100SD, 8); break;
    case kBars75: line.Bars(hd ? kBars75HD : kBars75SD, 8); break;
    case kRamp:
        // Dividing by width - 1 lets the last pixel reach 940 exactly.
        for (int32_t x = 0; x < width; ++x)
            line.Luma(x, 64 + 876 * x / (width - 1));
        break;
    case kMultiburst:
    {
        // A white/black flag, then six bursts around mid-grey on a grey pedestal.
        const double* freq = hd ? kBurstsHD : kBurstsSD;
        const int32_t flag = width / 8;
        // At 1920 the flag takes 240 pixels and each slot 280; with a gap of 35 at both ends, 210
        // pixels of burst remain.
        const int32_t slot = (width - flag) / 6;
        for (int32_t x = 0; x < width; ++x)
        {
            int32_t y = 502;
            if (x < flag)
                y = x < flag / 2 ? 940 : 64;
            else
            {
                // At 1280 the slots are 186 wide and end at pixel 1276, so the min keeps the last
                // four pixels in slot 5 rather than indexing past freq.
                const int32_t k = std::min<int32_t>((x - flag) / slot, 5);
                const int32_t pos = x - flag - k * slot;
                const int32_t gap = slot / 8;
                if (pos >= gap && pos < slot - gap)
                    y = int32_t(std::lround(502 + 438 * std::sin(2 * kPi * freq[k] * (pos - gap))));
            }
            line.Luma(x, y);
        }
        break;
    }
    case kSweep:
        // Frequency rising linearly from 0 to 0.45 cycles per pixel.
        for (int32_t x = 0; x < width; ++x)
        {
            // The phase is the integral of the frequency 0.45 * x / width, hence the 2 in the
            // divisor.
            const double phase = 2 * kPi * 0.45 * double(x) * x / (2.0 * width);
            line.Luma(x, int32_t(std::lround(502 + 438 * std::sin(phase))));
        }
        break;
    case kSweepMarkers:
        // Ticks at every tenth of the sweep's frequency range.
        for (int k = 1; k < 10; ++k)
        {
            // Matches the sweep's linear scale: at 1920, k = 1 marks pixels 191 and 192, where the
            // sweep runs at 0.045 cycles per pixel.
            const int32_t x = width * k / 10;
            line.Luma(x - 1, 940);
            line.Luma(x, 940);
        }
        break;
    case kCheckFirst:
    case kCheckUpper:
        for (int32_t x = 0; x < width; ++x)
        {
            line.Luma(x, 408);
            if (x % 2 == 0)
                line.Chroma(x / 2, 768, 768);
        }
        if (image == kCheckFirst) // the field's first line opens with a neutral chroma word
            line.Chroma(0, 512, 768);
        break;
    case kCheckLower:
        for (int32_t x = 0; x < width; ++x)
            line.Luma(x, 272);
        break;
    case kFlat:
    {
        // Rounds the border up to an even count so it covers whole chroma pairs: 8 pixels at 1920,
        // 6 at 1280, 4 at 720. The border stays black.
        const int32_t edge = ((width * 8 / 1920) + 1) & ~1;
        for (int32_t x = edge; x < width - edge; ++x)
            line.Luma(x, 502);
        break;
    }
    case kMultiGrey:
    {
        // Mid-grey on the left half, then below-black, black and just-above-black.
        const int32_t half = width / 2, third = (width - half) / 3;
        for (int32_t x = 0; x < width; ++x)
        {
            int32_t y = 502;
            // Thirds are rounded down, so the last step takes the remainder: at 1280 the steps
            // start at 640, 853 and 1066, and the last is 214 wide.
            if (x >= half)
                y = x < half + third ? 4 : (x < half + 2 * third ? 64 : 124);
            line.Luma(x, y);
        }
        break;
    }
    case kImageCount: break;
    }
    return line.Pack();
}

struct Store
{
    // The bands point into these vectors, so they must not be resized later, and a copied Store
    // would still point into the original.
    std::vector<uint32_t> images[C::kClassCount][kImageCount];
    ZAVPatternBand bands[C::kStoredPatterns][C::kClassCount][C::kMaxBands];

    Store()
    {
        // The 1556-line class shows the 1080-line images.
        for (int c = 0; c < C::kClassCount; ++c)
        {
            const auto rc = C::RasterClass(c);
            const bool hd = rc != C::k486Line && rc != C::k576Line;
            // Its own vectors stay empty; the band loop below redirects this class to the
            // 1080-line images.
            if (rc == C::k1556Line)
                continue;
            for (int i = 0; i < kImageCount; ++i)
                images[c][i] = BuildImage(Image(i), C::ImageWidth(rc), hd);
        }
        for (int p = 0; p < C::kStoredPatterns; ++p)
            for (int c = 0; c < C::kClassCount; ++c)
            {
                const int source = c == C::k1556Line ? C::k1080Line : c;
                const PatternClass& pc = kBandTable[p][c];
                for (int b = 0; b < pc.count; ++b)
                    bands[p][c][b] = {pc.bands[b].first, pc.bands[b].last,
                                      images[source][pc.bands[b].image].data()};
            }
    }
};

const Store& TheStore()
{
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe. Later calls only read.
    static const Store store;
    return store;
}
} // namespace

int32_t ZAVTestPatternImages::ImageWidth(RasterClass rasterClass)
{
    switch (rasterClass)
    {
    case k720Line: return 1280;
    case k486Line:
    case k576Line: return 720;
    default: return 1920;
    }
}

const ZAVPatternBand* ZAVTestPatternImages::Bands(int32_t pattern, RasterClass rasterClass,
                                                  int32_t* count)
{
    // The count is set to 0 along with the null result, so a loop over the bands does nothing
    // without a separate check.
    if (pattern < 0 || pattern >= kStoredPatterns || rasterClass < 0 || rasterClass >= kClassCount)
    {
        if (count)
            *count = 0;
        return nullptr;
    }
    if (count)
        *count = kBandTable[pattern][rasterClass].count;
    return TheStore().bands[pattern][rasterClass];
}

const char* ZAVTestPatternImages::Name(int32_t pattern)
{
    return pattern >= 0 && pattern < kStoredPatterns ? kNames[pattern] : nullptr;
}
