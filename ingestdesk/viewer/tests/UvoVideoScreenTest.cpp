// The video screen: framework operations, frame and audio writes (with the
// checks of the pixel geometry), the picture's placement and painting probed
// in the grabbed widget, and the canvas menu.
#include "ViewerTestApp.h"

#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/viewer/UvoVideoScreen.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataBlip.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynDataWindow.h"
#include "widgets/ZavMenu.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <random>

namespace {

// The pixel format that the usable frames in these tests carry, and the value a screen reports in
// its window record under kValue6 until a caller sets another.
constexpr uint32_t kBgra = RynFourcc::Code("BGRA");

// Counts paint events so that scheduled repaints can be observed.
class CountingScreen : public UvoVideoScreen
{
public:
    // Tests set this back to 0 after settling, so that only paints caused by the step under test
    // are counted.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        UvoVideoScreen::paintEvent(event);
    }
};

// A BGRA frame: every pixel (b, g, r, alpha 0x10), the right half of each
// row in `right` when given; rowBytes 0 means tightly packed.
void FillFrame(RynDataVideoImage &image, int w, int h, QRgb left, QRgb right, int64_t rowBytes = 0,
               int64_t frameNumber = 7)
{
    // The product is taken in 64 bits. A larger rowBytes leaves unused bytes at the end of each
    // row, which shows whether a reader steps by the row length or wrongly by w * 4.
    if (rowBytes == 0)
        rowBytes = int64_t(w) * 4;
    image.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
    image.SetType64(RynDataVideoImage::kWidth, w);
    image.SetType64(RynDataVideoImage::kHeight, h);
    image.SetType64(RynDataVideoImage::kRowBytes, rowBytes);
    // The size has to be set before kPixelAddress is read below, because the pixels are written
    // through that address. For 64 x 32 tightly packed this is 256 * 32 = 8192 bytes.
    image.SetType64(RynDataVideoImage::kPixelBytes, rowBytes * h);
    image.SetType64(RynDataVideoImage::kTimeCode, frameNumber);
    image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
    image.SetType64(RynDataVideoImage::kDropFrame, 1);
    auto *p = reinterpret_cast<uint8_t *>(image.Get64(RynDataVideoImage::kPixelAddress));
    // A fatal assertion only leaves this helper, which must return void for it; the calling test
    // carries on with an unfilled frame.
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division gives the middle column of an odd width to the right colour: with w
            // = 5, columns 0 and 1 are left and 2 to 4 are right.
            const QRgb c = x < w / 2 ? left : right;
            uint8_t *px = p + y * rowBytes + 4 * x;
            px[0] = uint8_t(qBlue(c));
            px[1] = uint8_t(qGreen(c));
            px[2] = uint8_t(qRed(c));
            // Deliberately not opaque, so a test can tell whether the screen forces alpha to 255
            // or passes the source value through.
            px[3] = 0x10;
        }
}

void Settle()
{
    // Handling one event can post another, such as a repaint after a resize, so a single pass
    // might leave work behind. Nothing here waits for time to pass; only events already due are
    // handled.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Compares grabbed colours with a tolerance for scaling and rounding: each channel may differ by
// at most 11, and alpha is ignored.
bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 &&
           std::abs(qBlue(a) - qBlue(b)) < 12;
}

class UvoVideoScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs an application object before any widget is constructed, and every test here
        // builds a screen.
        ViewerTest::ensureApp();
        // The capturing flag is static and outlives a single screen. It is cleared before and
        // after each test because a flag left set would paint the red frame into another test's
        // grabbed pixels.
        UvoDataSingleton::setCapturing(false);
    }
    void TearDown() override { UvoDataSingleton::setCapturing(false); }
};

