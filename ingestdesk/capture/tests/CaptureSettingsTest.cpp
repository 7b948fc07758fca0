// The capture settings record: defaults with no keys, the keys the panel
// writes, folder normalisation, sequence captures, the codec-flag text and
// a settings file mangled at random.
#include "CaptureTestSettings.h"

#include "ingestdesk/capture/CaptureNaming.h"
#include "ingestdesk/capture/UvoCaptureSettings.h"
#include "media/core/ZAVVideoFormat.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Every test starts from fresh settings, so a key stored by one test cannot pass for a default in
// another.
struct CaptureSettings : ::testing::Test {
    void SetUp() override { capturetest::freshSettings(); }
    void put(const QString& key, const QVariant& value)
    {
        QSettings s;
        s.setValue(key, value);
        // The sync pushes the value out to storage at once; the test that damages the settings
        // file reads its raw bytes and needs them there.
        s.sync();
    }
};

TEST_F(CaptureSettings, DefaultsWithoutKeys)
{
    UvoCaptureSettings r;
    readCaptureSettings(&r);
    EXPECT_EQ(r.fileType, QStringLiteral("MOV File"));
    EXPECT_EQ(r.fileExtension, QStringLiteral("mov"));
    EXPECT_EQ(r.takeName, QStringLiteral("01"));
    EXPECT_TRUE(r.fileName.isEmpty());
    EXPECT_TRUE(r.capturePath.isEmpty());
    EXPECT_TRUE(r.sequenceFolder.isEmpty());
    // These switches are integers, not bools, so a default of 2 has to arrive as 2 and not
    // collapse to 1.
    EXPECT_EQ(r.useFileName, 2);
    EXPECT_EQ(r.useReelInClipName, 2);
    EXPECT_EQ(r.useSceneInClipName, 0);
    EXPECT_EQ(r.useTakeInClipName, 2);
    // -1 appears only when the key is absent. A key that is present but not numeric reads as 0, as
    // a later test shows.
    EXPECT_EQ(r.typeIndex, -1);
    EXPECT_FALSE(r.closedCaptions);
    EXPECT_EQ(r.videoFormatFourcc, 0x32767579u);
    EXPECT_EQ(r.videoCodecNumber, -1);
    EXPECT_EQ(r.audioFourcc, 0x34326E69u);
    EXPECT_EQ(r.audioChannelCount, 16);
    // The loop covers the same 16 channels as the default count, so no channel may start enabled
    // or paired.
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(r.audioChannels.GetChannelEnabled(n), 0);
        EXPECT_EQ(r.audioChannels.GetChannelPaired(n), 0);
    }
    EXPECT_FALSE(r.isSequenceCapture());
}

TEST_F(CaptureSettings, ReadsThePanelsKeysAndThePreferences)
{
    put("capture/full_clip_name", "Interview_A001_03.mov");
    put("capture/file_name", "Interview");
    put("capture/reel_name", "A001");
    put("capture/scene_name", "S1");
    put("capture/take_name", "03");
    put("capture/use_scene_in_clip_name", 2);
    put("capture/use_reel_in_clip_name", 0);
    put("capture/type_index", 3);
    put("capture/video_format_index", 7);
    put("capture/video_format_fcc", 0x61706368u);   // 'apch', above no sign trouble
    put("capture/video_format_codec_num", 4);
    put("capture/video_format_codec_flag", "x=1920;y=1080;xprime=0;yprime=0");
    put("prefs/capture_path", "/media/capture");
    put("prefs/enable_closed_captioning", 1);
    // The last number in the key is the channel. Channels 0 and 15 are the two ends of the range,
    // which would expose an off-by-one in the reading loop.
    put("viewer/mode_0_audio_meter_on_0", 1);
    put("viewer/mode_0_audio_meter_on_15", 1);
    put("viewer/mode_0_audio_meter_paired_2", 1);
    put("viewer/mode_1_audio_meter_on_3", 1);   // another mode's choice
    UvoCaptureSettings r;
    readCaptureSettings(&r);
    EXPECT_EQ(r.fullClipName, QStringLiteral("Interview_A001_03.mov"));
    EXPECT_EQ(r.sceneName, QStringLiteral("S1"));
    EXPECT_EQ(r.useSceneInClipName, 2);
    EXPECT_EQ(r.useReelInClipName, 0);
    EXPECT_EQ(r.typeIndex, 3);
    EXPECT_EQ(r.videoFormatIndex, 7);
    EXPECT_EQ(r.videoFormatFourcc, 0x61706368u);
    EXPECT_EQ(r.videoCodecNumber, 4);
    // The folder was stored without a trailing slash and gains one on reading, which lets the file
    // path below be a plain concatenation.
    EXPECT_EQ(r.capturePath, QStringLiteral("/media/capture/"));
    EXPECT_TRUE(r.closedCaptions);
    EXPECT_EQ(r.audioChannels.GetChannelEnabled(0), 1);
    EXPECT_EQ(r.audioChannels.GetChannelEnabled(15), 1);
    // Channel 3 was switched on under mode 1 only, so a 1 here would mean the modes had been
    // mixed.
    EXPECT_EQ(r.audioChannels.GetChannelEnabled(3), 0);
    EXPECT_EQ(r.audioChannels.GetChannelPaired(2), 1);
    EXPECT_EQ(r.captureFilePath(), QStringLiteral("/media/capture/Interview_A001_03.mov"));
}

