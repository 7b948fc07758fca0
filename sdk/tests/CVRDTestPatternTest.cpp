// Test patterns on a simulated board: every pattern downloaded by DMA and by
// mapped copy, read back from the board's frame memory after the flip,
// converted to PNG by ffmpeg (one 16-bit grey image per plane) and read back
// again to spot-check sample values from the expectation table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "CardTestSupport.h"
#include "sdk/src/CVRDSignalRouter.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/tests/TestData.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimInputSignals.h"

using cardtest::SimBoard;

namespace {

// Frame size shared by the tests. A v210 group holds 6 pixels in 16 bytes, so 1920 pixels take 320
// groups, which is 5120 bytes or 1280 words of 4 bytes. A whole frame is 1080 * 5120 = 5529600
// bytes.
constexpr uint32_t kWidth = 1920;
constexpr uint32_t kLines = 1080;
constexpr uint32_t kRowBytes = 1280 * 4;

// The process id keeps test processes that run side by side from overwriting each other's files.
// The paths are later put between single quotes in shell commands, so the output directory must
// not contain such a quote.
std::string OutPath(const std::string& name)
{
    return std::string(ZAV_TEST_OUT) + "/tp." + std::to_string(getpid()) + "." + name;
}

// A 1080-line channel 1 in 10-bit YCbCr, host frame 1, output frame 0.
void PrepareChannel(CVRDVidProc& card)
{
    // Run before a download whenever a test relies on frame numbers: a download that flips leaves
    // the frames exchanged, so the next one would render into frame 0 instead of frame 1.
    card.SetStandard(VRD_STANDARD_1080, 0);
    card.SetFrameGeometry(VRD_FG_1920x1080, 0, 0);
    card.SetVANCMode(false, false, 0);
    card.SetFrameBufferFormat(0, VRD_FBF_10BIT_YCBCR, true);
    // Host and output frame have to differ, or the flip could not be seen. The tests expect output
    // 1 and host 0 afterwards.
    card.SetPCIAccessFrame(0, 1, false);
    card.SetOutputFrame(0, 0);
}

// A frame of the board's memory through the host mapping.
std::vector<uint8_t> ReadFrame(CVRDVidProc& card, uint32_t frame, uint32_t bytes)
{
    // Frames lie one after the other, so frame n starts at n times the card's current frame size.
    // The bytes are copied, so a result can be compared with the memory after later writes.
    // Without a mapping the result is empty, and the caller must keep bytes within the mapped
    // memory.
    void* base = nullptr;
    if (!card.GetBaseAddress(base))
        return {};
    const uint8_t* p = static_cast<const uint8_t*>(base) + size_t(card.GetFrameBufferBytes()) * frame;
    return std::vector<uint8_t>(p, p + bytes);
}

// What channel 1's output shows: the frame its output-frame register selects.
std::vector<uint8_t> ReadOutput(CVRDVidProc& card, uint32_t bytes)
{
    // Opens the board a second time instead of asking the card which frame is shown, so the answer
    // comes from the board's own state; only the frame size is taken from the card. Any failure
    // gives an empty vector, which callers must tell apart from a frame by its size.
    std::string error;
    std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(0, &error);
    if (!board)
        return {};
    std::vector<uint8_t> frame(bytes);
    if (!board->ReadOutputFrame(0, card.GetFrameBufferBytes(), frame.data(), frame.size()))
        return {};
    return frame;
}

// Any status but zero counts as failure, whether the shell could not be started or the command
// itself failed.
bool RunCommand(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Reads a file of 16-bit little-endian samples as 10-bit values.
std::vector<uint16_t> ReadSamples(const std::string& path)
{
    // The 10 significant bits sit at the top of each 16-bit sample, so the shift by 6 recovers
    // them: 60160 becomes 940. The bytes go straight into a uint16_t, which needs a little-endian
    // host. A missing file gives an empty vector, and a single byte left at the end is dropped.
    std::vector<uint16_t> samples;
    std::ifstream in(path, std::ios::binary);
    uint16_t v = 0;
    while (in.read(reinterpret_cast<char*>(&v), 2))
        samples.push_back(uint16_t(v >> 6));
    return samples;
}

// Chroma is half as wide as luma but has all the lines, so one 1920x1080 frame adds 2073600
// samples to y and 1036800 to each of u and v. Any index into these vectors has to use the
// matching frame size.
struct Planes {
    std::vector<uint16_t> y, u, v;  // whole frames, one after the other
};

// v210 frames through 16-bit grey PNGs made by ffmpeg, one image per plane
// and frame, and read back by ffmpeg into samples.
Planes FramesThroughPNG(const std::vector<std::vector<uint8_t>>& frames, const std::string& tag)
{
    const std::string v210 = OutPath(tag + ".v210");
    {
        // The inner block closes the stream before ffmpeg starts; otherwise the end of the data
        // could still be in the stream's buffer. The file has no header, which is why the command
        // has to state the picture size.
        std::ofstream out(v210, std::ios::binary);
        for (const auto& frame : frames)
            out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    }
    const std::string stem = OutPath(tag);
    Planes planes;
    // The first command splits the frames into numbered PNGs, and the second reads each numbered
    // series back in the same order, so frame n of the input is frame n in every plane. PNG is
    // lossless at any compression level, so level 0 affects only time and file size. If either
    // command fails the planes stay empty, and callers must check the sizes before indexing.
    if (RunCommand("ffmpeg -nostdin -v error -y -f v210 -s 1920x1080 -i '" + v210 +
                   "' -filter_complex 'extractplanes=y+u+v[y][u][v]'"
                   " -map '[y]' -pix_fmt gray16be -compression_level 0 '" + stem + ".%03d.y.png'"
                   " -map '[u]' -pix_fmt gray16be -compression_level 0 '" + stem + ".%03d.u.png'"
                   " -map '[v]' -pix_fmt gray16be -compression_level 0 '" + stem + ".%03d.v.png'") &&
        RunCommand("ffmpeg -nostdin -v error -y -i '" + stem + ".%03d.y.png' -i '" + stem + ".%03d.u.png' -i '" + stem +
                   ".%03d.v.png' -map 0 -f rawvideo -pix_fmt gray16le '" + stem + ".y.raw' -map 1 -f rawvideo "
                   "-pix_fmt gray16le '" + stem + ".u.raw' -map 2 -f rawvideo -pix_fmt gray16le '" + stem + ".v.raw'")) {
        planes.y = ReadSamples(stem + ".y.raw");
        planes.u = ReadSamples(stem + ".u.raw");
        planes.v = ReadSamples(stem + ".v.raw");
    }
    // Runs after a failure too, so partial output goes as well. The wildcards stand outside the
    // quotes because the shell would not expand them inside.
    RunCommand("rm -f '" + v210 + "' '" + stem + "'.*.png '" + stem + "'.?.raw");
    return planes;
}

Planes FrameThroughPNG(const std::vector<uint8_t>& frame, const std::string& tag)
{
    return FramesThroughPNG({frame}, tag);
}

// The board is a fixture member, so it is built before the card objects in a test body and
// outlives them.
class TestPatterns : public ::testing::Test {
protected:
    SimBoard board{DEVICE_ID_TOLVAN4};
};

TEST_F(TestPatterns, NewObjectDefaults)
{
    CVRDVidProc card(0);
    ASSERT_TRUE(card.IsOpen());
    const auto& names = card.GetTestPatternList();
    const char* expected[] = {"100% ColorBars", "75% ColorBars", "Ramp",           "Multiburst", "Linesweep",
                              "Check Field",    "Flat Field",    "Multi Pattern",  "Black",      "Border",
                              "Slant Ramp",     "Vertical Sweep", "Zone Plate"};
    // Has to stop the test on a mismatch, since the loop indexes expected with the size of the
    // card's list. The position in this list is also the pattern number passed to
    // DownloadTestPattern.
    ASSERT_EQ(names.size(), 13u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(names[i], expected[i]);
    EXPECT_EQ(card.GetSignalMask(), 7);
    EXPECT_EQ(card.GetTestPatternFrameBufferFormat(), VRD_FBF_10BIT_YCBCR);
    EXPECT_TRUE(card.GetTestPatternDMAEnable());
    EXPECT_TRUE(card.GetTestPatternFlipFrames());
    EXPECT_FALSE(card.GetTestPatternDualLink());
    EXPECT_FALSE(card.GetTestPatternRouting());
    EXPECT_EQ(card.GetTestPatternBuffer(), nullptr);
    EXPECT_EQ(card.GetTestPatternChannel(), VRD_CHANNEL1);
    // The setter returns the mask it kept, which is the low three bits: 0xFF gives 7, and 0x0A,
    // binary 1010, gives 2.
    EXPECT_EQ(card.SetSignalMask(0xFF), 7);
    EXPECT_EQ(card.SetSignalMask(0x0A), 2);
}

TEST_F(TestPatterns, SineLevels)
{
    CVRDVidProc card(0);
    // The second argument selects the centre level, 502 when false and 512 when true. For false
    // the low peak follows the formula used for the sweep further down: 502.5 - 438 * 0.65 =
    // 217.8, cut to 217.
    EXPECT_EQ(card.TestPatternSineValue(0.0, false), 502);
    EXPECT_EQ(card.TestPatternSineValue(M_PI / 2, true), 803);
    EXPECT_EQ(card.TestPatternSineValue(-M_PI / 2, false), 217);
    EXPECT_EQ(card.TestPatternSineValue(0.0, true), 512);
}

TEST_F(TestPatterns, Geometry)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    // The first line starts at 99 so that the expected 0 must have been written by the call.
    uint32_t pixels = 0, lines = 0, rowBytes = 0, first = 99;
    EXPECT_EQ(card.GetTestPatternGeometry(&pixels, &lines, &rowBytes, &first), kLines * kRowBytes);
    EXPECT_EQ(pixels, kWidth);
    EXPECT_EQ(lines, kLines);
    EXPECT_EQ(rowBytes, kRowBytes);
    EXPECT_EQ(first, 0u);
    card.SetFrameGeometry(VRD_FG_4x1920x1080, 0, 0);
    // Four 1920x1080 pictures double both directions: 3840 pixels take 2560 words, or 10240 bytes,
    // on 2160 lines. The null pointer shows that the last result may be left out.
    EXPECT_EQ(card.GetTestPatternGeometry(&pixels, &lines, &rowBytes, nullptr), 2160u * 2560u * 4u);
    EXPECT_EQ(lines, 2160u);
    EXPECT_EQ(rowBytes, 2560u * 4u);
    EXPECT_EQ(pixels, 3840u);

    const struct {
        VRDFrameBufferFormat format;
        // Expected 32-bit words per line for widths of 2048, 3840 and 4096 pixels. With 24-bit
        // pixels 2048 * 3 / 4 gives 1536. The 10-bit YCbCr lines are rounded up to whole blocks of
        // 48 pixels in 32 words: 2048 pixels need 43 blocks, so 1376 words, while 3840 fill
        // exactly 80 blocks, so 2560.
        uint32_t k2, uhd, k4;
    } wide[] = {{VRD_FBF_10BIT_YCBCR, 1376, 2560, 2752}, {VRD_FBF_8BIT_YCBCR, 1024, 1920, 2048},
                {VRD_FBF_8BIT_YCBCR_YUY2, 1024, 1920, 2048}, {VRD_FBF_ARGB, 2048, 3840, 4096},
                {VRD_FBF_10BIT_RGB_PACKED, 2048, 3840, 4096}, {VRD_FBF_24BIT_BGR, 1536, 2880, 3072},
                {VRD_FBF_48BIT_RGB, 3072, 5760, 6144}, {VRD_FBF_8BIT_DVCPRO, 0, 0, 0}};
    for (const auto& w : wide) {
        card.SetTestPatternFrameBufferFormat(w.format);
        uint32_t p = 1, words = 1, l = 1;
        card.Get2KTestPatternGeometry(&p, &words);
        EXPECT_EQ(words, w.k2) << w.format;
        // A format without such a geometry, here DVCPRO, reports zero pixels along with zero
        // words; the starting value 1 shows that the zero was really written.
        EXPECT_EQ(p, w.k2 ? 2048u : 0u);
        card.GetUHDTestPatternGeometry(&p, &words, &l);
        EXPECT_EQ(words, w.uhd) << w.format;
        card.Get4KTestPatternGeometry(&p, &words, &l);
        EXPECT_EQ(words, w.k4) << w.format;
        EXPECT_EQ(l, w.k4 ? 2160u : 0u);
    }
    // A format number the getter does not handle leaves the caller's variables as they were,
    // unlike DVCPRO, which sets them to zero.
    card.SetTestPatternFrameBufferFormat(VRDFrameBufferFormat(27));
    uint32_t p = 5, words = 6;
    card.Get2KTestPatternGeometry(&p, &words);
    EXPECT_EQ(p, 5u);
    EXPECT_EQ(words, 6u);
}

// Every pattern, by DMA and by mapped copy, read back after the flip and
// checked through ffmpeg's PNG.
TEST_F(TestPatterns, EveryPatternReachesTheBoard)
{
    CVRDVidProc card(0);
    ASSERT_TRUE(card.IsOpen());
    ASSERT_GE(card.GetFrameBufferBytes(), kLines * kRowBytes);
    const auto rows = testdata::ReadTable("test_pattern_samples.tsv");
    // Guards against a missing or cut-off table, with which the sample loop below would pass
    // without checking much.
    ASSERT_GT(rows.size(), 50u);
    std::vector<std::vector<uint8_t>> shown;
    for (uint16_t pattern = 0; pattern < 13; ++pattern) {
        SCOPED_TRACE(card.GetTestPatternList()[pattern]);
        std::vector<uint8_t> frames[2];
        // Round 0 goes by DMA and round 1 by mapped copy. Both start from the same prepared
        // channel, so the two results can be compared byte for byte.
        for (int mapped = 0; mapped < 2; ++mapped) {
            PrepareChannel(card);
            // Puts a different format on the channel first, so that the 10-bit format read back
            // below must have been set by the download.
            card.SetFrameBufferFormat(0, VRD_FBF_8BIT_YCBCR, true);
            card.SetTestPatternDMAEnable(mapped == 0);
            ASSERT_TRUE(card.DownloadTestPattern(pattern));
            // Flipped: the frame rendered is the output frame, the host gets the other.
            uint32_t access = 9, output = 9;
            card.GetPCIAccessFrame(0, access);
            card.GetOutputFrame(0, output);
            EXPECT_EQ(output, 1u);
            EXPECT_EQ(access, 0u);
            VRDFrameBufferFormat format = VRD_FBF_ARGB;
            card.GetFrameBufferFormat(0, format);
            EXPECT_EQ(format, VRD_FBF_10BIT_YCBCR);
            frames[mapped] = ReadOutput(card, kLines * kRowBytes);
            // Must stop the test here: two failed reads would give two empty vectors, which
            // compare equal below.
            ASSERT_EQ(frames[mapped].size(), size_t(kLines) * kRowBytes);
        }
        EXPECT_TRUE(frames[0] == frames[1]) << "DMA and mapped copy differ";
        // Frames are stored in pattern order, so the pattern number serves as the frame index in
        // the planes.
        shown.push_back(frames[0]);
    }

    const Planes planes = FramesThroughPNG(shown, "every");
    const size_t lumaFrame = size_t(kWidth) * kLines;
    const size_t chromaFrame = lumaFrame / 2;
    // The raw indexing below relies on these exact sizes; after a failed ffmpeg run the planes are
    // empty and the test ends here.
    ASSERT_EQ(planes.y.size(), 13 * lumaFrame);
    ASSERT_EQ(planes.u.size(), 13 * chromaFrame);
    ASSERT_EQ(planes.v.size(), 13 * chromaFrame);
    for (const auto& row : rows) {
        // Table columns are pattern, line, pixel, plane, expected value and tolerance.
        const size_t pattern = size_t(testdata::Number(row[0]));
        const long line = testdata::Number(row[1]);
        const long pixel = testdata::Number(row[2]);
        const long expected = testdata::Number(row[4]);
        const long tolerance = testdata::Number(row[5]);
        long value = -1;
        // Two neighbouring pixels share one chroma sample, so pixels 360 and 361 both read sample
        // 180 of their line. A plane name other than "y" or "u" is taken as v.
        if (row[3] == "y")
            value = planes.y[pattern * lumaFrame + size_t(line) * kWidth + size_t(pixel)];
        else
            value = (row[3] == "u" ? planes.u : planes.v)[pattern * chromaFrame + size_t(line) * (kWidth / 2) +
                                                           size_t(pixel / 2)];
        EXPECT_NEAR(value, expected, tolerance)
            << card.GetTestPatternList()[pattern] << " line " << line << " pixel " << pixel << " " << row[3];
    }

    // The computed patterns across the frame, from their formulas.
    const uint16_t* ramp = &planes.y[10 * lumaFrame];
    for (uint32_t line : {0u, 5u, 875u, 876u, 877u, 1079u})
        for (uint32_t x = 0; x < kWidth; x += 97)
            EXPECT_EQ(ramp[line * kWidth + x], 64 + (line % 876 + x) % 877) << "ramp " << x << "," << line;
    EXPECT_EQ(ramp[876], 940);
    EXPECT_EQ(ramp[877], 64);

    const uint16_t* sweep = &planes.y[11 * lumaFrame];
    double phase = -M_PI / 2;
    for (uint32_t line = 0; line < 40; ++line) {
        for (uint32_t x : {193u, 700u, 1500u}) {
            // Adding 0.5 before the cast rounds to the nearest integer, as the values are
            // positive. They stay between 217 and 787.
            const int expected = int(std::sin(x * M_PI / kWidth + phase) * 438 * 0.65 + 502 + 0.5);
            EXPECT_EQ(sweep[line * kWidth + x], expected) << "sweep " << x << "," << line;
        }
        phase += line > 0 ? double(line) / kLines * M_PI : 0.0;
    }

    const uint16_t* zone = &planes.y[12 * lumaFrame];
    const double k = M_PI / (kWidth + 1);
    for (uint32_t y : {0u, 17u, 300u, 1079u})
        for (uint32_t x : {0u, 1u, 333u, 1918u}) {
            const double dx = double(x) - kWidth * 0.5, dy = double(y) - kLines * 0.5;
            const int expected = int(std::sin((dx * dx + dy * dy) * k) * 438 * 0.65 + 502 + 0.5);
            EXPECT_EQ(zone[y * kWidth + x], expected) << "zone " << x << "," << y;
        }
}

TEST_F(TestPatterns, HostBufferLeavesTheBoardFramesAlone)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    card.SetTestPatternDMAEnable(false);
    // A snapshot of the host frame, which is where the pattern would land if the caller's buffer
    // were ignored.
    const std::vector<uint8_t> before = ReadFrame(card, 1, kLines * kRowBytes);
    std::vector<uint8_t> buffer(kLines * kRowBytes);
    ASSERT_TRUE(card.DownloadTestPatternToBuffer(12, buffer.data()));
    // The call does not leave the caller's pointer set in the card, so a later download goes to
    // the board again.
    EXPECT_EQ(card.GetTestPatternBuffer(), nullptr);
    EXPECT_TRUE(ReadFrame(card, 1, kLines * kRowBytes) == before);
    // The same zone plate as rendered on the board.
    card.SetTestPatternBuffer(nullptr);
    // Makes frame 1 the host frame again, whatever the registers hold by now. The flip changes
    // only which frame is selected, so the rendered picture is still read from frame 1.
    PrepareChannel(card);
    ASSERT_TRUE(card.DownloadZonePlateTestPattern());
    EXPECT_TRUE(ReadFrame(card, 1, kLines * kRowBytes) == buffer);
}

TEST_F(TestPatterns, ByNameIsExactAndUnknownIndexDoesNothing)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    // The fill value marks the buffer: as long as the first byte is 0xAB, no pattern has been
    // written over it.
    std::vector<uint8_t> buffer(kLines * kRowBytes, 0xAB);
    card.SetTestPatternBuffer(buffer.data());
    EXPECT_FALSE(card.DownloadTestPatternByName("zone plate"));
    EXPECT_EQ(buffer[0], 0xAB);
    // 13 is one past the last pattern. An unknown index returns true and renders nothing, whereas
    // an unknown name, even one that differs only in case, returns false.
    EXPECT_TRUE(card.DownloadTestPattern(13));
    EXPECT_EQ(buffer[0], 0xAB);
    EXPECT_TRUE(card.DownloadTestPatternByName("Zone Plate"));
    EXPECT_NE(buffer[0], 0xAB);
    // The vector is destroyed before the card, so the card's pointer to it is cleared first.
    card.SetTestPatternBuffer(nullptr);
}

