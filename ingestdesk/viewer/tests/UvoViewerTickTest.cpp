// The viewer's tick and stop: a viewer whose engine status records are
// scripted walks the tick's paths (dropped frames with and without the stop
// preferences, format changes, failed writes, engine states, unreadable
// frames, the end of a batch capture) and the stop's reasons; message boxes
// are answered by the rig and counted. A real viewer loads whole clips and
// shows no unreadable frame.
#include "UvoViewerTestRig.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "base/common/ZAVTimeCode.h"
#include "ingestdesk/engines/EngineCapture.h"
#include "ingestdesk/engines/EnginePlayback.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/file/RynIoFile.h"
#include "media/formats/movie/RynFileMov.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/UvoEditInfo.h"
#include "ingestdesk/viewer/UvoDashboard.h"
#include "widgets/UvoTimeCodeEdit.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/RynPath.h"
#include "media/core/data/RynDataEditStatus.h"
#include "media/core/data/RynDataFrameworkStatus.h"

#include <QSettings>
#include <QSignalSpy>

#include <map>
#include <vector>

using namespace ViewerRigSupport;

namespace {

// A viewer whose tick reads scripted status keys and records write-backs.
class ScriptedViewer : public UvoViewer
{
public:
    using UvoViewer::UvoViewer;

    std::map<int, int64_t> status;
    std::string editText;
    int64_t editPosition = -1;
    std::vector<std::map<int, int64_t>> written;

protected:
    int queryEngineStatus(RynData *data) override
    {
        if (data->IsName("RynDataFrameworkStatus")) {
            for (const auto &kv : status)
                data->SetType64(kv.first, kv.second);
            return 0;
        }
        if (data->IsName("RynDataEditStatus")) {
            static_cast<RynDataEditStatus *>(data)->SetMessage(RynDataEditStatus::kMessage, RynPath(editText.c_str()));
            data->SetType64(RynDataEditStatus::kCurrentLine, editPosition);
            return 0;
        }
        return UvoViewer::queryEngineStatus(data);
    }
    int setEngineStatus(RynData *data) override
    {
        if (data->IsName("RynDataFrameworkStatus")) {
            std::map<int, int64_t> keys;
            for (int key : {RynDataFrameworkStatus::kDroppedFrames, RynDataFrameworkStatus::kValue3,
                            RynDataFrameworkStatus::kFormatChanged})
                keys[key] = data->Get64(key);
            written.push_back(keys);
            for (auto &kv : status)
                kv.second = data->Get64(kv.first);
            return 0;
        }
        return UvoViewer::setEngineStatus(data);
    }
};

// A v210 1080p29.97 movie of `frames` frames with time code from 01:00:00;00,
// written by our own movie writer as a capture writes it.
bool writeOurMovie(const std::string &path, int frames)
{
    RynIoFile io;
    RynDataFile file;
    RynPath p(path.c_str());
    file.SetTypePath(RynDataFile::kPath, &p);
    file.SetType64(RynDataFile::kWrite, 1);
    if (io.Set(&file) != 0 || io.Open() != 0)
        return false;
    RynFileMov mov;
    mov.AttachLib(&io, 1);
    mov.Set(&file);
    RynDataMedia media;
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
    mov.Set(&media);
    if (mov.Open() != 0)
        return false;
    const uint32_t v210 = RynFourcc::Code("v210");
    const int64_t rowBytes = RynFourcc(v210).GetLineBytes(1920);
    bool ok = true;
    for (int i = 0; i < frames && ok; ++i) {
        RynDataVideoImage image;
        image.SetType64(RynDataVideoImage::kWidth, 1920);
        image.SetType64(RynDataVideoImage::kHeight, 1080);
        image.SetType64(RynDataVideoImage::kPixelFormat, v210);
        image.SetType64(RynDataVideoImage::kRowBytes, rowBytes);
        image.SetType64(RynDataVideoImage::kFrameNumber, i);
        image.SetTypeTimeBase(RynDataVideoImage::kFrameRate, ZAVTimeBase(30000, 1001));
        image.SetType64(RynDataVideoImage::kPixelBytes, rowBytes * 1080);
        image.SetType64(RynDataVideoImage::kTimeCode, 107892 + i);
        image.SetType64(RynDataVideoImage::kDropFrame, 1);
        ok = mov.Write(&image) == 0;
    }
    return mov.Close() == 0 && io.Close() == 0 && ok;
}

void setPreference(const char *key, int value)
{
    QSettings().setValue(QString::fromLatin1(key), value);
    UvoPreferences::dropCaches();
}

} // namespace

