/*
 * Maps picture size, frame rate and scan type to a position in a fixed format table, and answers
 * the format's properties from that row. The constructors do the searching; afterwards the object
 * holds just the index, and the getters read through Row, which turns a bad index into row 0. A
 * second table relates picture sizes to pixel aspects and stored sizes. The static field-mode
 * lookup joins the two: it finds the stored size first and then searches the formats for it.
 */
#include "media/core/ZAVVideoFormat.h"

#include "base/common/ZAVTimeBase.h"

#include <cmath>

namespace {

// The frame rate is rate divided by scale, kept as integers so that 30000/1001 stays exact.
struct VideoFormatRow {
    int index;
    int rateCode;        // the base library's frame-rate identifier
    int32_t width;
    int32_t height;
    int64_t rate;        // time scale
    int64_t scale;       // frame duration
    int fieldMode;       // 0 progressive or segmented, 1 and 2 the two field orders
    const char* name;
    int sd;
    int segmented;
};

// Lookups go by position, so a row must stand at the place its index says, and the row count must
// match kCount. The order also decides ties, since several searches stop at the first match.
const VideoFormatRow kFormats[ZAVVideoFormat::kCount] = {
    {0, 0, 1, 1, 30000, 1001, 0, "????@????", 0, 0},
    {1, 7, 720, 486, 24000, 1001, 1, "525i23.98", 1, 0},
    {2, 10, 720, 486, 30000, 1001, 1, "525i29.97", 1, 0},
    {3, 15, 720, 486, 60000, 1001, 0, "525p59.94", 1, 0},
    {4, 8, 720, 486, 24000, 1000, 1, "525i24", 1, 0},
    {5, 10, 720, 486, 30000, 1001, 0, "525sf29.97", 1, 1},
    {6, 9, 720, 576, 25000, 1000, 0, "625sf25", 1, 1},
    {7, 9, 720, 576, 25000, 1000, 2, "625i25", 1, 0},
    {8, 7, 1280, 720, 24000, 1001, 0, "720p23.98", 0, 0},
    {9, 8, 1280, 720, 24000, 1000, 0, "720p24", 0, 0},
    {10, 9, 1280, 720, 25000, 1000, 0, "720p25", 0, 0},
    {11, 10, 1280, 720, 30000, 1001, 0, "720p29.97", 0, 0},
    {12, 11, 1280, 720, 30000, 1000, 0, "720p30", 0, 0},
    {13, 14, 1280, 720, 50000, 1000, 0, "720p50", 0, 0},
    {14, 15, 1280, 720, 60000, 1001, 0, "720p59.94", 0, 0},
    {15, 16, 1280, 720, 60000, 1000, 0, "720p60", 0, 0},
    {16, 9, 1920, 1080, 25000, 1000, 2, "1080i25", 0, 0},
    {17, 10, 1920, 1080, 30000, 1001, 2, "1080i29.97", 0, 0},
    {18, 11, 1920, 1080, 30000, 1000, 2, "1080i30", 0, 0},
    {19, 7, 1920, 1080, 24000, 1001, 0, "1080sf23.98", 0, 1},
    {20, 8, 1920, 1080, 24000, 1000, 0, "1080sf24", 0, 1},
    {21, 9, 1920, 1080, 25000, 1000, 0, "1080sf25", 0, 1},
    {22, 10, 1920, 1080, 30000, 1001, 0, "1080sf29.97", 0, 1},
    {23, 11, 1920, 1080, 30000, 1000, 0, "1080sf30", 0, 1},
    {24, 7, 1920, 1080, 24000, 1001, 0, "1080p23.98", 0, 0},
    {25, 8, 1920, 1080, 24000, 1000, 0, "1080p24", 0, 0},
    {26, 9, 1920, 1080, 25000, 1000, 0, "1080p25", 0, 0},
    {27, 10, 1920, 1080, 30000, 1001, 0, "1080p29.97", 0, 0},
    {28, 11, 1920, 1080, 30000, 1000, 0, "1080p30", 0, 0},
    {29, 14, 1920, 1080, 50000, 1000, 0, "1080p50", 0, 0},
    {30, 15, 1920, 1080, 60000, 1001, 0, "1080p59.94", 0, 0},
    {31, 16, 1920, 1080, 60000, 1000, 0, "1080p60", 0, 0},
    {32, 7, 2048, 1080, 24000, 1001, 0, "2Ksf23.98", 0, 1},
    {33, 8, 2048, 1080, 24000, 1000, 0, "2Ksf24", 0, 1},
    {34, 9, 2048, 1080, 25000, 1000, 0, "2Ksf25", 0, 1},
    {35, 10, 2048, 1080, 30000, 1001, 0, "2Ksf29.97", 0, 1},
    {36, 11, 2048, 1080, 30000, 1000, 0, "2Ksf30", 0, 1},
    {37, 7, 2048, 1080, 24000, 1001, 0, "2Kp23.98", 0, 0},
    {38, 8, 2048, 1080, 24000, 1000, 0, "2Kp24", 0, 0},
    {39, 9, 2048, 1080, 25000, 1000, 0, "2Kp25", 0, 0},
    {40, 10, 2048, 1080, 30000, 1001, 0, "2Kp29.97", 0, 0},
    {41, 11, 2048, 1080, 30000, 1000, 0, "2Kp30", 0, 0},
    {42, 14, 2048, 1080, 50000, 1000, 0, "2Kp50", 0, 0},
    {43, 15, 2048, 1080, 60000, 1001, 0, "2Kp59.94", 0, 0},
    {44, 16, 2048, 1080, 60000, 1000, 0, "2Kp60", 0, 0},
    {45, 1, 2048, 1556, 15000, 1001, 0, "2K1556sf14.98", 0, 1},
    {46, 2, 2048, 1556, 15000, 1000, 0, "2K1556sf15", 0, 1},
    {47, 7, 2048, 1556, 24000, 1001, 0, "2K1556sf23.98", 0, 1},
    {48, 8, 2048, 1556, 24000, 1000, 0, "2K1556sf24", 0, 1},
    {49, 9, 2048, 1556, 25000, 1000, 0, "2K1556sf25", 0, 1},
    {50, 10, 2048, 1556, 30000, 1001, 0, "2K1556sf29.97", 0, 1},
    {51, 11, 2048, 1556, 30000, 1000, 0, "2K1556sf30", 0, 1},
    {52, 7, 3840, 2160, 24000, 1001, 0, "UHDsf23.98", 0, 1},
    {53, 8, 3840, 2160, 24000, 1000, 0, "UHDsf24", 0, 1},
    {54, 9, 3840, 2160, 25000, 1000, 0, "UHDsf25", 0, 1},
    {55, 10, 3840, 2160, 30000, 1001, 0, "UHDsf29.97", 0, 1},
    {56, 11, 3840, 2160, 30000, 1000, 0, "UHDsf30", 0, 1},
    {57, 7, 3840, 2160, 24000, 1001, 0, "UHDp23.98", 0, 0},
    {58, 8, 3840, 2160, 24000, 1000, 0, "UHDp24", 0, 0},
    {59, 9, 3840, 2160, 25000, 1000, 0, "UHDp25", 0, 0},
    {60, 10, 3840, 2160, 30000, 1001, 0, "UHDp2997", 0, 0},
    {61, 11, 3840, 2160, 30000, 1000, 0, "UHDp30", 0, 0},
    {62, 14, 3840, 2160, 50000, 1000, 0, "UHDp50", 0, 0},
    {63, 15, 3840, 2160, 60000, 1001, 0, "UHDp59.94", 0, 0},
    {64, 16, 3840, 2160, 60000, 1000, 0, "UHDp60", 0, 0},
    {65, 7, 4096, 2160, 24000, 1001, 0, "4K2sf23.98", 0, 1},
    {66, 8, 4096, 2160, 24000, 1000, 0, "4Ksf24", 0, 1},
    {67, 9, 4096, 2160, 25000, 1000, 0, "4Ksf25", 0, 1},
    {68, 10, 4096, 2160, 30000, 1001, 0, "4Ksf29.97", 0, 1},
    {69, 11, 4096, 2160, 30000, 1000, 0, "4Ksf30", 0, 1},
    {70, 7, 4096, 2160, 24000, 1001, 0, "4Kp23.98", 0, 0},
    {71, 8, 4096, 2160, 24000, 1000, 0, "4Kp24", 0, 0},
    {72, 9, 4096, 2160, 25000, 1000, 0, "4Kp25", 0, 0},
    {73, 10, 4096, 2160, 30000, 1001, 0, "4Kp29.97", 0, 0},
    {74, 11, 4096, 2160, 30000, 1000, 0, "4Kp30", 0, 0},
    {75, 14, 4096, 2160, 50000, 1000, 0, "4Kp50", 0, 0},
    {76, 15, 4096, 2160, 60000, 1001, 0, "4Kp59.94", 0, 0},
    {77, 16, 4096, 2160, 60000, 1000, 0, "4Kp60", 0, 0},
};

// Relates a coded picture size to the size it is stored as, with its pixel aspect; the wide flag
// separates rows of equal size.
struct RasterRow {
    int32_t width;
    int32_t height;
    int32_t storedWidth;
    int32_t storedHeight;
    int aspectNum;
    int aspectDen;
    uint8_t wide;
};

// The two 720-wide sets differ in aspect but share their stored sizes, so GetStoredRaster can
// ignore the wide flag and take the first match.
const RasterRow kRasters[] = {
    {720, 486, 720, 486, 10, 11, 0},
    {720, 480, 720, 486, 10, 11, 0},
    {720, 576, 720, 576, 16, 15, 0},
    {1920, 1080, 1920, 1080, 1, 1, 0},
    {2048, 1080, 2048, 1080, 1, 1, 0},
    {1440, 1080, 1920, 1080, 4, 3, 0},
    {1280, 1080, 1920, 1080, 3, 2, 0},
    {1280, 720, 1280, 720, 1, 1, 0},
    {960, 720, 1280, 720, 4, 3, 0},
    {720, 486, 720, 486, 40, 33, 1},
    {720, 480, 720, 486, 40, 33, 1},
    {720, 576, 720, 576, 1024, 702, 1},
    {3840, 2160, 3840, 2160, 1, 1, 0},
    {4096, 2160, 4096, 2160, 1, 1, 0},
};

double RowRate(const VideoFormatRow& row)
{
    return static_cast<double>(row.rate) / static_cast<double>(row.scale);
}

// A zero scale cannot be divided by, so the rate falls back to 30000/1001, about 29.97.
double WantedRate(int64_t rate, int64_t scale)
{
    if (scale == 0) {
        rate = 30000;
        scale = 1001;
    }
    return static_cast<double>(rate) / static_cast<double>(scale);
}

bool Matches(const VideoFormatRow& row, int32_t width, int32_t height, double fps)
{
    // The tolerance accepts a rounded rate such as 2997/100, which is 0.00003 off 30000/1001, yet
    // keeps 24 apart from 24000/1001, which is 0.024 away.
    return row.width == width && row.height == height && std::fabs(RowRate(row) - fps) < 1e-4;
}

const VideoFormatRow& Row(int index)
{
    return kFormats[(index >= 0 && index < ZAVVideoFormat::kCount) ? index : 0];
}

// Puts the first character in the highest byte: 'd', 'v', 'c', 'p' gives 0x64766370. The uint8_t
// casts keep a negative char from spreading its sign bits.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

} // namespace