TEST_F(TestPatterns, UnsupportedFormatStillProgramsAndFlips)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    card.SetTestPatternFrameBufferFormat(VRD_FBF_PRORES);
    card.SetTestPatternDMAEnable(false);
    // Success here does not mean that a picture was drawn: the call returns true, and the checks
    // below look only at the format and the flip.
    EXPECT_TRUE(card.DownloadBlackTestPattern());
    VRDFrameBufferFormat format = VRD_FBF_10BIT_YCBCR;
    card.GetFrameBufferFormat(0, format);
    EXPECT_EQ(format, VRD_FBF_PRORES);
    uint32_t output = 0;
    card.GetOutputFrame(0, output);
    EXPECT_EQ(output, 1u);
}

TEST_F(TestPatterns, StoredPatternRefusesDVCProInStandardDefinition)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    // The refusal is tested with both conditions together, a standard-definition standard and the
    // DVCPRO format.
    card.SetStandard(VRD_STANDARD_525, 0);
    card.SetTestPatternFrameBufferFormat(VRD_FBF_8BIT_DVCPRO);
    EXPECT_FALSE(card.DownloadStoredTestPattern(CVRDTestPattern::kStoredPatterns[0]));
    // Format and output frame must still be those of PrepareChannel, so a refusal changes neither.
    // Both variables start at other values, so a getter that wrote nothing would fail the check.
    VRDFrameBufferFormat format = VRD_FBF_ARGB;
    card.GetFrameBufferFormat(0, format);
    EXPECT_EQ(format, VRD_FBF_10BIT_YCBCR);
    uint32_t output = 9;
    card.GetOutputFrame(0, output);
    EXPECT_EQ(output, 0u);
}

