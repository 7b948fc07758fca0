// Downloads onto a simulated board: test patterns read back from the board's
// frame memory and decoded by ffmpeg (v210, 2vuy) and ImageMagick (ARGB),
// stored images centred on the frame, inconsistent stored sizes refused, the
// keyer graphic's modes, the user LUT's gamma gate and tables, and the frame
// number on boards with little memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "devicepanel/settings/UserLutTables.h"
#include "devicepanel/support/DpSupport.h"
#include "devicepanel/tests/DeviceSettingsTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimInputSignals.h"

namespace {

// Downloads patterns, stored graphics and LUTs through the settings object, then checks what the
// simulated board holds. Frames are read back through a second board object and either compared
// byte for byte or saved to disk and decoded by ffmpeg or ImageMagick, so the pixel packing is
// judged by an independent reader. Frame sizes depend on the pixel format last set on the card, so
// a test selects the format before it computes how many bytes to read. The LUT builders and the
// frame number choice are plain functions and are tested without a board.
class DownloadTest : public dptest::SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        mSettings = Open(0);
        mSettings->LoadDefaults(); // as every window and pane does
    }
    // What channel 1 shows now: the frame its output register selects.
    std::vector<uint8_t> Shown(uint32_t bytes)
    {
        // Returns an empty vector when the board cannot be opened or the frame cannot be read. The
        // caller supplies the byte count, which has to fit the format the frame was downloaded in.
        std::string error;
        std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(0, &error);
        std::vector<uint8_t> frame(bytes);
        // Channels count from 0 here, so 0 is channel 1.
        if (!board || !board->ReadOutputFrame(0, mSettings->Card()->GetFrameBufferBytes(), frame.data(), bytes))
            return {};
        return frame;
    }
    struct Geometry
    {
        uint32_t width = 0, height = 0, rowBytes = 0;
    };
    // Not a plain query: it switches the card's test pattern format and leaves it switched,
    // because the row size follows from that format.
    Geometry Dimensions(int format)
    {
        Geometry g;
        mSettings->Card()->SetTestPatternFrameBufferFormat(VRDFrameBufferFormat(format));
        mSettings->Card()->GetFrameBufferDimensions(&g.width, &g.height, &g.rowBytes);
        return g;
    }
    std::string Save(const std::vector<uint8_t>& data, const char* name)
    {
        const std::string path = mRoot + "/" + name;
        // The temporary stream closes at the end of this statement, so the data is on file before
        // an external tool opens it. Saving under the same name replaces the earlier contents.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                     std::streamsize(data.size()));
        return path;
    }
    std::unique_ptr<DeviceSettings> mSettings;
};

std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A missing file gives an empty vector, so the size assertions after each ffmpeg run also
    // catch a failed conversion.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(DownloadTest, BarsDecodeWithFfmpegFromTheBoard)
{
    const Geometry g = Dimensions(0);
    // The ffmpeg command lines and the plane offsets below are written for 1920x1080.
    ASSERT_EQ(g.width, 1920u);
    ASSERT_EQ(g.height, 1080u);
    ASSERT_TRUE(mSettings->DownloadTestPattern(0, 0, 0));
    const std::string v210 = Save(Shown(g.rowBytes * g.height), "bars.v210");
    zavtest::RunShell("ffmpeg -nostdin -v error -y -f v210 -s 1920x1080 -i '" + v210 +
                       "' -f rawvideo -pix_fmt yuv422p10le '" + mRoot + "/bars.yuv'");
    const std::vector<uint8_t> yuv = ReadFile(mRoot + "/bars.yuv");
    // In 4:2:2 the two half-width chroma planes together hold as many samples as luma, hence one
    // factor of 2; the other is the two bytes of each 10-bit sample.
    ASSERT_EQ(yuv.size(), size_t(1920) * 1080 * 2 * 2);
    // Samples are little-endian, low byte first; the shift binds tighter than the OR.
    auto luma = [&](int x, int y) { return yuv[(size_t(y) * 1920 + x) * 2] | yuv[(size_t(y) * 1920 + x) * 2 + 1] << 8; };
    auto cb = [&](int x, int y) {
        // The Cb plane starts right after luma, at byte 4,147,200, and has 960 samples a row, so x
        // is halved.
        const size_t at = size_t(1920) * 1080 * 2 + (size_t(y) * 960 + x / 2) * 2;
        return yuv[at] | yuv[at + 1] << 8;
    };
    // Luma and Cb of each bar from left to right, as 10-bit codes.
    const int bars[8][2] = {{940, 512}, {877, 64}, {754, 615}, {690, 167}, {314, 857}, {250, 409}, {127, 960}, {64, 512}};
    for (int bar = 0; bar < 8; ++bar) {
        // Each bar is 1920 / 8 = 240 pixels wide, and the offset of 120 samples its middle, away
        // from the transitions. Bar 3 is read at x = 840.
        EXPECT_EQ(luma(120 + bar * 240, 540), bars[bar][0]) << bar;
        EXPECT_EQ(cb(120 + bar * 240, 700), bars[bar][1]) << bar;
    }

    // The same bars as 2vuy (8-bit UYVY).
    const Geometry g8 = Dimensions(1);
    ASSERT_TRUE(mSettings->DownloadTestPattern(0, 0, 1));
    const std::string uyvy = Save(Shown(g8.rowBytes * g8.height), "bars.2vuy");
    zavtest::RunShell("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt uyvy422 -s 1920x1080 -i '" + uyvy +
                       "' -f rawvideo -pix_fmt yuv422p '" + mRoot + "/bars8.yuv'");
    const std::vector<uint8_t> yuv8 = ReadFile(mRoot + "/bars8.yuv");
    ASSERT_EQ(yuv8.size(), size_t(1920) * 1080 * 2);
    // Dropping two bits turns the 10-bit codes into 8-bit ones: 940 becomes 235, 877 becomes 219
    // and 64 becomes 16.
    for (int bar = 0; bar < 8; ++bar)
        EXPECT_EQ(yuv8[size_t(540) * 1920 + 120 + bar * 240], bars[bar][0] >> 2) << bar;
}

