// Draws a full bin window (slate style, items probed from ffmpeg-made media,
// a clip selected) into the PNG file named by ZAV_BIN_SCREENSHOT, for looking
// at; skipped when the variable is not set.
#include "BinTestApp.h"

#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "widgets/ZavStyle.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

// Makes a few short clips with ffmpeg in a temporary folder, hands their paths to a bin, waits for
// the background probes to fill the rows, then selects one clip and grabs the window. The order
// matters: probes need finished files, and the picture needs delivered probe results. The look
// itself is not judged; the test asserts only that the shell command and the saving of the PNG
// succeed.
TEST(BinScreenshot, DrawsAFullBinWindow)
{
    const QString out = qEnvironmentVariable("ZAV_BIN_SCREENSHOT");
    if (out.isEmpty())
        GTEST_SKIP() << "set ZAV_BIN_SCREENSHOT to a PNG path to draw the bin";
    // The application takes ownership of the style in setStyle(), so it is not deleted here, yet
    // the pointer stays usable for reading the sheet.
    auto *style = new ZavStyle(ZavStyle::Slate);
    QApplication::setStyle(style);
    qApp->setStyleSheet(style->styleSheet());
    BinTest::TempFolder tmp;
    const QString media = tmp.path(QStringLiteral("Day 1"));
    QDir().mkpath(media + QStringLiteral("/A001_frames"));
    int status = 0;
    // The && chain stops at the first failing command and hands its exit code to status. The
    // single quotes keep the space in "Day 1" from splitting the path.
    BinTest::run(
        QStringLiteral(
            "cd '%1' && "
            "ffmpeg -nostdin -v error -y -f lavfi -i smptebars=size=384x216:rate=25:duration=1 -f lavfi -t 1 -i "
            "sine=sample_rate=48000 -c:v v210 -c:a pcm_s24le -ac 2 -timecode 01:00:00:00 Interview_take1.mov && "
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x180:rate=30000/1001:duration=1 -f lavfi -t 1 -i "
            "sine=sample_rate=48000 -c:v v210 -c:a pcm_s24le -ac 2 -timecode '00:59:59;28' Street_B-roll.mov && "
            "ffmpeg -nostdin -v error -y -f lavfi -i mandelbrot=size=320x180:rate=24 -t 1 -c:v rawvideo "
            "-pix_fmt uyvy422 -tag:v 2vuy -timecode 10:00:00:00 Titles.mov && "
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -ac 2 "
            "Room_tone.wav && "
            "cd A001_frames && ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x180:rate=25 -frames:v 24 "
            "-pix_fmt gbrp10le A001_%06d.dpx")
            .arg(media),
        &status);
    ASSERT_EQ(status, 0);
    UvoBrowser bin;
    bin.resize(560, 832);
    // offline.mov is never created, so the bin also shows an item whose file is missing.
    const QStringList paths{media + QStringLiteral("/Interview_take1.mov"), media + QStringLiteral("/Street_B-roll.mov"),
                            media + QStringLiteral("/Titles.mov"), media + QStringLiteral("/Room_tone.wav"),
                            media + QStringLiteral("/A001_frames/A001_000001.dpx"), tmp.path(QStringLiteral("offline.mov"))};
    bin.addItemsWithPaths(&paths);
    BinTest::waitForProbes();
    bin.view()->header()->setSectionHidden(4, false);   // Rate
    bin.view()->header()->setSectionHidden(3, false);   // Frame Size
    bin.show();
    bin.view()->selectItemWithPath(media + QStringLiteral("/Interview_take1.mov"));
    // Runs the event loop so that pending layout and painting happen before the grab.
    QTest::qWait(200);
    ASSERT_TRUE(bin.grab().save(out));
}