// Other frame-buffer formats: 8-bit UYVY through ffmpeg's uyvy422 reader and
// ARGB (bytes B, G, R, A) through bgra.
TEST_F(TestPatterns, ConvertedFormatsThroughPNG)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    const struct {
        VRDFrameBufferFormat format;
        const char* pixFmt;
        uint32_t rowBytes;
    } formats[] = {{VRD_FBF_8BIT_YCBCR, "uyvy422", kWidth * 2}, {VRD_FBF_ARGB, "bgra", kWidth * 4}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.pixFmt);
        card.SetTestPatternFrameBufferFormat(f.format);
        std::vector<uint8_t> buffer(size_t(f.rowBytes) * kLines);
        // Pattern 0 goes to a host buffer, so the channel need not be prepared again for the
        // second format.
        ASSERT_TRUE(card.DownloadTestPatternToBuffer(0, buffer.data()));
        const std::string raw = OutPath(std::string("fmt.") + f.pixFmt + ".raw");
        const std::string png = OutPath(std::string("fmt.") + f.pixFmt + ".png");
        const std::string back = OutPath(std::string("fmt.") + f.pixFmt + ".rgb");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when ffmpeg opens it.
        std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(buffer.data()), buffer.size());
        ASSERT_TRUE(RunCommand(std::string("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt ") + f.pixFmt +
                        " -s 1920x1080 -i '" + raw + "' -pix_fmt rgb24 -compression_level 0 '" + png + "'"));
        ASSERT_TRUE(RunCommand("ffmpeg -nostdin -v error -y -i '" + png + "' -f rawvideo -pix_fmt rgb24 '" + back + "'"));
        std::ifstream in(back, std::ios::binary);
        std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Three bytes per pixel; a short file has to end the test before the pointers below are
        // formed.
        ASSERT_EQ(rgb.size(), size_t(kWidth) * kLines * 3);
        // White bar, then black bar; the 8-bit YCbCr frame goes through ffmpeg's
        // own limited-range conversion, the ARGB frame is already full range.
        const uint8_t* white = &rgb[(540 * kWidth + 120) * 3];
        const uint8_t* black = &rgb[(540 * kWidth + 1800) * 3];
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(white[c], 255, 3) << c;
            EXPECT_NEAR(black[c], 0, 3) << c;
        }
        // Yellow (second bar): red and green high, blue low.
        const uint8_t* yellow = &rgb[(540 * kWidth + 360) * 3];
        EXPECT_GT(yellow[0], 230);
        EXPECT_GT(yellow[1], 230);
        EXPECT_LT(yellow[2], 25);
        std::remove(raw.c_str());
        std::remove(png.c_str());
        std::remove(back.c_str());
    }
}