class ViewerTick : public ViewerTolvan
{
protected:
    ScriptedViewer *make(int mode)
    {
        ScriptedViewer *v = build<ScriptedViewer>(mode);
        v->tickTimer()->stop();   // ticks are driven by hand
        return v;
    }
    QString notice() const
    {
        for (const QString &text : labelTexts(viewer->modeSettings()))
            if (text.contains(QStringLiteral("frames")))
                return text;
        return QString();
    }
};

TEST_F(ViewerTick, DroppedFramesDuringPlaybackByPreference)
{
    struct Case {
        int stopPreference;
        int messages;
        bool noticeShown;
    } cases[] = {{0, 0, true}, {2, 1, false}};
    for (const Case &c : cases) {
        delete viewer;
        viewer = nullptr;
        messages.clear();
        setPreference("prefs/stop_on_playback_dropped_frame", c.stopPreference);
        ScriptedViewer *v = make(1);
        v->status = {{1, 3}, {9, 4}};
        v->timerTick();
        v->timerTick();   // the key was reset: reported once
        ASSERT_EQ(messages.size(), c.messages) << c.stopPreference;
        if (c.messages) {
            EXPECT_EQ(messages[0].first, QStringLiteral("Playback Error"));
            EXPECT_EQ(messages[0].second, QStringLiteral("Dropped frames detected."));
            ASSERT_FALSE(v->written.empty());
            EXPECT_EQ(v->written[0][1], 0);
            EXPECT_EQ(state()->droppedFrames, 0);
        } else {
            EXPECT_TRUE(v->written.empty());
            EXPECT_EQ(state()->droppedFrames, 3);
        }
        EXPECT_EQ(notice().contains(QStringLiteral("Dropped frames: 3")), c.noticeShown) << notice().toStdString();
    }
}

TEST_F(ViewerTick, UnreadableFramesAreCountedInTheStatusStrip)
{
    ScriptedViewer *v = make(1);
    // Without a clip the player's black still is no unreadable frame: not
    // shown, and cleared in the engine.
    v->status = {{3, 1}, {9, 4}};
    v->timerTick();
    EXPECT_EQ(notice(), QString());
    EXPECT_EQ(v->status[3], 0);

    const std::string movie = dir_ + "/clip.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(movie, 10)) << "ffmpeg could not make the clip";
    v->loadFile(QString::fromStdString(movie));
    ASSERT_FALSE(v->loadedFile().isEmpty());
    v->status = {{3, 4}, {9, 4}};
    v->timerTick();
    EXPECT_TRUE(notice().contains(QStringLiteral("4"))) << notice().toStdString();
    EXPECT_TRUE(notice().contains(QStringLiteral("black"))) << notice().toStdString();
    v->status = {{9, 4}};
    v->timerTick();
    EXPECT_EQ(notice(), QString());
    EXPECT_TRUE(messages.isEmpty());
}