ZAVVideoFormat::ZAVVideoFormat(int index) : m_index((index >= 0 && index < kCount) ? index : 0) {}

// The first row with this size and rate wins, whatever its scan type. 1920x1080 at 25 gives row
// 16, the interlaced one, ahead of rows 21 and 26; use the longer constructor to choose the scan.
ZAVVideoFormat::ZAVVideoFormat(int32_t width, int32_t height, int64_t rate, int64_t scale) : m_index(0)
{
    double fps = WantedRate(rate, scale);
    for (int i = 0; i < kCount; ++i) {
        if (Matches(kFormats[i], width, height, fps)) {
            m_index = i;
            return;
        }
    }
}

// Narrows the size and rate matches by scan type. For 1920x1080 at 25, interlaced 1 gives row 16,
// interlaced 0 with segmented set gives row 21, and interlaced 0 without it gives row 26.
ZAVVideoFormat::ZAVVideoFormat(int32_t width, int32_t height, int64_t rate, int64_t scale,
                               uint8_t interlaced, uint8_t segmented)
    : m_index(0)
{
    double fps = WantedRate(rate, scale);
    int lastMatch = -1;
    for (int i = 0; i < kCount; ++i) {
        const VideoFormatRow& row = kFormats[i];
        if (!Matches(row, width, height, fps))
            continue;
        lastMatch = i;
        bool wanted = false;
        // Any other value of interlaced accepts no row here, so the search ends with the last
        // match.
        if (interlaced == 1)
            wanted = row.fieldMode != 0;
        else if (interlaced == 0)
            wanted = row.fieldMode == 0 && row.segmented == (segmented ? 1 : 0);
        if (wanted) {
            m_index = i;
            return;
        }
    }
    // A known size and rate beats the unknown format even when the scan differs: interlaced
    // 1920x1080 at 50 has no row of its own and ends at row 29, the progressive one.
    if (lastMatch >= 0)
        m_index = lastMatch;
}

