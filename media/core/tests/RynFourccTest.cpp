/*
 * Checks RynFourcc, which describes media formats by four-character code, against a text table,
 * fixed examples and ffmpeg. LoadTable reads the expected rows from fourcc_table.txt, and the
 * first two tests compare them with what RynFourcc answers for the same codes. Fill paints one
 * line with guard bytes behind it, so the color tests see both the layout and where writing stops.
 * Other tests cover lookups by pixel code and container, text output and clearing samples, and the
 * ffmpeg tests check sizes and colors with an outside decoder.
 */
#include "base/tests/support/OutsideTools.h"
#include "media/core/RynColor.h"
#include "media/core/RynFourcc.h"
#include "FfmpegOracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One row of the format table as typed into fourcc_table.txt.
struct TableRow {
    // Row 0 stands for unknown codes: IsKnown is expected to be false there.
    int row;
    uint32_t code, canonical;
    int mediaType, bytesPerGroup, pixelsPerGroup, bitsPerPixel, bitsPerComponent, bigEndian, isFloat;
    int pixelCode, model;
    int positions[4];
    int containers;
    std::string description;
};

// Reads the table line by line, skipping blank lines and # comments. Fields are split at white
// space; the description is the quoted text at the end and may hold spaces.
std::vector<TableRow> LoadTable()
{
    std::vector<TableRow> rows;
    std::ifstream in(std::string(ZAV_TEST_DIR) + "/fourcc_table.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        TableRow r;
        std::string code, canonical, positions;
        s >> r.row >> code >> canonical >> r.mediaType >> r.bytesPerGroup >> r.pixelsPerGroup >> r.bitsPerPixel >>
            r.bitsPerComponent >> r.bigEndian >> r.isFloat >> r.pixelCode >> r.model >> positions >> r.containers;
        // The codes are hexadecimal; stoul throws on text that is not a number, which fails the
        // test instead of giving a zero code.
        r.code = static_cast<uint32_t>(std::stoul(code, nullptr, 16));
        r.canonical = static_cast<uint32_t>(std::stoul(canonical, nullptr, 16));
        sscanf(positions.c_str(), "%d,%d,%d,%d", &r.positions[0], &r.positions[1], &r.positions[2], &r.positions[3]);
        std::getline(s, r.description);
        size_t a = r.description.find('"');
        size_t b = r.description.rfind('"');
        r.description = r.description.substr(a + 1, b - a - 1);
        rows.push_back(r);
    }
    return rows;
}

std::string Text(uint32_t code)
{
    char buffer[16];
    RynFourcc::ToText(code, buffer, sizeof buffer);
    return buffer;
}

// The reference to char[5] takes a four-character literal plus its terminator; a literal of
// another length does not compile.
uint32_t C(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

// space fixes the scale of the components. As used below, 0 is 8-bit RGB, 1 is 10-bit, 2 is 16-bit
// and 4 is float RGB, while 6 and 7 are 8-bit and 10-bit YCbCr.
RynColor Color(double a, double b, double c, double d, int space)
{
    RynColor color;
    color.SetValues(a, b, c, d, space);
    return color;
}

// Paints one line in a buffer preset to 0xEE with extra bytes behind it. A byte still at 0xEE was
// not written, so an overrun shows: two BGRA pixels fill 8 bytes and byte 8 must be untouched.
std::vector<uint8_t> Fill(uint32_t code, unsigned pixels, const RynColor& color, size_t extra = 8)
{
    RynFourcc f(code);
    std::vector<uint8_t> line(f.GetLineBytes(pixels) + extra, 0xEE);
    f.FillColor(line.data(), pixels, &color);
    return line;
}

} // namespace