// Loading a clip that ffmpeg decodes whole, or one our movie writer made,
// shows no unreadable frame: the player's still before the clip came is
// black for want of a picture, not because one could not be read.
TEST_F(ViewerTick, LoadingAWholeClipShowsNoUnreadableFrames)
{
    const std::string ffmpegMovie = dir_ + "/ffmpeg.mov", ourMovie = dir_ + "/ours.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(ffmpegMovie, 10, "1920x1080")) << "ffmpeg could not make the clip";
    ASSERT_TRUE(writeOurMovie(ourMovie, 10));
    UvoViewer *v = build<UvoViewer>(1);
    for (const std::string &movie : {ffmpegMovie, ourMovie}) {
        v->loadFile(QString::fromStdString(movie));
        ASSERT_FALSE(v->loadedFile().isEmpty()) << movie;
        // The still is read and a few ticks pass.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        RynDataFrameworkStatus status;
        ASSERT_EQ(state()->Query(&status), 0);
        EXPECT_EQ(status.Get64(EnginePlayback::kStatusUnreadable), 0) << movie;
        EXPECT_FALSE(anyLabelContains(v->modeSettings(), QStringLiteral("Unreadable"))) << movie;
    }
}

TEST_F(ViewerTick, EngineStandingStillResetsTheShuttleSpeed)
{
    ScriptedViewer *v = make(1);
    struct Case {
        int64_t engineState;
        int32_t speedAfter;
    } cases[] = {{4, 200}, {5, 0}, {1, 0}};
    for (const Case &c : cases) {
        state()->shuttleSpeedValue = 200;
        v->status = {{9, c.engineState}};
        v->timerTick();
        EXPECT_EQ(state()->shuttleSpeedValue, c.speedAfter) << c.engineState;
        EXPECT_EQ(state()->engineState, c.engineState);
    }
    EXPECT_TRUE(anyLabelContains(viewer->modeSettings(), QStringLiteral("Stop/Pause")));
}

TEST_F(ViewerTick, CaptureStopsFollowTheAlgorithmsPrecedence)
{
    // Dropped frames come before a format change (the algorithm's order);
    // without the stop preference the dropped frames are only shown, and a
    // format change still stops the capture (before, a capture that had
    // lost frames went on in the new format).
    struct Case {
        int stopPreference;
        int64_t dropped;
        int64_t formatChanges;
        const char *message;
        bool stillCapturing;
    } cases[] = {
        {2, 2, 1, "Dropped frames, stopping capture.", false},
        {0, 2, 1, "Change of video format detected, stopping capture.", false},
        {0, 2, 0, nullptr, true},
        {0, 0, 1, "Change of video format detected, stopping capture.", false},
        {2, 0, 0, nullptr, true},
    };
    for (const Case &c : cases) {
        delete viewer;
        viewer = nullptr;
        messages.clear();
        setPreference("prefs/stop_on_capture_dropped_frame", c.stopPreference);
        ScriptedViewer *v = make(0);
        ASSERT_EQ(v->mode(), 0);
        v->status = {{1, c.dropped}, {16, c.formatChanges}, {9, 4}, {8, 12}};
        v->timerTick();
        if (c.message)
            v->status[9] = 1;   // the stopped engine stands still
        v->timerTick();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1) << c.message;
            EXPECT_EQ(messages[0].first, QStringLiteral("Capture Error"));
            EXPECT_EQ(messages[0].second, QString::fromLatin1(c.message));
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        EXPECT_EQ(UvoDataSingleton::isCapturing(), c.stillCapturing) << c.dropped << " " << c.formatChanges;
    }
}