ZAVVideoFormat::~ZAVVideoFormat() = default;

int32_t ZAVVideoFormat::GetWidth() const { return Row(m_index).width; }
int32_t ZAVVideoFormat::GetHeight() const { return Row(m_index).height; }
int ZAVVideoFormat::GetFieldMode() const { return Row(m_index).fieldMode; }
bool ZAVVideoFormat::IsSegmented() const { return m_index != 0 && Row(m_index).segmented != 0; }
double ZAVVideoFormat::GetFrameRate() const { return RowRate(Row(m_index)); }
int ZAVVideoFormat::GetRateCode() const { return Row(m_index).rateCode; }
const char* ZAVVideoFormat::GetName() const { return Row(m_index).name; }
bool ZAVVideoFormat::IsStandardDefinition() const { return Row(m_index).sd != 0; }
int64_t ZAVVideoFormat::GetRate() const { return Row(m_index).rate; }
int64_t ZAVVideoFormat::GetScale() const { return Row(m_index).scale; }

ZAVTimeBase ZAVVideoFormat::GetTimeBase() const
{
    const VideoFormatRow& row = Row(m_index);
    // Passes the integer pair, not the rounded quotient of GetFrameRate.
    return ZAVTimeBase(row.rate, row.scale);
}

int ZAVVideoFormat::RateToCode(double fps)
{
    // Row 0 is skipped because it has a real rate but no code. Rows of equal rate carry the same
    // code, so the first match is enough: 59.94 stops at row 3 with 15.
    for (int i = 1; i < kCount; ++i) {
        if (std::fabs(RowRate(kFormats[i]) - fps) < 1e-4)
            return kFormats[i].rateCode;
    }
    return 0;
}

