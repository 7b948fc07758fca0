// The media probe against files made by ffmpeg: a folder of DPX frames,
// movies of several rates, sizes, codecs and time codes, a WAV file, an edit
// list and a file nobody reads. Rows appear at once, the probes run on the
// thread pool, and the columns they fill agree with what ffprobe reports. A
// frame whose metadata texts carry line breaks and "<=>" cannot change any
// other column. A capture that lost frames ends at its last frame's own time
// code, as ffprobe reads the file's time-code track.
#include "BinTestApp.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/bin/BinMediaSupport.h"
#include "ingestdesk/bin/UvoBrowser.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserInfoRunnable.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynPath.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFile.h"
#include "media/formats/movie/RynFileMov.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace UvoBrowserColumns;

namespace {

// One test movie. The texts are inserted unchanged into an ffmpeg command line, so they have to be
// valid options there.
struct Movie {
    const char *name;
    const char *size;
    const char *rate;        // ffmpeg's rate
    const char *video;       // ffmpeg's video options
    const char *timecode;    // "" for none
    // Adds a two-channel sound track, which the Tracks column then shows as 2A.
    bool audio;
};

// Ten small movies: rates, drop-frame time code, sizes, codecs, with and without sound.
const Movie kMovies[] = {
    {"m01_25.mov", "64x36", "25", "-c:v v210", "01:00:00:00", true},
    {"m02_2997df.mov", "64x36", "30000/1001", "-c:v v210", "00:59:59;28", true},
    {"m03_2997.mov", "96x54", "30000/1001", "-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "", false},
    {"m04_24.mov", "64x36", "24", "-c:v v210", "10:00:00:00", true},
    {"m05_2398.mov", "128x72", "24000/1001", "-c:v v210", "", true},
    {"m06_50.mov", "64x36", "50", "-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "00:00:10:00", false},
    {"m07_5994.mov", "64x36", "60000/1001", "-c:v v210", "", true},
    {"m08_30.mov", "48x32", "30", "-c:v v210", "23:59:59:00", false},
    {"m09_60.mov", "64x36", "60", "-c:v v210", "", true},
    {"m10_25_big.mov", "160x90", "25", "-c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy", "00:10:00:00", true},
};
// Each frame is a row of its own in the bin, so this number enters the expected row count as well
// as the sequence's duration.
constexpr int kDpxFrames = 300;

// Stays empty when a tool is missing or the suite's set-up did not get that far; SetUp checks it
// before each test.
QString g_root;   // the fixture folder, made once

// Asks ffprobe for the first video stream as JSON. If the run fails or finds no stream, the chain
// of lookups ends in an empty object, and the comparisons in the test fail instead of the parsing.
QJsonObject probeStream(const QString &path)
{
    const QString out = BinTest::run(
        QStringLiteral("ffprobe -v error -select_streams v:0 -show_entries "
                       "stream=nb_frames,r_frame_rate,width,height,codec_tag_string,field_order:stream_tags=timecode "
                       "-of json '%1'").arg(path));
    return QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("streams")).toArray().at(0).toObject();
}

// The four-character code of the first sound track as the file stores it.
QString audioTag(const QString &path)
{
    return BinTest::run(QStringLiteral("ffprobe -v error -select_streams a:0 -show_entries stream=codec_tag_string "
                                       "-of default=noprint_wrappers=1:nokey=1 '%1'")
                            .arg(path))
        .trimmed();
}

// Turns ffprobe's fraction into a number: 30000/1001 gives about 29.97. A text without a slash is
// divided by 1.
double evalRate(const QString &fraction)
{
    const QStringList parts = fraction.split(QLatin1Char('/'));
    return parts.value(0).toDouble() / (parts.size() > 1 ? parts.value(1).toDouble() : 1.0);
}

// Frames of a non-drop time-code text at an integer counting rate.
int64_t framesOf(const QString &tc, int countingRate)
{
    // Accepts the semicolon of drop-frame texts too, but does not account for dropped numbers, so
    // the result is a true count only for non-drop texts.
    const QStringList p = tc.split(QRegExp(QStringLiteral("[:;]")));
    if (p.size() != 4)
        return -1;
    // For example 01:00:00:12 at 25 is 3600 * 25 + 12 = 90012.
    return ((p[0].toLongLong() * 60 + p[1].toLongLong()) * 60 + p[2].toLongLong()) * countingRate + p[3].toLongLong();
}

// Numbered DPX frames A001_000001.dpx ... in a folder.
void makeFrames(const QString &folder, int count)
{
    QDir().mkpath(folder);
    int status = 0;
    // The two arg calls fill %1 and %2, the lowest markers in the text. Qt reads the %06 of the
    // frame pattern as marker 6, so it is left for ffmpeg; a third arg call would replace it.
    BinTest::run(QStringLiteral("cd '%1' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x36:rate=25 "
                                "-frames:v %2 -pix_fmt gbrp10le A001_%06d.dpx")
                     .arg(folder)
                     .arg(count),
                 &status);
    // On failure this leaves only the helper; the test goes on with the failure recorded.
    ASSERT_EQ(status, 0);
}

void makeMovie(const QString &folder, const Movie &m)
{
    QDir().mkpath(folder);
    // Half a second of picture: 13 frames at 25 per second and 15 at 29.97. The numbers expected
    // in the tests depend on this length.
    QString cmd = QStringLiteral("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=%1:rate=%2:duration=0.5")
                      .arg(QLatin1String(m.size), QLatin1String(m.rate));
    // The sine is a second input with its own half-second limit, so both inputs are mapped
    // explicitly. Its single channel is made into two by -ac 2.
    if (m.audio)
        cmd += QStringLiteral(" -f lavfi -t 0.5 -i sine=frequency=440:sample_rate=48000 -map 0:v -map 1:a "
                              "-c:a pcm_s24le -ac 2");
    // The video options have to follow the inputs and precede the file name, because ffmpeg
    // applies options to the next file on the command line.
    cmd += QLatin1Char(' ') + QLatin1String(m.video);
    // Without a time code the option is left out altogether, so the movie has none and the bin has
    // to fall back to 00:00:00:00.
    if (*m.timecode)
        cmd += QStringLiteral(" -timecode '%1'").arg(QLatin1String(m.timecode));
    cmd += QStringLiteral(" '%1/%2'").arg(folder, QLatin1String(m.name));
    int status = 0;
    BinTest::run(cmd, &status);
    ASSERT_EQ(status, 0) << m.name;
}

// The common files are made once for the whole suite, since running ffmpeg is slow; the settings
// are cleared before every test.
class MediaProbe : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!zavtest::MissingTools({"ffmpeg", "ffprobe", "python3"}).empty())
            return;  // SetUp says which
        // Static, so the folder outlives this function and serves all tests; it is removed when
        // the program ends.
        static QTemporaryDir dir(QStringLiteral(ZAV_TEST_OUT "/probe-XXXXXX"));
        g_root = dir.path();
        // The three files made here count in the first test's number of rows, so another file
        // added to this folder changes that number.
        QDir().mkpath(g_root + QStringLiteral("/media"));
        int status = 0;
        BinTest::run(QStringLiteral("cd '%1/media' && ffmpeg -nostdin -v error -y -f lavfi -i "
                                    "sine=frequency=1000:sample_rate=48000:duration=1 -ac 2 -c:a pcm_s16le tone.wav && "
                                    "printf 'Heading\\nFIELD_DELIM\\tTABS\\nVIDEO_FORMAT\\tNTSC\\nAUDIO_FORMAT\\t48khz\\n"
                                    "FPS\\t29.97\\n\\nColumn\\nName\\tTape\\tStart\\tEnd\\n\\nData\\n"
                                    "clip1\\tT1\\t01:00:00;00\\t01:00:10;00\\n' > list.ale && "
                                    "head -c 5000 /dev/urandom > junk.xyz")
                         .arg(g_root),
                     &status);
        // The commands are joined with &&, so this status covers the sound file, the edit list and
        // the file of random bytes alike.
        ASSERT_EQ(status, 0);
        // A frame whose creator and copyright texts look like further result lines.
        BinTest::run(QStringLiteral("cd '%1' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x36:rate=25 "
                                    "-frames:v 1 -pix_fmt gbrp10le crafted.dpx && python3 -c \""
                                    "f=open('crafted.dpx','r+b'); f.seek(160); f.write(b'Eve\\ngenre<=>EDL\\nsize<=>1x1p\\0'); "
                                    "f.seek(460); f.write(b'rate<=>99.00\\nonline<=>No\\0'); f.close()\"")
                         .arg(g_root),
                     &status);
        ASSERT_EQ(status, 0);
    }
    void SetUp() override
    {
        // Has to come before the check of g_root, which is empty when a tool is missing and would
        // then be reported as a failure.
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe", "python3");
        ASSERT_FALSE(g_root.isEmpty()) << "the fixture folder was not made";
        BinTest::clearSettings();
    }
};

} // namespace

