// Line-21 waveform: our captioner draws byte pairs into a 720x486 UYVY frame;
// ffmpeg's readeia608 filter and our own reader must read the same pairs.
#include "captions/CVRDCaptionDecoder608.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CVRDLine21Captioner.h"
#include "captions/Line21Types.h"
#include "captions/CaptionSdkBridge.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Checks the drawing and reading of caption byte pairs as a luma waveform. A captioner draws a
// pair into a 1440-byte UYVY line, which a test either reads back directly, damages first, or
// copies into a frame made here, black with neutral chroma. The frame rows that matter are 1 for
// field 1 and 2 for field 2. EncodeLine reuses its line buffer, so a line must be copied before
// the next pair is drawn. The static reader reports to the default log, which tests redirect
// through a guard, while a captioner object can have its own stream and mask.
std::vector<uint8_t> BlackFrame()
{
    std::vector<uint8_t> frame(720 * 486 * 2);
    for (size_t i = 0; i < frame.size(); i += 2)
    {
        frame[i] = 0x80;
        frame[i + 1] = 16;
    }
    return frame;
}

// The process id keeps test runs that go on at the same time from sharing files.
std::string OutPath(const std::string& leaf)
{
    return std::string(ZAV_TEST_OUT) + "/line21-" + std::to_string(getpid()) + "-" + leaf;
}

// Restores the library default log settings after a test that changes them.
// Diagnostics go to its log stream while it lives.
struct DefaultLogGuard
{
    std::ostringstream log;
    // These initialisers run before the constructor body, so they save the old settings before the
    // stream is replaced.
    uint64_t mask = GetDefaultLogMask();
    std::ostream* stream = GetDefaultLogStream();
    DefaultLogGuard() { SetDefaultLogStream(&log); }
    ~DefaultLogGuard()
    {
        // Members are destroyed after this body has run. Putting the old stream back here means
        // the default log does not point at a dead string stream.
        SetDefaultLogMask(mask);
        SetDefaultLogStream(stream);
    }
};
}  // namespace

TEST(Line21, FfmpegReadsThePairsWeDraw)
{
    // Every byte value with odd parity appears as a first and a second byte.
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    // The second byte runs backwards, so 128 pairs are enough to cover both positions. For v = 0
    // the pair is 0x80 and 0x7F: zero needs the parity bit, while 127 already has seven ones.
    for (int v = 0; v < 128; ++v)
        pairs.emplace_back(AddOddParity608(uint8_t(v)), AddOddParity608(uint8_t(127 - v)));
    const std::string raw = OutPath("frames.uyvy");
    const std::string meta = OutPath("meta.txt");
    {
        // The inner scope closes and flushes the file before ffmpeg opens it.
        std::ofstream out(raw, std::ios::binary);
        CVRDLine21Captioner captioner;
        // Two pairs go into one frame, one per field, which gives 64 frames. The pair count has to
        // stay even, as the inner loop reads i + 1 without a check.
        for (size_t i = 0; i < pairs.size(); i += 2)
        {
            std::vector<uint8_t> frame = BlackFrame();
            for (size_t f = 0; f < 2; ++f)
            {
                const uint8_t* line = captioner.EncodeLine(pairs[i + f].first, pairs[i + f].second);
                std::copy(line, line + 1440, frame.begin() + 1440 * (1 + f));  // field 1 row 1, field 2 row 2
            }
            out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
        }
    }
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -f rawvideo -pix_fmt uyvy422 -s 720x486 -i '" +
                                raw + "' -vf readeia608,metadata=mode=print:file='" + meta + "' -f null - 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::ifstream in(meta);
    std::vector<std::string> seen;
    std::string line;
    // The filter's results are printed as one key and value per line. The text after ".cc=" is
    // kept, in the order of the frames and of the fields within them, which must match the order
    // of the pairs.
    while (std::getline(in, line))
        if (line.find(".cc=") != std::string::npos)
            seen.push_back(line.substr(line.find(".cc=") + 4));
    ASSERT_EQ(pairs.size(), seen.size());
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        char expected[16];
        // The parity bits are part of the expected value, so a lost top bit shows up as well.
        std::snprintf(expected, sizeof(expected), "0x%02X%02X", pairs[i].first, pairs[i].second);
        EXPECT_EQ(expected, seen[i]) << "pair " << i;
    }
    // A failed ASSERT returns before this point, which leaves the files in the output directory to
    // look at.
    std::remove(raw.c_str());
    std::remove(meta.c_str());
}

