// The data singleton: fit-scaling geometry, the QImage wrap, the thumbnail
// and signature caches, the capture flags, and one frame of a movie made by
// ffmpeg read back in BGRA (also the last frame for an index past the end).
#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"

#include "media/core/RynFourcc.h"
#include "media/core/RynPath.h"
#include "media/core/RynRect.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/movie/MovieFileFactories.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The library's tests link gtest_main: the application object comes from a
// global environment set up before the first test.
class AppEnvironment : public ::testing::Environment {
public:
    // Runs once before the first test. The order matters: the environment variables must be set
    // before the application object exists, and that object before any test uses QImage or the
    // singleton.
    void SetUp() override
    {
        // Qt chooses its platform plugin while the application object is built, so setting this
        // later would have no effect. The offscreen plugin needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The clip preferences are read through QSettings: a folder of our own.
        static QTemporaryDir config;
        // QTemporaryDir deletes its folder when destroyed; being static, it lasts while the tests
        // run.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so none
        // of the three may be a plain local of this method.
        static int argc = 1;
        static char name[] = "uvo_state_tests";
        static char* argv[] = {name, nullptr};
        // Kept to the end of the process, as the application's own is.
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        InstallMovieFileFactories();
    }
};
// gtest_main owns main(), so the registration happens while this constant is initialised, before
// the tests are started. GoogleTest takes ownership of the environment and deletes it.
const bool kRegistered = [] {
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);
    return true;
}();

constexpr uint32_t kBgra = RynFourcc::Code("BGRA");

// Describes a tightly packed BGRA image and fills it with one colour. The fill is written as
// 0xAARRGGBB, which on a little-endian machine lies in memory as B, G, R, A: 0xff204060 becomes 60
// 40 20 ff.
void MakeBgra(RynDataVideoImage* image, int width, int height, uint32_t fill)
{
    image->SetType64(RynDataVideoImage::kPixelFormat, kBgra);
    image->SetType64(RynDataVideoImage::kWidth, width);
    image->SetType64(RynDataVideoImage::kHeight, height);
    image->SetType64(RynDataVideoImage::kRowBytes, int64_t(width) * 4);
    // Must come before the address is read: the memory belongs to the image, and nothing is
    // allocated here. A 4 x 2 picture asks for 32 bytes.
    image->SetType64(RynDataVideoImage::kPixelBytes, int64_t(width) * height * 4);
    auto* p = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(image->Get64(RynDataVideoImage::kPixelAddress)));
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < width * height; ++i)
        p[i] = fill;
}

// Reads one pixel as 0xAARRGGBB. Rows are found through the stored row bytes and not through width
// * 4, so padded rows work too. There is no range check: x and y must lie inside the picture.
uint32_t PixelAt(RynDataVideoImage* image, int x, int y)
{
    const auto* base =
        reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(image->Get64(RynDataVideoImage::kPixelAddress)));
    uint32_t v = 0;
    // memcpy reads the four bytes without asking for an aligned address.
    std::memcpy(&v, base + y * image->Get64(RynDataVideoImage::kRowBytes) + x * 4, 4);
    return v;
}

// Bounds of the non-black area of a BGRA target.
RynRect PaintedArea(RynDataVideoImage* image)
{
    const int w = int(image->Get64(RynDataVideoImage::kWidth)), h = int(image->Get64(RynDataVideoImage::kHeight));
    // The bounds start inside out, so the first painted pixel sets all four. An entirely black
    // picture returns (w, h, 0, 0), which equals none of the rectangles expected below. Alpha is
    // masked out in the loop, so opaque black counts as background.
    int left = w, top = h, right = 0, bottom = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((PixelAt(image, x, y) & 0x00ffffffu) != 0) {
                left = std::min(left, x);
                top = std::min(top, y);
                // Right and bottom lie one past the last painted pixel: a pixel at x = 112 gives
                // right = 113.
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    return RynRect(left, top, right, bottom);
}

TEST(UvoDataSingleton, InstanceIsOneObjectAcrossThreads)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and no lock is needed;
    // the joins below make the results visible here.
    std::vector<UvoDataSingleton*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[size_t(i)] = UvoDataSingleton::instance(); });
    for (auto& t : threads)
        t.join();
    for (UvoDataSingleton* s : seen)
        EXPECT_EQ(s, UvoDataSingleton::instance());
    EXPECT_NE(UvoDataSingleton::instance()->pack(), nullptr);
}

