// Targa files checked against PIL and ImageMagick: they show the pixels,
// orientation and alpha we write, and we read what it writes (uncompressed and
// run-length, 24 and 32 bits) pixel-exact. The decoding rules for 8- and
// 16-bit pixels, short run-length data, image types, footers and damaged
// files are checked on files made here.
#include "StillTestSupport.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"
#include "media/formats/stills/RynFileTga.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using stilltest::ReadWith;
using stilltest::Sample;
using stilltest::WriteWith;

// Maps a byte position in a pixel to the pattern's sample, where 0 is red, 1 green, 2 blue and 3
// alpha. Byte 0 of a BGRA pixel thus holds sample 2, blue.
const int kBgra[4] = {2, 1, 0, 3};
const int kBgr[3] = {2, 1, 0};

// The casts to uint8_t stop a negative char from spreading its sign over the higher bytes. The top
// byte is widened to unsigned first, so that its shift by 24 cannot run into the sign bit of an
// int.
uint32_t Le32(const std::string& b, size_t o) { return uint8_t(b[o]) | (uint8_t(b[o + 1]) << 8) | (uint8_t(b[o + 2]) << 16) | (uint32_t(uint8_t(b[o + 3])) << 24); }
uint16_t Le16(const std::string& b, size_t o) { return uint16_t(uint8_t(b[o]) | (uint8_t(b[o + 1]) << 8)); }

// A hand-made Targa file: header, pixel bytes, optional footer.
std::string MakeTga(int type, int depth, int width, int height, uint8_t descriptor, const std::string& pixels)
{
    // The bytes not set below stay zero, which means no image id and no colour map, so the pixels
    // start right at 18. Nothing is added behind them: without a footer in the pixel string, the
    // file reads as Targa 1.0.
    std::string b(18, '\0');
    b[2] = char(type);
    b[12] = char(width);
    b[13] = char(width >> 8);
    b[14] = char(height);
    b[15] = char(height >> 8);
    b[16] = char(depth);
    b[17] = char(descriptor);
    return b + pixels;
}

// Each test runs on its own fixture object and so gets its own folder. Within a test, the cases of
// a loop overwrite the same file names.
class TgaTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

