// Cineon files checked against ImageMagick: it shows the pixels we write and
// we read what it writes pixel-exact; little-endian files, the header fields,
// frame rates, long paths and refused files are checked here too.
#include "StillTestSupport.h"
#include "base/common/ZAVTimeBase.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/stills/RynFileCin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

using stilltest::ReadWith;
using stilltest::WriteWith;

// The channels follow different slopes, so a swapped channel, column or row changes the value:
// pixel (1,2) gives 59, 499 and 1008. The mask would wrap larger images into ten bits; at the
// sizes used here no value passes 1023.
uint16_t Ten(int x, int y, int c) { return uint16_t((c == 0 ? x * 37 + y * 11 : c == 1 ? x * 5 + y * 97 + 300 : 1023 - x * 13 - y) & 1023); }
// Red sits in bits 31 to 22, green in 21 to 12, blue in 11 to 2, and the low two bits stay zero.
// Pixel (0,0) holds 0, 300 and 1023, which gives 0x0012CFFC. The casts come before the shifts
// because a red value of 512 or more would otherwise reach the sign bit of an int.
uint32_t Word(int x, int y) { return (uint32_t(Ten(x, y, 0)) << 22) | (uint32_t(Ten(x, y, 1)) << 12) | (uint32_t(Ten(x, y, 2)) << 2); }

void FillR10(RynDataVideoImage& image, int width, int height, int pad)
{
    // With padding the rows lie further apart than their pixels need, 108 bytes instead of 96 at
    // width 24 and pad 12. The loop below does not set the padding bytes.
    const int pitch = width * 4 + pad;
    image.SetType64(RynDataVideoImage::kWidth, width);
    image.SetType64(RynDataVideoImage::kHeight, height);
    image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("R10k"));
    image.SetType64(RynDataVideoImage::kRowBytes, pitch);
    image.SetType64(RynDataVideoImage::kPixelBytes, int64_t(pitch) * height);
    uint8_t* p = stilltest::Pixels(image);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // On a little-endian host the swap puts the most significant byte first in memory, so
            // 0x0012CFFC is stored as 00 12 CF FC.
            const uint32_t w = __builtin_bswap32(Word(x, y));
            std::memcpy(p + y * pitch + x * 4, &w, 4);
        }
}

// The bytes go through uint8_t because a signed char of 0x80 or more would spread its sign over
// the higher bytes. There is no bounds check, so the string must hold at least o + 4 bytes.
uint32_t Be32(const std::string& b, size_t o) { return (uint8_t(b[o]) << 24) | (uint8_t(b[o + 1]) << 16) | (uint8_t(b[o + 2]) << 8) | uint8_t(b[o + 3]); }

uint32_t WordAt(RynDataVideoImage& image, int x, int y, bool big)
{
    // The result is in host order whichever order the image has, so callers can use the same
    // shifts for both. `big` must match the byte order of the pixel code that was read.
    uint32_t w;
    std::memcpy(&w, stilltest::Pixels(image) + y * image.Get64(RynDataVideoImage::kRowBytes) + x * 4, 4);
    return big ? __builtin_bswap32(w) : w;
}

// ImageMagick's decode of a Cineon file as 16-bit little-endian RGB: its
// code values as they stand (the log colour space is not converted).
std::string MagickRgb16(const std::string& path, const std::string& out)
{
    int status = 0;
    zavtest::RunShell("convert '" + path + "' -set colorspace sRGB -endian LSB -depth 16 'rgb:" + out + "' 2>&1", &status);
    // A failed conversion gives an empty string, which the callers' size assertions catch before
    // Sample16 indexes into it.
    return status == 0 ? fmttest::ReadAll(out) : std::string();
}

uint16_t Sample16(const std::string& raw, int width, int x, int y, int c)
{
    // The raw data has six bytes a pixel and no row padding. At width 24, green of pixel (2,1)
    // starts at (24 + 2) * 6 + 2 = 158.
    const size_t o = (size_t(y) * width + x) * 6 + c * 2;
    return uint16_t(uint8_t(raw[o]) | (uint8_t(raw[o + 1]) << 8));
}

class CinTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so names made here cannot collide between
    // tests.
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

