/*
 * Maps small integer format ids to fixed table rows and answers questions about rasters whose
 * lines are carried narrower than full width. An object holds just an id, and GetBitDepth resolves
 * it through FindRow on each call. The static queries share no changing state: they match exact
 * sizes or ratios and hand back table ids or scale types. Out pointers may be null, but callers
 * must check the result, because what a false return leaves in the outputs differs between
 * methods.
 */
#include "base/common/ZAVPixelFormat.h"

namespace
{
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    // Going through uint8_t first keeps a char above 127 from sign-extending over the higher
    // bytes. The first character lands in the top byte, so 'v210' becomes 0x76323130.
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) |
           (uint32_t(uint8_t(c)) << 8) | uint32_t(uint8_t(d));
}

const uint32_t kSpaces = FourCC(' ', ' ', ' ', ' ');

// The table is shared with stored files and device records: order and ids are
// fixed, including id 26 standing in two rows and ids 27 and 28 having none.
const ZAVPixelFormat::Row kRows[] = {
    {0, kSpaces, 0, 0, false, "Unknown"},
    {1, FourCC('v', '2', '1', '0'), 10, 0, false, "10 Bit YCbCr"},
    {2, FourCC('2', 'v', 'u', 'y'), 8, 0, false, "8 Bit YCbCr"},
    {3, FourCC('b', 'g', 'r', 'A'), 8, 0, true, "8 Bit ARGB"},
    {4, FourCC('r', 'g', 'b', 'a'), 8, 0, true, "8 Bit RGBA"},
    {5, FourCC('1', '0', 'r', 'b'), 10, 0, true, "10 Bit RGB"},
    {6, FourCC('Y', 'U', 'Y', '2'), 8, 0, false, "8 Bit YCbCr Alternate"},
    {7, FourCC('a', 'r', 'g', 'B'), 8, 0, true, "8 Bit RGBA OpenGL"},
    {8, FourCC('R', '1', '0', 'k'), 10, 0, true, "10 Bit RGB DPX"},
    {9, FourCC('d', 'p', 'x', '2'), 10, 0, false, "10 Bit YCbCr DPX"},
    {10, FourCC('2', 'v', 'u', 'y'), 8, 3, false, "DVC Pro"},
    {11, FourCC('2', 'v', 'u', 'y'), 8, 8, false, "QRez"},
    {12, FourCC('2', 'v', 'u', 'y'), 8, 6, false, "HDV"},
    {13, FourCC('r', 'g', 'b', ' '), 8, 0, true, "8 Bit RGB"},
    {14, FourCC('b', 'g', 'r', ' '), 8, 0, true, "8 Bit BGR"},
    {15, kSpaces, 10, 0, false, "10 Bit YCbCrA"},
    {16, FourCC('r', '1', '0', 'k'), 10, 0, true, "10 Bit RGB DPX LE"},
    {17, kSpaces, 12, 0, true, "RGB12"},
    {18, FourCC('a', 'c', 'p', 'n'), 10, 0, false, "ProRes"},
    {19, FourCC('a', 'c', 'p', 'n'), 8, 3, false, "ProRes DVC Pro"},
    {20, FourCC('a', 'c', 'p', 'n'), 8, 6, false, "ProRes HDV"},
    {21, kSpaces, 10, 0, true, "RGB10Pack"},
    {22, kSpaces, 12, 0, false, "12 Bit YCbCr444"},
    {23, kSpaces, 12, 0, false, "12 Bit YCbCr422"},
    {24, FourCC('b', '4', '8', 'r'), 16, 0, true, "16 Bit RGB"},
    {25, kSpaces, 10, 0, false, "10 Bit YCbCr 4K RQ"},
    {26, kSpaces, 10, 0, true, "Bayer 10 Bit DPX LJ"},
    {26, kSpaces, 10, 0, true, "Bayer 12 Bit DPX LJ"},
    {29, kSpaces, 12, 0, true, "Bayer 12 Bit HS"},
    {30, FourCC('C', '1', '2', 's'), 12, 0, true, "Bayer 12 Bit Packed HS"},
    {31, FourCC('C', '1', '0', 's'), 10, 0, true, "RAW 10 Bit"},
    {32, FourCC('C', '1', '0', 'h'), 10, 0, true, "RAW 10 Bit HS"},
    {33, kSpaces, 10, 0, false, "10 Bit YCbCr 420 Packed Planer"},
    {34, kSpaces, 10, 0, false, "10 Bit YCbCr 422 Packed Planer"},
    {35, kSpaces, 8, 0, false, "8 Bit YCbCr 420 Packed Planer"},
    {36, kSpaces, 8, 0, false, "8 Bit YCbCr 422 Packed Planer"},
};
const int32_t kRowCount = int32_t(sizeof(kRows) / sizeof(kRows[0]));
} // namespace

ZAVPixelFormat::ZAVPixelFormat() : mId(0) {}

ZAVPixelFormat::ZAVPixelFormat(int32_t id) : mId(id) {}

ZAVPixelFormat::~ZAVPixelFormat() = default;

const ZAVPixelFormat::Row* ZAVPixelFormat::GetTable(int32_t* rowCount)
{
    if (rowCount)
        *rowCount = kRowCount;
    return kRows;
}

