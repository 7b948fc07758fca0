// The viewer's modes, clips and edit info over a simulated board: the start
// mode by the device's abilities, switching modes, remembered clip
// positions, files loaded by path (movies made by ffmpeg), clips removed
// from the bin, the edit-info rules of playback and edit to tape, and the
// capture mode's duration before anything is recorded.
#include "UvoViewerTestRig.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/viewer/UvoDashboard.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "widgets/UvoTimeCodeEdit.h"
#include "media/core/data/RynDataMedia.h"


#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>

#include <sys/stat.h>

using namespace ViewerRigSupport;

namespace {

class ViewerNoDevice : public ViewerRig
{
};

class ViewerPlaybackOnly : public ViewerRig
{
protected:
    std::string boardConfig() const override { return "plinq"; }
};

std::string enginePath(UvoViewerState *state)
{
    EngineDataStavel data;
    state->Query(&data);
    return data.GetPath(EngineDataStavel::kClipPath).GetUtf8();
}

} // namespace

TEST_F(ViewerNoDevice, CaptureRequestedWithoutADeviceStartsInPlayback)
{
    build(0);
    EXPECT_EQ(viewer->mode(), 1);
    EXPECT_FALSE(modeSwitch->segmentButton(0)->isEnabled());
    EXPECT_TRUE(modeSwitch->segmentButton(1)->isEnabled());
    EXPECT_FALSE(modeSwitch->segmentButton(2)->isEnabled());
    EXPECT_EQ(modeSwitch->currentSegment(), 1);
    EXPECT_EQ(viewer->objectName(), QStringLiteral("viewer"));
    EXPECT_EQ(viewer->minimumSize(), QSize(600, 600));
    EXPECT_EQ(viewer->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(viewer->acceptDrops());
    EXPECT_EQ(viewer->tickTimer()->interval(), 100);
    EXPECT_TRUE(viewer->tickTimer()->isActive());
}

TEST_F(ViewerPlaybackOnly, ABoardWithoutCaptureStartsInPlaybackWithCaptureDisabled)
{
    build(0);
    ASSERT_NE(state()->device(), nullptr);
    EXPECT_FALSE(state()->captureAvailable());
    EXPECT_EQ(viewer->mode(), 1);
    EXPECT_FALSE(modeSwitch->segmentButton(0)->isEnabled());
    EXPECT_TRUE(modeSwitch->segmentButton(1)->isEnabled());
    // A mode the device does not offer is ignored.
    viewer->setMode(0);
    EXPECT_EQ(viewer->mode(), 1);
}

TEST_F(ViewerTolvan, StartsInTheRequestedModeAndSwitches)
{
    struct Case {
        int requested;
        int expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const Case &c : cases) {
        delete viewer;
        viewer = nullptr;
        build(c.requested);
        EXPECT_EQ(viewer->mode(), c.expected) << c.requested;
        EXPECT_EQ(modeSwitch->currentSegment(), c.expected);
        for (int s = 0; s < 3; ++s)
            EXPECT_TRUE(modeSwitch->segmentButton(s)->isEnabled()) << s;
    }
}

// Before anything is recorded the capture mode's duration is no time at all,
// as a stopped capture shows it, at its start and after every switch back.
TEST_F(ViewerTolvan, CaptureBeforeRecordingLastsNothing)
{
    build(0);
    UvoTimeCodeEdit *duration = viewer->dashboard()->durationField();
    auto zero = [](const QString &text) {
        QString digits = text;
        digits.remove(QLatin1Char(':')).remove(QLatin1Char(';'));
        return digits == QStringLiteral("00000000");
    };
    EXPECT_EQ(duration->frameValue(), 0);
    EXPECT_TRUE(zero(duration->text())) << duration->text().toStdString();
    for (int mode : {1, 0, 2, 0}) {
        viewer->setMode(mode);
        if (mode != 0)
            continue;
        EXPECT_EQ(duration->frameValue(), 0);
        EXPECT_TRUE(zero(duration->text())) << duration->text().toStdString();
        EXPECT_TRUE(zero(QString::fromLatin1(state()->timecodeTexts[2]))) << state()->timecodeTexts[2];
    }
}

TEST_F(ViewerTolvan, SwitchingToCaptureClearsTheCaptureClipAndName)
{
    build(1);
    QSignalSpy names(viewer, &UvoViewer::changedClipName);
    QSignalSpy targets(viewer, &UvoViewer::changedModeTargetClip);
    state()->modeSlot(0).path = QStringLiteral("/nowhere/left-over.mov");
    viewer->setMode(0);
    EXPECT_EQ(state()->modeSlot(0).path, QString());
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.at(0).at(0).toString(), QString());
    EXPECT_EQ(targets.count(), 0);
    // Into edit to tape: its (empty) clip is the new target.
    viewer->setMode(2);
    ASSERT_EQ(targets.count(), 1);
    EXPECT_EQ(targets.at(0).at(0).toString(), QString());
}