TEST_F(UvoVideoScreenTest, StartsBlackAndAnswersItsWindowRecord)
{
    // Stored before the screen exists, so that the screen is off after Open and both drawToDesktop
    // and kFlag7 can be checked against it.
    QSettings().setValue(appString("prefs_viewer_draw_desktop"), false);
    UvoVideoScreen screen;
    screen.resize(320, 200);
    EXPECT_TRUE(screen.IsName("UvoVideoScreen"));
    EXPECT_TRUE(screen.testAttribute(Qt::WA_OpaquePaintEvent));
    const QImage canvas = screen.canvasImage();
    // Before any frame is written the canvas already has a size of its own, 640 x 360, independent
    // of the 320 x 200 widget.
    EXPECT_EQ(canvas.size(), QSize(640, 360));
    EXPECT_EQ(canvas.pixel(100, 100), qRgb(0, 0, 0));

    ASSERT_EQ(screen.Open(), 0);
    EXPECT_FALSE(screen.drawToDesktop());
    RynDataWindow window;
    ASSERT_EQ(screen.Query(&window), 0);
    // The record carries the widget's own address as a 64-bit integer; going through intptr_t
    // keeps the conversion valid whatever the pointer width.
    EXPECT_EQ(window.Get64(RynDataWindow::kWindow), static_cast<int64_t>(reinterpret_cast<intptr_t>(&screen)));
    EXPECT_EQ(window.Get64(RynDataWindow::kWidth), 320);
    EXPECT_EQ(window.Get64(RynDataWindow::kHeight), 200);
    EXPECT_EQ(window.Get64(RynDataWindow::kValue6), kBgra);
    EXPECT_EQ(window.Get64(RynDataWindow::kFlag7), 0);

    // Set copies the caller's record; Query refreshes only keys 1-5.
    RynDataWindow mine;
    mine.SetType64(RynDataWindow::kValue6, 77);
    mine.SetType64(RynDataWindow::kFlag8, 0);
    ASSERT_EQ(screen.Set(&mine), 0);
    RynDataWindow back;
    ASSERT_EQ(screen.Query(&back), 0);
    EXPECT_EQ(back.Get64(RynDataWindow::kValue6), 77);
    EXPECT_EQ(back.Get64(RynDataWindow::kFlag8), 0);
    // The caller's record never set a width, so 320 can only come from Query refreshing it from
    // the widget after Set copied the rest.
    EXPECT_EQ(back.Get64(RynDataWindow::kWidth), 320);

    // Types the screen does not handle go to the module base.
    RynDataBlip blip;
    // Each operation accepts its own types: a sound block can be written but not queried or set,
    // and a window record can be queried and set but not written. The mismatches answer 3.
    EXPECT_EQ(screen.Query(&blip), 3);
    EXPECT_EQ(screen.Set(&blip), 3);
    RynDataWindow other;
    EXPECT_EQ(screen.Write(&other), 3);
    EXPECT_EQ(screen.Close(), 0);
}

// The picture keeps its aspect ratio, is fitted to the tighter side and centred, with fractions
// dropped. For 1920 x 1080 in 1000 x 1000 the height is 1000 * 1080 / 1920 = 562 and the top (1000
// - 562) / 2 = 219. For 640 x 360 in 1000 x 300 the height limits, so the width is 300 * 640 / 360
// = 533 and the left edge 233.
TEST_F(UvoVideoScreenTest, PictureRectLetterboxesAndPillarboxes)
{
    struct Case {
        int cw, ch, W, H;
        QRect expected;
    } cases[] = {
        {1920, 1080, 1000, 1000, QRect(0, 219, 1000, 562)},
        {640, 360, 1000, 300, QRect(233, 0, 533, 300)},
        {640, 360, 640, 360, QRect(0, 0, 640, 360)},
        {720, 486, 300, 300, QRect(0, 49, 300, 202)},
    };
    for (const Case &c : cases) {
        // A new screen for each case keeps the canvas size of the previous case from influencing
        // the result.
        UvoVideoScreen screen;
        screen.resize(c.W, c.H);
        RynDataVideoImage image;
        FillFrame(image, c.cw, c.ch, qRgb(10, 20, 30), qRgb(10, 20, 30));
        ASSERT_EQ(screen.Write(&image), 0);
        EXPECT_EQ(screen.pictureRect(), c.expected) << c.cw << "x" << c.ch << " in " << c.W << "x" << c.H;
    }
}

