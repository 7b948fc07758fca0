/*
 * Describes pixel and audio sample formats by their four-character codes, with one constant table
 * behind it all. Setting a code, a pixel identifier or a set of audio properties picks a table
 * row, and the getters, the line size and the fill routines then read that row. The object holds
 * just the code and the row index, which Set changes together. Row 0 stands for no format or an
 * unknown one, so lookups on it give zeros instead of failing. The counting and listing functions
 * walk the same table, so its order is visible to callers.
 */
#include "media/core/RynFourcc.h"

#include "media/core/RynColor.h"

#include <cstdio>
#include <cstring>

namespace {

// One format. Several rows may describe the same memory layout under different codes; they then
// share a canonical code.
struct FormatRow {
    uint32_t code;
    // The code that layout decisions compare against, so that an alias such as 'c024' is treated
    // as 'C10s' without being listed again.
    uint32_t canonical;
    const char* description;
    int mediaType;          // 0 none, 1 video, 2 audio
    // Bytes and pixels of the smallest repeating unit. 'v210' packs 6 pixels in 16 bytes, which no
    // whole number of bytes per pixel could express. Row 0 has 0 for both, so code that divides by
    // the pixel count must test it first.
    int bytesPerGroup;
    int pixelsPerGroup;
    int bitsPerPixel;       // bits per sample for audio
    int bitsPerComponent;
    uint8_t bigEndian;
    uint8_t isFloat;
    // Not unique, and 0 on many rows that have no identifier; a search by this value takes the
    // first row that matches.
    int pixelCode;          // the base library's pixel-format identifier
    int model;              // 0 none, 1 RGB, 2 YCbCr, 3 some raw camera rows
    // Counted in components, not bytes: FillColor multiplies by 2 for 16-bit and by 4 for float
    // formats. Rows with all zeros, such as 'v210' and 'r10k', have a packing that FillColor
    // builds by itself.
    int positions[4];       // RGB: red, green, blue, alpha (4 absent); YCbCr: luma, chroma
    // The bits combine: 7 means all three containers, 3 means AVI and movie, 0 means the format is
    // not offered for a container.
    int containers;         // 1 AVI, 2 movie, 4 WAV
};

// The array reference accepts exactly four characters plus the terminator, so a literal of another
// length does not compile.
constexpr uint32_t FCC(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

// The blank row must stay first, because FindRow returns index 0 for a miss and IsKnown tests for
// it. Where rows share a pixelCode, the earliest one is what SetFromPixelCode selects, so moving
// rows changes results. kRowCount has to match the number of rows: too small does not compile, too
// large adds zeroed rows with a null description.
const FormatRow kRows[RynFourcc::kRowCount] = {
    {FCC("    "), FCC("    "), "????", 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, 0},
    {FCC("b48r"), FCC("b48r"), "16 bit RGB", 1, 6, 1, 48, 16, 0, 0, 24, 1, {0, 0, 0, 0}, 0},
    {FCC("BGRA"), FCC("BGRA"), "8 bit BGRA", 1, 4, 1, 32, 8, 0, 0, 3, 1, {2, 1, 0, 3}, 0},
    {FCC("ABGR"), FCC("ABGR"), "8 bit ABGR", 1, 4, 1, 32, 8, 0, 0, 0, 1, {3, 2, 1, 0}, 0},
    {FCC("RGBA"), FCC("RGBA"), "8 bit RGBA", 1, 4, 1, 32, 8, 0, 0, 7, 1, {0, 1, 2, 3}, 0},
    {FCC("ARGB"), FCC("ARGB"), "8 bit RGBA", 1, 4, 1, 32, 8, 0, 0, 4, 1, {1, 2, 3, 0}, 0},
    {FCC("bgrA"), FCC("BGRA"), "8 bit BGRA", 1, 4, 1, 32, 8, 0, 0, 3, 1, {2, 1, 0, 3}, 0},
    {FCC("rgba"), FCC("RGBA"), "8 bit RGBA", 1, 4, 1, 32, 8, 0, 0, 7, 1, {0, 1, 2, 3}, 0},
    {FCC("argB"), FCC("ARGB"), "8 bit RGBA", 1, 4, 1, 32, 8, 0, 0, 4, 1, {1, 2, 3, 0}, 0},
    {FCC("rgb "), FCC("rgb "), "8 bit Apple 'rgb '", 1, 3, 1, 24, 8, 0, 0, 13, 1, {0, 1, 2, 3}, 0},
    {FCC("24BG"), FCC("24BG"), "8 bit BGR", 1, 3, 1, 24, 8, 0, 0, 14, 1, {2, 1, 0, 4}, 0},
    {24, FCC("rgb "), "8 bit RGB", 1, 3, 1, 24, 8, 0, 0, 13, 1, {0, 1, 2, 4}, 2},
    {32, FCC("ARGB"), "8 bit RGBA", 1, 4, 1, 32, 8, 0, 0, 4, 1, {1, 2, 3, 0}, 2},
    {FCC("R10g"), FCC("R10g"), "10 bit BE Log RGB", 1, 4, 1, 32, 10, 0, 0, 0, 1, {0, 0, 0, 0}, 0},
    {FCC("R10k"), FCC("R10k"), "10 bit BE RGB", 1, 4, 1, 32, 10, 0, 0, 8, 1, {0, 0, 0, 0}, 3},
    {FCC("r10g"), FCC("r10g"), "10 bit LE Log RGB", 1, 4, 1, 32, 10, 0, 0, 0, 1, {0, 0, 0, 0}, 0},
    {FCC("r10k"), FCC("r10k"), "10 bit LE RGB", 1, 4, 1, 32, 10, 0, 0, 16, 1, {0, 0, 0, 0}, 0},
    {FCC("r11k"), FCC("r10k"), "10 bit LE RGB (r10k)", 1, 4, 1, 32, 10, 0, 0, 16, 1, {0, 0, 0, 0}, 0},
    {FCC("2vuy"), FCC("2vuy"), "8 bit YCbCr", 1, 2, 1, 16, 8, 0, 0, 2, 2, {1, 0, 0, 0}, 2},
    {FCC("UYVY"), FCC("2vuy"), "8 bit UYVY", 1, 2, 1, 16, 8, 0, 0, 2, 2, {1, 0, 0, 0}, 1},
    {FCC("uyvy"), FCC("2vuy"), "8 bit uyvy", 1, 2, 1, 16, 8, 0, 0, 2, 2, {1, 0, 0, 0}, 0},
    {FCC("2Vuy"), FCC("2vuy"), "8 bit 2Vuy", 1, 2, 1, 16, 8, 0, 0, 2, 2, {1, 0, 0, 0}, 0},
    {FCC("yuvs"), FCC("YUY2"), "8 bit yuvs", 1, 2, 1, 16, 8, 0, 0, 6, 2, {0, 1, 0, 0}, 0},
    {FCC("YUY2"), FCC("YUY2"), "8 bit YUY2", 1, 2, 1, 16, 8, 0, 0, 6, 2, {0, 1, 0, 0}, 0},
    {FCC("YUYV"), FCC("YUY2"), "8 bit YUY2", 1, 2, 1, 16, 8, 0, 0, 6, 2, {0, 1, 0, 0}, 0},
    {FCC("yuv2"), FCC("yuv2"), "8 bit yuv2 Full", 1, 2, 1, 16, 8, 0, 0, 0, 2, {0, 1, 0, 0}, 0},
    {FCC("yuvu"), FCC("yuv2"), "8 bit YUV Full", 1, 2, 1, 16, 8, 0, 0, 0, 2, {0, 1, 0, 0}, 0},
    {FCC("v210"), FCC("v210"), "10 bit YCbCr", 1, 16, 6, 20, 10, 0, 0, 1, 2, {0, 0, 0, 0}, 7},
    {FCC("V210"), FCC("v210"), "10 bit V210", 1, 16, 6, 20, 10, 0, 0, 1, 2, {0, 0, 0, 0}, 0},
    {FCC("YV12"), FCC("YV12"), "420 YUV", 1, 2, 1, 16, 12, 0, 0, 0, 2, {0, 0, 0, 0}, 0},
    {FCC("I420"), FCC("YV12"), "420 YUV", 1, 2, 1, 16, 12, 0, 0, 0, 2, {0, 0, 0, 0}, 0},
    {FCC("IYUV"), FCC("YV12"), "420 YUV", 1, 2, 1, 16, 12, 0, 0, 0, 2, {0, 0, 0, 0}, 0},
    {FCC("BGRF"), FCC("BGRF"), "32 bit RGBA Float", 1, 16, 1, 128, 32, 0, 1, 0, 1, {2, 1, 0, 3}, 0},
    {FCC("FRGB"), FCC("FRGB"), "32 bit RGBA Float", 1, 16, 1, 128, 32, 0, 1, 0, 1, {1, 2, 3, 0}, 0},
    {FCC("B64A"), FCC("B64A"), "64 bit RGBA", 1, 8, 1, 64, 16, 0, 0, 0, 1, {2, 1, 0, 3}, 0},
    {FCC("A64B"), FCC("A64B"), "64 bit RGBA", 1, 8, 1, 64, 16, 0, 0, 0, 1, {1, 2, 3, 0}, 0},
    {FCC("TEXT"), FCC("TEXT"), "ASCII Art ", 1, 1, 1, 8, 8, 0, 0, 0, 0, {0, 0, 0, 0}, 0},
    {FCC("C12s"), FCC("C12s"), "12 bit RAW", 1, 12, 8, 12, 12, 1, 0, 30, 1, {0, 0, 0, 0}, 0},
    {FCC("C10s"), FCC("C10s"), "10 bit RAW", 1, 10, 8, 10, 10, 1, 0, 31, 1, {0, 0, 0, 0}, 0},
    {FCC("C10h"), FCC("C10h"), "10 bit RAW HS", 1, 10, 8, 10, 10, 1, 0, 32, 1, {0, 0, 0, 0}, 0},
    {FCC("c023"), FCC("C10s"), "UHD 10 bit 23.98", 1, 10, 8, 10, 10, 1, 0, 31, 1, {0, 0, 0, 0}, 0},
    {FCC("c024"), FCC("C10s"), "UHD 10 bit 24", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("c025"), FCC("C10s"), "UHD 10 bit 25", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("c029"), FCC("C10s"), "UHD 10 bit 29.97", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("c030"), FCC("C10s"), "UHD 10 bit 30", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("c050"), FCC("C10s"), "UHD 10 bit 50", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("c059"), FCC("C10s"), "UHD 10 bit 59.94", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("c060"), FCC("C10s"), "UHD 10 bit 60", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("c119"), FCC("C10h"), "UHD 10 bit 119.88", 1, 10, 8, 10, 10, 1, 0, 32, 3, {0, 0, 0, 0}, 0},
    {FCC("c120"), FCC("C10h"), "UHD 10 bit 120", 1, 10, 8, 10, 10, 1, 0, 32, 3, {0, 0, 0, 0}, 0},
    {FCC("C023"), FCC("C10s"), "4K 10 bit 23.98", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("C024"), FCC("C10s"), "4K 10 bit 24", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("C025"), FCC("C10s"), "4K 10 bit 25", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("C029"), FCC("C10s"), "4K 10 bit 29.97", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("C030"), FCC("C10s"), "4K 10 bit 30", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("C050"), FCC("C10s"), "4K 10 bit 50", 1, 10, 8, 10, 10, 1, 0, 31, 3, {0, 0, 0, 0}, 0},
    {FCC("C059"), FCC("C10s"), "4K 10 bit 59.94", 1, 10, 8, 10, 10, 1, 0, 31, 1, {0, 0, 0, 0}, 0},
    {FCC("C060"), FCC("C10s"), "4K 10 bit 60", 1, 10, 8, 10, 10, 1, 0, 31, 1, {0, 0, 0, 0}, 0},
    {FCC("C119"), FCC("C10h"), "4K 10 bit 119.88", 1, 10, 8, 10, 10, 1, 0, 32, 1, {0, 0, 0, 0}, 0},
    {FCC("C120"), FCC("C10h"), "4K 10 bit 120", 1, 10, 8, 10, 10, 1, 0, 32, 3, {0, 0, 0, 0}, 0},
    {FCC("sowt"), FCC("sowt"), "16 bit LE PCM", 2, 2, 1, 16, 16, 0, 0, 0, 0, {0, 0, 0, 0}, 7},
    {FCC("twos"), FCC("twos"), "16 bit BE PCM", 2, 2, 1, 16, 16, 1, 0, 0, 0, {0, 0, 0, 0}, 0},
    {FCC("42ni"), FCC("42ni"), "24 bit LE PCM", 2, 3, 1, 24, 24, 0, 0, 0, 0, {0, 0, 0, 0}, 7},
    {FCC("in24"), FCC("in24"), "24 bit BE PCM", 2, 3, 1, 24, 24, 1, 0, 0, 0, {0, 0, 0, 0}, 0},
    {FCC("23ni"), FCC("23ni"), "32 bit LE PCM", 2, 4, 1, 32, 32, 0, 0, 0, 0, {0, 0, 0, 0}, 7},
    {FCC("in32"), FCC("in32"), "32 bit BE PCM", 2, 4, 1, 32, 32, 1, 0, 0, 0, {0, 0, 0, 0}, 0},
    {FCC("23lf"), FCC("23lf"), "32 bit LE float PCM", 2, 4, 1, 32, 32, 0, 1, 0, 0, {0, 0, 0, 0}, 7},
    {FCC("fl32"), FCC("fl32"), "32 bit BE float PCM", 2, 4, 1, 32, 32, 1, 1, 0, 0, {0, 0, 0, 0}, 0},
    {FCC("46lf"), FCC("46lf"), "64 bit LE PCM", 2, 8, 1, 64, 64, 0, 1, 0, 0, {0, 0, 0, 0}, 0},
    {FCC("fl64"), FCC("fl64"), "64 bit BE PCM", 2, 8, 1, 64, 64, 1, 1, 0, 0, {0, 0, 0, 0}, 0},
    // Sensor samples of 16 bits, little-endian, one after another (DNG).
    {FCC("C16s"), FCC("C16s"), "16 bit RAW", 1, 16, 8, 16, 16, 0, 0, 0, 3, {0, 0, 0, 0}, 0},
};

const uint32_t kNone = FCC("    ");

// Compares exactly, so case matters: 'BGRA' and 'bgrA' are separate rows. A miss gives 0, the same
// answer as for the blank code.
int FindRow(uint32_t code)
{
    for (int i = 0; i < RynFourcc::kRowCount; ++i) {
        if (kRows[i].code == code)
            return i;
    }
    return 0;
}

// Turns a file extension into a bit of FormatRow::containers. The dot is optional but case counts,
// so ".AVI" gives 0, as null does, and callers take 0 to mean that no format fits.
int ContainerBit(const char* ext)
{
    if (!ext)
        return 0;
    if (!strcmp(ext, ".avi") || !strcmp(ext, "avi"))
        return 1;
    if (!strcmp(ext, ".mov") || !strcmp(ext, "mov"))
        return 2;
    if (!strcmp(ext, ".wav") || !strcmp(ext, "wav"))
        return 4;
    return 0;
}

// Shifts the value out byte by byte, so the result does not depend on the host's byte order:
// 0x11223344 becomes 11 22 33 44 when big-endian and 44 33 22 11 otherwise.
void Put32(uint8_t* p, uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v, bool bigEndian)
{
    p[0] = static_cast<uint8_t>(bigEndian ? v >> 8 : v);
    p[1] = static_cast<uint8_t>(bigEndian ? v : v >> 8);
}

void PutFloat(uint8_t* p, float f, bool bigEndian)
{
    uint32_t v;
    // Copies the bits instead of casting the pointer, which would break the aliasing rules.
    memcpy(&v, &f, 4);
    Put32(p, v, bigEndian);
}

void Repeat(uint8_t* line, const uint8_t* pattern, size_t patternBytes, size_t times)
{
    for (size_t i = 0; i < times; ++i)
        memcpy(line + i * patternBytes, pattern, patternBytes);
}

// Integer code values: rounded by adding 0.5 and truncating.
uint32_t Round(double v)
{
    // 127.5 gives 128. Values must stay within the unsigned range, since converting a double
    // outside it is undefined in C++.
    return static_cast<uint32_t>(v + 0.5);
}

} // namespace

RynFourcc::RynFourcc() : m_code(0), m_row(0) {}

RynFourcc::RynFourcc(uint32_t code) : m_code(code), m_row(FindRow(code)) {}

// The PixelCode wrapper keeps this overload apart from the one that takes a four-character code,
// as both would otherwise be plain integers.
RynFourcc::RynFourcc(PixelCode pixelCode) : m_code(0), m_row(0)
{
    SetFromPixelCode(pixelCode.value);
}

RynFourcc::~RynFourcc() = default;

void RynFourcc::Set(uint32_t code)
{
    // An unknown code is still kept: GetCode returns it as given while IsKnown is false and the
    // row getters read row 0.
    m_code = code;
    m_row = FindRow(code);
}

void RynFourcc::Clear()
{
    m_code = 0;
    m_row = 0;
}

int RynFourcc::SetFromPixelCode(int pixelCode)
{
    // The horizontally scaled rasters share the 8-bit YCbCr layout.
    int wanted = (pixelCode == 10 || pixelCode == 12) ? 2 : pixelCode;
    // Stays in place when no row matches, so the object ends up with the blank code, not with its
    // earlier format. Identifier 0 also leads there, because row 0 is the first row with that
    // value.
    uint32_t code = kNone;
    for (const FormatRow& row : kRows) {
        // The first match wins: 2 selects '2vuy' and not its alias 'UYVY', and 6 selects 'yuvs',
        // whose canonical code is 'YUY2'.
        if (row.pixelCode == wanted) {
            code = row.code;
            break;
        }
    }
    Set(code);
    // Returns the argument as passed, so 10 comes back as 10 although the format was chosen as for
    // 2.
    return pixelCode;
}

// Finds the PCM row with this sample size, byte order and number type; 3 bytes, little-endian,
// integer gives '42ni'. When no row fits, as with 1 byte per sample, the current format stays and
// its code is returned, so the return value alone does not prove a match.
uint32_t RynFourcc::SetAudio(int bytesPerSample, int bigEndian, int isFloat)
{
    for (const FormatRow& row : kRows) {
        if (row.mediaType == 2 && row.bitsPerPixel / 8 == bytesPerSample &&
            row.bigEndian == (bigEndian ? 1 : 0) && row.isFloat == (isFloat ? 1 : 0)) {
            Set(row.code);
            break;
        }
    }
    return m_code;
}

uint32_t RynFourcc::GetCode() const { return m_code; }
uint32_t RynFourcc::GetCanonical() const { return kRows[m_row].canonical; }
uint32_t RynFourcc::GetNoneCode() const { return kNone; }
// Searches by code again, which gives the row already in m_row as long as both are set together.
int RynFourcc::GetPixelCode() const { return kRows[FindRow(m_code)].pixelCode; }
// The blank code is in the table but sits in row 0, so it counts as unknown too.
bool RynFourcc::IsKnown() const { return m_row != 0; }
int RynFourcc::GetPixelsPerGroup() const { return kRows[m_row].pixelsPerGroup; }
int RynFourcc::GetBytesPerGroup() const { return kRows[m_row].bytesPerGroup; }
int RynFourcc::GetContainerMask() const { return kRows[m_row].containers; }
bool RynFourcc::IsBigEndian() const { return kRows[m_row].bigEndian != 0; }
// Also true for an unknown format, because row 0 has 0 in bigEndian.
bool RynFourcc::IsLittleEndian() const { return kRows[m_row].bigEndian == 0; }
bool RynFourcc::IsFloat() const { return kRows[m_row].isFloat != 0; }
int RynFourcc::GetBitsPerPixel() const { return kRows[m_row].bitsPerPixel; }
int RynFourcc::GetBitsPerComponent() const { return kRows[m_row].bitsPerComponent; }
bool RynFourcc::IsAudio() const { return GetMediaType() == 2; }
bool RynFourcc::IsVideo() const { return GetMediaType() == 1; }
int RynFourcc::GetMediaType() const { return kRows[m_row].mediaType; }
int RynFourcc::GetColorModel() const { return kRows[m_row].model; }
int RynFourcc::GetFirstPosition() const { return kRows[m_row].positions[0]; }
int RynFourcc::GetSecondPosition() const { return kRows[m_row].positions[1]; }
int RynFourcc::GetThirdPosition() const { return kRows[m_row].positions[2]; }

// Gives red, green, blue and alpha positions for RGB rows, but luma and chroma in the first two
// for YCbCr rows. A null pointer skips that value.
void RynFourcc::GetPositions(int* first, int* second, int* third, int* fourth) const
{
    const int* p = kRows[m_row].positions;
    if (first)
        *first = p[0];
    if (second)
        *second = p[1];
    if (third)
        *third = p[2];
    if (fourth)
        *fourth = p[3];
}

// There is no size argument, so the buffer must hold the longest description in the table, 20
// characters plus the terminator. A longer new description raises that need for every caller.
void RynFourcc::GetDescription(char* buffer) const
{
    if (!buffer)
        return;
    const char* d = kRows[m_row].description;
    memcpy(buffer, d, strlen(d) + 1);
}

// Bytes that one line of this many pixels takes up; 0 for an unknown format.
unsigned RynFourcc::GetLineBytes(unsigned pixels) const
{
    const FormatRow& row = kRows[m_row];
    const uint32_t canonical = row.canonical;
    // Testing the canonical code covers the 'c024' and 'C120' kind of aliases as well. For 'C10s',
    // 4096 pixels become 16384 samples, and at 10 bytes per 8 samples that makes 20480 bytes.
    if (canonical == FCC("C10h") || canonical == FCC("C10s"))
        pixels *= 4;   // raw camera rows hold 2 x 2 sample groups per pixel
    // 1280 pixels are counted as 1296, which gives 1296 * 16 / 6 = 3456 bytes. 1920 is already a
    // multiple of 48 and gives 5120.
    if (canonical == FCC("v210")) {
        // These widths are padded to the next multiple of 48 pixels.
        if (pixels == 1280)
            pixels = 1296;
        else if (pixels == 2048)
            pixels = 2064;
        else if (pixels == 4096)
            pixels = 4128;
    }
    const unsigned B = static_cast<unsigned>(row.bytesPerGroup);
    const unsigned P = static_cast<unsigned>(row.pixelsPerGroup);
    if (P == 1)
        return pixels * B;
    if (P == 0)
        return 0;
    // Multiplies before dividing, so a partial group still counts: 100 pixels of 'C12s' give 100 *
    // 12 / 8 = 150 bytes, while dividing first would give 144.
    return pixels * B / P;
}

// Paints a line with one colour by building the bytes of a single pixel or group and repeating
// them. The colour is converted to the scale of the format first. Layouts without a branch here,
// such as the 12-bit ones, leave the line unchanged, and the return value is the line pointer in
// all cases, so it does not signal success.
uint8_t* RynFourcc::FillColor(uint8_t* line, unsigned pixels, const RynColor* color) const
{
    const FormatRow& row = kRows[m_row];
    if (!line || !color || row.pixelsPerGroup == 0)
        return line;
    const unsigned P = static_cast<unsigned>(row.pixelsPerGroup);
    // Rounds down to whole groups: with 6 pixels per group, 1280 pixels become 1278, or 213
    // groups, and the bytes after them are not written.
    const size_t count = P * (pixels / P);
    const int* pos = row.positions;
    const bool be = row.bigEndian != 0;
    double c[4];

    if (row.model == 1) {
        if (row.bitsPerComponent == 8) {
            color->ConvertTo(c, 0);
            const size_t bytes = static_cast<size_t>(row.bitsPerPixel / 8);
            if (bytes != 3 && bytes != 4)
                return line;
            uint8_t px[4] = {0, 0, 0, 0};
            for (int i = 0; i < 3; ++i) {
                // For 'BGRA' the positions are 2, 1, 0, 3, so red lands in byte 2 and blue in byte
                // 0. The test drops a component whose position lies outside the pixel.
                if (pos[i] < static_cast<int>(bytes))
                    px[pos[i]] = static_cast<uint8_t>(Round(c[i]));
            }
            // Alpha is set to opaque; a 3-byte pixel has no room for it.
            if (bytes == 4 && pos[3] < 4)
                px[pos[3]] = 255;
            Repeat(line, px, bytes, count);
        } else if (row.bitsPerComponent == 10) {
            color->ConvertTo(c, 1);
            const uint32_t canonical = row.canonical;
            uint32_t word = 0;
            bool bigEndian = false;
            if (canonical == FCC("R10g") || canonical == FCC("R10k") || canonical == FCC("r10g") ||
                canonical == FCC("r10k")) {
                // Red takes bits 31 to 22, green 21 to 12, blue 11 to 2, and the two lowest bits
                // stay 0. Full red alone, 1023, gives 0xFFC00000, written as FF C0 00 00 for
                // 'R10k' and as 00 00 C0 FF for 'r10k'. A component above 1023 would spill into
                // its neighbour.
                word = Round(c[0]) << 22 | Round(c[1]) << 12 | Round(c[2]) << 2;
                bigEndian = canonical == FCC("R10g") || canonical == FCC("R10k");
            }
            uint8_t px[4];
            Put32(px, word, bigEndian);
            Repeat(line, px, 4, count);
        } else if (row.bitsPerComponent == 16) {
            color->ConvertTo(c, 2);
            // 64-bit pixels have four components; the other 16-bit RGB row, 'b48r', has three in 6
            // bytes.
            const size_t bytes = row.bitsPerPixel == 64 ? 8 : 6;
            // 'b48r' names no positions; it is laid out R, G, B.
            const bool ordered = row.canonical == FCC("b48r");
            uint8_t px[8] = {};
            for (int i = 0; i < 3; ++i) {
                const int p = ordered ? i : pos[i];
                // Positions are scaled to 2-byte steps: red in 'B64A' has position 2 and so fills
                // bytes 4 and 5.
                if (p * 2 + 2 <= static_cast<int>(bytes))
                    Put16(px + p * 2, static_cast<uint16_t>(Round(c[i])), be);
            }
            // 65535 is full opacity in 16 bits. 'b48r' is left out because its zero positions are
            // placeholders.
            if (bytes == 8 && !ordered && pos[3] < 4)
                Put16(px + pos[3] * 2, 65535, be);
            Repeat(line, px, bytes, count);
        } else if (row.bitsPerComponent == 32 && row.isFloat) {
            color->ConvertTo(c, 4);
            const size_t bytes = row.bitsPerPixel == 128 ? 16 : 12;
            uint8_t px[16] = {};
            for (int i = 0; i < 3; ++i) {
                // Float components are stored without rounding, in 4-byte steps: red in 'BGRF' has
                // position 2 and starts at byte 8. Opaque alpha is 1.0 on this scale.
                if (pos[i] * 4 + 4 <= static_cast<int>(bytes))
                    PutFloat(px + pos[i] * 4, static_cast<float>(c[i]), be);
            }
            if (bytes == 16 && pos[3] < 4)
                PutFloat(px + pos[3] * 4, 1.0f, be);
            Repeat(line, px, bytes, count);
        }
    } else if (row.model == 2) {
        if (row.bitsPerComponent == 8) {
            color->ConvertTo(c, 6);
            const uint8_t y = static_cast<uint8_t>(Round(c[0]));
            const uint8_t cb = static_cast<uint8_t>(Round(c[1]));
            const uint8_t cr = static_cast<uint8_t>(Round(c[2]));
            // Luma first ('YUY2', 'yuv2') or chroma first ('2vuy'), Cb before Cr.
            uint8_t px[4];
            if (pos[0] == 0) {
                px[0] = y; px[1] = cb; px[2] = y; px[3] = cr;
            } else {
                px[0] = cb; px[1] = y; px[2] = cr; px[3] = y;
            }
            // The four bytes cover two pixels that share one Cb and one Cr, hence half the count.
            // With an odd number the last pixel is not written: 5 pixels give 2 pairs, or 8 bytes.
            Repeat(line, px, 4, count / 2);
        } else if (row.bitsPerComponent == 10) {
            color->ConvertTo(c, 7);
            const uint32_t y = Round(c[0]);
            const uint32_t cb = Round(c[1]);
            const uint32_t cr = Round(c[2]);
            uint8_t group[16];
            // Six pixels in four little-endian words, each with three 10-bit values from the
            // lowest bits up: Cb Y Cr, Y Cb Y, Cr Y Cb, Y Cr Y. That makes six Y and three each of
            // Cb and Cr, since two neighbouring pixels share their chroma. The top two bits of
            // each word stay 0.
            Put32(group + 0, cr << 20 | y << 10 | cb, false);
            Put32(group + 4, y << 20 | cb << 10 | y, false);
            Put32(group + 8, cb << 20 | y << 10 | cr, false);
            Put32(group + 12, y << 20 | cr << 10 | y, false);
            // 1920 pixels give 320 groups, or 5120 bytes, the same as GetLineBytes.
            Repeat(line, group, 16, count / P);
        }
    }
    return line;
}

void* RynFourcc::ClearSamples(void* buffer, unsigned count) const
{
    const FormatRow& row = kRows[m_row];
    // Zero bytes read as the value 0 in the integer and float rows alike. The count is in single
    // samples, not in frames of all channels: 100 samples of 'in24' clear 300 bytes. Both factors
    // are widened first so that the product does not wrap at 32 bits where size_t is larger.
    if (buffer && row.mediaType == 2)
        memset(buffer, 0, static_cast<size_t>(count) * static_cast<size_t>(row.bitsPerPixel / 8));
    return buffer;
}

// Counts rows, so aliases such as 'bgrA' are included beside 'BGRA'. Type 0 gives 1, for the blank
// row.
int RynFourcc::CountOfType(int mediaType)
{
    int n = 0;
    for (const FormatRow& row : kRows)
        n += row.mediaType == mediaType;
    return n;
}

uint32_t RynFourcc::GetOfType(int mediaType, int n)
{
    for (const FormatRow& row : kRows) {
        // The type test comes first so that n goes down only on matching rows: for audio, n = 0
        // gives 'sowt' and n = 1 gives 'twos'. A negative n or one past the end runs through the
        // table and returns 0.
        if (row.mediaType == mediaType && n-- == 0)
            return row.code;
    }
    return 0;
}

// Gives the upper limit for n in GetForContainer, which applies the same test. Audio in "wav"
// gives 4: 'sowt', '42ni', '23ni' and '23lf'.
int RynFourcc::CountForContainer(int mediaType, const char* extension)
{
    const int bit = ContainerBit(extension);
    if (!bit)
        return 0;
    int n = 0;
    for (const FormatRow& row : kRows)
        n += row.mediaType == mediaType && (row.containers & bit);
    return n;
}

uint32_t RynFourcc::GetForContainer(int mediaType, const char* extension, int n)
{
    const int bit = ContainerBit(extension);
    if (!bit)
        return 0;
    for (const FormatRow& row : kRows) {
        // As in GetOfType, n falls only when the tests before it pass, so audio in ".wav" with n =
        // 1 gives '42ni' and skips 'twos', which has no container bits.
        if (row.mediaType == mediaType && (row.containers & bit) && n-- == 0)
            return row.code;
    }
    return 0;
}

void RynFourcc::ToText(uint32_t code, char* buffer, int size)
{
    if (!buffer || size < 1)
        return;
    // Four characters and the terminator need 5 bytes, so a smaller buffer gets an empty string
    // and not a cut-off code.
    if (size <= 4) {
        buffer[0] = '\0';
        return;
    }
    // The table also has the plain numbers 24 and 32 as codes. Those are printed in decimal, "24"
    // or "32", because their bytes are not readable text; larger codes are written from the
    // highest byte down, so 'v210' gives "v210".
    if (code > 32) {
        for (int i = 0; i < 4; ++i)
            buffer[i] = static_cast<char>(code >> (24 - 8 * i));
        buffer[4] = '\0';
    } else {
        snprintf(buffer, static_cast<size_t>(size), "%d", static_cast<int>(code));
    }
}