TEST_F(MediaProbe, AFolderOfFramesAndMoviesFillsTheColumnsAsFfprobeReports)
{
    // The frames go into a subfolder and the movies beside it, so adding the one folder also tests
    // that the browser descends into subfolders.
    makeFrames(g_root + QStringLiteral("/media/frames"), kDpxFrames);
    for (const Movie &m : kMovies)
        makeMovie(g_root + QStringLiteral("/media"), m);
    UvoBrowser bin;
    const QStringList paths{g_root + QStringLiteral("/media")};
    bin.addItemsWithPaths(&paths);
    // Every row is there before any probe reported, showing that it is being probed.
    QList<UvoBrowserItem *> items;
    bin.view()->leafItems(nullptr, items);
    // 300 frames, 10 movies and the three files of the suite's set-up (sound, edit list, random
    // bytes) make 313 rows.
    ASSERT_EQ(items.size(), kDpxFrames + 10 + 3);
    int probing = 0;
    // Ok is accepted too, so that a row whose probe has already reported does not fail the check.
    for (UvoBrowserItem *item : items)
        probing += item->text(position(Status)) == UvoBrowserModel::probingStatus() ||
                   item->text(position(Status)) == QLatin1String("Ok");
    EXPECT_EQ(probing, items.size());
    // From here on the columns hold the probes' results; read earlier, they would depend on
    // timing.
    BinTest::waitForProbes();

    for (const Movie &m : kMovies) {
        SCOPED_TRACE(m.name);
        const QString path = g_root + QStringLiteral("/media/") + QLatin1String(m.name);
        UvoBrowserItem *item = bin.view()->itemForPath(path);
        ASSERT_TRUE(item);
        const QJsonObject ff = probeStream(path);
        const double rate = evalRate(ff.value(QStringLiteral("r_frame_rate")).toString());
        EXPECT_EQ(item->text(position(Status)), QStringLiteral("Ok"));
        EXPECT_EQ(item->text(position(Online)), QStringLiteral("Yes"));
        EXPECT_EQ(item->text(position(Genre)), m.audio ? QStringLiteral("Audio-Video") : QStringLiteral("Video"));
        EXPECT_EQ(item->text(position(Tracks)), m.audio ? QStringLiteral("1V, 2A") : QStringLiteral("1V"));
        // The column shows two decimals: 30000/1001 appears as 29.97 and 24 as 24.00.
        EXPECT_EQ(item->text(position(Rate)), QString::number(rate, 'f', 2));
        EXPECT_EQ(item->text(position(Size)), QStringLiteral("%1x%2p")
                                                  .arg(ff.value(QStringLiteral("width")).toInt())
                                                  .arg(ff.value(QStringLiteral("height")).toInt()));
        EXPECT_EQ(item->text(position(VideoFourcc)),
                  QStringLiteral("'%1'").arg(ff.value(QStringLiteral("codec_tag_string")).toString()));
        EXPECT_EQ(item->text(position(Sequence)), QStringLiteral("No"));
        const QString timecode =
            ff.value(QStringLiteral("tags")).toObject().value(QStringLiteral("timecode")).toString();
        // The semicolon before the frame number is what marks a drop-frame time code in ffprobe's
        // text.
        const bool drop = timecode.contains(QLatin1Char(';'));
        EXPECT_EQ(item->text(position(DropFrame)), drop ? QStringLiteral("Yes") : QStringLiteral("No"));
        EXPECT_EQ(item->text(position(MediaIn)), timecode.isEmpty() ? QStringLiteral("00:00:00:00") : timecode);
        // No marks were set for these rows, so the in mark starts at the media's first time code.
        EXPECT_EQ(item->text(position(MarkIn)), item->text(position(MediaIn)));
        // Time code counts whole frames, so 29.97 counts as 30, 23.98 as 24 and 59.94 as 60.
        const int counting = int(std::lround(rate));
        // ffprobe writes nb_frames as a JSON string, unlike width and height, so it is converted
        // from text.
        const int64_t frames = ff.value(QStringLiteral("nb_frames")).toString().toLongLong();
        if (counting > 30) {
            // Time code above 30 frames per second counts frame pairs.
            EXPECT_EQ(framesOf(item->text(position(MediaDuration)), counting / 2), frames / 2);
            // The last frame is number frames - 1, and its pair is found by halving. 25 frames at
            // 50 per second last 12 pairs and end in pair 12; 30 frames at 60 last 15 pairs and
            // end in pair 14.
            EXPECT_EQ(framesOf(item->text(position(MediaOut)), counting / 2),
                      framesOf(item->text(position(MediaIn)), counting / 2) + (frames - 1) / 2);
        } else if (!drop) {
            // A duration counts the frames, while the out point names the last frame itself and so
            // lies one less than the duration after the in point.
            EXPECT_EQ(framesOf(item->text(position(MediaDuration)), counting), frames);
            EXPECT_EQ(framesOf(item->text(position(MediaOut)), counting),
                      framesOf(item->text(position(MediaIn)), counting) + frames - 1);
        } else {
            // Only m02 gets here. It starts at 00:59:59;28, so two frames fall before the hour and
            // thirteen after it, the last numbered 12. No numbers are dropped at the full hour, so
            // ;00 and ;01 are counted.
            ASSERT_EQ(frames, 15);
            EXPECT_EQ(item->text(position(MediaDuration)), QStringLiteral("00:00:00;15"));
            EXPECT_EQ(item->text(position(MediaOut)), QStringLiteral("01:00:00;12"));
        }
        if (m.audio) {
            EXPECT_TRUE(item->text(position(AudioFormatName)).endsWith(QStringLiteral(", 48kHz")));
            // Little-endian 24-bit sound: the code the file holds ('in24'), not its reversal.
            EXPECT_EQ(item->text(position(AudioFourcc)), QStringLiteral("'%1'").arg(audioTag(path)));
        }
        QImage thumb;
        // The probe also leaves a thumbnail under the file's path, no wider than the limit the
        // runnable sets.
        EXPECT_TRUE(UvoDataSingleton::instance()->thumbnailForPath(path, &thumb));
        EXPECT_LE(thumb.width(), UvoBrowserInfoRunnable::ThumbnailWidth);
    }

    // The frames: the first frame's item is the whole 300-frame sequence, shown without its number.
    UvoBrowserItem *frame = bin.view()->itemForPath(g_root + QStringLiteral("/media/frames/A001_000001.dpx"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->text(position(Sequence)), QStringLiteral("Yes"));
    EXPECT_EQ(frame->text(position(Size)), QStringLiteral("64x36p"));
    EXPECT_EQ(frame->text(position(Tracks)), QStringLiteral("1V"));
    // The rate is taken from the item's own column, so the check holds for whatever rate the probe
    // read from the frames.
    EXPECT_EQ(framesOf(frame->text(position(MediaDuration)), int(std::lround(frame->text(position(Rate)).toDouble()))),
              kDpxFrames);
    // Column 0 stores the whole path, which identifies the row; the shortened name exists only in
    // the display role.
    const QModelIndex index = bin.model()->findIndex(bin.model()->rootItem(), 0, frame->text(0));
    EXPECT_EQ(bin.model()->data(index, Qt::DisplayRole).toString(), QStringLiteral("A001_.dpx"));

    UvoBrowserItem *wav = bin.view()->itemForPath(g_root + QStringLiteral("/media/tone.wav"));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->text(position(Genre)), QStringLiteral("Audio"));
    EXPECT_EQ(wav->text(position(Status)), QStringLiteral("Ok"));
    EXPECT_EQ(wav->text(position(Tracks)), QStringLiteral("2A"));
    // Sound alone has no picture size, and the column stays empty instead of showing 0x0.
    EXPECT_TRUE(wav->text(position(Size)).isEmpty());
    EXPECT_TRUE(wav->text(position(AudioFormatName)).endsWith(QStringLiteral(", 48kHz")));

    UvoBrowserItem *ale = bin.view()->itemForPath(g_root + QStringLiteral("/media/list.ale"));
    ASSERT_TRUE(ale);
    EXPECT_EQ(ale->text(position(Genre)), QStringLiteral("EDL"));
    EXPECT_EQ(ale->text(position(Status)), QStringLiteral("Ok"));
    EXPECT_FALSE(ale->text(position(Type)).isEmpty());

    UvoBrowserItem *junk = bin.view()->itemForPath(g_root + QStringLiteral("/media/junk.xyz"));
    ASSERT_TRUE(junk);
    // Random bytes match no format. The row stays in the bin with its status, but no other result
    // is made up for it.
    EXPECT_EQ(junk->text(position(Status)), QStringLiteral("Read error"));
    EXPECT_TRUE(junk->text(position(Genre)).isEmpty());
}

