// DNG files checked against dcraw and exiftool: ours open in both with the
// raster, CFA, camera, time code and rate we wrote, and dcraw's raw values
// are our packed 10-bit samples. A 12-bit DNG laid out by Python is read
// with its samples, rate and time code; the rate decides the code and time
// code counting; a 16-bit DNG reads as dcraw decodes it; big-endian,
// multi-strip, compressed, other depths and damaged files are refused at open.
#include "StillTestSupport.h"
#include "base/common/ZAVTimeBase.h"
#include "media/core/DngTiffCursor.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/stills/RynFileDng.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using stilltest::ReadWith;
using stilltest::WriteWith;

// Neighbouring samples differ by 37 across and 101 down, so a shift by one column or row shows.
// The mask wraps larger sums into ten bits: the last sample of a 48 x 24 raster is 4067, stored as
// 995.
uint16_t SensorSample(int x, int y) { return uint16_t((x * 37 + y * 101 + 5) & 1023); }

// Samples packed most significant bit first, as DNG stores them.
std::string PackTen(int width, int height)
{
    // Samples 5 and 42 give the bytes 01 42 and four bits that wait for the next sample. At most
    // 17 bits are in use at once, so older ones can fall off the top of acc without harm. Bits
    // left over at the end are dropped, and rows are not aligned to bytes; the callers use widths
    // that are multiples of 4, where a row fills whole bytes.
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            acc = (acc << 10) | SensorSample(x, y);
            bits += 10;
            while (bits >= 8) {
                out.push_back(char((acc >> (bits - 8)) & 0xFF));
                bits -= 8;
            }
        }
    return out;
}

// The top byte is widened to uint32_t before its shift because 0x80 or more would reach the sign
// bit of an int. There is no bounds check.
uint32_t Le32(const std::string& b, size_t o) { return uint8_t(b[o]) | (uint8_t(b[o + 1]) << 8) | (uint8_t(b[o + 2]) << 16) | (uint32_t(uint8_t(b[o + 3])) << 24); }

// A framework image of W x H (a sensor raster of 2W x 2H) holding `samples`.
void FillRaw(RynDataVideoImage& image, uint32_t code, int width, int height, const std::string& samples,
             const ZAVTimeBase& rate, int64_t frame, int perTimeCode, bool drop)
{
    image.SetType64(RynDataVideoImage::kWidth, width);
    image.SetType64(RynDataVideoImage::kHeight, height);
    image.SetType64(RynDataVideoImage::kPixelFormat, code);
    // A row is one sensor line: two samples for each framework pixel, ten bits each, so width 24
    // gives 60 bytes.
    image.SetType64(RynDataVideoImage::kRowBytes, width * 2 * 10 / 8);
    // The byte count comes from the samples and not from the raster, so the caller must pass 2W x
    // 2H packed samples. For 24 x 12 that is 1440 bytes.
    image.SetType64(RynDataVideoImage::kPixelBytes, int64_t(samples.size()));
    std::memcpy(stilltest::Pixels(image), samples.data(), samples.size());
    image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, rate);
    image.SetType64(RynDataVideoImage::kFrameNumber, frame);
    // The number of frames that share one time-code frame. The rate passed in is that of the
    // sequence divided by this number.
    image.SetType64(RynDataVideoImage::kRateMultiplier, perTimeCode);
    image.SetType64(RynDataVideoImage::kDropFrame, drop);
}

class DngTest : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return tmp.path + "/" + name; }
    fmttest::TempFolder tmp;
};

