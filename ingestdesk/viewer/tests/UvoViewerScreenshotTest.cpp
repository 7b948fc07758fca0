// The viewer as X draws it: under Xvfb with the xcb platform, over the
// simulated board, capture mode shows the live input letterboxed in a window
// taller than the picture with the red capture frame while recording, and a
// movie made by ffmpeg then plays in playback mode. The pixels are read back
// from the X server and checked (black bars, red frame, moving input, a
// playing picture). The test runs this program again under xvfb-run for the
// xcb part, since the other tests' application object is offscreen; it skips
// without xvfb-run or ffmpeg. With ZAV_SCREENSHOT_DIR set the two pictures
// are written there as ingestdesk-viewer-capture.png and
// ingestdesk-viewer-playback.png.
#include "UvoViewerTestRig.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/tests/BoardPictureProbe.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "ingestdesk/viewer/UvoVideoScreen.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>


using namespace ViewerRigSupport;

namespace {

const char kChildVariable[] = "ZAV_VIEWER_XVFB_CHILD";

// What X shows of the widget, read back from the server.
QImage onScreen(QWidget *widget)
{
    const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

int brightness(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c);
}

bool isRed(QRgb c)
{
    return qRed(c) > 180 && qGreen(c) < 80 && qBlue(c) < 80;
}

// Pixels of a band that are not black.
int litPixels(const QImage &image, const QRect &band)
{
    int n = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            n += brightness(image.pixel(x, y)) > 30;
    return n;
}

void save(const QImage &image, const char *name)
{
    const QByteArray dir = qgetenv("ZAV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name))));
    }
}

class ViewerOnX : public ViewerTolvan
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kChildVariable))
            GTEST_SKIP() << "runs inside ViewerScreenshots.UnderXvfb";
        ViewerTolvan::SetUp();
    }
};

} // namespace

TEST(ViewerScreenshots, UnderXvfb)
{
    ZAV_NEED_TOOLS("xvfb-run", "ffmpeg");
    const std::string self = selfPath();
    ASSERT_FALSE(self.empty());
    // Leaks are checked by the offscreen runs; the X libraries keep objects
    // until exit that would fail this one.
    const std::string cmd = std::string("xvfb-run -a -s '-screen 0 1600x1000x24' env QT_QPA_PLATFORM=xcb ") +
                            kChildVariable + "=1 ASAN_OPTIONS=detect_leaks=0 '" + self +
                            "' --gtest_filter='ViewerOnX.*' 2>&1";
    int status = 0;
    const std::string out = shellOut(cmd, &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST_F(ViewerOnX, CaptureLetterboxedWithTheRedFrameThenAPlayingMovie)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir captures;
    ASSERT_TRUE(captures.isValid());
    QSettings().setValue(QStringLiteral("prefs/capture_path"), captures.path());
    // A loaded machine may drop input frames; that stop is not what is tested here.
    QSettings().setValue(QStringLiteral("prefs/stop_on_capture_dropped_frame"), 0);
    UvoPreferences::dropCaches();
    build(0);
    ASSERT_EQ(viewer->mode(), 0);
    // Taller than 16:9: the picture gets bars above and below.
    viewer->resize(640, 900);
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    UvoVideoScreen *screen = viewer->screen();
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage c = screen->canvasImage();
            return c.width() == screen->width() && brightness(c.pixel(c.width() / 2, c.height() / 2)) > 60;
        },
        30000))
        << "no live picture";

    viewer->transport()->crashRecord();
    ASSERT_TRUE(UvoDataSingleton::isCapturing());
    waitFor([] { return false; }, 1500);
    ASSERT_TRUE(UvoDataSingleton::isCapturing()) << (messages.isEmpty() ? std::string() : messages.first().second.toStdString());
    const QRect r = screen->pictureRect();
    ASSERT_GT(r.top(), 20) << "not letterboxed";
    QImage first = onScreen(screen);
    waitFor([] { return false; }, 500);
    save(onScreen(viewer), "ingestdesk-viewer-capture.png");
    const QImage second = onScreen(screen);

    // Black bars above and below the picture.
    EXPECT_EQ(litPixels(first, QRect(0, 0, first.width(), r.top() - 1)), 0);
    EXPECT_EQ(litPixels(first, QRect(0, r.bottom() + 2, first.width(), first.height() - r.bottom() - 2)), 0);
    // The red frame down the picture's left edge and along its top.
    int red = 0;
    for (int y = r.top(); y < r.top() + r.height() - 2; ++y)
        red += isRed(first.pixel(r.left(), y));
    EXPECT_GT(red, r.height() * 9 / 10);
    red = 0;
    for (int x = r.left(); x < r.left() + r.width() - 2; ++x)
        red += isRed(first.pixel(x, r.top()));
    EXPECT_GT(red, r.width() * 9 / 10);
    // The board's picture inside the frame, and moving.
    const QImage picture = first.copy(r.adjusted(2, 2, -2, -2));
    const boardprobe::Likeness likeness =
        boardprobe::Compare({picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine()}, 0);
    EXPECT_GE(likeness.close, likeness.cells * 7 / 10);
    EXPECT_NE(picture, second.copy(r.adjusted(2, 2, -2, -2))) << "the input does not move";

    viewer->stop(QString());
    // The take's last frames are written off the GUI thread; the capture
    // counts until its file is closed.
    EXPECT_TRUE(waitFor([] { return !UvoDataSingleton::isCapturing(); }, 30000));
    ASSERT_TRUE(waitFor([&] { return !isRed(onScreen(screen).pixel(r.left(), r.center().y())); }, 10000));

    const std::string movie = dir_ + "/playing.mov";
    ASSERT_TRUE(makeMovie(movie, 300, "640x360"));
    viewer->loadFile(QString::fromStdString(movie));
    ASSERT_EQ(viewer->mode(), 1);
    viewer->play();
    UvoTransport *transport = viewer->transport();
    ASSERT_TRUE(waitFor([&] { return transport->currentFrame() > 30; }, 30000)) << transport->currentFrame();
    waitFor([] { return false; }, 300);
    const QRect p = screen->pictureRect();
    EXPECT_GT(p.top(), 20);
    EXPECT_EQ(p.width(), screen->width());
    const QImage playing = onScreen(screen);
    save(onScreen(viewer), "ingestdesk-viewer-playback.png");
    EXPECT_EQ(litPixels(playing, QRect(0, 0, playing.width(), p.top() - 1)), 0);
    EXPECT_GT(litPixels(playing, p.adjusted(2, 2, -2, -2)), p.width() * p.height() / 2) << "the movie is not shown";
    viewer->pause();
}