TEST_F(ViewerTolvan, SetModeToTheCurrentModeNeitherStopsNorSavesAnOffset)
{
    const std::string clip = dir_ + "/same.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(clip, 30)) << "ffmpeg could not make the clip";
    build(1);
    viewer->loadClipPath(QString::fromStdString(clip));
    QSignalSpy names(viewer, &UvoViewer::changedClipName);
    UvoDataSingleton::setCapturing(true);   // a stop would clear it
    viewer->setMode(1);
    EXPECT_TRUE(UvoDataSingleton::isCapturing());
    EXPECT_TRUE(state()->modeSlot(1).perClip.isEmpty());
    // The mode is re-applied: the change-kind-2 edit info reloads the clip.
    ASSERT_EQ(names.count(), 1);
    EXPECT_EQ(names.at(0).at(0).toString(), QStringLiteral("same.mov"));
    EXPECT_EQ(modeSwitch->currentSegment(), 1);
    UvoDataSingleton::setCapturing(false);
    // Another mode does stop, and leaves the offset of the clip it leaves.
    viewer->setMode(0);
    EXPECT_TRUE(state()->modeSlot(1).perClip.contains(QString::fromStdString(clip)));
}

TEST_F(ViewerTolvan, ClipOffsetsAreRememberedPerClip)
{
    build(1);
    const QString a = QStringLiteral("/clips/a.mov"), b = QStringLiteral("/clips/b.mov");
    EXPECT_EQ(viewer->savedClipOffset(a, 1, 17), 17);
    viewer->saveClipOffset(a, 1, 120);
    viewer->saveClipOffset(QString(), 1, 5);   // nothing for an empty path
    EXPECT_EQ(viewer->savedClipOffset(a, 1, 17), 120);
    EXPECT_EQ(viewer->savedClipOffset(a, 2, 17), 17);   // per mode
    EXPECT_EQ(state()->modeSlot(1).perClip.size(), 1);
    state()->modeSlot(1).perClip[b].insert(QStringLiteral("other"), 3);
    EXPECT_EQ(viewer->savedClipOffset(b, 1, 17), 0);   // the name is missing
    viewer->saveClipOffset(b, 1, 9);
    EXPECT_EQ(state()->modeSlot(1).perClip.value(b).size(), 1);   // replaced whole
}