TEST_F(DngTest, WrittenFileOpensInDcrawAndExiftoolWithOurSamples)
{
    const int W = 24, H = 12;   // a sensor raster of 48 x 24 (dcraw takes nothing below 22 lines)
    const std::string samples = PackTen(2 * W, 2 * H);
    RynDataVideoImage image;
    FillRaw(image, RynFourcc::Code("c059"), W, H, samples, ZAVTimeBase(60000, 1001), 10, 2, false);
    RynDataMedia media;
    // Frame 10 at two frames per step adds 5, giving 216005. Halved for the 30-count time code
    // that is 108002, which is 3600 seconds and 2 frames.
    media.SetType64(RynDataMedia::kFirstTimeCode, 216000); // 01:00:00:00 in 59.94 frames (time code counts their pairs)
    ASSERT_EQ(WriteWith<RynFileDng>(P("out.dng"), &image, &media), 0);
    const std::string b = fmttest::ReadAll(P("out.dng"));
    ASSERT_EQ(b.size(), 4096 + samples.size());
    EXPECT_EQ(b.substr(0, 680).substr(446, 10), std::string("ZAV Pelor\0", 10));
    // The directory starts at 8 with a two-byte count, and its entries of 12 bytes start at 10
    // with the value 8 bytes in. Entry n therefore has its value at 10 + 12 * n + 8: 30 is entry
    // 1, the width, and 102 is entry 7, the strip offset. A new entry placed before these would
    // move them all.
    EXPECT_EQ(Le32(b, 30), 48u);
    EXPECT_EQ(Le32(b, 42), 24u);
    EXPECT_EQ(Le32(b, 54), 10u);
    EXPECT_EQ(Le32(b, 102), 4096u);
    EXPECT_EQ(Le32(b, 150), samples.size());
    EXPECT_EQ(Le32(b, 472), 48u);
    EXPECT_EQ(Le32(b, 476), 24u);
    // The active area ends with its bottom and right edges, so the height comes before the width,
    // the reverse of the crop size at 472.
    EXPECT_EQ(Le32(b, 656), 24u);
    EXPECT_EQ(Le32(b, 660), 48u);
    EXPECT_EQ(Le32(b, 672), 120000u);   // two frames a time-code frame: the sensor's rate
    EXPECT_EQ(Le32(b, 676), 1001u);
    // Frame 10 of a 119.88 sequence is frame 5 at 59.94: 01:00:00:02.
    EXPECT_EQ(b.substr(664, 4), std::string("\x02\x00\x00\x01", 4));
    // The header ends at 680 and the samples start at 4096. The gap must be all zero, so stray
    // buffer contents there would show.
    EXPECT_EQ(b.substr(680, 4096 - 680), std::string(4096 - 680, '\0'));
    EXPECT_EQ(b.substr(4096), samples);

    int status = 0;
    const std::string info = zavtest::RunShell("dcraw -i -v '" + P("out.dng") + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_NE(info.find("Camera: ZAV Pelor"), std::string::npos) << info;
    EXPECT_NE(info.find("DNG Version: 1.2.0.0"), std::string::npos) << info;
    EXPECT_NE(info.find("Full size:     48 x 24"), std::string::npos) << info;
    // Agrees with the CFA pattern 1 2 0 1 that exiftool prints below, where 0 is red, 1 green and
    // 2 blue.
    EXPECT_NE(info.find("Filter pattern: GB/RG"), std::string::npos) << info;
    // dcraw's document mode gives the raw samples as 16-bit big-endian PGM.
    zavtest::RunShell("dcraw -D -4 -j -t 0 -c '" + P("out.dng") + "' > '" + P("raw.pgm") + "' 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    const std::string pgm = fmttest::ReadAll(P("raw.pgm"));
    // A maximum of 65535 means two bytes a sample. The values themselves are not scaled up, so the
    // loop can compare them directly with the 10-bit samples.
    const std::string head = "P5\n48 24\n65535\n";
    ASSERT_EQ(pgm.substr(0, head.size()), head);
    ASSERT_EQ(pgm.size(), head.size() + 48 * 24 * 2);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 48; ++x) {
            const size_t o = head.size() + (size_t(y) * 48 + x) * 2;
            ASSERT_EQ((uint8_t(pgm[o]) << 8) | uint8_t(pgm[o + 1]), SensorSample(x, y)) << x << "," << y;
        }

    // dcraw also demosaics it into a picture of the sensor's size.
    zavtest::RunShell("dcraw -4 -c '" + P("out.dng") + "' > '" + P("rgb.ppm") + "' 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    const std::string ppm = fmttest::ReadAll(P("rgb.ppm"));
    EXPECT_EQ(ppm.substr(0, 15), "P6\n48 24\n65535\n");
    // Fifteen bytes of header, then three 16-bit channels for each of the 48 x 24 sensor
    // positions.
    EXPECT_EQ(ppm.size(), 15 + 48 * 24 * 6u);

    const std::string tags = zavtest::RunShell("exiftool -s '" + P("out.dng") + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << tags;
    // The padding between name and value is part of each search string, so these depend on the
    // column layout of exiftool's short output.
    for (const char* want : {"UniqueCameraModel               : ZAV Pelor", "ImageWidth                      : 48",
                             "ImageHeight                     : 24", "BitsPerSample                   : 10",
                             "PhotometricInterpretation       : Color Filter Array", "DNGVersion                      : 1.2.0.0",
                             "CFAPattern2                     : 1 2 0 1", "WhiteLevel                      : 1023",
                             "DefaultCropSize                 : 48 24", "ActiveArea                      : 0 0 24 48",
                             "FrameRate                       : 119.88", "TimeCodes                       : 01:00:00.02"}) {
        EXPECT_NE(tags.find(want), std::string::npos) << want << "\n" << tags;
    }

    // And back through our reader: 119.88 is a high-rate file.
    RynDataVideoImage back;
    // An odd number picks the second frame of a pair, which the time code in the file cannot tell
    // apart from the first.
    back.SetType64(RynDataVideoImage::kFrameNumber, 3);
    RynDataMedia m;
    ASSERT_EQ(ReadWith<RynFileDng>(P("out.dng"), &back, &m), 0);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code("C10h")));
    // The reader reports the sensor raster, 48 samples wide, and not the 24 framework pixels that
    // were written. A line is then 48 * 10 / 8 = 60 bytes.
    EXPECT_EQ(back.Get64(RynDataVideoImage::kWidth), 48);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kRowBytes), 60);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kRateMultiplier), 2);
    // The file says 120000/1001. For a high-rate file the reader halves that and reports the other
    // half through the rate multiplier of 2.
    ZAVTimeBase tb = back.GetTimeBase(RynDataVideoImage::kFrameRate);
    EXPECT_EQ(tb.GetFrameTimeScale(), 60000);
    EXPECT_EQ(tb.GetFrameDuration(), 1001);
    // The file's 01:00:00:02 is pair 108002, which is 216004 in single 59.94 frames.
    EXPECT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), 216000 + 4);   // the time code names the pair
    EXPECT_EQ(back.Get64(RynDataVideoImage::kTimeCode), 216000 + 4 + 1);   // an odd frame is the second of its pair
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stilltest::Pixels(back)), samples.size()), samples);
}