TEST_F(TgaTest, WrittenFilesOpenInImageMagickWithTheirPixelsAndKeepTheirTexts)
{
    // The odd width matters: a 24-bit row is 21 x 3 = 63 bytes, so padding rows to a multiple of
    // four would be noticed.
    const int w = 21, h = 6;
    struct Case {
        const char* code;
        int bytes;
        bool bottomUp;
    } cases[] = {{"BGRA", 4, false}, {"bgrA", 4, true}, {"24BG", 3, false}, {"24BG", 3, true}};
    // The lower-case code "bgrA" goes in bottom-up and is expected back as "BGRA" with the
    // bottom-up flag set. The row order therefore has to survive through the descriptor byte and
    // not through the code.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.bottomUp ? " bottom-up" : " top-down"));
        RynDataVideoImage image;
        const uint32_t code = (uint32_t(uint8_t(c.code[0])) << 24) | (uint32_t(uint8_t(c.code[1])) << 16) |
                              (uint32_t(uint8_t(c.code[2])) << 8) | uint8_t(c.code[3]);
        stilltest::FillPattern(image, code, w, h, c.bytes == 4 ? kBgra : kBgr, c.bytes, 8, c.bottomUp);
        RynDataMedia media;
        RynMetadata texts;
        texts.SetField("A. Author", 1);
        texts.SetField("shot on the roof", 3);
        media.SetTypeMetadata(RynDataMedia::kMetadata, &texts);
        // The pixel aspect travels as a rectangle whose right and bottom are the two parts of the
        // ratio, here 10 to 11.
        media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, 10, 11));
        ASSERT_EQ(WriteWith<RynFileTga>(P("out.tga"), &image, &media), 0);
        const std::string b = fmttest::ReadAll(P("out.tga"));
        const size_t pixels = size_t(w) * h * c.bytes;
        // Header, pixels, extension area and footer follow each other without gaps. For 32 bits
        // that is 18 + 504 + 495 + 26 = 1043 bytes.
        ASSERT_EQ(b.size(), 18 + pixels + 495 + 26);
        EXPECT_EQ(uint8_t(b[2]), 2);
        EXPECT_EQ(uint8_t(b[16]), c.bytes * 8);
        // Bit 5 says that the first row is the top one. The low four bits, where Targa counts the
        // alpha bits, are 0 for 32-bit pixels as well.
        EXPECT_EQ(uint8_t(b[17]), c.bottomUp ? 0 : 0x20);
        // The footer opens with the position of the extension area, which must be directly behind
        // the pixels. The offsets 367 to 476 in the checks below count from there.
        EXPECT_EQ(Le32(b, b.size() - 26), 18 + pixels);
        // The length is given because the signature ends in a zero byte, which a plain C string
        // would lose.
        EXPECT_EQ(b.substr(b.size() - 18), std::string("TRUEVISION-XFILE.\0", 18));
        EXPECT_EQ(b.substr(18 + pixels + 426, 11), std::string("RynFileTga\0", 11));
        EXPECT_EQ(Le16(b, 18 + pixels + 467), 100);
        // Stamped with the local date of opening: month 1 to 12, full year.
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The C library counts months from 0 and years from 1900, so both are moved to the file's
        // form before comparing.
        EXPECT_EQ(Le16(b, 18 + pixels + 367), local.tm_mon + 1);
        EXPECT_EQ(Le16(b, 18 + pixels + 371), local.tm_year + 1900);
        EXPECT_EQ(Le16(b, 18 + pixels + 474), 10);
        EXPECT_EQ(Le16(b, 18 + pixels + 476), 11);

        // PIL turns the rows the right way up by the descriptor;
        // ImageMagick names the orientation.
        int status = 0;
        const std::string top = stilltest::Python(
            "from PIL import Image\nim = Image.open('" + P("out.tga") + "').convert('RGBA')\nprint(im.tobytes().hex())\n",
            &status);
        ASSERT_EQ(status, 0) << top;
        // Two hex digits for each of four samples make 8 characters a pixel, and print adds the
        // line break: 21 x 6 x 8 + 1 = 1009. Checking this first keeps the substrings below in
        // range.
        ASSERT_EQ(top.size(), size_t(w) * h * 8 + 1) << top;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int s = 0; s < 4; ++s) {
                    const int row = c.bottomUp ? h - 1 - y : y;   // PIL's row y is our row `row`
                    // A 24-bit file has no alpha, and the conversion to RGBA fills it with 255.
                    const uint8_t want = s < 3 || c.bytes == 4 ? Sample(x, row, s) : 255;
                    // Position of the sample in the hex text: sample number times two digits. Blue
                    // of the second pixel in the first row is (1 x 4 + 2) x 2 = 12.
                    const size_t at = ((size_t(y) * w + x) * 4 + s) * 2;
                    ASSERT_EQ(std::stoi(top.substr(at, 2), nullptr, 16), want) << x << "," << y << "," << s;
                }
        const std::string orientation =
            zavtest::RunShell("identify -format '%[orientation] %wx%h' '" + P("out.tga") + "'", &status);
        EXPECT_EQ(orientation, std::string(c.bottomUp ? "BottomLeft" : "TopLeft") + " 21x6");
        // ImageMagick's raw output keeps the file's rows: our memory rows.
        zavtest::RunShell("convert '" + P("out.tga") + "' -depth 8 'rgba:" + P("im.raw") + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        const std::string im = fmttest::ReadAll(P("im.raw"));
        ASSERT_EQ(im.size(), size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int s = 0; s < 4; ++s)
                    ASSERT_EQ(uint8_t(im[(size_t(y) * w + x) * 4 + s]), s < 3 || c.bytes == 4 ? Sample(x, y, s) : 255)
                        << x << "," << y << "," << s;

        RynDataVideoImage back;
        // A frame number is put in before reading, and the reader must hand it back as the time
        // code, since a still has no time of its own here.
        back.SetType64(RynDataVideoImage::kFrameNumber, 12);
        RynDataMedia m;
        ASSERT_EQ(ReadWith<RynFileTga>(P("out.tga"), &back, &m), 0);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kPixelFormat),
                  int64_t(RynFourcc::Code(c.bytes == 4 ? "BGRA" : "24BG")));
        EXPECT_EQ(back.Get64(RynDataVideoImage::kTimeCode), 12);
        EXPECT_EQ(back.Get64(RynDataVideoImage::kBottomUp), c.bottomUp ? 1 : 0);
        // Rows come back packed, which the plain index arithmetic below relies on.
        ASSERT_EQ(back.Get64(RynDataVideoImage::kRowBytes), w * c.bytes);
        const uint8_t* p = stilltest::Pixels(back);
        // No row is flipped here. Bottom-up images stay in file order in memory, and the flag
        // checked above tells the caller about it.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int i = 0; i < c.bytes; ++i)
                    ASSERT_EQ(p[y * w * c.bytes + x * c.bytes + i], Sample(x, y, (c.bytes == 4 ? kBgra : kBgr)[i]));
        RynMetadata t;
        m.QueryTypeMetadata(RynDataMedia::kMetadata, &t);
        char text[400];
        t.GetField(text, sizeof text, 1);
        EXPECT_STREQ(text, "A. Author");
        t.GetField(text, sizeof text, 3);
        EXPECT_STREQ(text, "shot on the roof");
        RynRect aspect = m.GetRect(RynDataMedia::kPixelAspect);
        EXPECT_EQ(aspect.right, 10);
        EXPECT_EQ(aspect.bottom, 11);
    }
}