TEST_F(CinTest, WrittenFileCarriesItsHeaderAndShowsItsPixelsInImageMagick)
{
    const int w = 24, h = 6;
    RynDataVideoImage image;
    FillR10(image, w, h, 12);
    // The rows are expected in their stored order below, both in ImageMagick and through our
    // reader, so this flag must not make the writer flip them.
    image.SetType64(RynDataVideoImage::kBottomUp, 1);
    RynDataMedia media;
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(25, 1));
    // Taken before the write, and used for the date alone. The time of day moves on while the file
    // is written, so it is checked for form and range instead of for a value.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(WriteWith<RynFileCin>(P("out.cin"), &image, &media), 0);
    const std::string b = fmttest::ReadAll(P("out.cin"));
    ASSERT_EQ(b.size(), 2048u + w * h * 4);   // row padding is not written
    EXPECT_EQ(b.substr(0, 4), std::string("\x80\x2A\x5F\xD7", 4));
    EXPECT_EQ(Be32(b, 4), 2048u);
    EXPECT_EQ(Be32(b, 8), 1024u);
    EXPECT_EQ(Be32(b, 12), 1024u);
    EXPECT_EQ(Be32(b, 20), b.size());
    // The explicit lengths here and below take the closing zero byte into the comparison, so a
    // field that is not terminated fails.
    EXPECT_EQ(b.substr(24, 5), std::string("V4.5\0", 5));
    EXPECT_EQ(b.substr(32, P("out.cin").size()), P("out.cin"));
    EXPECT_EQ(uint8_t(b[192]), 1);
    EXPECT_EQ(uint8_t(b[193]), 3);
    // There are eight channel slots of 28 bytes from offset 196, with depth at +2, width at +4 and
    // height at +8. Three are used and the other five must read zero; the third slot starts at
    // 252.
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        const size_t at = 196 + 28 * c;
        EXPECT_EQ(uint8_t(b[at + 2]), c < 3 ? 10 : 0);
        EXPECT_EQ(Be32(b, at + 4), c < 3 ? uint32_t(w) : 0u);
        EXPECT_EQ(Be32(b, at + 8), c < 3 ? uint32_t(h) : 0u);
    }
    // Packing: 32-bit words, samples left-justified, as stored.
    EXPECT_EQ(uint8_t(b[681]), 5);
    EXPECT_EQ(b.substr(908, 9), std::string("Software\0", 9));
    EXPECT_EQ(b.substr(940, 7), std::string("v1.0.0\0", 7));
    EXPECT_EQ(b.substr(1024, 12), std::string(12, char(0xFF)));
    // The rate is stored as a big-endian float. Its bits are put in host order as an integer first
    // and then copied, since a numeric conversion would change them.
    const uint32_t rateBits = Be32(b, 1072);
    float rate;
    std::memcpy(&rate, &rateBits, 4);
    EXPECT_EQ(rate, 25.0f);
    // Date and time of writing, in UTC, in both places.
    std::tm utc{};
    gmtime_r(&before, &utc);
    char date[16];
    std::snprintf(date, sizeof date, "%.4d:%.2d:%.2d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    EXPECT_EQ(std::string(b.c_str() + 132), date);
    const std::string clock(b.c_str() + 144);
    int hh = -1, mm = -1, ss = -1;
    char zone[4] = {0};
    // Eight characters of time and the three letters of the zone, with nothing between them, make
    // 11. Reading up to the zero byte also shows that the field is terminated.
    ASSERT_EQ(clock.size(), 11u) << clock;
    EXPECT_EQ(std::sscanf(clock.c_str(), "%2d:%2d:%2d%3s", &hh, &mm, &ss, zone), 4) << clock;
    EXPECT_STREQ(zone, "UTC");
    EXPECT_TRUE(hh >= 0 && hh < 24 && mm >= 0 && mm < 60 && ss >= 0 && ss < 61) << clock;
    EXPECT_EQ(std::string(b.c_str() + 820), date);
    EXPECT_EQ(std::string(b.c_str() + 832), clock);

    // ImageMagick shows our code values (scaled to 16 bits).
    const std::string raw = MagickRgb16(P("out.cin"), P("im.raw"));
    // The size must be exact before the loop, because Sample16 does no bounds check. Adding 32767
    // before the division rounds to the nearest code: 300 becomes 19218 in 16 bits, and (19218 *
    // 1023 + 32767) / 65535 is 300 again.
    ASSERT_EQ(raw.size(), size_t(w) * h * 6);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ((Sample16(raw, w, x, y, c) * 1023 + 32767) / 65535, Ten(x, y, c)) << x << "," << y << "," << c;

    // And back through our reader.
    RynDataVideoImage back;
    // Set before the read to show that the reader keeps the caller's frame number.
    back.SetType64(RynDataVideoImage::kFrameNumber, 4);
    RynDataMedia m;
    ASSERT_EQ(ReadWith<RynFileCin>(P("out.cin"), &back, &m), 0);
    // The image went out as R10k and comes back as R10g, with the same words and without the row
    // padding.
    EXPECT_EQ(back.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code("R10g")));
    EXPECT_EQ(back.Get64(RynDataVideoImage::kFrameNumber), 4);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kRowBytes), w * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(WordAt(back, x, y, true), Word(x, y));
    // The reader gives whole rates in thousandths, so 25/1 returns as 25000/1000: the same rate in
    // other numbers.
    EXPECT_EQ(m.GetTimeBase(RynDataMedia::kFrameRate).GetFrameTimeScale(), 25000);
    EXPECT_EQ(m.GetTimeBase(RynDataMedia::kFrameRate).GetFrameDuration(), 1000);
}