TEST_F(TestPatterns, CallersFrameByDMAAndMappedCopy)
{
    CVRDVidProc card(0);
    std::vector<uint8_t> frame(kLines * kRowBytes);
    // The product alone repeats every 256 bytes, and a line is 20 * 256 bytes, so all lines would
    // look alike. The shifted term changes every 4096 bytes and makes a copy that is off by one
    // line show up.
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 7 + (i >> 12));
    for (int mapped = 0; mapped < 2; ++mapped) {
        PrepareChannel(card);
        card.SetTestPatternDMAEnable(mapped == 0);
        EXPECT_TRUE(card.DownloadTestPatternBuffer(frame.data(), 0));
        uint32_t output = 0;
        card.GetOutputFrame(0, output);
        EXPECT_EQ(output, 1u);
        // After the flip frame 1 is the output frame, and it must hold the caller's bytes
        // unchanged by either way of copying.
        EXPECT_TRUE(ReadFrame(card, 1, uint32_t(frame.size())) == frame) << mapped;
    }
    PrepareChannel(card);
    EXPECT_TRUE(card.DownloadBufferToChannel(VRD_CHANNEL1, frame.data(), 0, VRD_FBF_10BIT_YCBCR));
    // The loop ended with DMA switched off, so the true seen here comes from
    // DownloadBufferToChannel, which leaves it enabled.
    EXPECT_TRUE(card.GetTestPatternDMAEnable());
    EXPECT_TRUE(ReadFrame(card, 1, uint32_t(frame.size())) == frame);
}