TEST_F(TgaTest, ReadsImageMagickFilesPixelExact)
{
    const int w = 33, h = 7;
    struct Case {
        const char* options;
        int bytes;
    } cases[] = {
        {"-compress None", 4}, {"-compress RLE", 4}, {"-alpha off -compress None", 3}, {"-alpha off -compress RLE", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        int status = 0;
        // Flat runs and a gradient, so that both packet kinds occur.
        zavtest::RunShell("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                         " gradient:'#ff000080-#00a0ffff' -fill '#102030' -draw 'rectangle 3,1 20,3' -depth 8 " +
                         c.options + " '" + P("im.tga") + "' 2>&1 && convert '" + P("im.tga") +
                         "' -depth 8 'bgra:" + P("im.raw") + "'",
                     &status);
        ASSERT_EQ(status, 0);
        const std::string raw = fmttest::ReadAll(P("im.raw"));
        ASSERT_EQ(raw.size(), size_t(w) * h * 4);
        const std::string file = fmttest::ReadAll(P("im.tga"));
        // Makes sure that ImageMagick really chose the wanted kind, 10 for run-length and 2 for
        // uncompressed. Otherwise the run-length cases could pass without testing a packet.
        EXPECT_EQ(uint8_t(file[2]), std::string(c.options).find("RLE") != std::string::npos ? 10 : 2);
        RynDataVideoImage image;
        ASSERT_EQ(ReadWith<RynFileTga>(P("im.tga"), &image), 0);
        ASSERT_EQ(image.Get64(RynDataVideoImage::kWidth), w);
        ASSERT_EQ(image.Get64(RynDataVideoImage::kHeight), h);
        // ImageMagick keeps the file's row order and names the orientation.
        const std::string orientation = zavtest::RunShell("identify -format '%[orientation]' '" + P("im.tga") + "'", &status);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kBottomUp), orientation == "BottomLeft" ? 1 : 0) << orientation;
        const uint8_t* p = stilltest::Pixels(image);
        // The raw dump has four bytes a pixel in each case, our image three or four, so the two
        // indices step differently. Both sides keep the file's row order and need no flip.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int i = 0; i < c.bytes; ++i)
                    ASSERT_EQ(p[(size_t(y) * w + x) * c.bytes + i], uint8_t(raw[(size_t(y) * w + x) * 4 + i]))
                        << x << "," << y << "," << i;
    }
}

