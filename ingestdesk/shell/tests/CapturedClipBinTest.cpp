// A clip just captured from the simulated board shows in the bin as ffprobe
// reads the finished file: its length, in point and first frames in the
// row, in the information panel, in the thumbnail and in the saved bin, not
// the planned marks of the capture (00:00:00;01) or a black picture.
#include "ScriptTestSupport.h"
#include "ShellTestApp.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/bin/BinRates.h"
#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/shell/ShellMediaFormats.h"
#include "ingestdesk/shell/UvoMainWindow.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "ingestdesk/viewer/UvoViewer.h"
#include "widgets/ZavImageWell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextEdit>

#include <cmath>
#include <memory>

using namespace ScriptTest;
using namespace UvoBrowserColumns;

namespace {

// Pearson correlation of two equally sized grey pictures.
double correlation(const QImage &a, const QImage &b)
{
    // Both pictures are read with the width and height of the first, so the caller must make sure
    // that the sizes match.
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const int n = x.width() * x.height();
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const double u = qGray(x.pixel(c, r)), v = qGray(y.pixel(c, r));
            sx += u;
            sy += v;
            sxx += u * u;
            syy += v * v;
            sxy += u * v;
        }
    // Each of these is n times the real covariance or variance. The factor cancels in the quotient
    // below, so none of them is divided by n.
    const double cov = sxy - sx * sy / n, vx = sxx - sx * sx / n, vy = syy - sy * sy / n;
    // A picture of one flat grey has no variance. It gives 0 instead of a division by zero, so a
    // plain black thumbnail cannot pass as a match.
    return vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0.0;
}

// The result lies between 0 for black and 255 for white. The picture must have at least one pixel,
// since the sum is divided by their number.
double meanGrey(const QImage &image)
{
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int r = 0; r < g.height(); ++r)
        for (int c = 0; c < g.width(); ++c)
            sum += qGray(g.pixel(c, r));
    return sum / (g.width() * g.height());
}

// The condition is tried before the clock is read, so one that already holds returns at once and
// even a limit of 0 gets one try. It may run many times and must therefore be repeatable.
template <typename F>
bool waitFor(F condition, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > limitMs)
            return false;
        spin(20);
    }
    return true;
}

class CapturedClipBin : public ShellTest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellTest::ShellFixture::SetUp();
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
        // SetUp runs before each test of the fixture, but the static flag lets the formats be
        // installed just once per process.
        static bool installed = false;
        if (!installed) {
            installed = true;
            installMediaFileFormats();
        }
    }
};

} // namespace