TEST_F(CaptureSettings, HighFourccsAndNonNumbers)
{
    // This value is 3226468352, above the signed 32-bit maximum of 2147483647, so reading it
    // through a signed int would lose it.
    put("capture/video_format_fcc", 0xC0500000u);
    put("capture/type_index", "three");
    put("capture/use_file_name", "x");
    UvoCaptureSettings r;
    readCaptureSettings(&r);
    EXPECT_EQ(r.videoFormatFourcc, 0xC0500000u);
    // Text that is no number converts to 0. The defaults, -1 here and 2 for the file name switch,
    // stand in for missing keys only.
    EXPECT_EQ(r.typeIndex, 0);
    EXPECT_EQ(r.useFileName, 0);
}

TEST_F(CaptureSettings, FoldersGetOneTrailingSeparator)
{
    // An empty folder must stay empty; adding a separator to it would turn "no folder chosen" into
    // the filesystem root.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {{"", ""}, {"/media", "/media/"}, {"/media/", "/media/"}, {"/a/b c", "/a/b c/"}};
    for (const auto& c : cases) {
        put("prefs/capture_path", QString::fromLatin1(c.stored));
        UvoCaptureSettings r;
        readCaptureSettings(&r);
        EXPECT_EQ(r.capturePath, QString::fromLatin1(c.read)) << c.stored;
    }
}