TEST_F(DngTest, HeaderNumbersForTheCameraRasterAndRates)
{
    // 1920 x 1080 framework pixels: the camera's UHD sensor raster.
    const std::string samples(size_t(3840) * 2160 * 10 / 8, '\x5A');
    RynDataVideoImage image;
    // With one frame per time-code frame the rate goes into the file undoubled, unlike in the test
    // above.
    FillRaw(image, RynFourcc::Code("c059"), 1920, 1080, samples, ZAVTimeBase(60000, 1001), 0, 1, false);
    ASSERT_EQ(WriteWith<RynFileDng>(P("uhd.dng"), &image), 0);
    std::string b = fmttest::ReadAll(P("uhd.dng"));
    EXPECT_EQ(Le32(b, 30), 3840u);
    EXPECT_EQ(Le32(b, 42), 2160u);
    EXPECT_EQ(Le32(b, 150), 10368000u);
    EXPECT_EQ(Le32(b, 672), 60000u);
    EXPECT_EQ(Le32(b, 676), 1001u);

    // Drop-frame time code: bit 0x40 at 29.97 only.
    RynFileDng module;
    // The semicolon in the text marks drop frame. The frame byte is binary-coded decimal, 0x04 for
    // frame 4, and the flag adds 0x40 to make 0x44. The flag needs both the semicolon and the
    // 29.97 rate, so the 25 fps case stays at 0x04.
    struct Case {
        const char* text;
        int64_t num, den;
        uint8_t frames;
    } cases[] = {{"01:02:03;04", 30000, 1001, 0x44}, {"01:02:03;04", 25, 1, 0x04}, {"01:02:03:04", 30000, 1001, 0x04}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + std::string(" at ") + std::to_string(c.num));
        // The module is driven directly here so that the time code can be given as text. The io
        // object is attached before Open, and both are closed before the file is read back.
        auto io = fmttest::OpenIo(P("tc.dng"), true);
        ASSERT_TRUE(io);
        RynFileDng dng;
        fmttest::Attach(dng, *io, P("tc.dng"), true);
        ASSERT_EQ(dng.Open(), 0);
        const std::string tiny = PackTen(4, 2);
        ASSERT_EQ(dng.WriteFrame(tiny.data(), tiny.size(), 10, 2, 1, c.text, c.num, c.den), 0);
        dng.Close();
        io->Close();
        b = fmttest::ReadAll(P("tc.dng"));
        // The bytes run from frames to hours, so 01:02:03 appears backwards after the frame byte.
        EXPECT_EQ(b.substr(664, 4), std::string(1, char(c.frames)) + "\x03\x02\x01");
        RynDataVideoImage back;
        RynDataMedia m;
        ASSERT_EQ(ReadWith<RynFileDng>(P("tc.dng"), &back, &m), 0);
        // The reader takes every 29.97 file as drop frame; the bit is not read.
        EXPECT_EQ(m.Get64(RynDataMedia::kDropFrame), c.num == 30000 ? 1 : 0);
    }

    // The rate read decides the code, line bytes and time-code counting.
    struct Rate {
        // The rate put into the file comes first, then what the reader must make of it. Both 59.94
        // and the 120 rates count two frames per time code, but the 120 rates also become C10h and
        // have their scale halved: 120/1 gives 60, while 60000/1001 stays 60000.
        int64_t num, den;
        const char* code;
        int64_t scale;
        int64_t perTimeCode;
    } rates[] = {{25, 1, "C10s", 25, 1}, {60000, 1001, "C10s", 60000, 2}, {120000, 1001, "C10h", 60000, 2},
                 {120, 1, "C10h", 60, 2}, {24000, 1001, "C10s", 24000, 1}};
    const std::string tiny = PackTen(4, 2);
    for (const Rate& r : rates) {
        SCOPED_TRACE(r.num);
        // The file is put together by hand from the writer's own header template, so the reader is
        // tested with rates that did not pass through the writer.
        b = std::string(reinterpret_cast<const char*>(RynFileDng::Template()), 680) + std::string(4096 - 680, '\0') + tiny;
        // Replaces exactly four bytes, so the offsets behind them do not move. The value is copied
        // in host order, which has to be little-endian like the file.
        auto put32 = [&](size_t o, uint32_t v) { b.replace(o, 4, std::string(reinterpret_cast<const char*>(&v), 4)); };
        put32(30, 4);
        put32(42, 2);
        put32(102, 4096);
        put32(150, uint32_t(tiny.size()));
        put32(672, uint32_t(r.num));
        put32(676, uint32_t(r.den));
        fmttest::WriteAll(P("rate.dng"), b);
        RynDataVideoImage back;
        RynDataMedia m;
        ASSERT_EQ(ReadWith<RynFileDng>(P("rate.dng"), &back, &m), 0);
        EXPECT_EQ(m.Get64(RynDataMedia::kVideoCode),
                  int64_t(RynFourcc::Code(r.code[0] == 'C' && r.code[3] == 'h' ? "C10h" : "C10s")));
        // Four samples of ten bits fill 5 bytes exactly.
        EXPECT_EQ(m.Get64(RynDataMedia::kRowBytes), 5);
        EXPECT_EQ(m.GetTimeBase(RynDataMedia::kFrameRate).GetFrameTimeScale(), r.scale);
        EXPECT_EQ(m.Get64(RynDataMedia::kRateMultiplier), r.perTimeCode);
    }
}