TEST(UvoDataSingleton, FlagsStoreWhatTheyAreGiven)
{
    // The two flags get opposite values and are then swapped, so a setter that wrote to the other
    // flag would show. The second pair goes through the instance and is read back statically,
    // which shows that both ways reach the same state.
    UvoDataSingleton::setCapturing(true);
    UvoDataSingleton::setDeckCaptureActive(false);
    EXPECT_TRUE(UvoDataSingleton::isCapturing());
    EXPECT_FALSE(UvoDataSingleton::isDeckCaptureActive());
    UvoDataSingleton::instance()->setCapturing(false);
    UvoDataSingleton::instance()->setDeckCaptureActive(true);
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    EXPECT_TRUE(UvoDataSingleton::isDeckCaptureActive());
    // The flags belong to the process, not to this test; both end up false for the tests that
    // follow.
    UvoDataSingleton::setDeckCaptureActive(false);
}

TEST(UvoDataSingleton, ScaleFrameToFitPlacesThePictureInTheBox)
{
    // Expected rectangles come from one scale for both directions, then centring with whole-number
    // division. 1920 x 1080 in 113 x 64: the width limits, the height is 1080 * 113 / 1920 = 63,
    // and the spare row stays at the bottom since (64 - 63) / 2 = 0. 64 x 200 in 100 x 100: the
    // height limits, the width is 32, and left is (100 - 32) / 2 = 34.
    struct Case {
        int width, height;
        RynRect aspect;   // (0,0,0,0) for none
        int boxW, boxH;
        RynRect expected;
    } cases[] = {
        {1920, 1080, RynRect(), 113, 64, RynRect(0, 0, 113, 63)},        // 63.56 truncated
        {100, 50, RynRect(), 113, 64, RynRect(6, 7, 106, 57)},           // centred, not enlarged
        {720, 480, RynRect(0, 0, 4, 3), 960, 480, RynRect(0, 0, 960, 480)},  // 720 x 4/3 = 960 wide
        {720, 480, RynRect(0, 0, 1, 3), 960, 480, RynRect(120, 0, 840, 480)},  // numerator 1: stored width
        {64, 200, RynRect(), 100, 100, RynRect(34, 0, 66, 100)},         // height-limited
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RynDataVideoImage source, target;
        MakeBgra(&source, c.width, c.height, 0xff204060u);
        // A rectangle of zero width stands for a source without the attribute, so it is not set at
        // all. The 1:3 case has width 1 and is set.
        if (c.aspect.GetWidth() != 0)
            source.SetTypeRect(RynDataVideoImage::kPixelAspect, c.aspect);
        // The target gets only a format; its size has to come from the call, which makes it the
        // whole box and not just the picture's area.
        target.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
        ASSERT_EQ(UvoDataSingleton::instance()->scaleFrameToFit(&source, &target, c.boxW, c.boxH), 0);
        EXPECT_EQ(target.Get64(RynDataVideoImage::kWidth), c.boxW);
        EXPECT_EQ(target.Get64(RynDataVideoImage::kHeight), c.boxH);
        EXPECT_EQ(PaintedArea(&target), c.expected);
    }
}

TEST(UvoDataSingleton, ScaleFrameToFitRefusesAnEmptySourceAndLeavesTheTarget)
{
    RynDataVideoImage source, target;
    source.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
    // A marker value: it survives only if the refusal comes before the target is touched.
    target.SetType64(RynDataVideoImage::kWidth, 7);
    EXPECT_EQ(UvoDataSingleton::instance()->scaleFrameToFit(&source, &target, 113, 64), 11);
    EXPECT_EQ(target.Get64(RynDataVideoImage::kWidth), 7);
}