TEST_F(TestPatterns, SignalGeneratorRendersIntoTheHostBuffer)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    // Without a host buffer the generator refuses to render. The 2K call below is refused even
    // with a buffer set.
    EXPECT_FALSE(card.RenderSignalGenerator(0, VRD_STANDARD_1080));
    std::vector<uint8_t> buffer(kLines * kRowBytes, 0);
    card.SetTestPatternBuffer(buffer.data());
    EXPECT_FALSE(card.RenderSignalGenerator(0, VRD_STANDARD_2K));
    ASSERT_TRUE(card.RenderSignalGenerator(6, VRD_STANDARD_1080));
    card.SetTestPatternBuffer(nullptr);
    const Planes planes = FrameThroughPNG(buffer, "siggen");
    ASSERT_EQ(planes.y.size(), size_t(kWidth) * kLines);
    // 502 is midway between 64 and 940, checked at the middle of the picture.
    EXPECT_EQ(planes.y[540 * kWidth + 960], 502);
}

// With the routing flag the channel is routed to the outputs as the router's
// test-pattern routes say; without it the crosspoints are left alone.
TEST_F(TestPatterns, RoutingToTheOutputs)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    card.SetTestPatternDMAEnable(false);
    // This router is never applied to the card; it only supplies the list of register writes to
    // compare with.
    CVRDSignalRouter expected;
    ASSERT_TRUE(AddTestPatternRoutes(expected, VRD_CHANNEL1, VRD_FBF_10BIT_YCBCR, false));
    // With no connections routed() would return true without reading a register.
    ASSERT_GT(expected.GetNumberOfConnections(), 0u);
    // Reads each field with its own mask and shift, so other bits of the same register do not
    // matter. One failed read or one different value is enough for false.
    auto routed = [&]() {
        for (uint32_t i = 0; i < expected.GetNumberOfConnections(); ++i) {
            const VRDRegisterWrite& w = expected.GetRegisterWrite(i);
            uint32_t value = 0;
            if (!card.ReadRegister(w.registerNumber, value, w.registerMask, w.registerShift) ||
                value != w.registerValue)
                return false;
        }
        return true;
    };
    ASSERT_TRUE(card.DownloadBlackTestPattern());
    // Shows that the routes are not already in place, without which the later success would prove
    // nothing.
    EXPECT_FALSE(routed());
    card.SetTestPatternRouting(true);
    ASSERT_TRUE(card.DownloadBlackTestPattern());
    EXPECT_TRUE(routed());
}

}  // namespace