TEST_F(DngTest, ReadsATwelveBitDngLaidOutByPython)
{
    // A minimal little-endian DNG written with struct: its directory after
    // the samples, 12-bit samples, 25 fps and time code 10:20:30:12.
    const std::string program = R"(import struct, numpy as np
w, h = 6, 4
v = (np.arange(w * h, dtype=np.uint32) * 157 + 9) % 4096
packed = bytearray()
for i in range(0, w * h, 2):
    a, b = int(v[i]), int(v[i + 1])
    packed += bytes([a >> 4, ((a & 15) << 4) | (b >> 8), b & 255])
data_at = 8
ifd_at = data_at + len(packed)
entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 12), (259, 3, 1, 1), (262, 3, 1, 32803),
           (273, 4, 1, data_at), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(packed)),
           (50706, 1, 4, 0x00000201), (51043, 1, 8, None), (51044, 10, 1, None)]
extra_at = ifd_at + 2 + 12 * len(entries) + 4
body = b''
extras = b''
for tag, typ, count, value in entries:
    if tag == 51043:
        body += struct.pack('<HHII', tag, typ, count, extra_at + len(extras)); extras += bytes([0x12, 0x30, 0x20, 0x10, 0, 0, 0, 0])
    elif tag == 51044:
        body += struct.pack('<HHII', tag, typ, count, extra_at + len(extras)); extras += struct.pack('<ii', 25, 1)
    elif typ == 3:
        body += struct.pack('<HHIHH', tag, typ, count, value, 0)
    else:
        body += struct.pack('<HHII', tag, typ, count, value)