// The white code (each channel's high data value) is 1023, as ImageMagick
// writes it and OpenImageIO reports it; the black code stays 0.
TEST_F(CinTest, WhiteCodeIsTheTenBitMaximumAsImageMagickWritesIt)
{
    ZAV_NEED_TOOLS("convert", "oiiotool");
    RynDataVideoImage image;
    FillR10(image, 8, 4, 12);
    RynDataMedia media;
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(24, 1));
    ASSERT_EQ(WriteWith<RynFileCin>(P("ours.cin"), &image, &media), 0);
    int status = 0;
    zavtest::RunShell("convert -size 8x4 gradient:red-blue -depth 10 '" + P("theirs.cin") + "' 2>&1", &status);
    ASSERT_EQ(status, 0);
    const std::string ours = fmttest::ReadAll(P("ours.cin")), theirs = fmttest::ReadAll(P("theirs.cin"));
    // Guards the substr calls below, which throw when they start past the end of the string. The
    // last one ends at byte 276.
    ASSERT_GE(theirs.size(), 2048u);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const size_t at = 196 + 28 * c;
        EXPECT_EQ(ours.substr(at + 12, 4), theirs.substr(at + 12, 4));   // low data
        EXPECT_EQ(ours.substr(at + 20, 4), theirs.substr(at + 20, 4));   // high data
    }
    // Equal bytes alone would also pass if both files held the same wrong number, so oiiotool
    // reports the values of both.
    for (const char* name : {"ours.cin", "theirs.cin"}) {
        SCOPED_TRACE(name);
        const std::string info = zavtest::RunShell("oiiotool --info -v '" + P(name) + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << info;
        EXPECT_NE(info.find("cineon:HighData: 1023, 1023, 1023"), std::string::npos) << info;
        EXPECT_NE(info.find("cineon:LowData: 0, 0, 0"), std::string::npos) << info;
    }
}

TEST_F(CinTest, ReadsImageMagickFilesPixelExactInBothByteOrders)
{
    const int w = 40, h = 18;
    int status = 0;
    zavtest::RunShell("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                     " gradient:'#ff2000-#10a0ff' -depth 10 '" + P("im.cin") + "' 2>&1",
                 &status);
    ASSERT_EQ(status, 0);
    const std::string raw = MagickRgb16(P("im.cin"), P("im.raw"));
    ASSERT_EQ(raw.size(), size_t(w) * h * 6);

    // The little-endian form of the same file: header numbers and words reversed.
    std::string le = fmttest::ReadAll(P("im.cin"));
    // The offset has to be read before the flips, since Be32 would misread it afterwards: 2048
    // reversed is 524288.
    const uint32_t offset = Be32(le, 4);
    std::string magic = le.substr(0, 4);
    le.replace(0, 4, std::string(magic.rbegin(), magic.rend()));
    auto flip = [&](size_t o) { std::reverse(le.begin() + long(o), le.begin() + long(o) + 4); };
    // These are the header's lengths and offsets, the first channel's width and height, and the
    // frame rate. Other multi-byte fields keep their big-endian form, so a check that relies on
    // one of them needs its offset added here.
    for (size_t o : {4u, 8u, 12u, 16u, 20u, 200u, 204u, 1072u})
        flip(o);
    for (size_t o = offset; o + 4 <= le.size(); o += 4)
        flip(o);
    fmttest::WriteAll(P("le.cin"), le);

    for (const char* name : {"im.cin", "le.cin"}) {
        SCOPED_TRACE(name);
        // The reader leaves the words in file order and tells the two forms apart by the pixel
        // code, so the swap depends on the file. Both are compared with the decode of the one
        // big-endian file.
        const bool big = std::string(name) == "im.cin";
        RynDataVideoImage image;
        RynDataMedia m;
        ASSERT_EQ(ReadWith<RynFileCin>(P(name), &image, &m), 0);
        EXPECT_EQ(image.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code(big ? "R10g" : "r10g")));
        ASSERT_EQ(image.Get64(RynDataVideoImage::kWidth), w);
        ASSERT_EQ(image.Get64(RynDataVideoImage::kHeight), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t word = WordAt(image, x, y, big);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ((word >> (22 - 10 * c)) & 1023, uint32_t((Sample16(raw, w, x, y, c) * 1023 + 32767) / 65535))
                        << x << "," << y << "," << c;
            }
    }
}