TEST_F(MediaProbe, MetadataTextCannotPoseAsOtherColumns)
{
    // This frame lies outside the media folder, so that it does not change the row count of the
    // first test.
    const QString path = g_root + QStringLiteral("/crafted.dpx");
    const QVariantMap info = UvoBrowserInfoRunnable::probe(path);
    EXPECT_EQ(info.value(QStringLiteral("meta_author")).toString(), QStringLiteral("Eve\ngenre<=>EDL\nsize<=>1x1p"));
    EXPECT_EQ(info.value(QStringLiteral("meta_copyright")).toString(), QStringLiteral("rate<=>99.00\nonline<=>No"));

    UvoBrowser bin;
    const QStringList paths{path};
    bin.addItemsWithPaths(&paths);
    BinTest::waitForProbes();
    UvoBrowserItem *item = bin.view()->itemForPath(path);
    ASSERT_TRUE(item);
    // The texts claim an EDL of 1x1p that is offline and runs at 99.00. The four columns must show
    // what the picture itself says.
    EXPECT_EQ(item->text(position(Genre)), QStringLiteral("Video"));
    EXPECT_EQ(item->text(position(Size)), QStringLiteral("64x36p"));
    EXPECT_EQ(item->text(position(Online)), QStringLiteral("Yes"));
    EXPECT_NE(item->text(position(Rate)), QStringLiteral("99.00"));
    // The item shows the texts unchanged, so the columns are kept correct without stripping
    // anything from the metadata.
    EXPECT_EQ(item->text(position(MetaAuthor)), QStringLiteral("Eve\ngenre<=>EDL\nsize<=>1x1p"));
    EXPECT_EQ(item->text(position(MetaCopyright)), QStringLiteral("rate<=>99.00\nonline<=>No"));
}