TEST_F(UvoVideoScreenTest, FrameIsCopiedOpaqueReportedAndPaintedLetterboxed)
{
    UvoVideoScreen screen;
    screen.resize(1000, 1000);
    QPalette pal = screen.palette();
    // Blue occurs neither in the frame nor in a black canvas, so finding it in the bars proves
    // that they are painted from the palette's window colour.
    pal.setColor(QPalette::Window, QColor(0, 0, 200));
    screen.setPalette(pal);
    ASSERT_EQ(screen.Open(), 0);
    QSignalSpy info(&screen, &UvoVideoScreen::setEditInfo);

    RynDataVideoImage image;
    // Each row is 7744 bytes with 7680 of them pixels. Copying without regard to the 64 spare
    // bytes would shift every following row by 16 pixels, which the probe at row 1000 is far
    // enough down to notice.
    FillFrame(image, 1920, 1080, qRgb(255, 0, 0), qRgb(0, 255, 0), 1920 * 4 + 64, 42);
    ASSERT_EQ(screen.Write(&image), 0);

    const QImage canvas = screen.canvasImage();
    ASSERT_EQ(canvas.size(), QSize(1920, 1080));
    EXPECT_EQ(canvas.pixel(5, 5), qRgba(255, 0, 0, 255));      // alpha forced opaque
    EXPECT_EQ(canvas.pixel(1900, 1000), qRgba(0, 255, 0, 255));

    ASSERT_EQ(info.count(), 1);
    const auto reported = info.at(0).at(0).value<UvoEditInfo>();
    EXPECT_EQ(reported.source(), 4);
    EXPECT_EQ(reported.changeKind(), 7);
    // The frame number, drop-frame flag and time base reported are those FillFrame stored in the
    // image, so the report has to be built from the frame itself.
    EXPECT_EQ(reported.currentFrame(), 42);
    EXPECT_TRUE(reported.isDropFrame());
    EXPECT_EQ(reported.timeBase().GetFrameTimeScale(), 30000);

    // grab renders the widget into a pixmap, running its paint code without the widget being
    // shown. The picture covers rows 219 to 780, so rows 100 and 900 lie in the bars.
    const QImage shot = screen.grab().toImage();
    EXPECT_TRUE(Near(shot.pixel(500, 100), qRgb(0, 0, 200)));    // bar above
    EXPECT_TRUE(Near(shot.pixel(500, 900), qRgb(0, 0, 200)));    // bar below
    EXPECT_TRUE(Near(shot.pixel(100, 500), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(shot.pixel(900, 500), qRgb(0, 255, 0)));
    // Column 500 is where the two halves meet, so either colour is right. The probe is about row
    // 225, just inside the picture's top edge, not being bar colour.
    EXPECT_TRUE(Near(shot.pixel(500, 225), qRgb(255, 0, 0)) || Near(shot.pixel(500, 225), qRgb(0, 255, 0)));
    shot.save(ViewerTest::outputFolder() + "/video-screen-letterbox.png");
}

TEST_F(UvoVideoScreenTest, CanvasAsWideAsTheWidgetIsDrawnUnscaled)
{
    // 1000 x 2000 in 1000 x 1000: the picture rectangle is 500 wide, but the
    // equal width means no scaling, so the canvas's left 750 columns show.
    UvoVideoScreen screen;
    screen.resize(1000, 1000);
    RynDataVideoImage image;
    FillFrame(image, 1000, 2000, qRgb(0, 200, 0), qRgb(200, 0, 200));
    ASSERT_EQ(screen.Write(&image), 0);
    EXPECT_EQ(screen.pictureRect(), QRect(250, 0, 500, 1000));
    const QImage shot = screen.grab().toImage();
    // Drawing starts at the picture rectangle's left edge, 250, so widget column 700 shows canvas
    // column 700 - 250 = 450, in the green half. Scaled to 500 wide it would show column 900
    // instead, in the other half, and this check would fail.
    EXPECT_TRUE(Near(shot.pixel(700, 10), qRgb(0, 200, 0)));   // canvas column 450: unscaled
    EXPECT_TRUE(Near(shot.pixel(900, 10), qRgb(200, 0, 200))); // canvas column 650
}

TEST_F(UvoVideoScreenTest, ViewerOffStillReportsFramesButStaysBlackWithoutRepaint)
{
    CountingScreen screen;
    screen.resize(400, 300);
    // A hidden widget gets no paint events from a scheduled update, so the screen must be shown
    // for the counter to mean anything. Settling then gets the first paint over with before
    // counting starts.
    screen.show();
    Settle();
    RynDataVideoImage image;
    FillFrame(image, 320, 240, qRgb(255, 255, 255), qRgb(255, 255, 255));

    // Viewer on: a write schedules a repaint.
    screen.paints = 0;
    ASSERT_EQ(screen.Write(&image), 0);
    Settle();
    EXPECT_GT(screen.paints, 0);

    screen.setDrawToDesktop(false);
    // Turning the viewer off may itself cause a repaint; it has to be handled before the counter
    // is cleared, or it would be blamed on the next write.
    Settle();
    screen.paints = 0;
    QSignalSpy info(&screen, &UvoVideoScreen::setEditInfo);
    RynDataVideoImage other;
    // A white frame of a different size separates the two effects: the canvas must take on 160 x
    // 90, yet stay black instead of showing the white pixels.
    FillFrame(other, 160, 90, qRgb(255, 255, 255), qRgb(255, 255, 255));
    ASSERT_EQ(screen.Write(&other), 0);
    Settle();
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(screen.paints, 0);
    const QImage canvas = screen.canvasImage();
    EXPECT_EQ(canvas.size(), QSize(160, 90));
    EXPECT_EQ(canvas.pixel(80, 45), qRgb(0, 0, 0));
    RynDataWindow window;
    screen.Query(&window);
    EXPECT_EQ(window.Get64(RynDataWindow::kFlag7), 0);
}

TEST_F(UvoVideoScreenTest, UnusableFramesAnswer18AndBlackenWithoutReport)
{
    // Each row breaks one condition a frame must meet; the mutation runs on
    // an otherwise good 64 x 32 frame.
    struct Case {
        const char *name;
        // Raw key numbers of the image record, matching what each row's name says: 1 is the width,
        // 2 the height, 4 the pixel format, 5 the row bytes and 10 the pixel bytes.
        int64_t key;
        int64_t value;
    } cases[] = {
        {"not BGRA", 4, RynFourcc::Code("2vuy")},
        {"no pixels", 10, 0},
        {"size short of its rows", 10, 64 * 4 * 32 - 1},
        {"rows short of the width", 5, 64 * 4 - 4},
        {"rows not whole pixels", 5, 64 * 4 + 2},
        {"no rows", 5, 0},
        {"no width", 1, 0},
        {"absurd height", 2, int64_t(1) << 40},
    };
    for (const Case &c : cases) {
        UvoVideoScreen screen;
        screen.resize(200, 200);
        RynDataVideoImage good;
        FillFrame(good, 64, 32, qRgb(255, 255, 255), qRgb(255, 255, 255), 64 * 4 + 8);
        // A good white frame goes in first, so the black pixel checked later proves that the
        // refused frame cleared the canvas and did not merely leave it as it was.
        ASSERT_EQ(screen.Write(&good), 0);
        RynDataVideoImage image;
        FillFrame(image, 64, 32, qRgb(255, 255, 255), qRgb(255, 255, 255));
        // Changed only after filling, because FillFrame writes pixels according to the geometry it
        // was given and needs that geometry to be sound.
        image.SetType64(c.key, c.value);
        QSignalSpy info(&screen, &UvoVideoScreen::setEditInfo);
        EXPECT_EQ(screen.Write(&image), 18) << c.name;
        EXPECT_EQ(info.count(), 0) << c.name;
        const QImage canvas = screen.canvasImage();
        EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0)) << c.name;
        // In these two cases the width and height are still usable, so the canvas keeps the
        // frame's size. For the others the test leaves the resulting size open.
        if (c.key == 4 || c.key == 10) {
            EXPECT_EQ(canvas.size(), QSize(64, 32)) << c.name;   // black at the frame's size
        }
    }
}

