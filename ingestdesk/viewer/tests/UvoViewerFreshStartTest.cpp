// The viewer over a fresh simulated board, as a user starts it. In capture
// mode the screen must show the board's generated input (its colour bars in
// place, not a flat or black square), keep the input's 16:9 shape, and move
// from frame to frame; switched off and on again it goes black and comes
// back live. In playback mode without a clip the picture is black and the
// status strip reports no unreadable frames.
#include "UvoViewerTestRig.h"

#include "ingestdesk/engines/tests/BoardPictureProbe.h"
#include "ingestdesk/viewer/UvoVideoScreen.h"

#include <QSignalSpy>

using namespace ViewerRigSupport;

namespace {

boardprobe::Bgra view(const QImage &image)
{
    // 32-bit ARGB lies in memory as B, G, R, A on the little-endian hosts we build for.
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}

bool lit(const QImage &image)
{
    const QRgb c = image.pixel(image.width() / 2, image.height() / 2);
    return qRed(c) + qGreen(c) + qBlue(c) > 60;
}

} // namespace

TEST_F(ViewerTolvan, CaptureModeShowsTheMovingLiveInput)
{
    build(0);
    ASSERT_EQ(viewer->mode(), 0);
    viewer->resize(640, 900);
    viewer->show();
    UvoVideoScreen *screen = viewer->screen();
    // Real-time input: generous limits, the machine may be loaded.
    // The first previews may still be made for the screen's size before the
    // window was laid out: wait for one as wide as the screen.
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage c = screen->canvasImage();
            return lit(c) && c.width() == screen->width();
        },
        30000))
        << "no live picture";
    const QImage first = screen->canvasImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_NEAR(double(first.width()) / first.height(), 16.0 / 9.0, 0.02)
        << first.width() << "x" << first.height();
    const boardprobe::Likeness likeness = boardprobe::Compare(view(first), 0);
    EXPECT_GT(likeness.spread, 100) << "the picture is flat";
    EXPECT_GE(likeness.close, likeness.cells * 7 / 10);

    // The stripe and the frame count move with every input frame.
    EXPECT_TRUE(waitFor([&] { return screen->canvasImage().convertToFormat(QImage::Format_ARGB32) != first; },
                        30000));

    viewer->enableDesktopDisplay(false);
    settle();
    EXPECT_TRUE(waitFor([&] { return !lit(screen->canvasImage()); }, 30000));
    viewer->enableDesktopDisplay(true);
    EXPECT_TRUE(waitFor([&] { return lit(screen->canvasImage()); }, 30000));
}

TEST_F(ViewerTolvan, PlaybackWithoutAClipIsBlackAndReportsNothing)
{
    build(1);
    ASSERT_EQ(viewer->mode(), 1);
    ASSERT_TRUE(viewer->loadedFile().isEmpty());
    viewer->resize(640, 900);
    viewer->show();
    UvoVideoScreen *screen = viewer->screen();
    // Several ticks of the viewer (100 ms each) after the engine's first picture.
    // The engine starts with the viewer: its one still may reach the screen
    // before the spy exists, and then only the canvas shows it came.
    QSignalSpy shown(screen, &UvoVideoScreen::setEditInfo);
    ASSERT_TRUE(waitFor([&] { return shown.count() > 0 || !screen->canvasImage().isNull(); }, 30000))
        << "no picture from the engine";
    waitFor([] { return false; }, 1000);
    const QImage canvas = screen->canvasImage();
    for (const QPoint p : {QPoint(canvas.width() / 2, canvas.height() / 2), QPoint(1, 1)}) {
        const QRgb c = canvas.pixel(p);
        EXPECT_EQ(qRed(c) + qGreen(c) + qBlue(c), 0) << std::hex << c;
    }
    EXPECT_FALSE(anyLabelContains(viewer, QStringLiteral("Unreadable"))) << labelTexts(viewer).join('|').toStdString();
}