TEST_F(ViewerTick, DroppedFramesDuringACaptureShowTheTimeCodeOfTheFirstLoss)
{
    setPreference("prefs/stop_on_capture_dropped_frame", 0);
    ScriptedViewer *v = make(0);
    RynDataDevice device;
    ASSERT_EQ(state()->Query(&device), 0);
    const ZAVTimeBase rate = ZAVVideoFormat(int(device.Get64(RynDataDevice::kVideoFormat))).GetTimeBase();
    struct Case {
        int64_t flags;
        bool drop;
    } cases[] = {{1, false}, {2, true}};
    for (const Case &c : cases) {
        v->status = {{1, 3}, {EngineCapture::kStatusFirstLostTimeCode, 108004},
                     {EngineCapture::kStatusFirstLostFlags, c.flags}, {9, 4}, {8, 40}};
        v->timerTick();
        std::string code;
        ZAVTimeCode(108004).QueryString(code, rate, c.drop);
        EXPECT_TRUE(notice().contains(QStringLiteral("Dropped frames: 3, the first at %1").arg(QString::fromStdString(code))))
            << notice().toStdString();
    }
    // Without a first lost frame (an older engine) the count alone.
    v->status = {{1, 2}, {9, 4}, {8, 40}};
    v->timerTick();
    EXPECT_TRUE(notice().contains(QStringLiteral("Dropped frames: 2</"))) << notice().toStdString();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ViewerTick, AnEngineStateOtherThanCapturingClearsTheFlag)
{
    ScriptedViewer *v = make(0);
    UvoDataSingleton::setCapturing(true);
    v->status = {{9, 3}, {1, 5}, {16, 1}};
    v->timerTick();
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    v->timerTick();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ViewerTick, AFailedWriteStopsTheCaptureWithAMessage)
{
    ScriptedViewer *v = make(0);
    UvoDataSingleton::setCapturing(true);
    // The engine reports the failed write and stands still (state 1).
    v->status = {{9, 1}, {3, 1}, {4, 7}, {8, 40}};
    v->timerTick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, QStringLiteral("Capture Error"));
    EXPECT_TRUE(messages[0].second.contains(QStringLiteral("Writing the captured file failed")))
        << messages[0].second.toStdString();
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    v->timerTick();
    EXPECT_EQ(messages.size(), 1);
}

// Between the engine's failed write (it stands still at once) and the
// viewer's next tick, a stop by the user or a script used to end the
// capture without a word, and the tick then saw nothing to report.
TEST_F(ViewerTick, AStopBeforeTheTickSeesAFailedWriteStillSaysWhy)
{
    ScriptedViewer *v = make(0);
    UvoDataSingleton::setCapturing(true);
    v->status = {{9, 1}, {3, 1}, {4, 27}, {8, 40}};
    EXPECT_EQ(v->pendingCaptureError(), QStringLiteral("Writing the captured file failed (error 27), stopping capture."));
    v->stop(QString());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, QStringLiteral("Capture Error"));
    EXPECT_TRUE(messages[0].second.startsWith(QStringLiteral("Writing the captured file failed (error 27)")))
        << messages[0].second.toStdString();
    EXPECT_EQ(v->lastCaptureError(), messages[0].second);
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    EXPECT_TRUE(v->pendingCaptureError().isEmpty());
    v->timerTick();
    EXPECT_EQ(messages.size(), 1);
    // Without a failure, or with no capture running, nothing is pending.
    v->status = {{9, 4}, {8, 40}};
    UvoDataSingleton::setCapturing(true);
    EXPECT_TRUE(v->pendingCaptureError().isEmpty());
    v->status = {{9, 1}, {3, 1}, {4, 27}};
    UvoDataSingleton::setCapturing(false);
    EXPECT_TRUE(v->pendingCaptureError().isEmpty());
}