TEST(UvoDataSingleton, ConcurrentFitsDoNotMixTheirRequests)
{
    // Two threads fit into different boxes; each must get its own geometry.
    std::atomic<int> wrong{0};
    // Failures are counted in an atomic and judged once after both joins. The 200 x 100 source
    // becomes 100 x 50 in the square box, with top (100 - 50) / 2 = 25, and 120 x 60 in the wide
    // one, with left (400 - 120) / 2 = 140. A request mixed up between threads would give the
    // other rectangle.
    auto work = [&wrong](int w, int h, RynRect expected) {
        RynDataVideoImage source, target;
        MakeBgra(&source, 200, 100, 0xffffffffu);
        // Repeating the fit gives the two threads many chances to overlap.
        for (int i = 0; i < 40; ++i) {
            target.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
            if (UvoDataSingleton::instance()->scaleFrameToFit(&source, &target, w, h) != 0 ||
                PaintedArea(&target) != expected)
                ++wrong;
        }
    };
    std::thread a(work, 100, 100, RynRect(0, 25, 100, 75));
    std::thread b(work, 400, 60, RynRect(140, 0, 260, 60));
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(UvoDataSingleton, ConvertVideoImageToQImageWrapsBgraOnly)
{
    RynDataVideoImage image;
    MakeBgra(&image, 4, 2, 0x00112233u);
    auto* p = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(image.Get64(RynDataVideoImage::kPixelAddress)));
    // Rows have no padding here, so index 4 is x = 0, y = 1.
    p[4] = 0x00aabbccu;   // first pixel of the second row
    QImage q;
    ASSERT_EQ(UvoDataSingleton::instance()->convertVideoImageToQImage(&image, &q), 0);
    EXPECT_EQ(q.format(), QImage::Format_RGB32);
    EXPECT_EQ(q.size(), QSize(4, 2));
    // The stored alpha is 0, but Format_RGB32 ignores that byte and pixel() reports it as ff.
    EXPECT_EQ(q.pixel(0, 0), 0xff112233u);
    EXPECT_EQ(q.pixel(0, 1), 0xffaabbccu);

    image.SetType64(RynDataVideoImage::kBottomUp, 1);   // bottom-up: mirrored
    ASSERT_EQ(UvoDataSingleton::instance()->convertVideoImageToQImage(&image, &q), 0);
    EXPECT_EQ(q.pixel(0, 0), 0xffaabbccu);

    RynDataVideoImage other;
    MakeBgra(&other, 4, 2, 0);
    // The memory is still valid, so the format alone causes this refusal; the next case has the
    // right format but no pixels.
    other.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("2vuy"));
    EXPECT_EQ(UvoDataSingleton::instance()->convertVideoImageToQImage(&other, &q), 1);
    RynDataVideoImage empty;
    empty.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
    EXPECT_EQ(UvoDataSingleton::instance()->convertVideoImageToQImage(&empty, &q), 1);
    // Row bytes larger than the memory holds: refused, not read past the end.
    MakeBgra(&other, 4, 2, 0);
    // The format is BGRA again, so only the row bytes can cause the refusal: the second row would
    // start at byte 4096 of a 32-byte buffer.
    other.SetType64(RynDataVideoImage::kRowBytes, 4096);
    EXPECT_EQ(UvoDataSingleton::instance()->convertVideoImageToQImage(&other, &q), 1);
}

TEST(UvoDataSingleton, ThumbnailCacheHonoursSignaturesAndCost)
{
    UvoDataSingleton* s = UvoDataSingleton::instance();
    QImage q;
    // The reserved path counts as a hit although nothing was cached for it.
    EXPECT_TRUE(s->thumbnailForPath(QString::fromLatin1(UvoDataSingleton::kEmptyThumbnailPath), &q));
    EXPECT_EQ(q.size(), QSize(113, 64));
    EXPECT_EQ(q.format(), QImage::Format_RGB32);
    EXPECT_EQ(q.pixel(10, 10), 0xff000000u);

    QTemporaryDir dir;
    const QString path = dir.filePath("clip.mov");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte is enough: the picture is handed to the cache and not read from this file.
        f.write("x");
    }
    QImage thumb(113, 64, QImage::Format_RGB32);
    thumb.fill(0xff336699u);
    EXPECT_TRUE(s->cacheThumbnail(path, thumb));
    ASSERT_TRUE(s->thumbnailForPath(path, &q));
    EXPECT_EQ(q.pixel(0, 0), 0xff336699u);

    // Modified after caching: a miss, the empty thumbnail comes back.
    {
        QFile f(path);
        // ReadWrite keeps the content, where WriteOnly would truncate it, so the file time set
        // below is the only change. A full minute ahead differs clearly from the time at caching,
        // even where file times are coarse.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }
    EXPECT_FALSE(s->thumbnailForPath(path, &q));
    // q still held the blue thumbnail, so black proves that a miss also writes the output image.
    EXPECT_EQ(q.pixel(0, 0), 0xff000000u);

    EXPECT_FALSE(s->thumbnailForPath(dir.filePath("never.mov"), &q));

    // One image larger than the whole limit is refused.
    QImage huge(1920 * 7 + 1, 1080, QImage::Format_RGB32);
    // 13441 x 1080 pixels of four bytes each come to 58,065,120 bytes.
    EXPECT_FALSE(s->cacheThumbnail(dir.filePath("huge.mov"), huge));
    // Thumbnails cached earlier in the process may count too, hence an upper bound and not an
    // exact cost.
    EXPECT_LE(s->thumbnailCacheCost(), UvoDataSingleton::kThumbnailCostLimit);
}