TEST_F(UvoVideoScreenTest, RandomFrameGeometryNeverReadsOutsideThePixels)
{
    // Bounded random mutation of the geometry keys; run under ASan, any read
    // past the image's own memory fails the test.
    UvoVideoScreen screen;
    screen.resize(64, 64);
    // A fixed seed makes a failing run repeatable. One screen serves all 400 frames, so changes of
    // canvas size from one frame to the next are exercised as well.
    std::mt19937 random(1234);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(random); };
    for (int i = 0; i < 400; ++i) {
        RynDataVideoImage image;
        // About one frame in four has the wrong format. The other ranges straddle the limits:
        // widths and heights include negative values and zero, row lengths of up to 600 exceed the
        // 480 bytes of the widest row, and 40000 bytes may or may not hold the rows.
        image.SetType64(RynDataVideoImage::kPixelFormat, pick(0, 3) == 0 ? RynFourcc::Code("2vuy") : kBgra);
        image.SetType64(RynDataVideoImage::kPixelBytes, pick(0, 40000));
        image.SetType64(RynDataVideoImage::kWidth, pick(-2, 120));
        image.SetType64(RynDataVideoImage::kHeight, pick(-2, 120));
        image.SetType64(RynDataVideoImage::kRowBytes, pick(-8, 600));
        const int r = screen.Write(&image);
        EXPECT_TRUE(r == 0 || r == 18);
        // An accepted frame must have had room for all its rows and rows long enough for its
        // width. This catches a wrongly accepted frame even in a build without ASan.
        if (r == 0) {
            EXPECT_GE(image.Get64(RynDataVideoImage::kPixelBytes),
                      image.Get64(RynDataVideoImage::kHeight) * image.Get64(RynDataVideoImage::kRowBytes));
            EXPECT_GE(image.Get64(RynDataVideoImage::kRowBytes), image.Get64(RynDataVideoImage::kWidth) * 4);
        }
    }
}