TEST_F(ViewerTolvan, AClipPlayedToAFrameResumesThere)
{
    const std::string a = dir_ + "/a.mov", b = dir_ + "/b.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(a, 150) && makeMovie(b, 40)) << "ffmpeg could not make the clips";
    build(0);
    // From capture, loading a file switches to playback with its range.
    viewer->loadFile(QString::fromStdString(a));
    ASSERT_EQ(viewer->mode(), 1);
    ASSERT_EQ(viewer->loadedFile(), QString::fromStdString(a));
    EXPECT_EQ(viewer->mediaFrameCount(), 150);
    // The timeline follows the frames the screen shows.
    UvoTransport *transport = viewer->transport();
    transport->gotoFrame(120);
    // The player previews near its position, not always on it: a clip that
    // resumes lands in the far half, one that restarts near its start.
    auto far = [&] { return transport->currentFrame() >= 60; };
    ASSERT_TRUE(waitFor(far)) << transport->currentFrame();
    QThread::msleep(300);
    settle();
    const int left = transport->currentFrame();
    // b comes from the bin and has never been seen: it starts at its mark in.
    const ZAVTimeBase rate(30000, 1001);
    viewer->changedEditInfo(UvoEditInfo(3, 1, UVO::Video, 3, b, 0, 39, 7, 39, false, rate));
    EXPECT_EQ(viewer->loadedFile(), QString::fromStdString(b));
    EXPECT_EQ(viewer->savedClipOffset(QString::fromStdString(a), 1, -1), left);
    EXPECT_EQ(viewer->savedClipOffset(QString::fromStdString(b), 1, -1), -1);
    EXPECT_TRUE(waitFor([&] { return transport->currentFrame() == 7; })) << transport->currentFrame();
    // Back to a: b's position is kept, and a is sent to where it was left.
    viewer->changedEditInfo(UvoEditInfo(3, 1, UVO::Video, 3, a, 0, 149, 0, 149, false, rate));
    EXPECT_EQ(viewer->loadedFile(), QString::fromStdString(a));
    EXPECT_EQ(viewer->savedClipOffset(QString::fromStdString(b), 1, -1), 7);
    EXPECT_EQ(viewer->savedClipOffset(QString::fromStdString(a), 1, -1), left);
}

TEST_F(ViewerTolvan, LoadFileFillsThePlaybackSlotAndSwitchesOnlyFromCapture)
{
    const std::string a = dir_ + "/first.mov", b = dir_ + "/second.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(a, 30) && makeMovie(b, 45)) << "ffmpeg could not make the clips";
    build(0);
    QSignalSpy names(viewer, &UvoViewer::changedClipName);
    EXPECT_EQ(viewer->loadFile(QString::fromStdString(a)).toStdString(), std::string());
    EXPECT_EQ(viewer->mode(), 1);
    const UvoViewerState::ModeSlot &slot = state()->modeSlot(1);
    EXPECT_EQ(slot.path, QString::fromStdString(a));
    EXPECT_EQ(slot.mediaIn, 0);
    EXPECT_EQ(slot.markIn, 0);
    EXPECT_EQ(slot.mediaOut, 29);
    EXPECT_EQ(slot.markOut, 29);
    EXPECT_EQ(slot.timeBase.GetFrameRateId(), 10);   // 29.97
    EXPECT_EQ(viewer->savedClipOffset(QString::fromStdString(a), 1, -1), 0);
    EXPECT_EQ(enginePath(state()), a);
    EXPECT_EQ(viewer->mediaFrameCount(), 30);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last().at(0).toString(), QStringLiteral("first.mov"));

    // Already in playback: the new clip replaces the old one in the engine
    // too (it used to change only the slot, the engine kept playing a).
    viewer->transport()->gotoFrame(20);
    ASSERT_TRUE(waitFor([&] { return viewer->transport()->currentFrame() >= 10; }));
    QThread::msleep(300);
    settle();
    const int left = viewer->transport()->currentFrame();
    EXPECT_EQ(viewer->loadFile(QString::fromStdString(b)), QString());
    EXPECT_EQ(viewer->mode(), 1);
    EXPECT_EQ(slot.path, QString::fromStdString(b));
    EXPECT_EQ(slot.mediaOut, 44);
    EXPECT_EQ(slot.markOut, 44);
    EXPECT_EQ(enginePath(state()), b);
    EXPECT_EQ(viewer->mediaFrameCount(), 45);
    EXPECT_EQ(viewer->loadedFile(), QString::fromStdString(b));
    EXPECT_EQ(names.last().at(0).toString(), QStringLiteral("second.mov"));
    EXPECT_EQ(viewer->transport()->outPoint(), 44);
    // The clip left keeps its place; the new one starts at its first frame.
    EXPECT_EQ(viewer->savedClipOffset(QString::fromStdString(a), 1, -1), left);
    EXPECT_TRUE(waitFor([&] { return viewer->transport()->currentFrame() == 0; }))
        << viewer->transport()->currentFrame();

    // What cannot be opened changes nothing and says why; what is not a
    // regular file is never opened (a named pipe would wait for a writer).
    const std::string fifo = dir_ + "/pipe.mov";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char *reason;
    } cases[] = {
        {dir_ + "/missing.mov", "does not exist"},
        {dir_, "is a folder"},
        {"/dev/zero", "is a device"},
        {fifo, "is a named pipe"},
        {"/etc/passwd", "is not a clip"},
    };
    for (const Case &c : cases) {
        QElapsedTimer t;
        t.start();
        const QString why = viewer->loadFile(QString::fromStdString(c.path));
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.path << ": " << why.toStdString();
        EXPECT_LT(t.elapsed(), 5000) << c.path;
        EXPECT_EQ(slot.path, QString::fromStdString(b)) << c.path;
        EXPECT_EQ(enginePath(state()), b) << c.path;
    }
}