TEST_F(DownloadTest, ArgbPatternDecodesWithImageMagick)
{
    const Geometry g = Dimensions(2);
    // ImageMagick reads the raw file as tightly packed 4-byte pixels, so padding at the row ends
    // would shift the picture.
    ASSERT_EQ(g.rowBytes, g.width * 4);
    ASSERT_TRUE(mSettings->DownloadTestPattern(0, 14, 2)); // colour quadrants
    const std::string raw = Save(Shown(g.rowBytes * g.height), "quad.bgra");
    // Returns one pixel as "r,g,b" on a 0 to 255 scale. The file is read anew on each call, so the
    // lambda follows whatever was last saved under that path.
    auto pixel = [&](int x, int y) {
        return zavtest::RunShell("convert -size " + std::to_string(g.width) + "x" + std::to_string(g.height) +
                                  " -depth 8 bgra:'" + raw + "' -alpha off -crop 1x1+" + std::to_string(x) + "+" +
                                  std::to_string(y) + " -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:");
    };
    // Top left 0xEBEB8C, bottom right 0xEB8CBB, in SMPTE or full range.
    const std::string topLeft = pixel(100, 100), bottomRight = pixel(int(g.width) - 100, int(g.height) - 100);
    int r, gr, b;
    ASSERT_EQ(std::sscanf(topLeft.c_str(), "%d,%d,%d", &r, &gr, &b), 3) << topLeft;
    // Only the relations between components are checked, since the levels depend on the RGB range.
    // For 0xEBEB8C red equals green, and blue lies 95 below them before any scaling, well past the
    // margin of 40.
    EXPECT_NEAR(r, gr, 3);
    EXPECT_GT(r, b + 40);
    ASSERT_EQ(std::sscanf(bottomRight.c_str(), "%d,%d,%d", &r, &gr, &b), 3) << bottomRight;
    EXPECT_GT(r, b);
    EXPECT_GT(b, gr);
    // White and black of the flat fields at the two RGB ranges.
    ASSERT_TRUE(mSettings->DownloadTestPattern(0, 9, 2));
    // Overwrites the quadrant picture on purpose: the pixel lambda still points to this path.
    Save(Shown(g.rowBytes * g.height), "quad.bgra");
    const std::string white = pixel(10, 10);
    EXPECT_TRUE(white == "235,235,235" || white == "255,255,255") << white;
}