TEST(RynFourcc, EveryRowOfTheTable)
{
    std::vector<TableRow> rows = LoadTable();
    // Stops here if the table file is missing or short; an empty list would let the loop pass
    // without a check.
    ASSERT_EQ(rows.size(), 71u);
    for (const TableRow& r : rows) {
        SCOPED_TRACE("row " + std::to_string(r.row) + " " + Text(r.code));
        RynFourcc f(r.code);
        EXPECT_EQ(f.GetRow(), r.row);
        EXPECT_EQ(f.GetCode(), r.code);
        EXPECT_EQ(f.IsKnown(), r.row != 0);
        EXPECT_EQ(f.GetCanonical(), r.canonical);
        EXPECT_EQ(f.GetMediaType(), r.mediaType);
        EXPECT_EQ(f.IsVideo(), r.mediaType == 1);
        EXPECT_EQ(f.IsAudio(), r.mediaType == 2);
        EXPECT_EQ(f.GetBytesPerGroup(), r.bytesPerGroup);
        EXPECT_EQ(f.GetPixelsPerGroup(), r.pixelsPerGroup);
        EXPECT_EQ(f.GetBitsPerPixel(), r.bitsPerPixel);
        EXPECT_EQ(f.GetBitsPerComponent(), r.bitsPerComponent);
        EXPECT_EQ(f.IsBigEndian(), r.bigEndian != 0);
        EXPECT_EQ(f.IsLittleEndian(), r.bigEndian == 0);
        EXPECT_EQ(f.IsFloat(), r.isFloat != 0);
        EXPECT_EQ(f.GetPixelCode(), r.pixelCode);
        EXPECT_EQ(f.GetColorModel(), r.model);
        int p[4];
        f.GetPositions(&p[0], &p[1], &p[2], &p[3]);
        EXPECT_EQ(std::vector<int>(p, p + 4), std::vector<int>(r.positions, r.positions + 4));
        EXPECT_EQ(f.GetFirstPosition(), r.positions[0]);
        EXPECT_EQ(f.GetSecondPosition(), r.positions[1]);
        EXPECT_EQ(f.GetThirdPosition(), r.positions[2]);
        EXPECT_EQ(f.GetContainerMask(), r.containers);
        char description[256];
        f.GetDescription(description);
        EXPECT_EQ(std::string(description), r.description);
    }
}

TEST(RynFourcc, LineBytesOfEveryCode)
{
    // Whole groups: pixels x bytes per group / pixels per group, the raw
    // camera rows counting four samples a pixel and three v210 widths padded
    // to a multiple of 48 pixels.
    const unsigned widths[] = {0, 1, 6, 7, 100, 720, 1280, 1920, 2048, 3840, 4096};
    for (const TableRow& r : LoadTable()) {
        RynFourcc f(r.code);
        for (unsigned w : widths) {
            unsigned pixels = w;
            // Compares the canonical code, so aliases get the same rule. C10s at 4096 pixels
            // counts 16384 samples, 20480 bytes at 5 bytes per 4 samples.
            if (r.canonical == C("C10s") || r.canonical == C("C10h"))
                pixels *= 4;
            // 1280, 2048 and 4096 go up to 27, 43 and 86 blocks of 48 pixels. 720, 1920 and 3840
            // are multiples already, and the small widths are expected unpadded.
            if (r.canonical == C("v210"))
                pixels = w == 1280 ? 1296 : w == 2048 ? 2064 : w == 4096 ? 4128 : w;
            // A row without pixels per group has no line size, and the test avoids dividing by
            // zero. Multiplying first keeps uneven ratios exact: 8 pixels of C12s are 12 bytes.
            unsigned expected = r.pixelsPerGroup == 0 ? 0 : pixels * r.bytesPerGroup / r.pixelsPerGroup;
            EXPECT_EQ(f.GetLineBytes(w), expected) << Text(r.code) << " at " << w;
        }
    }
    // Fixed results that do not depend on the table file: v210 at 1280 is padded to 1296 pixels,
    // and 1296 * 16 / 6 = 3456 bytes.
    struct Example {
        uint32_t code;
        unsigned pixels, bytes;
    } examples[] = {
        {C("2vuy"), 1920, 3840}, {C("v210"), 1280, 3456}, {C("v210"), 1920, 5120}, {C("v210"), 720, 1920},
        {C("BGRA"), 720, 2880}, {C("C10s"), 4096, 20480}, {C("c024"), 4096, 20480}, {C("C12s"), 8, 12}, {C("C16s"), 8, 16},
        {C("24BG"), 10, 30}, {24, 10, 30}, {C("fl64"), 3, 24}, {C("none"), 100, 0},
    };
    for (const Example& e : examples)
        EXPECT_EQ(RynFourcc(e.code).GetLineBytes(e.pixels), e.bytes) << Text(e.code) << " at " << e.pixels;
}