// A viewer that starts in playback (a restored workspace) loads what it is
// given into the engine (it used to fill only the slot: 0 frames, nothing
// out); edit to tape takes the file as its clip.
TEST_F(ViewerTolvan, LoadFileInThePlaybackOrEditToTapeStartModeReachesTheEngine)
{
    const std::string a = dir_ + "/start.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(a, 24)) << "ffmpeg could not make the clip";
    for (int start : {1, 2}) {
        delete viewer;
        viewer = nullptr;
        build(start);
        ASSERT_EQ(viewer->mode(), start);
        ASSERT_EQ(viewer->mediaFrameCount(), 0);
        EXPECT_EQ(viewer->loadFile(QString::fromStdString(a)), QString());
        EXPECT_EQ(viewer->mode(), start);
        EXPECT_EQ(viewer->loadedFile(), QString::fromStdString(a)) << start;
        EXPECT_EQ(enginePath(state()), a) << start;
        EXPECT_EQ(viewer->mediaFrameCount(), 24) << start;
    }
}

// The shell's go-to-in and go-to-out (the scripting words) move the
// picture there, as the buttons do; they used to only report the mark.
TEST_F(ViewerTolvan, GotoInAndOutPointMove)
{
    const std::string a = dir_ + "/marks.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(a, 40)) << "ffmpeg could not make the clip";
    build(1);
    ASSERT_EQ(viewer->loadFile(QString::fromStdString(a)), QString());
    UvoTransport *transport = viewer->transport();
    ASSERT_TRUE(waitFor([&] { return transport->currentFrame() == 0; }));
    viewer->gotoOutPoint();
    EXPECT_TRUE(waitFor([&] { return transport->currentFrame() == 39; })) << transport->currentFrame();
    viewer->gotoFrame(12);
    ASSERT_TRUE(waitFor([&] { return transport->currentFrame() == 12; })) << transport->currentFrame();
    viewer->gotoInPoint();
    EXPECT_TRUE(waitFor([&] { return transport->currentFrame() == 0; })) << transport->currentFrame();
}