TEST(Line21, OwnReaderReadsEveryPair)
{
    CVRDLine21Captioner captioner;
    for (int b1 = 0; b1 < 256; ++b1)
        for (int b2 : {0x00, 0x80, 0x55, 0xAA, 0xFF, b1 ^ 0x5A})
        {
            const uint8_t* line = captioner.EncodeLine(uint8_t(b1), uint8_t(b2));
            uint8_t r1 = 0, r2 = 0;
            ASSERT_TRUE(CVRDLine21Captioner::DecodeCCBytes_NTSC(line, r1, r2));
            ASSERT_EQ(b1, r1);
            ASSERT_EQ(b2, r2);
        }
}

TEST(Line21, DrawnLineShape)
{
    CVRDLine21Captioner captioner;
    EXPECT_EQ(277, captioner.InitLine());
    const uint8_t* line = captioner.EncodeLine(0x80, 0x80);
    for (int i = 0; i < 720; ++i)
        ASSERT_EQ(0x80, line[2 * i]) << "chroma stays neutral";
    // The reader's threshold is 71 (0x47), which lies between these two samples, so it reports the
    // first clock edge at pixel 20.
    EXPECT_EQ(61, line[2 * 20 + 1]);
    EXPECT_EQ(74, line[2 * 21 + 1]);
    // Byte 1 = 0x80: bit 0 low after the start bit, bit 7 high.
    EXPECT_EQ(16, line[2 * 291 + 1]);
    // Bits go out lowest first, 27 pixels apart. Bit 7 of the first byte is therefore sampled at
    // 291 + 189 = 480, and bit 7 of the second at 291 + 27 * 15 = 696.
    EXPECT_EQ(126, line[2 * (291 + 27 * 7) + 1]);
    // Bit 7 of byte 2 is high: the line ends falling at 708-710, black after.
    EXPECT_EQ(106, line[2 * 708 + 1]);
    EXPECT_EQ(71, line[2 * 709 + 1]);
    EXPECT_EQ(36, line[2 * 710 + 1]);
    EXPECT_EQ(16, line[2 * 711 + 1]);
}

TEST(Line21, SearchPositionsAndNotes)
{
    DefaultLogGuard guard;
    std::ostringstream& log = guard.log;
    // The two mask bits together turn on the notes compared below.
    SetDefaultLogMask(0x100 | 0x400);
    CVRDLine21Captioner captioner;
    uint8_t b1 = 0, b2 = 0;
    ASSERT_TRUE(CVRDLine21Captioner::DecodeCCBytes_NTSC(captioner.EncodeLine(0xC1, 0xC2), b1, b2));
    const std::string text = log.str();
    EXPECT_NE(text.find("## NOTE:  FindFirstDataBit_NTSC:  Found first clock edge at pixel 20\n"), std::string::npos);
    EXPECT_NE(text.find("## NOTE:  FindFirstDataBit_NTSC:  Confirmed 7 cycles of clock run-in\n"), std::string::npos);
    // The positions hang together in steps of one bit: 183 + 3 * 27 = 264 is the third start bit
    // and 183 + 4 * 27 = 291 the first data bit.
    EXPECT_NE(text.find("The leading edge of the last clock cycle is at pixel 183\n"), std::string::npos);
    EXPECT_NE(text.find("first data bit is at pixel 291\n"), std::string::npos);
    // 0xC1 is 'A' (0x41) with its parity bit set; the letter is printed without that bit.
    EXPECT_NE(text.find("## NOTE:  DecodeCCBytes_NTSC:  Returned ccData 0xC1 ('A'), 0xC2 ('B')\n"), std::string::npos);
}