// Applies probe results to an item by hand, without a browser, to show what a result may
// overwrite.
TEST_F(MediaProbe, ResultsKeepUserMarksAndMissingFilesOnlyGoOffline)
{
    makeMovie(g_root + QStringLiteral("/single"), kMovies[0]);
    const QString path = g_root + QStringLiteral("/single/m01_25.mov");
    // The first three places are given; the rest is filled up with invalid values, because the
    // item is read and written at all column positions.
    QVariantList data{path, QStringLiteral("m01_25.mov"), QStringLiteral("{x}")};
    while (data.size() < ItemPositions)
        data.append(QVariant());
    // Stands for a mark the user has set, five frames after the start of the media.
    data[position(MarkIn)] = QStringLiteral("01:00:00:05");
    data[position(Status)] = QStringLiteral("Ok");
    UvoBrowserItem clip(data);
    const QVariantMap info = UvoBrowserInfoRunnable::probe(path);
    ASSERT_TRUE(UvoBrowserView::applyProbeResult(&clip, path, info));
    // The in mark was already filled and stays; the empty out mark is taken from the result.
    EXPECT_EQ(clip.text(position(MarkIn)), QStringLiteral("01:00:00:05"));
    EXPECT_EQ(clip.text(position(MarkOut)), info.value(QStringLiteral("mark_out")).toString());
    // Half a second at 25 frames makes 13 frames numbered 0 to 12, so the last one is :12.
    EXPECT_EQ(clip.text(position(MarkOut)), QStringLiteral("01:00:00:12"));   // 13 frames
    EXPECT_EQ(clip.text(position(MediaIn)), QStringLiteral("01:00:00:00"));

    const QVariantMap gone = UvoBrowserInfoRunnable::probe(g_root + QStringLiteral("/gone.mov"));
    EXPECT_EQ(gone.value(QStringLiteral("status")).toString(), QStringLiteral("No file"));
    EXPECT_EQ(gone.value(QStringLiteral("online")).toString(), QStringLiteral("No"));
    // A result for a missing file changes only the online column and the path. Status, genre and
    // the rest keep what was known of the clip, so it is still described when the file comes back.
    ASSERT_TRUE(UvoBrowserView::applyProbeResult(&clip, g_root + QStringLiteral("/moved.mov"), gone));
    EXPECT_EQ(clip.text(position(Online)), QStringLiteral("No"));
    EXPECT_EQ(clip.text(position(Status)), QStringLiteral("Ok"));
    EXPECT_EQ(clip.text(position(Genre)), QStringLiteral("Audio-Video"));
    EXPECT_EQ(clip.text(0), g_root + QStringLiteral("/moved.mov"));
    // An empty result is refused, and the caller learns this from the answer.
    EXPECT_FALSE(UvoBrowserView::applyProbeResult(&clip, path, QVariantMap()));
}