TEST_F(CinTest, FrameRatesAreRoundedSnappedOrDefaulted)
{
    // A rate of zero, NaN, 0.5 or 120 falls back to 24, while 100 is still accepted. NaN needs its
    // own case because it compares false with any limit. Rates near the NTSC ones snap to a
    // duration of 1001, so 29.97 gives 30000/1001 and not 29970/1000.
    struct Case {
        float fps;
        int64_t scale, duration;
    } cases[] = {
        {0.0f, 24000, 1000},   {std::nanf(""), 24000, 1000}, {120.0f, 24000, 1000}, {0.5f, 24000, 1000},
        {29.97f, 30000, 1001}, {23.976f, 24000, 1001},       {25.0f, 25000, 1000},  {100.0f, 100000, 1000},
    };
    for (const Case& c : cases) {
        int64_t s = 0, d = 0;
        CinRateToTimeBase(c.fps, &s, &d);
        EXPECT_EQ(s, c.scale) << c.fps;
        EXPECT_EQ(d, c.duration) << c.fps;
    }
}

TEST_F(CinTest, LongPathsFillTheNameFieldsWithoutSpilling)
{
    // The 90 letters, the slash before them and "/frame.cin" already make 101 characters, so the
    // path overfills the 100-byte fields wherever the temporary folder lies.
    const std::string folder = P(std::string(90, 'd'));
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    const std::string path = folder + "/frame.cin";
    ASSERT_GT(path.size(), 100u);
    RynDataVideoImage image;
    FillR10(image, 4, 2, 0);
    ASSERT_EQ(WriteWith<RynFileCin>(path, &image), 0);
    const std::string b = fmttest::ReadAll(path);
    // All 100 bytes belong to the path, with no room for a closing zero. The dates start right
    // behind, at 132 and 820, where a fifth character of ':' shows that the year was not
    // overwritten.
    EXPECT_EQ(b.substr(32, 100), path.substr(0, 100));
    EXPECT_EQ(b.substr(720, 100), path.substr(0, 100));
    EXPECT_EQ(b[132 + 4], ':');   // the date follows untouched
    EXPECT_EQ(b[820 + 4], ':');
}

TEST_F(CinTest, RefusesDamagedFilesAndOtherCodes)
{
    RynDataVideoImage image;
    FillR10(image, 16, 4, 0);
    ASSERT_EQ(WriteWith<RynFileCin>(P("good.cin"), &image), 0);
    const std::string good = fmttest::ReadAll(P("good.cin"));
    auto be = [](uint32_t v) { v = __builtin_bswap32(v); return std::string(reinterpret_cast<const char*>(&v), 4); };
    // Offsets 198, 200 and 204 are the first channel's depth, width and height. The huge height
    // would need far more than 32 bits for its byte count. The two cut cases put the magic back
    // over itself, so the length is all that differs.
    const std::vector<stilltest::Damage> cases = {
        {"magic", 0, "ABCD", 0},
        {"12-bit channel", 198, std::string(1, char(12)), 0},
        {"zero width", 200, be(0), 0},
        {"huge height", 204, be(0x7FFFFFFF), 0},
        {"data offset past the file", 4, be(0x7FFFFFF0), 0},
        {"image cut short", 0, "\x80\x2A\x5F\xD7", good.size() - 1},
        {"header cut short", 0, "\x80\x2A\x5F\xD7", 1000},
    };
    stilltest::ExpectDamagedAnswers(good, cases, P("bad.cin"), [](const std::string& path) {
        RynDataVideoImage back;
        return ReadWith<RynFileCin>(path, &back);
    });
    for (uint32_t code : {RynFourcc::Code("r10k"), RynFourcc::Code("2vuy")}) {
        RynDataVideoImage other;
        FillR10(other, 4, 4, 0);
        // Replaces the R10k set by FillR10 and leaves the sizes and words as they were, so the
        // code is the only ground for the answer 3. "r10k" differs from the accepted code by
        // letter case alone.
        other.SetType64(RynDataVideoImage::kPixelFormat, code);
        EXPECT_EQ(WriteWith<RynFileCin>(P("other.cin"), &other), 3) << code;
    }
}

} // namespace