TEST_F(ViewerTolvan, RemovingTheCurrentClipFromTheBinDropsIt)
{
    const std::string a = dir_ + "/gone.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(a, 30)) << "ffmpeg could not make the clip";
    build(1);
    viewer->loadFile(QString::fromStdString(a));
    viewer->loadClipPath(QString::fromStdString(a));
    ASSERT_EQ(viewer->loadedFile(), QString::fromStdString(a));
    // Another path changes nothing.
    viewer->itemRemovedFromBin(QStringLiteral("/elsewhere/other.mov"));
    EXPECT_EQ(viewer->loadedFile(), QString::fromStdString(a));
    // In capture mode nothing happens either.
    viewer->setMode(0);
    viewer->itemRemovedFromBin(QString::fromStdString(a));
    EXPECT_EQ(state()->modeSlot(1).path, QString::fromStdString(a));
    viewer->setMode(1);
    ASSERT_EQ(viewer->loadedFile(), QString::fromStdString(a));
    viewer->itemRemovedFromBin(QString::fromStdString(a));
    EXPECT_EQ(viewer->loadedFile(), QString());
    EXPECT_EQ(state()->modeSlot(1).path, QString());
    EXPECT_EQ(state()->modeSlot(1).markOut, 0);
}

TEST_F(ViewerTolvan, EditToTapeTakesTapePositionsFromOneSourceAtATime)
{
    build(2);
    ASSERT_EQ(viewer->mode(), 2);
    ASSERT_FALSE(viewer->editPositionValid());
    const ZAVTimeBase fast(60000, 1001);
    struct Case {
        int source;
        bool applied;
    } cases[] = {{5, false}, {4, true}};
    for (const Case &c : cases) {
        state()->modeSlot(2).timeBase = ZAVTimeBase(30000, 1001);
        UvoEditInfo info(c.source, 7, 0);
        info.setCurrentFrame(100);
        info.setTimeBase(fast);
        viewer->changedEditInfo(info);
        EXPECT_EQ(!(state()->modeSlot(2).timeBase != fast), c.applied) << "source " << c.source;
    }
}

TEST_F(ViewerTolvan, MarksInPlaybackKeepTheEditToTapeDuration)
{
    build(1);
    const QString path = QStringLiteral("/clips/shared.mov");
    UvoEditInfo clip(3, 1, UVO::AudioVideo, 3, path.toStdString(), 0, 299, 10, 109, false,
                     ZAVTimeBase(30000, 1001));
    viewer->changedEditInfo(clip);
    EXPECT_EQ(state()->modeSlot(1).path, path);
    // The edit-to-tape slot followed the new clip with its duration.
    EXPECT_EQ(state()->modeSlot(2).path, path);
    EXPECT_EQ(state()->modeSlot(2).markOut - state()->modeSlot(2).markIn, 99);
    state()->modeSlot(2).markIn = 1000;
    state()->modeSlot(2).markOut = 1099;
    UvoEditInfo mark(2, 4, int64_t(59), int64_t(0));
    mark.setMarkOut(59);
    viewer->changedEditInfo(mark);
    EXPECT_EQ(state()->modeSlot(1).markOut, 59);
    EXPECT_EQ(state()->modeSlot(2).markOut, 1000 + (59 - 10));
}

TEST_F(ViewerTolvan, ADeviceChangeFollowsTheNewDevicesAbilitiesAndKeepsTheMode)
{
    build(1);
    ASSERT_EQ(state()->deviceIndex, 0);
    viewer->releaseDevice(0);
    EXPECT_EQ(state()->deviceIndex, -1);
    EXPECT_EQ(state()->device(), nullptr);
    viewer->changeDeviceTo(-1);
    EXPECT_FALSE(modeSwitch->segmentButton(0)->isEnabled());
    EXPECT_FALSE(modeSwitch->segmentButton(2)->isEnabled());
    EXPECT_EQ(viewer->mode(), 1);
    viewer->changeDeviceTo(0);
    EXPECT_EQ(state()->deviceIndex, 0);
    EXPECT_NE(state()->device(), nullptr);
    EXPECT_TRUE(modeSwitch->segmentButton(0)->isEnabled());
    EXPECT_TRUE(modeSwitch->segmentButton(2)->isEnabled());
    EXPECT_EQ(viewer->mode(), 1);
}