const ZAVPixelFormat::Row* ZAVPixelFormat::FindRow(int32_t id)
{
    // Scans from the top and stops at the first match, so id 26 yields the 10 bit Bayer row; its
    // second row can be reached only by walking GetTable.
    for (const Row& row : kRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// Looked up by the id column: from row 27 on, row positions and ids differ.
int32_t ZAVPixelFormat::GetBitDepth() const
{
    const Row* row = FindRow(mId);
    return row ? row->bitsPerComponent : 0;
}

int32_t ZAVPixelFormat::QueryFullRasterWidth(int32_t width, int32_t height)
{
    // Width and height must both match: 1440 x 1080 gives 1920, while 1440 x 720 comes back as
    // 1440.
    if (height == 1080 && (width == 1280 || width == 1440))
        return 1920;
    if (height == 720 && width == 960)
        return 1280;
    return width;
}

int32_t ZAVPixelFormat::QueryCompressedFormat(int32_t width, int32_t height)
{
    // The results are table ids, 10 for DVC Pro and 12 for HDV; 0 means that no compressed format
    // fits the raster.
    if (width == 1280 && height == 1080)
        return 10;
    if ((width == 1440 && height == 1080) || (width == 960 && height == 720))
        return 12;
    return 0;
}

bool ZAVPixelFormat::QueryScaleType(int32_t fullWidth, int32_t scaledWidth, int32_t* pixelFormat,
                                    int32_t* scaleType)
{
    int32_t type = 0;
    // Each pair must match exactly, full width first. A miss returns before either output is
    // written.
    if (fullWidth == 1920 && scaledWidth == 1440)
        type = kScale1920As1440;
    else if (fullWidth == 1920 && scaledWidth == 1280)
        type = kScale1920As1280;
    else if (fullWidth == 1280 && scaledWidth == 960)
        type = kScale1280As960;
    else
        return false;
    if (pixelFormat)
        *pixelFormat = 2;
    if (scaleType)
        *scaleType = type;
    return true;
}

bool ZAVPixelFormat::QueryScaledFormat(int32_t scaledWidth, int32_t fullWidth, int32_t aspectNum,
                                       int32_t aspectDen, int32_t* pixelFormat,
                                       int32_t* compressedFormat)
{
    auto answer = [&](int32_t format, int32_t compressed) {
        if (pixelFormat)
            *pixelFormat = format;
        if (compressedFormat)
            *compressedFormat = compressed;
    };
    if (aspectDen == 0)
    {
        answer(0, 0);
        return false;
    }
    // Equal terms mean no stretch. This exit skips answer(), so the outputs keep the caller's
    // values, whereas the other false returns write zeros.
    if (aspectNum == aspectDen)
        return false;
    // Multiplying before dividing keeps the result exact: 1440 x 4 / 3 is 1920, but 4 / 3 taken
    // first would truncate to 1.
    const uint32_t expected = uint32_t(scaledWidth) * uint32_t(aspectNum) / uint32_t(aspectDen);
    if (uint32_t(fullWidth) == expected)
    {
        if (scaledWidth == 960 || scaledWidth == 1440)
        {
            answer(2, 12);
            return true;
        }
        if (scaledWidth == 1280)
        {
            answer(2, 10);
            return true;
        }
    }
    answer(0, 0);
    return false;
}

bool ZAVPixelFormat::ConvertWidth(int32_t scaleType, int32_t width, int32_t* outWidth)
{
    int32_t result = width;
    bool mapped = false;
    // Each scale type maps both ways: with kScale1920As1440 a width of 1440 becomes 1920 and 1920
    // becomes 1440.
    auto swap = [&](int32_t a, int32_t b) {
        if (width == a)
            result = b, mapped = true;
        else if (width == b)
            result = a, mapped = true;
    };
    // Compared as a whole value, not bit by bit: two bits set together, or kScaleQuarterRaster,
    // reach default and leave the width alone.
    switch (scaleType)
    {
    case kScale1920As1280: swap(1280, 1920); break;
    case kScale1280As960: swap(1280, 960); break;
    case kScale1920As1440: swap(1440, 1920); break;
    default: break;
    }
    if (outWidth)
        *outWidth = result;
    return mapped;
}

bool ZAVPixelFormat::ConvertAspect(int32_t scaleType, int32_t horizontal, int32_t vertical,
                                   int32_t* outHorizontal, int32_t* outVertical)
{
    int32_t h = horizontal, v = vertical;
    bool mapped = false;
    // Only an equal ratio is stretched, and only in this direction: 1:1 with kScale1920As1280
    // becomes 3:2, while 3:2 passed in comes back unchanged with false.
    if (horizontal == vertical)
    {
        if (scaleType == kScale1920As1280)
            h = 3, v = 2, mapped = true;
        else if (scaleType == kScale1280As960 || scaleType == kScale1920As1440)
            h = 4, v = 3, mapped = true;
    }
    // The outputs are filled even when nothing was mapped, so a caller may use them without
    // testing the result.
    if (outHorizontal)
        *outHorizontal = h;
    if (outVertical)
        *outVertical = v;
    return mapped;
}