f = b'II' + struct.pack('<HI', 42, ifd_at) + bytes(packed) + struct.pack('<H', len(entries)) + body + struct.pack('<I', 0) + extras
open(')" + P("py.dng") + R"(', 'wb').write(f)
open(')" + P("py.raw") + R"(', 'wb').write(bytes(packed))
)";
    int status = 0;
    const std::string made = stilltest::Python(program, &status);
    ASSERT_EQ(status, 0) << made;
    const std::string packed = fmttest::ReadAll(P("py.raw"));
    // 24 samples of 12 bits, two to every three bytes. The directory therefore starts at 8 + 36 =
    // 44, and the reader has to follow the offset in the file's head instead of expecting the
    // writer's layout.
    ASSERT_EQ(packed.size(), 36u);
    RynDataVideoImage back;
    back.SetType64(RynDataVideoImage::kFrameNumber, 2);
    RynDataMedia m;
    ASSERT_EQ(ReadWith<RynFileDng>(P("py.dng"), &back, &m), 0);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code("C12s")));
    EXPECT_EQ(back.Get64(RynDataVideoImage::kWidth), 6);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kHeight), 4);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kRowBytes), 9);
    EXPECT_EQ(m.GetTimeBase(RynDataMedia::kFrameRate).GetFrameTimeScale(), 25);
    // The four time-code bytes are binary-coded decimal from frames up to hours. 10:20:30 is 37230
    // seconds, and at 25 fps plus 12 frames that gives 930762.
    EXPECT_EQ(m.Get64(RynDataMedia::kFirstTimeCode), ((10 * 60 + 20) * 60 + 30) * 25 + 12);
    // Frame number 2 is not added: at one frame per time code, the code stored in the file already
    // names this frame.
    EXPECT_EQ(back.Get64(RynDataVideoImage::kTimeCode), m.Get64(RynDataMedia::kFirstTimeCode));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stilltest::Pixels(back)), packed.size()), packed);
}

// A 16-bit DNG opens as 16-bit samples ('C16s', two bytes a sample) and
// every sample reads as dcraw's raw decode of the file has it.
TEST_F(DngTest, ReadsSixteenBitSamplesAsDcrawDecodesThem)
{
    ZAV_NEED_TOOLS("dcraw");
    int status = 0;
    const std::string made = stilltest::Python(stilltest::SixteenBitDngProgram(P("sixteen.dng")), &status);
    ASSERT_EQ(status, 0) << made;
    const std::string pgm = zavtest::RunShell("dcraw -D -4 -c '" + P("sixteen.dng") + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << pgm;
    const std::string header = "P5\n32 24\n65535\n";
    ASSERT_EQ(pgm.substr(0, header.size()), header);
    // Makes sure that the loop below stays inside dcraw's output.
    ASSERT_EQ(pgm.size(), header.size() + 32 * 24 * 2);
    RynDataVideoImage back;
    RynDataMedia m;
    ASSERT_EQ(ReadWith<RynFileDng>(P("sixteen.dng"), &back, &m), 0);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kPixelFormat), int64_t(RynFourcc::Code("C16s")));
    EXPECT_EQ(back.Get64(RynDataVideoImage::kWidth), 32);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kHeight), 24);
    EXPECT_EQ(back.Get64(RynDataVideoImage::kRowBytes), 64);
    // The line size known to the pixel code has to agree with the one the reader reports, 32
    // samples of two bytes.
    EXPECT_EQ(RynFourcc(RynFourcc::Code("C16s")).GetLineBytes(32), 64u);
    EXPECT_EQ(m.GetTimeBase(RynDataMedia::kFrameRate).GetFrameTimeScale(), 24);
    const uint8_t* p = stilltest::Pixels(back);
    for (int i = 0; i < 32 * 24; ++i) {
        // dcraw's samples are big-endian, the file's little-endian.
        const int theirs = uint8_t(pgm[header.size() + 2 * i]) << 8 | uint8_t(pgm[header.size() + 2 * i + 1]);
        ASSERT_EQ(p[2 * i] | p[2 * i + 1] << 8, theirs) << "sample " << i;
    }
}