TEST(RynFourcc, V210LineBytesMatchFfmpegForItsWidths)
{
    ZAV_NEED_TOOLS("ffmpeg");
    // ffmpeg's v210 decoder reads lines padded to 128 bytes per 48 pixels.
    for (unsigned w : {720u, 1280u, 1920u, 2048u}) {
        RynFourcc f(C("v210"));
        const unsigned lineBytes = f.GetLineBytes(w);
        std::vector<uint8_t> frame(lineBytes * 4, 0);
        std::vector<uint8_t> out = ffmpeg_oracle::Convert(frame, static_cast<int>(w), 4, "v210", "gray");
        // gray is one byte per pixel without padding, so four lines give w * 4 bytes if ffmpeg
        // accepts the line size.
        EXPECT_EQ(out.size(), static_cast<size_t>(w) * 4) << "width " << w;
        EXPECT_EQ(lineBytes, (w + 47) / 48 * 128) << "width " << w;
    }
}

TEST(RynFourcc, UnknownCodesKeepTheirValue)
{
    RynFourcc f(C("zzzz"));
    EXPECT_EQ(f.GetCode(), C("zzzz"));
    EXPECT_FALSE(f.IsKnown());
    EXPECT_EQ(f.GetLineBytes(100), 0u);
    EXPECT_EQ(f.GetMediaType(), 0);
    EXPECT_EQ(f.GetPixelCode(), 0);
    // Four spaces stand for no format, a code other than 0, and the lookup below finds no known
    // row for it.
    EXPECT_EQ(f.GetNoneCode(), 0x20202020u);
    RynFourcc none(f.GetNoneCode());
    EXPECT_EQ(none.GetRow(), 0);
    uint8_t line[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    RynColor white = Color(255, 255, 255, 255, 0);
    EXPECT_EQ(f.FillColor(line, 2, &white), line);
    EXPECT_EQ(line[0], 1);
    f.Clear();
    EXPECT_EQ(f.GetCode(), 0u);
    f.Set(C("v210"));
    EXPECT_TRUE(f.IsKnown());
    EXPECT_EQ(RynFourcc().GetCode(), 0u);
}

TEST(RynFourcc, PixelCodesAndAudio)
{
    // Several pixel codes share a format, as 2, 10 and 12 do with 2vuy. Numbers without a format,
    // such as 11 and 99, give four spaces.
    struct Case {
        int pixelCode;
        uint32_t code;
    } cases[] = {
        {1, C("v210")}, {2, C("2vuy")}, {3, C("BGRA")}, {4, C("ARGB")}, {6, C("yuvs")}, {7, C("RGBA")},
        {8, C("R10k")}, {10, C("2vuy")}, {12, C("2vuy")}, {13, C("rgb ")}, {14, C("24BG")}, {16, C("r10k")},
        {24, C("b48r")}, {30, C("C12s")}, {31, C("C10s")}, {32, C("C10h")}, {99, C("    ")}, {11, C("    ")},
    };
    for (const Case& c : cases) {
        RynFourcc f;
        EXPECT_EQ(f.SetFromPixelCode(c.pixelCode), c.pixelCode);
        EXPECT_EQ(f.GetCode(), c.code) << "pixel code " << c.pixelCode;
        // The PixelCode wrapper keeps this constructor apart from the one for codes: PixelCode 24
        // is b48r, while the bare code 24 is a format of its own.
        EXPECT_EQ(RynFourcc(RynFourcc::PixelCode{c.pixelCode}).GetCode(), c.code);
    }
    struct Audio {
        int bytes, bigEndian, isFloat;
        uint32_t code;
    } audio[] = {
        {2, 0, 0, C("sowt")}, {2, 1, 0, C("twos")}, {3, 0, 0, C("42ni")}, {3, 1, 0, C("in24")},
        {4, 0, 0, C("23ni")}, {4, 1, 0, C("in32")}, {4, 0, 1, C("23lf")}, {4, 1, 1, C("fl32")},
        {8, 0, 1, C("46lf")}, {8, 1, 1, C("fl64")},
    };
    for (const Audio& a : audio) {
        RynFourcc f(C("v210"));
        EXPECT_EQ(f.SetAudio(a.bytes, a.bigEndian, a.isFloat), a.code);
        EXPECT_TRUE(f.IsAudio());
    }
    RynFourcc f(C("v210"));
    // No row has 5-byte samples or 8-byte integers, so the old code stays and is returned.
    EXPECT_EQ(f.SetAudio(5, 0, 0), C("v210"));
    EXPECT_EQ(f.SetAudio(8, 0, 0), C("v210"));
}

TEST(RynFourcc, TableQueriesByTypeAndContainer)
{
    EXPECT_EQ(RynFourcc::CountOfType(2), 10);
    EXPECT_EQ(RynFourcc::CountOfType(1), 60);
    EXPECT_EQ(RynFourcc::CountOfType(0), 1);
    EXPECT_EQ(RynFourcc::GetOfType(2, 0), C("sowt"));
    EXPECT_EQ(RynFourcc::GetOfType(2, 9), C("fl64"));
    EXPECT_EQ(RynFourcc::GetOfType(2, 10), 0u);
    EXPECT_EQ(RynFourcc::GetOfType(1, 0), C("b48r"));
    // A leading dot is accepted and case counts: wav and .wav give the same four codes, WAV none.
    // Codes are expected in this order by index, and one past the end gives 0.
    struct Case {
        int type;
        const char* ext;
        std::vector<uint32_t> codes;
    } cases[] = {
        {2, "wav", {C("sowt"), C("42ni"), C("23ni"), C("23lf")}},
        {2, ".wav", {C("sowt"), C("42ni"), C("23ni"), C("23lf")}},
        {2, "WAV", {}},
        {2, "mxf", {}},
        {1, "avi", {C("R10k"), C("UYVY"), C("v210")}},
        {1, ".mov", {24, 32, C("R10k"), C("2vuy"), C("v210")}},
        {1, "wav", {C("v210")}},
        {2, "mov", {C("sowt"), C("42ni"), C("23ni"), C("23lf")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RynFourcc::CountForContainer(c.type, c.ext), static_cast<int>(c.codes.size())) << c.ext;
        for (size_t i = 0; i < c.codes.size(); ++i)
            EXPECT_EQ(RynFourcc::GetForContainer(c.type, c.ext, static_cast<int>(i)), c.codes[i]) << c.ext << i;
        EXPECT_EQ(RynFourcc::GetForContainer(c.type, c.ext, static_cast<int>(c.codes.size())), 0u) << c.ext;
    }
    EXPECT_EQ(RynFourcc::CountForContainer(2, nullptr), 0);
}

TEST(RynFourcc, ToText)
{
    // size counts the terminator: rgb with its space fits in 5, while v210 in 4 gives an empty
    // string. Codes 24 and 32 read as numbers.
    struct Case {
        uint32_t code;
        int size;
        const char* text;
    } cases[] = {
        {24, 8, "24"}, {32, 8, "32"}, {0, 8, "0"}, {C("v210"), 8, "v210"}, {C("rgb "), 5, "rgb "},
        {C("v210"), 4, ""}, {24, 1, ""}, {33, 8, ""},
    };
    for (const Case& c : cases) {
        char buffer[8];
        memset(buffer, 'x', sizeof buffer);
        RynFourcc::ToText(c.code, buffer, c.size);
        // 33 is turned into its four bytes, high to low: three zeros and '!'. A C string compare
        // would stop at the first zero, so all five bytes are compared and the row's text is not
        // used.
        if (c.code == 33)
            EXPECT_EQ(std::string(buffer, 5), std::string("\0\0\0!\0", 5));
        else
            EXPECT_STREQ(buffer, c.text) << c.code;
    }
    char two[2] = {'a', 'b'};
    // With size 0 nothing may be written, not even a terminator; the call with a null buffer just
    // has to return.
    RynFourcc::ToText(C("v210"), two, 0);
    EXPECT_EQ(two[0], 'a');
    RynFourcc::ToText(C("v210"), nullptr, 8);
}

TEST(RynFourcc, ClearSamplesOnlyForAudio)
{
    std::vector<uint8_t> buffer(40, 0xAA);
    RynFourcc(C("46lf")).ClearSamples(buffer.data(), 3);
    // Three 8-byte samples end at byte 23, so byte 24 keeps its value. Below, two 3-byte samples
    // from 30 end at 35.
    EXPECT_EQ(buffer[23], 0);
    EXPECT_EQ(buffer[24], 0xAA);
    RynFourcc(C("in24")).ClearSamples(buffer.data() + 30, 2);
    EXPECT_EQ(buffer[35], 0);
    EXPECT_EQ(buffer[36], 0xAA);
    std::vector<uint8_t> video(8, 0xAA);
    RynFourcc(C("2vuy")).ClearSamples(video.data(), 4);
    EXPECT_EQ(video[0], 0xAA);
}

TEST(RynFourcc, FillColorLayouts)
{
    const RynColor rgb = Color(10, 20, 30, 255, 0);   // R, G, B in 8-bit RGB
    const RynColor ycc = Color(100, 50, 200, 255, 6); // Y, Cb, Cr in 8-bit YCbCr
    // 2vuy holds two pixels in 4 bytes, so 3 pixels fill one group and the odd pixel is left out.
    // Where just 0xEE is expected, the line must stay unpainted from its first byte.
    struct Case {
        uint32_t code;
        const RynColor* color;
        unsigned pixels;
        std::vector<uint8_t> expected;   // the bytes written, then the first untouched one
    } cases[] = {
        {C("BGRA"), &rgb, 2, {30, 20, 10, 255, 30, 20, 10, 255, 0xEE}},
        {C("ABGR"), &rgb, 1, {255, 30, 20, 10, 0xEE}},
        {C("RGBA"), &rgb, 1, {10, 20, 30, 255, 0xEE}},
        {C("ARGB"), &rgb, 1, {255, 10, 20, 30, 0xEE}},
        {32, &rgb, 1, {255, 10, 20, 30, 0xEE}},
        {C("rgb "), &rgb, 2, {10, 20, 30, 10, 20, 30, 0xEE}},
        {C("24BG"), &rgb, 1, {30, 20, 10, 0xEE}},
        {24, &rgb, 1, {10, 20, 30, 0xEE}},
        // Cb, Y, Cr, Y: the chroma order that 2vuy readers expect.
        {C("2vuy"), &ycc, 2, {50, 100, 200, 100, 0xEE}},
        {C("UYVY"), &ycc, 4, {50, 100, 200, 100, 50, 100, 200, 100, 0xEE}},
        {C("2vuy"), &ycc, 3, {50, 100, 200, 100, 0xEE}},
        {C("YUY2"), &ycc, 2, {100, 50, 100, 200, 0xEE}},
        {C("yuvs"), &ycc, 2, {100, 50, 100, 200, 0xEE}},
        {C("yuv2"), &ycc, 2, {100, 50, 100, 200, 0xEE}},
        {C("YV12"), &ycc, 2, {0xEE}},
        {C("TEXT"), &rgb, 2, {0xEE}},
        {C("c024"), &rgb, 8, {0xEE}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> line = Fill(c.code, c.pixels, *c.color);
        line.resize(c.expected.size());
        EXPECT_EQ(line, c.expected) << Text(c.code);
    }
}

TEST(RynFourcc, FillColorWideFormats)
{
    // 10-bit RGB: red in bits 31-22, green 21-12, blue 11-2.
    const RynColor rgb10 = Color(1023, 512, 4, 1023, 1);
    // 10-bit values packed into one word; R10k stores it high byte first and r11k low byte first.
    const uint32_t word = 1023u << 22 | 512u << 12 | 4u << 2;
    std::vector<uint8_t> be = Fill(C("R10k"), 1, rgb10);
    EXPECT_EQ(std::vector<uint8_t>(be.begin(), be.begin() + 5),
              (std::vector<uint8_t>{uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), 0xEE}));
    std::vector<uint8_t> le = Fill(C("r11k"), 1, rgb10);
    EXPECT_EQ(std::vector<uint8_t>(le.begin(), le.begin() + 4),
              (std::vector<uint8_t>{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)}));
    // Raw camera rows are 10-bit RGB without a word layout: zero words.
    std::vector<uint8_t> raw = Fill(C("C10s"), 8, rgb10, 0);
    // Each pixel gets one 4-byte zero word, so 8 pixels clear bytes 0 to 31. The line is 40 bytes
    // long, at 5 bytes a pixel, and byte 32 stays as it was.
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[31], 0);
    EXPECT_EQ(raw[32], 0xEE);

    // 16-bit RGB: b48r is R, G, B; B64A places B, G, R, A.
    const RynColor rgb16 = Color(0x1234, 0x5678, 0x9ABC, 65535, 2);
    std::vector<uint8_t> b48r = Fill(C("b48r"), 1, rgb16);
    EXPECT_EQ(std::vector<uint8_t>(b48r.begin(), b48r.begin() + 7),
              (std::vector<uint8_t>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xEE}));
    std::vector<uint8_t> b64a = Fill(C("B64A"), 1, rgb16);
    EXPECT_EQ(std::vector<uint8_t>(b64a.begin(), b64a.begin() + 9),
              (std::vector<uint8_t>{0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xEE}));

    // Float RGB with alpha 1.0.
    const RynColor unit = Color(0.25, 0.5, 0.75, 1.0, 4);
    std::vector<uint8_t> bgrf = Fill(C("BGRF"), 1, unit);
    float f[4];
    // memcpy avoids reading floats through a byte pointer. The values are exact in binary, so
    // plain equality holds.
    memcpy(f, bgrf.data(), 16);
    EXPECT_EQ(f[0], 0.75f);
    EXPECT_EQ(f[1], 0.5f);
    EXPECT_EQ(f[2], 0.25f);
    EXPECT_EQ(f[3], 1.0f);
    EXPECT_EQ(bgrf[16], 0xEE);

    // v210: six pixels in four little-endian words.
    const RynColor ycc10 = Color(400, 200, 800, 1023, 7);
    std::vector<uint8_t> v = Fill(C("v210"), 6, ycc10);
    uint32_t w[4];
    memcpy(w, v.data(), 16);
    // Read from the low bits up, the words hold Cb Y Cr, Y Cb Y, Cr Y Cb and Y Cr Y: six lumas at
    // 400, and three pairs of 200 and 800.
    EXPECT_EQ(w[0], 800u << 20 | 400u << 10 | 200u);
    EXPECT_EQ(w[1], 400u << 20 | 200u << 10 | 400u);
    EXPECT_EQ(w[2], 200u << 20 | 400u << 10 | 800u);
    EXPECT_EQ(w[3], 400u << 20 | 800u << 10 | 400u);
    EXPECT_EQ(v[16], 0xEE);
    std::vector<uint8_t> partial = Fill(C("v210"), 11, ycc10);
    EXPECT_EQ(partial[16], 0xEE);   // only whole groups
}