TEST(Line21, BlackAndBrokenLines)
{
    DefaultLogGuard guard;
    std::ostringstream& log = guard.log;
    SetDefaultLogMask(0x200);
    std::vector<uint8_t> black = BlackFrame();
    uint8_t b1 = 0, b2 = 0;
    EXPECT_FALSE(CVRDLine21Captioner::DecodeCCBytes_NTSC(black.data(), b1, b2));
    // On failure both bytes come back as 0xFF, replacing the zeros they started with.
    EXPECT_EQ(0xFF, b1);
    EXPECT_EQ(0xFF, b2);
    EXPECT_NE(log.str().find("## WARNING:  FindFirstDataBit_NTSC:  Missing initial clock edge, luma transition from < "
                             "47 to >= 47 from pixels 10 thru 30\n"),
              std::string::npos);

    CVRDLine21Captioner captioner;
    // Both calls must return the same buffer for this to be a valid range. The copy is needed
    // because the returned line is read-only.
    std::vector<uint8_t> line(captioner.EncodeLine(0x94, 0x20), captioner.EncodeLine(0x94, 0x20) + 1440);
    // Troughs lie 20 pixels after the rising edges, so cycle 3 has its trough at 20 + 20 + 81 =
    // 121. The value 100 is the 0x64 in the warning.
    line[2 * (20 + 20 + 27 * 3) + 1] = 100;  // fill the trough of cycle 3
    // Emptying the log makes sure the next search cannot match text from an earlier decode.
    log.str("");
    EXPECT_FALSE(CVRDLine21Captioner::DecodeCCBytes_NTSC(line.data(), b1, b2));
    EXPECT_NE(log.str().find("Missing clock sine trough at cycle 3 (pixel 121), expected less than 0x47, instead got "
                             "0x64"),
              std::string::npos);

    std::vector<uint8_t> badStart(captioner.EncodeLine(0x94, 0x20), captioner.EncodeLine(0x94, 0x20) + 1440);
    // Pixel 264 is the centre of the third start bit. Black there turns the expected 0, 0, 1 into
    // 0, 0, 0, although the clock run-in before it is intact.
    badStart[2 * (182 + 82) + 1] = 16;
    log.str("");
    EXPECT_FALSE(CVRDLine21Captioner::DecodeCCBytes_NTSC(badStart.data(), b1, b2));
    EXPECT_NE(log.str().find("Bad start bits, expected 0, 0, 1 sequence, instead got: 0, 0, 0\n"), std::string::npos);
}

TEST(Line21, ThresholdSeventyOne)
{
    CVRDLine21Captioner captioner;
    std::vector<uint8_t> line(captioner.EncodeLine(0x00, 0x00), captioner.EncodeLine(0x00, 0x00) + 1440);
    line[2 * 291 + 1] = 71;  // data bit 0 of byte 1 at exactly 71 stays 0
    uint8_t b1 = 0xFF, b2 = 0xFF;
    ASSERT_TRUE(CVRDLine21Captioner::DecodeCCBytes_NTSC(line.data(), b1, b2));
    EXPECT_EQ(0x00, b1);
    // A data bit needs more than 71 to count as one, while a start bit needs only 71. Changing
    // either comparison by one step fails this test.
    line[2 * 291 + 1] = 72;
    ASSERT_TRUE(CVRDLine21Captioner::DecodeCCBytes_NTSC(line.data(), b1, b2));
    EXPECT_EQ(0x01, b1);
    // The third start bit at exactly 71 counts as high.
    line[2 * (182 + 82) + 1] = 71;
    EXPECT_TRUE(CVRDLine21Captioner::DecodeCCBytes_NTSC(line.data(), b1, b2));
}

TEST(Line21, EncodeLineLogsBeforeAndAfter)
{
    CVRDLine21Captioner captioner;
    std::ostringstream log;
    // Logging is set on the object here, so the default settings stay untouched and no guard is
    // needed.
    captioner.SetLogStream(&log);
    captioner.SetLogMask(0x10);
    captioner.EncodeLine(0x80, 0x80);
    const std::string text = log.str();
    EXPECT_NE(text.find(":  EncodeLine:  BEFORE:  \n"), std::string::npos);
    // The bytes after the heading are chroma 0x80, luma 0x10, chroma 0x80: the line still begins
    // black.
    EXPECT_NE(text.find(":  EncodeLine:  AFTER:  \n801080"), std::string::npos);
}