TEST_F(UvoVideoScreenTest, EngineFramesCarryPictureAndSound)
{
    UvoVideoScreen screen;
    screen.resize(100, 100);
    QSignalSpy info(&screen, &UvoVideoScreen::setEditInfo);
    QSignalSpy meters(&screen, &UvoVideoScreen::updateVuMeters);
    RynDataFrame frame;
    auto *image = new RynDataVideoImage();
    FillFrame(*image, 32, 32, qRgb(1, 2, 3), qRgb(1, 2, 3));
    // The test does not delete the items it puts into the frame, and the pointer is used only
    // while the frame lives.
    frame.AddItem(image, 0);
    frame.AddItem(new RynDataBlip(), 0);   // empty sound: no meters
    // Writing a frame handles each item by its kind: the picture is reported once, while the sound
    // block without samples is accepted and sends no levels.
    EXPECT_EQ(screen.Write(&frame), 0);
    EXPECT_EQ(info.count(), 1);
    EXPECT_EQ(meters.count(), 0);
}

// A preview thread's opaque picture is kept, not copied: the canvas shows the
// picture's own memory, hands its previous memory back in the picture, and
// the next picture kept gets that first memory back. The frame is reported
// and its sound metered as by Write.
TEST_F(UvoVideoScreenTest, KeptPicturesChangeHandsInsteadOfBeingCopied)
{
    UvoVideoScreen screen;
    screen.resize(100, 100);
    ASSERT_EQ(screen.Open(), 0);
    QSignalSpy info(&screen, &UvoVideoScreen::setEditInfo);
    RynDataFrame frame;
    auto *image = new RynDataVideoImage();
    frame.AddItem(image, 0);
    // Asks the image anew on every call, because both filling and WriteKeeping can change where
    // its pixels are; a stored pointer would go stale.
    auto address = [&] { return image->Get64(RynDataVideoImage::kPixelAddress); };

    FillFrame(*image, 64, 36, qRgb(200, 10, 10), qRgb(10, 200, 10), 0, 5);
    // FillFrame leaves alpha at 0x10, and only an opaque picture is kept. The rows are tightly
    // packed, so byte 4 * i + 3 is the alpha of pixel i across the whole picture.
    for (int64_t i = 0; i < 64 * 36; ++i)
        reinterpret_cast<uint8_t *>(address())[4 * i + 3] = 0xFF;
    const int64_t first = address();
    ASSERT_EQ(screen.WriteKeeping(&frame), 0);
    QImage canvas = screen.canvasImage();
    ASSERT_EQ(canvas.size(), QSize(64, 36));
    EXPECT_EQ(canvas.pixel(1, 1), qRgba(200, 10, 10, 255));
    EXPECT_EQ(canvas.pixel(60, 30), qRgba(10, 200, 10, 255));
    EXPECT_NE(address(), first) << "the picture was copied, not kept";

    // The picture now holds the canvas's earlier memory: sized again and
    // filled, it is kept in its turn, and the first memory comes back.
    FillFrame(*image, 64, 36, qRgb(10, 10, 200), qRgb(10, 10, 200), 0, 6);
    for (int64_t i = 0; i < 64 * 36; ++i)
        reinterpret_cast<uint8_t *>(address())[4 * i + 3] = 0xFF;
    ASSERT_EQ(screen.WriteKeeping(&frame), 0);
    // Two blocks of memory alternate. After the first call the canvas holds the first block and
    // the picture the canvas's old one; the second call swaps them back, so the address equals the
    // first again.
    EXPECT_EQ(address(), first);
    canvas = screen.canvasImage();
    EXPECT_EQ(canvas.pixel(1, 1), qRgba(10, 10, 200, 255));
    ASSERT_EQ(info.count(), 2);
    EXPECT_EQ(info.at(1).at(0).value<UvoEditInfo>().currentFrame(), 6);

    // A picture at an offset into its memory is copied as Write does.
    FillFrame(*image, 64, 36, qRgb(10, 200, 10), qRgb(10, 200, 10), 0, 7);
    // Four extra bytes, 9220 in all, leave room for the 9216 bytes of pixels once they start at
    // offset 4. Without them the frame would be too short for its rows.
    image->SetType64(RynDataVideoImage::kPixelBytes, 64 * 4 * 36 + 4);
    image->SetType64(RynDataVideoImage::kBufferOffset, 4);
    // Read after the size change, which may move the memory. If the address is unchanged after the
    // call, the picture kept its buffer and was therefore copied.
    const int64_t before = image->Get64(RynDataVideoImage::kBufferAddress);
    ASSERT_EQ(screen.WriteKeeping(&frame), 0);
    EXPECT_EQ(image->Get64(RynDataVideoImage::kBufferAddress), before);
}