TEST_F(MediaProbe, SupportedFilesAndTheFirstFrameOfAFolder)
{
    makeFrames(g_root + QStringLiteral("/few"), 2);
    // Not const, because the call below changes it: for a folder of frames it is redirected to the
    // first frame.
    QFileInfo folder(g_root + QStringLiteral("/few"));
    EXPECT_TRUE(isSupportedMediaFile(folder));
    EXPECT_EQ(folder.fileName(), QStringLiteral("A001_000001.dpx"));
    QFileInfo ale(g_root + QStringLiteral("/media/list.ale"));
    EXPECT_TRUE(isSupportedMediaFile(ale));
    QFileInfo wav(g_root + QStringLiteral("/media/tone.wav"));
    EXPECT_TRUE(isSupportedMediaFile(wav));
    QFileInfo junk(g_root + QStringLiteral("/media/junk.xyz"));
    // The file exists but is in no known format, whereas the next one does not exist at all; both
    // are refused.
    EXPECT_FALSE(isSupportedMediaFile(junk));
    QFileInfo missing(g_root + QStringLiteral("/media/none.mov"));
    EXPECT_FALSE(isSupportedMediaFile(missing));
    // The media folder itself holds only single files; frames in a subfolder do not count. A
    // folder that does not exist also gives an empty text and no error.
    EXPECT_TRUE(firstSequenceFile(g_root + QStringLiteral("/media")).isEmpty());
    EXPECT_TRUE(firstSequenceFile(g_root + QStringLiteral("/none")).isEmpty());
}