TEST_F(TestPatterns, ClientBufferGoesToTheShownFrameWithoutFlip)
{
    CVRDVidProc card(0);
    PrepareChannel(card);
    uint32_t width = 0, height = 0, rowBytes = 0;
    ASSERT_TRUE(card.GetFrameBufferDimensions(&width, &height, &rowBytes));
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kLines);
    EXPECT_EQ(rowBytes, kRowBytes);
    std::vector<uint8_t> frame(size_t(height) * rowBytes);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 13 + (i >> 11));
    EXPECT_FALSE(card.GetClientDownloadBuffer());
    card.SetClientDownloadBuffer(true);
    // The shown frame is 2 and the host frame is still 1 from PrepareChannel, so the reads below
    // can tell which of the two was written.
    card.SetOutputFrame(0, 2);
    EXPECT_TRUE(card.DownloadTestPatternBuffer(frame.data(), 0));
    uint32_t output = 0;
    card.GetOutputFrame(0, output);
    EXPECT_EQ(output, 2u);  // no flip: the frame shown is the one written
    EXPECT_TRUE(ReadFrame(card, 2, uint32_t(frame.size())) == frame);
    // Read once by frame number and once through the output selection, so both the place of the
    // data and the frame shown are confirmed.
    EXPECT_TRUE(ReadOutput(card, uint32_t(frame.size())) == frame);
    EXPECT_FALSE(ReadFrame(card, 1, uint32_t(frame.size())) == frame);  // the host frame untouched
}

TEST_F(TestPatterns, SelectLutBankRefusesBanksAboveNine)
{
    CVRDVidProc card(0);
    // The refused bank comes first and the accepted one second, so the value read back is that of
    // the accepted call. The variable starts at 0 and must be set to 1 by the getter.
    EXPECT_FALSE(card.SelectLutBank(10));
    EXPECT_TRUE(card.SelectLutBank(1));
    uint32_t bank = 0;
    ASSERT_TRUE(card.GetLUTBank(bank, 0));
    EXPECT_EQ(bank, 1u);
}