TEST(Line21, DumpSamples)
{
    CVRDLine21Captioner captioner;
    const uint8_t* line = captioner.EncodeLine(0x94, 0x20);
    std::ostringstream dump;
    // Only luma is printed, here for pixels 18 to 22, with dots where samples are left out. The
    // last two arguments choose the pixels to mark, 19 to 21.
    CVRDLine21Captioner::DumpLine21Samples(line, dump, 18, 22, false, 19, 21);
    EXPECT_EQ("... 26 31 3D 4A 56...\n      [^^^^^^^^]\n", dump.str());
    std::ostringstream ruler;
    // The ruler writes pixel numbers downwards, one digit per line. The mark range 9999 lies
    // outside the line, so no marker row follows.
    CVRDLine21Captioner::DumpLine21Samples(line, ruler, 0, 1, true, 9999, 9999);
    EXPECT_EQ("  0   \n  0   \n  0  1\n 10 10...\n", ruler.str());
}

TEST(Line21, DecodeCaptionDataFromFrame)
{
    CVRDLine21Captioner captioner;
    std::vector<uint8_t> frame = BlackFrame();
    const uint8_t* l1 = captioner.EncodeLine(0x94, 0x2C);
    std::copy(l1, l1 + 1440, frame.begin() + 1440);
    const uint8_t* l2 = captioner.EncodeLine(0x15, 0x2A);
    std::copy(l2, l2 + 1440, frame.begin() + 2880);
    CaptionData data = CVRDCaptionDecoder608::DecodeCaptionDataFromFrame(frame.data(), VRD_FBF_8BIT_YCBCR,
                                                                         VRD_FORMAT_525_5994, VRD_FG_720x486);
    std::ostringstream text;
    text << data;
    // The values in brackets are the same bytes without parity: 0x94 becomes 0x14, while 0x15,
    // 0x2C and 0x2A have a clear top bit already.
    EXPECT_EQ("CaptionData[F1 0x94 0x2C (0x14 0x2C), F2 0x15 0x2A (0x15 0x2A)]", text.str());

    // The same frame in 10-bit v210 (rows of 1920 bytes).
    const uint32_t rowBytes = CalcRowBytesForFormat(VRD_FBF_10BIT_YCBCR, 720);
    // v210 stores 6 pixels in 16 bytes, so 720 pixels take 1920.
    std::vector<uint8_t> frame10(size_t(rowBytes) * 486);
    for (int row = 0; row < 486; ++row)
        Convert8BitYCbCrTo10BitWords(frame.data() + 1440 * row,
                                     reinterpret_cast<uint32_t*>(frame10.data() + size_t(rowBytes) * row), 720);
    data = CVRDCaptionDecoder608::DecodeCaptionDataFromFrame(frame10.data(), VRD_FBF_10BIT_YCBCR, VRD_FORMAT_525_5994,
                                                            VRD_FG_720x486);
    EXPECT_TRUE(data.f1_got608CaptionData);
    EXPECT_EQ(0x94, data.f1_char1);
    EXPECT_EQ(0x2A, data.f2_char2);

    // The buffer is the same, but a 576-line geometry does not fit the 525-line format, so neither
    // field is reported.
    data = CVRDCaptionDecoder608::DecodeCaptionDataFromFrame(frame.data(), VRD_FBF_8BIT_YCBCR, VRD_FORMAT_525_5994,
                                                            VRD_FG_720x576);
    EXPECT_FALSE(data.f1_got608CaptionData);
    EXPECT_FALSE(data.f2_got608CaptionData);
    data = CVRDCaptionDecoder608::DecodeCaptionDataFromFrame(frame.data(), VRD_FBF_ARGB, VRD_FORMAT_525_5994,
                                                            VRD_FG_720x486);
    EXPECT_FALSE(data.f1_got608CaptionData);
    EXPECT_EQ(0, data.f1_char1);
    // The character bytes differ between refusals, 0 for the wrong pixel format and 0xFF for a
    // missing frame. The flag is what tells whether there is data.
    data = CVRDCaptionDecoder608::DecodeCaptionDataFromFrame(nullptr, VRD_FBF_8BIT_YCBCR, VRD_FORMAT_525_5994,
                                                            VRD_FG_720x486);
    EXPECT_FALSE(data.f1_got608CaptionData);
    EXPECT_EQ(0xFF, data.f1_char1);
}