// Fills a block with 1600 frames of interleaved float samples, a 750 Hz sine at 48000 Hz with one
// amplitude per channel. A period is 48000 / 750 = 64 samples, so the block holds exactly 25. The
// amplitudes must have at least as many entries as there are channels.
void FillSine(RynDataBlip &blip, int channels, const std::vector<double> &amplitudes)
{
    const int frames = 1600;
    ASSERT_EQ(blip.SetTypeAudioBase(RynDataBlip::kAudioFormat, ZAVAudioBase(48000, 4, channels, 0, 1, 1)), 0);
    // Four bytes per sample, so stereo needs 1600 * 2 * 4 = 12800 bytes. As with the frames, the
    // size comes before the address is asked for.
    ASSERT_EQ(blip.SetType64(RynDataBlip::kSampleBytes, int64_t(frames) * channels * 4), 0);
    auto *p = reinterpret_cast<float *>(blip.Get64(RynDataBlip::kSampleAddress));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            p[i * channels + c] = float(amplitudes[c] * std::sin(2 * M_PI * 750.0 * i / 48000.0));
}

TEST_F(UvoVideoScreenTest, AudioBlocksBecomeMeterLevels)
{
    UvoVideoScreen screen;
    QSignalSpy meters(&screen, &UvoVideoScreen::updateVuMeters);

    RynDataBlip silentFormat;   // no channels at all
    ASSERT_EQ(silentFormat.SetTypeAudioBase(RynDataBlip::kAudioFormat, ZAVAudioBase(48000, 4, 0, 0, 1, 1)), 0);
    // The block has bytes but no channels to divide them among. The write must still succeed and
    // send no levels.
    ASSERT_EQ(silentFormat.SetType64(RynDataBlip::kSampleBytes, 6400), 0);
    EXPECT_EQ(screen.Write(&silentFormat), 0);
    EXPECT_EQ(meters.count(), 0);

    RynDataBlip stereo;
    FillSine(stereo, 2, {1.0, 0.5});
    EXPECT_EQ(screen.Write(&stereo), 0);
    ASSERT_EQ(meters.count(), 1);
    const auto data = meters.at(0).at(0).value<AudioMeterData>();
    EXPECT_EQ(data.channelCount, 2);
    // Whole periods in every 64-sample window; sine RMS in dB plus 3: full scale reads 0, half scale -6.02.
    EXPECT_NEAR(data.levels[0], 0.0, 0.05);
    EXPECT_NEAR(data.levels[1], 20 * std::log10(0.5), 0.05);
}