TEST(UvoDataSingleton, FrameFromMediaReadsTheWantedFrameInBgra)
{
    ZAV_NEED_TOOLS("ffmpeg");
    QTemporaryDir dir;
    const std::string path = dir.filePath("bars.mov").toStdString();
    // Frame n is grey level 40 * (n + 1): which frame came back shows in the pixels.
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i \"color=c=black:size=64x48:rate=25:duration=0.12,"
                            "geq=lum='40*(N+1)':cb=128:cr=128\" -c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy '" +
                            path + "' 2>&1";
    // 0.12 s at 25 frames a second makes 3 frames, with luma 40, 80 and 120. Raw video keeps these
    // levels exactly. If ffmpeg fails the test stops here, since the rest needs the file.
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    struct Case {
        int64_t index;
        int expectedFrame;
    } cases[] = {{0, 0}, {1, 1}, {99, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        RynDataVideoImage target;
        target.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
        RynDataMedia media;
        int64_t count = 0;
        uint64_t flags = 0;
        ASSERT_EQ(UvoDataSingleton::instance()->getFrameFromMediaAtPath(RynPath(path.c_str()), &target, &count,
                                                                        &flags, c.index, &media),
                  0);
        EXPECT_EQ(count, 3);
        EXPECT_NE(flags, 0u);
        EXPECT_EQ(media.Get64(RynDataMedia::kWidth), 64);
        EXPECT_EQ(target.GetUInt(RynDataVideoImage::kPixelFormat), kBgra);
        EXPECT_EQ(target.Get64(RynDataVideoImage::kWidth), 64);
        EXPECT_EQ(target.Get64(RynDataVideoImage::kHeight), 48);
        // Video-range luma 40(n+1) maps to full-range about (40(n+1) - 16) * 255 / 219.
        const int expected = (40 * (c.expectedFrame + 1) - 16) * 255 / 219;
        // Green is bits 8 to 15 of the pixel. The picture is grey, so one channel is enough.
        const int green = int((PixelAt(&target, 10, 10) >> 8) & 0xff);
        // The expected values are 27, 74 and 121. They lie at least 47 apart, so a tolerance of 6
        // allows for rounding in the conversion but can't confuse two frames.
        EXPECT_NEAR(green, expected, 6);
    }
}

TEST(UvoDataSingleton, FrameFromMediaReportsAnUnreadableFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.mov");
    RynDataVideoImage target;
    target.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
    int64_t count = -5;
    // The flags pointer is null and the media argument is left out: both are optional.
    EXPECT_NE(UvoDataSingleton::instance()->getFrameFromMediaAtPath(RynPath(missing.toUtf8().constData()), &target,
                                                                    &count, nullptr, 0),
              0);
    // Garbage and truncated files: an error, never a crash.
    std::mt19937 rng(32);
    // The fixed seed makes the same files on each run, from 0 to 599 bytes long.
    for (int round = 0; round < 20; ++round) {
        const QString path = dir.filePath(QString("junk%1.mov").arg(round));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(int(rng() % 600), 0);
        for (char& b : bytes)
            b = char(rng());
        // A QuickTime atom has its size in bytes 0 to 3 and its type in bytes 4 to 7, so even
        // rounds start with a known atom of random size and get further into the parser. The
        // length check keeps the copy inside the array.
        if (round % 2 == 0 && bytes.size() >= 8)
            std::memcpy(bytes.data() + 4, "moov", 4);
        f.write(bytes);
        // Closing flushes QFile's buffer; before that the reader might find an empty file.
        f.close();
        RynDataVideoImage t;
        t.SetType64(RynDataVideoImage::kPixelFormat, kBgra);
        UvoDataSingleton::instance()->getFrameFromMediaAtPath(RynPath(path.toUtf8().constData()), &t, &count,
                                                              nullptr, 0);
    }
}

}  // namespace