TEST_F(CaptureSettings, SequenceCaptureWritesNumberedFramesInItsFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put("prefs/capture_path", dir.path());
    // The sequence folder is stored without its slash as well, and its presence is what makes this
    // a sequence capture.
    put("capture/capture_path_seq", dir.path() + QStringLiteral("/shot12_"));
    put("capture/full_clip_name", "shot12_.dpx");
    UvoCaptureSettings r;
    readCaptureSettings(&r);
    ASSERT_TRUE(r.isSequenceCapture());
    EXPECT_EQ(r.captureFolder(), dir.path() + QStringLiteral("/shot12_/"));
    // The stored clip name has no number; the first frame's field is inserted before the dot,
    // turning "shot12_.dpx" into "shot12_00000000.dpx".
    EXPECT_EQ(r.captureFileName(), QStringLiteral("shot12_00000000.dpx"));
    EXPECT_EQ(r.captureFilePath(), dir.path() + QStringLiteral("/shot12_/shot12_00000000.dpx"));
    // This has to run before prepareCaptureFolder(), while the sequence folder is still absent;
    // the same check after it covers the empty folder.
    EXPECT_FALSE(r.captureTargetExists());
    EXPECT_EQ(r.prepareCaptureFolder(), r.sequenceFolder);
    EXPECT_TRUE(QDir(r.sequenceFolder).exists());
    EXPECT_FALSE(r.captureTargetExists());   // created but empty
    // Opening the path the record itself reports also proves that the prepared folder is the one
    // the frames go to.
    QFile f(r.captureFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(r.captureTargetExists());
}

TEST_F(CaptureSettings, NoSequenceFolderWithoutTheCapturePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UvoCaptureSettings r;
    // The fields are set by hand, without readCaptureSettings(), so the trailing separators have
    // to be written here.
    r.capturePath = dir.path() + QStringLiteral("/absent/");
    r.sequenceFolder = r.capturePath + QStringLiteral("seq/");
    // The path comes back even though nothing was created, so a caller cannot take the return
    // value as proof that the folder exists.
    EXPECT_EQ(r.prepareCaptureFolder(), r.sequenceFolder);
    EXPECT_FALSE(QDir(r.sequenceFolder).exists());
    r.sequenceFolder.clear();
    // Without a sequence folder the capture path itself is returned, and it is not created either.
    EXPECT_EQ(r.prepareCaptureFolder(), r.capturePath);
    EXPECT_FALSE(QDir(r.capturePath).exists());
}

TEST_F(CaptureSettings, CodecFlagGivesRasterAndAspect)
{
    UvoCaptureSettings r;
    r.videoCodecFlag = QStringLiteral("x=1920;y=1080;xprime=0;yprime=0");
    RynRect aspect;
    // Starting at -1 makes a parsed zero distinguishable from an output that was never written.
    int64_t x = -1, y = -1, xp = -1, yp = -1;
    parseCaptureCodecFlag(r, &aspect, &x, &y, &xp, &yp);
    EXPECT_EQ(x, 1920);
    EXPECT_EQ(y, 1080);
    EXPECT_EQ(xp, 0);
    EXPECT_EQ(yp, 0);
    int num = 0, den = 0;
    // The expected ratio comes from the same format table for the same raster, so the test does
    // not fix the numbers itself. The rectangle carries it as right over bottom.
    ASSERT_TRUE(ZAVVideoFormat::GetPixelAspect(1920, 1080, &num, &den, 0));
    EXPECT_EQ(aspect, RynRect(0, 0, num, den));

    // Here the primed size differs from the raster, 480 lines against 486, and the ratio is still
    // the one looked up for 720 by 486.
    r.videoCodecFlag = QStringLiteral("x=720;y=486;xprime=720;yprime=480");
    parseCaptureCodecFlag(r, &aspect, &x, &y, &xp, &yp);
    EXPECT_EQ(xp, 720);
    EXPECT_EQ(yp, 480);
    ASSERT_TRUE(ZAVVideoFormat::GetPixelAspect(720, 486, &num, &den, 0));
    EXPECT_EQ(aspect, RynRect(0, 0, num, den));
    EXPECT_NE(num, den);   // standard definition is not square

    // The outputs still hold the values from the previous parse, so an empty flag has to overwrite
    // them: x goes from 720 to 0. With no raster to look up, the ratio falls back to 1:1.
    r.videoCodecFlag.clear();
    parseCaptureCodecFlag(r, &aspect, &x, &y, &xp, &yp);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(yp, 0);
    EXPECT_EQ(aspect, RynRect(0, 0, 1, 1));

    // One string holds several kinds of damage: a word for a number, an empty entry between
    // semicolons, a value too large for 64 bits and a key with nothing after it. The oversized y
    // must become 0, not a clamped maximum.
    r.videoCodecFlag = QStringLiteral("x=abc;;y=99999999999999999999;xprime=");
    parseCaptureCodecFlag(r, &aspect, &x, &y, &xp, &yp);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(aspect, RynRect(0, 0, 1, 1));
}

// The settings file is outside input: random byte damage must read as
// defaults or values, never crash.
TEST_F(CaptureSettings, MangledSettingsFileReadsWithoutFault)
{
    put("capture/full_clip_name", "Interview_A001_03.mov");
    put("capture/video_format_codec_flag", "x=1920;y=1080;xprime=0;yprime=0");
    put("capture/type_index", 2);
    put("viewer/mode_0_audio_meter_on_4", 1);
    // The path is taken inside its own scope so that this QSettings object is gone before the file
    // is read and rewritten directly.
    QString path;
    {
        QSettings s;
        path = s.fileName();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    ASSERT_FALSE(original.isEmpty());
    std::mt19937 rng(1138);
    for (int round = 0; round < 150; ++round) {
        // Each round damages a new copy of the intact bytes, so damage does not build up from one
        // round to the next.
        QByteArray bytes = original;
        // Positions are drawn for the original length, but earlier edits may have shortened the
        // copy; the remainder taken at each use brings them back into range.
        std::uniform_int_distribution<int> count(1, 12), pos(0, bytes.size() - 1), byte(0, 255);
        const int n = count(rng);
        // Truncating at position 0 empties the copy, and the next remainder would then divide by
        // zero, so the loop stops there.
        for (int k = 0; k < n && !bytes.isEmpty(); ++k) {
            switch (rng() % 3) {
            case 0: bytes[pos(rng) % bytes.size()] = char(byte(rng)); break;
            case 1: bytes.truncate(pos(rng) % bytes.size()); break;
            // The extra one allows an insert after the last byte as well as before any other.
            default: bytes.insert(pos(rng) % (bytes.size() + 1), char(byte(rng))); break;
            }
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        UvoCaptureSettings r;
        readCaptureSettings(&r);
        RynRect aspect;
        // Left without starting values because parseCaptureCodecFlag() is expected to fill all
        // four, whatever the text.
        int64_t x, y, xp, yp;
        parseCaptureCodecFlag(r, &aspect, &x, &y, &xp, &yp);
        // The horizontal term must stay at least 1 for any damaged flag; the 1:1 fallback already
        // meets that.
        EXPECT_GE(aspect.right, 1);
        r.captureFilePath();
    }
}

}  // namespace