TEST(RynFourcc, FillColorMatchesFfmpegReadings)
{
    ZAV_NEED_TOOLS("ffmpeg");
    // 48 is one full v210 block, so no line carries padding and every 4:2:2 pair is whole.
    const int width = 48;
    const int height = 4;
    const RynColor ycc = Color(100, 50, 200, 255, 6);
    const RynColor rgb = Color(10, 20, 30, 255, 0);
    struct Case {
        uint32_t code;
        const char* ffmpegFormat;
        const RynColor* color;
        const char* outFormat;
        std::vector<uint8_t> firstPixel;   // the pixel ffmpeg reads, in outFormat's planes or order
    } cases[] = {
        {C("2vuy"), "uyvy422", &ycc, "yuv444p", {100, 50, 200}},
        {C("UYVY"), "uyvy422", &ycc, "yuv444p", {100, 50, 200}},
        {C("YUY2"), "yuyv422", &ycc, "yuv444p", {100, 50, 200}},
        {C("BGRA"), "bgra", &rgb, "rgba", {10, 20, 30, 255}},
        {C("ABGR"), "abgr", &rgb, "rgba", {10, 20, 30, 255}},
        {C("RGBA"), "rgba", &rgb, "rgba", {10, 20, 30, 255}},
        {C("ARGB"), "argb", &rgb, "rgba", {10, 20, 30, 255}},
        {C("rgb "), "rgb24", &rgb, "rgba", {10, 20, 30, 255}},
        {C("24BG"), "bgr24", &rgb, "rgba", {10, 20, 30, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.code));
        RynFourcc f(c.code);
        const unsigned lineBytes = f.GetLineBytes(width);
        std::vector<uint8_t> frame(lineBytes * height);
        for (int y = 0; y < height; ++y)
            f.FillColor(frame.data() + y * lineBytes, width, c.color);
        std::vector<uint8_t> out = ffmpeg_oracle::Convert(frame, width, height, c.ffmpegFormat, c.outFormat);
        ASSERT_FALSE(out.empty());
        std::vector<uint8_t> got;
        if (std::string(c.outFormat) == "yuv444p") {
            // yuv444p stores three full planes one after another, 48 * 4 = 192 bytes each. The
            // first and last byte of a plane stand for the rest.
            const size_t plane = static_cast<size_t>(width) * height;
            // Every pixel of each plane is the same value.
            for (int p = 0; p < 3; ++p) {
                got.push_back(out[p * plane]);
                EXPECT_EQ(out[p * plane + plane - 1], out[p * plane]);
            }
        } else {
            got.assign(out.begin(), out.begin() + 4);
            EXPECT_TRUE(std::equal(out.end() - 4, out.end(), got.begin()));
        }
        EXPECT_EQ(got, c.firstPixel);
    }

    // 10-bit v210 through ffmpeg's v210 decoder.
    const RynColor ycc10 = Color(400, 200, 800, 1023, 7);
    RynFourcc v210(C("v210"));
    const unsigned lineBytes = v210.GetLineBytes(width);
    std::vector<uint8_t> frame(lineBytes * height);
    for (int y = 0; y < height; ++y)
        v210.FillColor(frame.data() + y * lineBytes, width, &ycc10);
    std::vector<uint8_t> out = ffmpeg_oracle::Convert(frame, width, height, "v210", "yuv444p10le");
    ASSERT_EQ(out.size(), static_cast<size_t>(width) * height * 3 * 2);
    // In bytes: 192 samples of two bytes are 384, and the next plane starts there.
    const size_t plane = static_cast<size_t>(width) * height * 2;
    // yuv444p10le keeps each sample in two bytes, low byte first.
    auto at = [&](size_t offset) { return out[offset] | out[offset + 1] << 8; };
    EXPECT_EQ(at(0), 400);
    EXPECT_EQ(at(plane), 200);
    EXPECT_EQ(at(2 * plane), 800);
    EXPECT_EQ(at(plane - 2), 400);
}