namespace {

// A capture that lost frames, as our recorder writes it: 29.97 drop-frame
// pictures whose time codes jump where frames were lost, so the time-code
// track holds a new sample after each gap. Answers the close status.
int writeLossyCapture(const std::string &path, int64_t startCode, int frames,
                      const std::vector<std::pair<int, int>> &losses)
{
    // Declared before the movie writer that is attached to it, so it is destroyed after the
    // writer.
    RynIoFile io;
    RynDataFile fd;
    RynPath p(path.c_str());
    fd.SetTypePath(RynDataFile::kPath, &p);
    fd.SetType64(RynDataFile::kWrite, 1);
    fd.SetType64(RynDataFile::kRead, 0);
    // Each stage has its own negative answer: -1 if the file cannot be opened, -2 if the movie
    // cannot, -3 if a frame cannot be written. Otherwise the result is that of closing the movie,
    // with 0 for success.
    if (io.Set(&fd) != 0 || io.Open() != 0)
        return -1;
    RynFileMov mov;
    mov.AttachLib(&io, 1);
    mov.Set(&fd);
    RynDataMedia media;
    // The frame rate has to be known before the movie is opened.
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
    mov.Set(&media);
    if (mov.Open() != 0)
        return -2;
    constexpr int kWidth = 64, kHeight = 36;
    const int64_t bytes = int64_t(RynFourcc(RynFourcc::Code("2vuy")).GetLineBytes(kWidth)) * kHeight;
    int64_t code = startCode;
    for (int f = 0; f < frames; ++f) {
        // A loss is a pair of frame index and number of codes skipped just before that frame. With
        // {20, 26}, frame 19 carries startCode + 19 and frame 20 carries startCode + 46.
        for (const auto &loss : losses)
            if (loss.first == f)
                code += loss.second;
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kWidth, kWidth);
        image.SetType64(RynDataVideoImage::kHeight, kHeight);
        image.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("2vuy"));
        // The frame number runs on without a gap; only the time code jumps. That difference is
        // what the test is about.
        image.SetType64(RynDataVideoImage::kFrameNumber, f);
        image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
        image.SetType64(RynDataVideoImage::kPixelBytes, bytes);
        // The frame takes the current code, and the increment prepares the next one.
        image.SetType64(RynDataVideoImage::kTimeCode, code++);
        image.SetType64(RynDataVideoImage::kDropFrame, 1);
        int64_t address = 0;
        // Asked for after the size was set, as the fill below covers exactly that many bytes. The
        // picture is one flat value, since only the time codes matter here.
        image.QueryType64(RynDataVideoImage::kPixelAddress, &address);
        if (address)
            std::memset(reinterpret_cast<void *>(static_cast<intptr_t>(address)), 0x80, size_t(bytes));
        if (mov.Write(&image) != 0)
            return -3;
    }
    // The movie is closed before the file beneath it, because closing a QuickTime file still
    // writes its index.
    const int closed = mov.Close();
    io.Close();
    return closed;
}