TEST_F(ViewerTick, AStopForLackOfDiskSpaceDuringACaptureSaysWhy)
{
    ScriptedViewer *v = make(0);
    const QString reason = QStringLiteral("error:ran out of disk space (0.2 GB free at /cap, at least 1.0 GB needed)");
    v->stop(reason);   // not capturing: nothing to tell
    EXPECT_TRUE(messages.isEmpty());
    UvoDataSingleton::setCapturing(true);
    v->stop(reason);
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, QStringLiteral("Capture Error"));
    EXPECT_EQ(messages[0].second, QStringLiteral("Ran out of disk space (0.2 GB free at /cap, at least 1.0 GB "
                                                 "needed), stopping capture."));
    // An ordinary reason is accepted and not used.
    UvoDataSingleton::setCapturing(true);
    v->stop(QStringLiteral("Already capturing"));
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(ViewerTick, BatchCaptureFinishedClearsTheDeckFlagsOnce)
{
    ScriptedViewer *v = make(2);
    ASSERT_EQ(v->mode(), 2);
    state()->deckOn = 1;
    EngineDataStavel data;
    state()->Query(&data);
    data.SetType64(EngineDataStavel::kDeck, 1);
    state()->Set(&data);
    UvoDataSingleton::setDeckCaptureActive(true);
    v->editText = "Batch capture finished";
    v->editPosition = 240;
    v->timerTick();
    EXPECT_TRUE(v->editPositionValid());
    EXPECT_FALSE(UvoDataSingleton::isDeckCaptureActive());
    state()->Query(&data);
    EXPECT_EQ(data.Get64(EngineDataStavel::kDeck), 0);
    v->editPosition = -1;
    v->timerTick();
    EXPECT_FALSE(v->editPositionValid());
    state()->deckOn = 0;
}

TEST_F(ViewerTick, EscapeDuringACaptureLoadsTheClipAndLogsIt)
{
    const std::string movie = dir_ + "/take.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(movie, 20)) << "ffmpeg could not make the clip";
    setPreference("prefs/load_clip_into_viewer_after_capture", 2);
    setPreference("prefs/load_clip_into_bin_after_capture", 2);
    ScriptedViewer *v = make(0);
    QSignalSpy logged(v, &UvoViewer::newLoggedClip);
    // The file the capture wrote (no capture clip is open in this test).
    state()->modeSlot(0).path = QString::fromStdString(movie);
    UvoDataSingleton::setCapturing(true);
    v->stop(QString());
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    EXPECT_EQ(v->mode(), 1);
    EXPECT_EQ(state()->modeSlot(1).path, QString::fromStdString(movie));
    EXPECT_EQ(state()->modeSlot(0).path, QString());
    EXPECT_EQ(logged.count(), 1);
}

// The picture's time code is drop-frame: a stop's reset of the in, out and
// duration fields keeps the drop-frame separator the fields showed.
TEST_F(ViewerTick, AStopKeepsTheDropFrameSeparatorOfTheFields)
{
    // Logged into the bin and not loaded into the viewer: the fields are reset.
    setPreference("prefs/load_clip_into_viewer_after_capture", 0);
    setPreference("prefs/load_clip_into_bin_after_capture", 2);
    ScriptedViewer *v = make(0);
    UvoEditInfo picture(4, 7, 0);   // the screen's current-frame change
    picture.setTimeBase(ZAVTimeBase(30000, 1001));
    picture.setDropFrame(true);
    picture.setCurrentFrame(1800);
    v->changedEditInfo(picture);
    UvoDashboard *dash = v->dashboard();
    const std::vector<UvoTimeCodeEdit *> fields = {dash->inField(), dash->outField(), dash->durationField()};
    for (UvoTimeCodeEdit *field : fields)
        EXPECT_TRUE(field->text().contains(QLatin1Char(';'))) << field->text().toStdString();
    UvoDataSingleton::setCapturing(true);
    dash->showCapturedLength(0, 149);   // the take's length, as the tick shows it
    v->stop(QString());
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    // The picture keeps coming at the same rate after the stop.
    v->changedEditInfo(picture);
    for (UvoTimeCodeEdit *field : fields)
        EXPECT_EQ(field->text().toStdString(), "00:00:00;00");
    // A stop for a change of input: the new input's rate reaches the fields
    // after the reset; they stay empty, not the take's length at that rate.
    UvoEditInfo rate(4, 8, 0);
    rate.setTimeBase(ZAVTimeBase(60000, 1001));
    rate.setDropFrame(true);
    dash->updateEditInfo(rate);
    for (UvoTimeCodeEdit *field : fields)
        EXPECT_EQ(field->text().toStdString(), "00:00:00;00");
}