TEST_F(DngTest, RefusesWhatItCannotRead)
{
    const std::string tiny = PackTen(8, 4);
    RynDataVideoImage image;
    // 4 x 2 framework pixels match the 8 x 4 samples packed above. The good file is then 4096 + 40
    // = 4136 bytes long.
    FillRaw(image, RynFourcc::Code("C025"), 4, 2, tiny, ZAVTimeBase(25, 1), 0, 1, false);
    ASSERT_EQ(WriteWith<RynFileDng>(P("good.dng"), &image), 0);
    const std::string good = fmttest::ReadAll(P("good.dng"));
    auto le32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // Several values sit just past a limit. A directory at 4090 has room for its count but not for
    // one entry before 4096. Time codes at 4095 would run over the header's end. A strip at 4097
    // would end one byte after the file. Entry 34 holds the time codes and entry 4 the
    // compression. Where "II" is written over itself, the cut length is the damage.
    const std::vector<stilltest::Damage> cases = {
        {"big-endian", 0, std::string("MM\0\x2A", 4), 0, 5},
        {"not a TIFF", 0, "GIF8", 0, 5},
        {"directory past the header", 4, le32(5000), 0, 5},
        {"directory cut by the header end", 4, le32(4090), 0, 5},
        {"entry count past the header", 8, std::string("\xFF\x7F", 2), 0, 5},
        {"tag and type zero", 10, std::string(4, '\0'), 0, 5},
        {"time codes outside the header", 10 + 12 * 34 + 8, le32(4095), 0, 5},
        {"strip past the file", 102, le32(4097), 0, 5},
        {"strip byte count past the file", 150, le32(0x7FFFFFFF), 0, 5},
        {"samples cut short", 0, "II", good.size() - 1, 5},
        {"only half the raster in strip 0", 150, le32(uint32_t(tiny.size() / 2)), 0, 5},
        {"14-bit samples", 54, le32(14), 0, 5},
        {"compressed samples", 10 + 12 * 4 + 8, le32(7), 0, 5},
        {"file cut inside the header", 0, "II", 300, 5},
    };
    // A new image is used for every damaged file, so nothing read from one can carry over to the
    // next.
    stilltest::ExpectDamagedAnswers(good, cases, P("bad.dng"), [](const std::string& path) {
        RynDataVideoImage back;
        return ReadWith<RynFileDng>(path, &back);
    });
    // The cursor never reads past its bytes.
    const uint8_t two[2] = {1, 2};
    DngTiffCursor cursor;
    cursor.data = two;
    cursor.size = 2;
    // The argument is a TIFF type, not a byte count: 4 is a 32-bit value, 3 a 16-bit one and 1 a
    // byte. Two bytes are too few for type 4, so the answer is 0 and the position must stay, since
    // the next call still reads both bytes, low one first. After that nothing is left and even a
    // single byte reads as 0.
    EXPECT_EQ(cursor.ReadValue(4), 0u);
    EXPECT_EQ(cursor.ReadValue(3), 0x0201u);
    EXPECT_EQ(cursor.ReadValue(1), 0u);
}

} // namespace