// The code of the last frame by ffmpeg and ffprobe: the time-code track's
// raw samples, each spanning its frames.
int64_t lastCodeByFfprobe(const QString &path, const QString &scratch, int frames)
{
    // Copies the first data track as it is into the scratch file, which -y overwrites, so one file
    // can serve several calls.
    int status = 0;
    BinTest::run(QStringLiteral("ffmpeg -nostdin -v error -y -i '%1' -map 0:d:0 -c copy -f data '%2'").arg(path, scratch),
                 &status);
    QFile raw(scratch);
    if (status != 0 || !raw.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray codes = raw.readAll();
    const QStringList lines = BinTest::run(QStringLiteral("ffprobe -v error -select_streams d:0 -show_entries "
                                                          "packet=pts,duration -of csv=p=0 '%1'").arg(path))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each time-code sample is four bytes and each line describes one packet. If the numbers do
    // not match, samples and times cannot be paired.
    if (codes.size() != 4 * lines.size())
        return -1;
    // Start time of the last frame, each frame lasting 1001 units: for 40 frames 39 * 1001 =
    // 39039.
    const int64_t last = int64_t(frames - 1) * 1001;   // in the track's 30000 units
    for (int k = 0; k < lines.size(); ++k) {
        const QStringList span = lines[k].split(QLatin1Char(','));
        const int64_t pts = span.value(0).toLongLong(), duration = span.value(1).toLongLong();
        // The end is exclusive, so a frame that starts exactly where a new sample begins belongs
        // to the new one.
        if (last >= pts && last < pts + duration) {
            const auto *b = reinterpret_cast<const uint8_t *>(codes.constData() + 4 * k);
            // The sample is a big-endian number, the code of its first frame; the frames since
            // then are added. With 26 codes lost at frame 20, the second sample starts at 20020
            // with start + 46, and (39039 - 20020) / 1001 = 19 more gives start + 65.
            return ((int64_t(b[0]) << 24) | (int64_t(b[1]) << 16) | (int64_t(b[2]) << 8) | b[3]) + (last - pts) / 1001;
        }
    }
    // No sample covers the last frame. The caller's comparison with a positive code then fails.
    return -1;
}

// Drop-frame text of a frame count at 29.97, as ffprobe's tag shows codes.
QString dropFrameText(int64_t frames)
{
    // Drop-frame time code skips two numbers in every minute except each tenth. Ten minutes
    // therefore hold 18000 - 18 frames, and a minute that skips holds 1800 - 2.
    const int64_t tenMinutes = 17982, minute = 1798;
    const int64_t d = frames / tenMinutes, m = frames % tenMinutes;
    // Adds the skipped numbers back so that plain division by 30 gives the text: 18 for each full
    // ten minutes and 2 for each further minute begun. For 7347 frames, 7345 / 1798 = 4 gives 8,
    // and 7355 is 4 minutes, 5 seconds and 5 frames: 00:04:05;05.
    const int64_t n = frames + 18 * d + (m > 2 ? 2 * ((m - 2) / minute) : 0);
    return QStringLiteral("%1:%2:%3;%4")
        .arg(n / 108000, 2, 10, QLatin1Char('0'))
        .arg(n / 1800 % 60, 2, 10, QLatin1Char('0'))
        .arg(n / 30 % 60, 2, 10, QLatin1Char('0'))
        .arg(n % 30, 2, 10, QLatin1Char('0'));
}

} // namespace