TEST_F(DownloadTest, StoredImageCentredAndBadSizesRefused)
{
    const int w = 720, h = 486;
    std::vector<uint8_t> image(size_t(w) * h * 4, 0xFF);
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Width", w));
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Height", h));
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Size", w * h * 4));
    ASSERT_TRUE(mSettings->StoreBlob("DSK Graphic File Data", image.data(), int(image.size())));
    // With the same valid image stored, mode 2 loads nothing and mode 3 does.
    EXPECT_FALSE(mSettings->LoadDskGraphic(2));
    ASSERT_TRUE(mSettings->LoadDskGraphic(3));
    // Channel 2 shows it; the centre is the image, the corners the zero border.
    std::string error;
    std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(0, &error);
    ASSERT_TRUE(board);
    std::vector<uint8_t> frame(size_t(1920) * 1080 * 4);
    // Index 1 is channel 2.
    ASSERT_TRUE(board->ReadOutputFrame(1, mSettings->Card()->GetFrameBufferBytes(), frame.data(), frame.size()));
    // Looks at one byte of the four in a pixel; that is enough because the image is 0xFF
    // throughout and the border zero.
    auto at = [&](int x, int y) { return frame[(size_t(y) * 1920 + x) * 4 + 1]; };
    EXPECT_EQ(at(960, 540), 0xFF);
    // Centring puts the image at (1920 - 720) / 2 = 600 and (1080 - 486) / 2 = 297, so column 599
    // and row 296 below are still border.
    EXPECT_EQ(at(600, 297), 0xFF);  // first column and row of the image
    EXPECT_EQ(at(599, 540), 0x00);
    EXPECT_EQ(at(960, 296), 0x00);
    EXPECT_EQ(at(10, 10), 0x00);

    // A size that does not match width x height x 4, or none at all: nothing.
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Size", w * h * 4 + 4));
    EXPECT_FALSE(mSettings->DownloadGraphic("DSK Graphic File", 1));
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Size", w * h * 4));
    // The size is made valid again first, so the negative height is the only thing wrong.
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Height", -h));
    EXPECT_FALSE(mSettings->DownloadGraphic("DSK Graphic File", 1));
    // Products that overflow 32 bits are caught too.
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Height", 65536));
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Width", 65536));
    // 65536 x 65536 x 4 is 2^34, which wraps to 0 in 32 bits and would then match this stored
    // size.
    ASSERT_TRUE(mSettings->StoreValue("DSK Graphic File Size", 0));
    EXPECT_FALSE(mSettings->DownloadGraphic("DSK Graphic File", 1));
    EXPECT_FALSE(mSettings->DownloadGraphic("Nothing Stored", 0));
}

TEST_F(DownloadTest, UserLutGateAndBanks)
{
    CVRDVidProc& card = *mSettings->Card();
    ASSERT_TRUE(card.WriteRegister(kVRegGammaMode, 1));
    EXPECT_FALSE(mSettings->DownloadUserLut(nullptr)); // gamma mode 1
    ASSERT_TRUE(card.WriteRegister(kVRegGammaMode, 0));
    EXPECT_FALSE(mSettings->DownloadUserLut(nullptr)); // built-in type 7: no tables
    ASSERT_TRUE(mSettings->SetUserLutType(2));
    // Cleared beforehand so that the 1 read back below can only come from the download.
    ASSERT_TRUE(card.WriteRegister(kVRegLoadedCurveType, 0));
    EXPECT_TRUE(mSettings->DownloadUserLut(nullptr));
    uint32_t loaded = 0;
    ASSERT_TRUE(card.ReadRegister(kVRegLoadedCurveType, loaded));
    EXPECT_EQ(loaded, 1u);
    ASSERT_TRUE(mSettings->SetUserLutType(6)); // no file stored: gain and offset tables
    EXPECT_TRUE(mSettings->DownloadUserLut(nullptr));
}

TEST(UserLutTables, BuildersPerType)
{
    // Each builder refills this same table, so a check applies to the latest fill above it. Entry
    // 1024 is read as well, one past the 10-bit input range.
    std::vector<double> t(kUserLutEntries);
    FillLutGainOffset(t.data(), 1.0, 0);
    EXPECT_EQ(t[500], 500);
    EXPECT_EQ(t[1024], 1023);
    FillLutGainOffset(t.data(), 2.0, 0);
    // A gain of 2 gives 1022 at entry 511; entry 512 would give 1024 and is held at 1023.
    EXPECT_EQ(t[511], 1022);
    EXPECT_EQ(t[512], 1023);
    FillLutLogCurve(t.data(), 1.0, 0);
    EXPECT_NEAR(t[0], 9.21, 0.01);
    EXPECT_EQ(t[1024], 1023);
    FillLutSmpteToFull(t.data());
    EXPECT_EQ(t[64], 0);
    // The factor is 1023 / 876, where 876 is 940 - 64. Entry 502 lies 438 above 64, half the span,
    // so it maps to 511.5.
    EXPECT_NEAR(t[502], 438 * 1.167808219178082, 1e-9);
    EXPECT_EQ(t[940], 1023);
    FillLutFullToSmpte(t.data());
    EXPECT_NEAR(t[1023], 940, 1e-9);
    EXPECT_GT(t[1024], 940); // not clamped
    FillLutIdentity(t.data());
    EXPECT_EQ(t[1024], 1023);
}