bool ZAVVideoFormat::IsQuadRaster(int index)
{
    // Goes by the 2160 lines, so it covers the 3840 and 4096 widths but not the 2048x1556 rows.
    return index >= 1 && index < kCount && kFormats[index].height == 2160;
}

bool ZAVVideoFormat::IsHighFrameRate(int index)
{
    // The time scale alone is enough because each row's frame duration is 1000 or 1001; the rows
    // that pass run at 50, 59.94 or 60.
    return index >= 1 && index < kCount && kFormats[index].rate >= 48000;
}

// An unlisted size still gets a usable answer, 1:1, with false as the result. Either output
// pointer may be null. The wide argument is compared as a number, so it must be 0 or 1 to match.
bool ZAVVideoFormat::GetPixelAspect(int32_t width, int32_t height, int* numerator, int* denominator,
                                    uint8_t wide)
{
    int num = 1;
    int den = 1;
    bool found = false;
    for (const RasterRow& r : kRasters) {
        if (r.width == width && r.height == height && r.wide == wide) {
            num = r.aspectNum;
            den = r.aspectDen;
            found = true;
            break;
        }
    }
    if (numerator)
        *numerator = num;
    if (denominator)
        *denominator = den;
    return found;
}

// Gives 1920x1080 for 1440x1080. An unlisted size comes back unchanged with false, which lets
// callers use the outputs without testing the result.
bool ZAVVideoFormat::GetStoredRaster(int32_t width, int32_t height, int* storedWidth, int* storedHeight)
{
    int w = width;
    int h = height;
    bool found = false;
    for (const RasterRow& r : kRasters) {
        if (r.width == width && r.height == height) {
            w = r.storedWidth;
            h = r.storedHeight;
            found = true;
            break;
        }
    }
    if (storedWidth)
        *storedWidth = w;
    if (storedHeight)
        *storedHeight = h;
    return found;
}

bool ZAVVideoFormat::GetFieldModeForRaster(uint32_t fourcc, int32_t width, int32_t height, int* mode)
{
    // Stands in for a null mode, so that the code below can write without testing again.
    int dummy;
    if (!mode)
        mode = &dummy;
    *mode = 0;
    int w = width;
    int h = height;
    GetStoredRaster(width, height, &w, &h);
    bool found = false;
    for (int i = 1; i < kCount; ++i) {
        const VideoFormatRow& row = kFormats[i];
        // Segmented rows are passed over because their field mode is 0: for 720x576 row 6 would
        // hide the interlaced row 7. The first remaining row decides, so 1440x1080, stored as
        // 1920x1080, gets mode 2 from row 16.
        if (row.segmented == 0 && row.width == w && row.height == h) {
            *mode = row.fieldMode;
            found = true;
            break;
        }
    }
    // These two DV codes use the other field order at 720x576, so 1 replaces the 2 found in row 7.
    // The test must follow the search, which would otherwise overwrite it.
    if ((fourcc == FourCC('d', 'v', 'c', 'p') || fourcc == FourCC('d', 'v', 's', 'd')) && w == 720 &&
        h == 576) {
        *mode = 1;
        found = true;
    }
    return found;
}