// A capture that lost frames ends at the time code its last frame carries,
// not at its first code plus its frame count: Media Out in the bin and in
// the saved bin is what ffprobe reads from the file's time-code track for
// that frame; a capture without losses ends where its count says.
TEST_F(MediaProbe, MediaOutOfALossyCaptureIsItsLastFramesOwnCode)
{
    const int64_t start = 7347;   // 00:04:05;05
    const struct {
        const char *name;
        std::vector<std::pair<int, int>> losses;
        // The sum of the codes in losses; it has to be kept in step with that list by hand.
        int lost;
    } cases[] = {{"lossless.mov", {}, 0}, {"lost26.mov", {{20, 26}}, 26}, {"lost3and5.mov", {{5, 3}, {31, 5}}, 8}};
    const QString folder = g_root + QStringLiteral("/lossy");
    QDir().mkpath(folder);
    // Large enough that the losses at frames 5, 20 and 31 all fall inside the capture, with frames
    // after each of them.
    constexpr int kFrames = 40;
    QStringList paths;
    for (const auto &c : cases) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_EQ(writeLossyCapture(path.toStdString(), start, kFrames, c.losses), 0) << c.name;
        paths << path;
    }
    UvoBrowser bin;
    bin.addItemsWithPaths(&paths);
    BinTest::waitForProbes();
    // The same rows are saved and read back as JSON, to check that the file holds the same out
    // point as the bin shows.
    const QString saved = folder + QStringLiteral("/lossy.uvbin");
    ASSERT_TRUE(bin.saveBinFile(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
    // An ASSERT, because the loop pairs rows, paths and cases by the same index.
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        const int64_t last = lastCodeByFfprobe(paths[i], folder + QStringLiteral("/codes.bin"), kFrames);
        // Checks the written file before the bin is judged: the last code is the start plus 39
        // plus the losses, 7386, 7412 and 7394 for the three cases. If this fails, the movie is
        // wrong and not the browser.
        ASSERT_EQ(last, start + kFrames - 1 + cases[i].lost);
        const QString expected = dropFrameText(last);
        UvoBrowserItem *item = bin.view()->itemForPath(paths[i]);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(position(MediaIn)), dropFrameText(start));
        EXPECT_EQ(item->text(position(MediaOut)), expected);
        // The duration counts the frames actually present, 40 or 00:00:01;10, in all three cases.
        // With losses, the out point therefore lies later than in point and duration suggest.
        EXPECT_EQ(item->text(position(MediaDuration)), dropFrameText(kFrames));
        const QJsonArray columns = rows[i].toObject().value(QStringLiteral("column_data")).toArray();
        // The saved array uses the same column positions as the item.
        EXPECT_EQ(columns.at(position(MediaOut)).toString(), expected);
    }
}