// ImageMagick's files cut short: run-length or not, the reader refuses them.
TEST_F(TgaTest, CutImageMagickFilesAreRefusedCompressedOrNot)
{
    // Holds the answer for the first option, to which the others are compared. The uncompressed
    // case must therefore stay first in the list; -1 means no answer yet.
    int uncompressed = -1;
    for (const char* options : {"-compress None", "-compress RLE", "-alpha off -compress RLE"}) {
        SCOPED_TRACE(options);
        int status = 0;
        zavtest::RunShell("convert -size 64x48 gradient:'#ff000080-#00a0ffff' -depth 8 " + std::string(options) +
                              " '" + P("im.tga") + "' 2>&1",
                          &status);
        ASSERT_EQ(status, 0);
        const std::string file = fmttest::ReadAll(P("im.tga"));
        RynDataVideoImage whole;
        // The whole file has to read well first, so that the later refusal can be put down to the
        // cut.
        ASSERT_EQ(ReadWith<RynFileTga>(P("im.tga"), &whole), 0);
        // The header is kept whole and half of what follows it is dropped, so the reader accepts
        // the format and then runs out of pixel data.
        fmttest::WriteAll(P("cut.tga"), file.substr(0, 18 + (file.size() - 18) / 2));
        RynDataVideoImage cut;
        const int answer = ReadWith<RynFileTga>(P("cut.tga"), &cut);
        if (uncompressed < 0)
            uncompressed = answer;
        EXPECT_NE(answer, 0);
        EXPECT_EQ(answer, uncompressed);
    }
}

TEST_F(TgaTest, DecodesGreyAndFiveBitPixelsShortRunsAndImageTypes)
{
    // 8-bit grey and 5-5-5 true colour become BGRA with opaque alpha.
    fmttest::WriteAll(P("grey.tga"), MakeTga(2, 8, 3, 1, 0x20, "\x10\x80\xFF"));
    RynDataVideoImage grey;
    ASSERT_EQ(ReadWith<RynFileTga>(P("grey.tga"), &grey), 0);
    // The grey value is repeated in blue, green and red: 0x10 becomes 10 10 10 FF.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stilltest::Pixels(grey)), 12),
              std::string("\x10\x10\x10\xFF\x80\x80\x80\xFF\xFF\xFF\xFF\xFF", 12));
    // 0x7C1F: red 31, green 0, blue 31; 0x83E0: green 31 with bit 15 set.
    fmttest::WriteAll(P("555.tga"), MakeTga(2, 16, 2, 1, 0x20, std::string("\x1F\x7C\xE0\x83", 4)));
    RynDataVideoImage five;
    ASSERT_EQ(ReadWith<RynFileTga>(P("555.tga"), &five), 0);
    // A five-bit value is shifted up by three, so 31 gives 0xF8 and not 0xFF. Bit 15 is clear in
    // the first pixel and set in the second, yet both come out opaque.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stilltest::Pixels(five)), 8),
              std::string("\xF8\x00\xF8\xFF\x00\xF8\x00\xFF", 8));

    // A run-length packet that would pass the image fills it and stops.
    fmttest::WriteAll(P("rle.tga"), MakeTga(10, 24, 2, 2, 0x20, "\x01\x01\x02\x03\x04\x05\x06\x85\x0A\x0B\x0C"));
    RynDataVideoImage rle;
    ASSERT_EQ(ReadWith<RynFileTga>(P("rle.tga"), &rle), 0);
    // 0x01 starts a packet of two literal pixels, and 0x85 a run of six. Two of the four places
    // are left by then, so the run is written twice and its other four pixels are dropped.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stilltest::Pixels(rle)), 12),
              std::string("\x01\x02\x03\x04\x05\x06\x0A\x0B\x0C\x0A\x0B\x0C", 12));
    // Run-length data that ends early is refused, as a cut uncompressed
    // file is.
    fmttest::WriteAll(P("short.tga"), MakeTga(10, 24, 2, 2, 0x20, "\x80\x07\x08\x09"));
    RynDataVideoImage shortRle;
    // 0x80 is a run of a single pixel, which leaves three of the four without data. The answer is
    // 5, as for other files that end early.
    ASSERT_EQ(ReadWith<RynFileTga>(P("short.tga"), &shortRle), 5);

    // Type 0 (no image data) reads black; grey image types are refused.
    fmttest::WriteAll(P("none.tga"), MakeTga(0, 32, 2, 2, 0x20, ""));
    RynDataVideoImage none;
    ASSERT_EQ(ReadWith<RynFileTga>(P("none.tga"), &none), 0);
    // The alpha is zero as well as the colours, unlike the grey and five-bit pixels above, which
    // are made opaque.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stilltest::Pixels(none)), 16), std::string(16, '\0'));
    fmttest::WriteAll(P("bw.tga"), MakeTga(3, 8, 2, 2, 0x20, "abcd"));
    RynDataVideoImage bw;
    // Eight-bit grey was read above under type 2, so it is the type byte and not the depth that is
    // refused here. The answer 103 is also distinct from the 3 for a bad depth.
    EXPECT_EQ(ReadWith<RynFileTga>(P("bw.tga"), &bw), 103);
}