TEST_F(CapturedClipBin, DurationInPointAndThumbnailAreTheFinishedFilesAsFfprobeReadsThem)
{
    QTemporaryDir captures;
    ASSERT_TRUE(captures.isValid());
    const QString binFile = captures.filePath(QStringLiteral("session.uvbin"));
    {
        // The settings are written and synced before the window is built, and the preference
        // caches are dropped afterwards so that older cached values are not used.
        QSettings settings;
        settings.setValue(QStringLiteral("prefs/capture_path"), captures.path() + QLatin1Char('/'));
        settings.setValue(QStringLiteral("prefs/stop_on_capture_dropped_frame"), 0);
        settings.setValue(QStringLiteral("prefs/load_clip_into_bin_after_capture"), 2);
        settings.setValue(QStringLiteral("prefs/load_clip_into_viewer_after_capture"), 0);
        settings.sync();
    }
    UvoPreferences::dropCaches();
    // A box nobody answers must not hang the test: it is closed and counted.
    QStringList boxes;
    QTimer boxWatch;
    // A modal box runs its own event loop, in which this timer still fires. The titles are
    // collected here and must turn out empty once the capture has stopped.
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            boxes << modal->windowTitle();
            modal->close();
        }
    });
    boxWatch.start(500);
    auto w = std::make_unique<UvoMainWindow>(nullptr);
    UvoViewer *viewer = w->viewer();
    if (!viewer)
        GTEST_SKIP() << "this build has no viewer window";
    UvoBrowser *bin = w->bin();
    viewer->setMode(0);
    // A clip name, as a user or a script gives one.
    viewer->scriptSetUserParam(QStringLiteral("file_name"), QStringLiteral("take"));
    // The capture has to be running as soon as this call returns, because the next line checks it
    // without waiting.
    viewer->transport()->crashRecord();
    ASSERT_TRUE(UvoDataSingleton::isCapturing());
    // At 24 frames a second, 2.5 seconds is about 60 frames, well above the more than 10 required
    // below, even if some are lost.
    spin(2500);
    viewer->stop(QString());
    EXPECT_EQ(boxes.join(QLatin1Char(',')).toStdString(), "");

    // The item, read from the finished file.
    QList<UvoBrowserItem *> items;
    ASSERT_TRUE(waitFor(
        [&] {
            // The list is emptied on each try so that its size counts the items of this try alone.
            // The size is tested before items[0] is read.
            items.clear();
            bin->view()->leafItems(nullptr, items);
            return items.size() == 1 && items[0]->text(position(Status)) == QLatin1String("Ok") &&
                   items[0]->text(position(Online)) == QLatin1String("Yes");
        },
        30000));
    UvoBrowserItem *item = items[0];
    const QString path = item->text(PathPosition);
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    // The file lies under the temporary folder, which shows that the capture path set above was
    // used.
    ASSERT_TRUE(QFileInfo(path).absolutePath().startsWith(QFileInfo(captures.path()).absoluteFilePath()));

    int status = -1;
    // With -count_frames, ffprobe decodes the stream and counts its pictures, so the number does
    // not rest on what the file's header claims.
    const QByteArray probe = runProgram(
        QStringLiteral("ffprobe"),
        {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
         "stream=nb_read_frames,r_frame_rate:stream_tags=timecode", "-of", "json", path},
        &status, 60000);
    ASSERT_EQ(status, 0) << probe.toStdString();
    const QJsonObject stream =
        QJsonDocument::fromJson(probe).object().value(QStringLiteral("streams")).toArray().at(0).toObject();
    // ffprobe writes this count as a JSON string. Calling toInt() directly on the JSON value would
    // give 0.
    const int frames = stream.value(QStringLiteral("nb_read_frames")).toString().toInt();
    ASSERT_GT(frames, 10) << probe.toStdString();
    // The rate comes as a fraction: "30000/1001" is split and divided to give about 29.97.
    const QStringList rate = stream.value(QStringLiteral("r_frame_rate")).toString().split(QLatin1Char('/'));
    ASSERT_EQ(rate.size(), 2);
    const double fps = rate[0].toDouble() / rate[1].toDouble();
    const QString timecode =
        stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("timecode")).toString();
    // A semicolon in the time code marks drop-frame counting. The row's own column also decides,
    // since the file may carry no time code tag.
    const bool drop = timecode.contains(QLatin1Char(';')) || item->text(position(DropFrame)) == QLatin1String("Yes");
    const ZAVTimeBase timeBase = BinRates::timeBaseFromRate(fps);
    // The expected length is made from the counted frames: 75 frames at 29.97 drop-frame read
    // 00:00:02;15.
    const QString duration = BinRates::timecodeTextFromFrames(uint32_t(frames), timeBase, drop);

    EXPECT_EQ(item->text(position(MediaDuration)), duration);
    EXPECT_EQ(item->text(position(MarkDuration)), duration);
    if (!timecode.isEmpty()) {
        EXPECT_EQ(item->text(position(MediaIn)), timecode);
    }
    // In to out spans the input's frames from the first to the last: with
    // frames a busy machine lost (each keeps its place in the time code),
    // more than the file holds. The pictures' own counters say how many.
    const Counted counted = countFrames(path);
    ASSERT_EQ(counted.frames, frames) << counted.text.toStdString();
    ASSERT_GE(counted.first, 0) << counted.text.toStdString();
    // The out point is the last frame itself, hence the + 1. If the counters run from 4 to 78 and
    // two frames were lost, the file holds 73, but in to out must span 78 - 4 + 1 = 75.
    EXPECT_EQ(BinRates::framesFromTimecodeText(item->text(position(MediaOut)), timeBase, drop) -
                  BinRates::framesFromTimecodeText(item->text(position(MediaIn)), timeBase, drop) + 1,
              uint32_t(counted.last - counted.first + 1))
        << counted.text.toStdString();

    // The information panel of the selected clip says the same.
    ASSERT_EQ(bin->view()->currentItem(), item);
    // The test itself never selects the clip, so the bin has made the new item current on its own.
    const QString info = bin->infoText()->toPlainText();
    EXPECT_TRUE(info.contains(QStringLiteral("%1: %2").arg(column(MediaDuration).translatedTitle(), duration)))
        << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral(": 00:00:00;01"))) << info.toStdString();

    // The thumbnail is the file's frame 9 (ffmpeg's), not a black box.
    QImage thumb;
    ASSERT_TRUE(UvoDataSingleton::instance()->thumbnailForPath(path, &thumb));
    // This is the picture on screen, while thumb is the stored one. Their sizes must agree before
    // the pixels are compared.
    const QImage shown = bin->imageWell()->pixmap(Qt::ReturnByValue).toImage();
    ASSERT_EQ(shown.size(), thumb.size());
    EXPECT_GT(meanGrey(shown), 30.0);
    const QString reference = captures.filePath(QStringLiteral("frame9.png"));
    // The filter counts frames from 0, so n = 9 is the tenth picture. The comma is escaped because
    // a bare one would end the filter, and scaling to the thumbnail's size makes the pixels line
    // up.
    runProgram(QStringLiteral("ffmpeg"),
               {"-v", "error", "-y", "-i", path, "-vf",
                QStringLiteral("select=eq(n\\,9),scale=%1:%2").arg(thumb.width()).arg(thumb.height()), "-frames:v",
                "1", reference},
               &status, 60000);
    ASSERT_EQ(status, 0);
    const QImage ffmpegFrame(reference);
    ASSERT_EQ(ffmpegFrame.size(), thumb.size());
    // Correlation ignores an even shift in brightness or contrast, and 0.9 leaves room for small
    // differences in scaling and colour conversion that an exact comparison would reject.
    EXPECT_GT(correlation(shown, ffmpegFrame), 0.9);

    // The saved bin keeps the file's length.
    ASSERT_TRUE(bin->saveBinFile(binFile));
    QFile saved(binFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonArray list = QJsonDocument::fromJson(saved.readAll()).array();
    ASSERT_EQ(list.size(), 1);
    // The saved array is indexed by the same column positions as the row, so its texts can be
    // compared with the same expected duration.
    const QJsonArray columns = list[0].toObject().value(QStringLiteral("column_data")).toArray();
    EXPECT_EQ(columns.at(position(MediaDuration)).toString(), duration);
    EXPECT_EQ(columns.at(position(MarkDuration)).toString(), duration);
}