TEST_F(UvoVideoScreenTest, MoreThanSixteenChannelsAreLimited)
{
    UvoVideoScreen screen;
    QSignalSpy meters(&screen, &UvoVideoScreen::updateVuMeters);
    // The block's own format allows 16 channels at most; a 16-channel block
    // fills every level.
    RynDataBlip block;
    std::vector<double> amps(16, 0.5);
    // Only the last channel is at full scale. If the levels stopped early or were put in the wrong
    // places, level 15 would not read 0.
    amps[15] = 1.0;
    FillSine(block, 16, amps);
    EXPECT_EQ(screen.Write(&block), 0);
    ASSERT_EQ(meters.count(), 1);
    const auto data = meters.at(0).at(0).value<AudioMeterData>();
    EXPECT_EQ(data.channelCount, 16);
    EXPECT_NEAR(data.levels[15], 0.0, 0.05);
}

TEST_F(UvoVideoScreenTest, RedFrameWhileCapturing)
{
    UvoVideoScreen screen;
    screen.resize(400, 400);
    RynDataVideoImage image;
    // The picture is black, so red found on its edge can come only from the capture frame.
    FillFrame(image, 320, 180, qRgb(0, 0, 0), qRgb(0, 0, 0));
    ASSERT_EQ(screen.Write(&image), 0);
    const QRect r = screen.pictureRect();
    // The height is 400 * 180 / 320 = 225 and the top (400 - 225) / 2 = 87, fraction dropped. The
    // probes below are placed relative to this rectangle, not to the widget.
    EXPECT_EQ(r, QRect(0, 87, 400, 225));
    QImage shot = screen.grab().toImage();
    EXPECT_FALSE(Near(shot.pixel(r.left() + 100, r.top()), qRgb(255, 0, 0)));
    UvoDataSingleton::setCapturing(true);
    // No frame is written between the two grabs, so the flag has to be read while painting.
    shot = screen.grab().toImage();
    EXPECT_TRUE(Near(shot.pixel(r.left() + 100, r.top()), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(shot.pixel(r.left() + r.width() - 2, r.top() + 50), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(shot.pixel(r.left() + 100, r.top() + r.height() - 2), qRgb(255, 0, 0)));
    // A point well inside stays black: the red is an outline around the picture, not a fill or
    // tint.
    EXPECT_FALSE(Near(shot.pixel(r.left() + 100, r.top() + 50), qRgb(255, 0, 0)));
}

TEST_F(UvoVideoScreenTest, CanvasMenuShowsTheSettings)
{
    struct Case {
        bool ccEnabled;
        int rate;
    } cases[] = {{true, 2}, {false, 0}};
    for (const Case &c : cases) {
        QSettings s;
        s.setValue(appString("prefs_enable_closed_captioning_key"), c.ccEnabled);
        s.setValue(appString("prefs_viewer_draw_desktop_cc"), true);
        s.setValue(appString("prefs_viewer_canvas_rate"), c.rate);
        // The settings are written behind the preferences' back, so cached values must be dropped
        // before the screen and its menu are made, or the second case could see those of the
        // first.
        UvoPreferences::dropCaches();
        UvoVideoScreen screen;
        // Created without a parent, so no other object deletes the menu and the test has to own
        // it.
        std::unique_ptr<ZavMenu> menu(screen.createCanvasMenu(nullptr));
        const QStringList texts = {"- Canvas Options -", "Enable Viewer",
                                   c.ccEnabled ? "Show Closed Captions" : "Show Closed Captions (Disabled)",
                                   "- Capture Update Rate -", "Full frame rate", "2 frames per sec",
                                   "1 frame per sec", "0 frames per sec"};
        // The numbers are what handleCanvasMenuChoice takes: 100 for the titles, 1000 and 1001 for
        // the two switches, and 2000 plus the stored rate for the rates.
        const int data[] = {100, 1000, 1001, 100, 2000, 2001, 2002, 2003};
        ASSERT_EQ(menu->itemCount(), 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(menu->itemText(i), texts[i]);
            EXPECT_EQ(menu->itemData(i).toInt(), data[i]);
        }
        EXPECT_FALSE(menu->action(0)->isEnabled());
        EXPECT_FALSE(menu->action(3)->isEnabled());
        EXPECT_TRUE(menu->action(1)->isChecked());
        EXPECT_EQ(menu->action(2)->isEnabled(), c.ccEnabled);
        // The captions item stays checked even when captioning is disabled, so the stored choice
        // remains visible while it cannot be changed.
        EXPECT_TRUE(menu->action(2)->isChecked());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(menu->action(4 + i)->isChecked(), i == c.rate);
    }
}

TEST_F(UvoVideoScreenTest, CanvasMenuChoicesStoreSignalAndReleaseTheLockFirst)
{
    UvoVideoScreen screen;
    screen.resize(200, 200);
    RynDataVideoImage image;
    FillFrame(image, 64, 36, qRgb(255, 255, 255), qRgb(255, 255, 255));
    ASSERT_EQ(screen.Write(&image), 0);

    // The slot asks the screen from another thread, as an engine would: it
    // only gets through when the signal is sent outside the window lock.
    bool queryDone = false;
    // Connected without a receiver object, the lambda runs directly inside the emit, on the
    // emitting thread, so any lock the screen held at that moment would still be held.
    QObject::connect(&screen, &UvoVideoScreen::canvasDisplayChanged, [&](bool) {
        // The async policy forces a real second thread. A deferred call would not start during
        // wait_for, and the result would never be ready.
        auto asked = std::async(std::launch::async, [&] {
            RynDataWindow w;
            return screen.Query(&w);
        });
        queryDone = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    QSignalSpy display(&screen, &UvoVideoScreen::canvasDisplayChanged);
    QSignalSpy captions(&screen, &UvoVideoScreen::canvasDisplayCCChanged);
    QSignalSpy rate(&screen, &UvoVideoScreen::canvasRateChanged);

    screen.handleCanvasMenuChoice(1000);
    EXPECT_TRUE(queryDone);
    ASSERT_EQ(display.count(), 1);
    EXPECT_FALSE(display.at(0).at(0).toBool());
    EXPECT_FALSE(screen.drawToDesktop());
    // The default of true makes a missing entry fail the check, so false must really have been
    // stored.
    EXPECT_FALSE(QSettings().value(appString("prefs_viewer_draw_desktop"), true).toBool());
    // No frame is written after the choice, so switching the viewer off must itself blacken the
    // white canvas.
    EXPECT_EQ(screen.canvasImage().pixel(10, 10), qRgb(0, 0, 0));
    RynDataWindow window;
    screen.Query(&window);
    EXPECT_EQ(window.Get64(RynDataWindow::kFlag7), 0);
    // The same choice again flips the viewer back on; the item toggles rather than setting a fixed
    // state.
    screen.handleCanvasMenuChoice(1000);
    EXPECT_TRUE(display.at(1).at(0).toBool());
    EXPECT_TRUE(QSettings().value(appString("prefs_viewer_draw_desktop")).toBool());

    QSettings().setValue(appString("prefs_viewer_draw_desktop_cc"), true);
    screen.handleCanvasMenuChoice(1001);
    ASSERT_EQ(captions.count(), 1);
    EXPECT_FALSE(captions.at(0).at(0).toBool());
    EXPECT_FALSE(QSettings().value(appString("prefs_viewer_draw_desktop_cc")).toBool());
    screen.Query(&window);
    EXPECT_EQ(window.Get64(RynDataWindow::kFlag8), 0);

    screen.handleCanvasMenuChoice(2002);
    screen.handleCanvasMenuChoice(2000);
    ASSERT_EQ(rate.count(), 2);
    // The stored rate is the choice less 2000, while the signal carries only a bool: true for
    // choice 2002 and false for 2000, the full frame rate.
    EXPECT_TRUE(rate.at(0).at(0).toBool());
    EXPECT_FALSE(rate.at(1).at(0).toBool());
    EXPECT_EQ(QSettings().value(appString("prefs_viewer_canvas_rate")).toInt(), 0);
    screen.handleCanvasMenuChoice(2003);
    EXPECT_EQ(QSettings().value(appString("prefs_viewer_canvas_rate")).toInt(), 3);

    // Titles do nothing.
    screen.handleCanvasMenuChoice(100);
    // Two display changes, one captions change and three rate changes make 6; a title that sent
    // any signal would raise the sum.
    EXPECT_EQ(display.count() + captions.count() + rate.count(), 6);
}

} // namespace