TEST(DownloadFrameNumber, TopFramesAndSmallBoards)
{
    // The last argument limits the result: the same device and channel give 17 with 30 frames but
    // 6 with 8.
    EXPECT_EQ(DownloadFrameNumber(0x10518400, 2, 0, 30), 17);
    EXPECT_EQ(DownloadFrameNumber(0x10518400, 2, 1, 30), 16);
    EXPECT_EQ(DownloadFrameNumber(0x10518400, 2, 0, 8), 6);
    EXPECT_EQ(DownloadFrameNumber(0x10322950, 90, 1, 8), 4);
    // For this device the third argument works the other way round: 0 gives the lower frame, while
    // above 1 did.
    EXPECT_EQ(DownloadFrameNumber(0x10322950, 90, 0, 8), 3);
    EXPECT_EQ(DownloadFrameNumber(0x10518400, 2, 1, 2), 0);
    // With no frames at all the result stays at 0 instead of going negative.
    EXPECT_EQ(DownloadFrameNumber(0x10518400, 2, 0, 0), 0);
}

TEST_F(DownloadTest, LoadTestPatternFollowsModeChoiceAndOwner)
{
    DeviceState state{};
    VRDDeviceInfo info;
    info.deviceID = VRDDeviceID(kModel);
    DpSupport support;
    support.setShared(&state, &info, mSettings.get());
    // Only entries in the list are needed; the choice of 20 further down has to lie beyond them.
    support.testPatternFiles() << QFileInfo(QStringLiteral("/a.png")) << QFileInfo(QStringLiteral("/b.png"));
    const int format = mSettings->GetTestPatternFrameBufferFormat();
    const Geometry g = Dimensions(format);
    const uint32_t bytes = g.rowBytes * g.height;
    ASSERT_GT(bytes, 0u);
    // Puts a known pattern on channel 1 and returns the resulting frame, serving both as reference
    // and as starting picture.
    auto patternFrame = [&](int pattern) {
        mSettings->DownloadTestPattern(0, pattern, format);
        return Shown(bytes);
    };
    const std::vector<uint8_t> black = patternFrame(8);
    const std::vector<uint8_t> bars = patternFrame(1);
    // If the two references were equal, the comparisons below could not tell a download from none.
    ASSERT_NE(black, bars);
    ASSERT_TRUE(mSettings->SetDefaultVideoOutputMode(4));
    struct Case {
        const char* name;
        int choice;
        uint32_t owner;
        const std::vector<uint8_t>* before;
        const std::vector<uint8_t>* expected;
    } cases[] = {
        {"chosen bars", 1, 0, &black, &bars},
        {"owned device untouched", 1, 0x41424344, &black, &black},
    };
    for (const Case& c : cases) {
        // Starts from the picture the row names, so a load that does nothing is distinguishable:
        // the owned row starts black, has bars chosen and must remain black.
        patternFrame(c.before == &black ? 8 : 1);
        ASSERT_TRUE(mSettings->SetTestPatternChoice(c.choice));
        state.ownerSignature = int(c.owner);
        support.loadTestPattern();
        EXPECT_TRUE(Shown(bytes) == *c.expected) << c.name;
    }
    // A choice past the custom files shows black, in the custom images' ARGB format.
    ASSERT_TRUE(mSettings->SetTestPatternChoice(20));
    state.ownerSignature = 0;
    // Selects the ARGB format to learn its frame size, which differs from the byte count used
    // above.
    const Geometry argb = Dimensions(3);
    support.loadTestPattern();
    const std::vector<uint8_t> shown = Shown(argb.rowBytes * argb.height);
    // Bars in the same format must differ from what was shown and black must match it, so the
    // match cannot come from a frame that never changes.
    mSettings->DownloadTestPattern(0, 1, 3);
    ASSERT_NE(Shown(argb.rowBytes * argb.height), shown);
    mSettings->DownloadTestPattern(0, 8, 3);
    EXPECT_TRUE(Shown(argb.rowBytes * argb.height) == shown);
    // A mode without a test pattern downloads nothing.
    state.ownerSignature = 0;
    // Black goes up first, then bars are chosen with no owner set, so the output mode is the only
    // thing left to stop the download.
    patternFrame(8);
    ASSERT_TRUE(mSettings->SetDefaultVideoOutputMode(3));
    ASSERT_TRUE(mSettings->SetTestPatternChoice(1));
    support.loadTestPattern();
    EXPECT_TRUE(Shown(bytes) == black);
}