TEST_F(TgaTest, FootersAndDamagedFiles)
{
    // A Targa 1.0 file: no texts, the framework's aspect for the raster.
    fmttest::WriteAll(P("v1.tga"), MakeTga(2, 32, 2, 1, 0x20, std::string(8, '\x40')));
    RynDataVideoImage v1;
    RynDataMedia m;
    ASSERT_EQ(ReadWith<RynFileTga>(P("v1.tga"), &v1, &m), 0);
    RynMetadata t;
    m.QueryTypeMetadata(RynDataMedia::kMetadata, &t);
    EXPECT_FALSE(t.HasField(1));
    EXPECT_EQ(m.GetRect(RynDataMedia::kPixelAspect).right, 1);

    RynDataVideoImage image;
    stilltest::FillPattern(image, RynFourcc::Code("BGRA"), 8, 4, kBgra, 4);
    ASSERT_EQ(WriteWith<RynFileTga>(P("good.tga"), &image), 0);
    const std::string good = fmttest::ReadAll(P("good.tga"));
    // Copies the value as it lies in memory, which is the file's byte order on a little-endian
    // machine.
    auto le = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // A row gives the place and bytes to overwrite, the length to cut to (0 for no cut) and the
    // expected answer. A bad extension offset costs just the extras, so the image still reads with
    // 0. With an id of 255 bytes the pixels would start at 273, past a file cut to 200.
    const std::vector<stilltest::Damage> cases = {
        {"extension offset past the file", good.size() - 26, le(0x7FFFFFF0), 0, 0},
        {"extension overlapping the footer", good.size() - 26, le(uint32_t(good.size() - 100)), 0, 0},
        {"colour map", 1, std::string(1, '\1'), 0, 3},
        {"depth 15", 16, std::string(1, char(15)), 0, 3},
        {"image id past the file", 0, std::string(1, char(255)), 200, 5},
        {"colour map past the file", 5, std::string("\xFF\xFF\x20", 3), 0, 5},
        {"pixels cut short", 0, std::string(1, '\0'), 18 + 8 * 4 * 4 - 1, 5},
        {"run-length file without pixel data", 2, std::string(1, '\x0A'), 18, 5},
        {"header cut short", 0, std::string(1, '\0'), 17, 5},
    };
    // Each damage is applied to the good file, so a case shows the effect of its own change alone.
    stilltest::ExpectDamagedAnswers(good, cases, P("bad.tga"), [](const std::string& path) {
        RynDataVideoImage back;
        return ReadWith<RynFileTga>(path, &back);
    });

    RynDataVideoImage other;
    stilltest::FillPattern(other, RynFourcc::Code("RGBA"), 4, 4, kBgra, 4);
    // The writer takes the pixel layouts tested above and answers others with 3 instead of
    // converting them.
    EXPECT_EQ(WriteWith<RynFileTga>(P("other.tga"), &other), 3);
    RynDataVideoImage small;
    stilltest::FillPattern(small, RynFourcc::Code("BGRA"), 4, 4, kBgra, 4);
    small.SetType64(RynDataVideoImage::kRowBytes, 32);   // a pitch the buffer cannot hold
    // Four rows of 32 bytes need 128, while 4 x 4 pixels of four bytes fill 64. The writer has to
    // compare pitch and buffer before it reads the rows.
    EXPECT_EQ(WriteWith<RynFileTga>(P("small.tga"), &small), 4);
}

} // namespace
