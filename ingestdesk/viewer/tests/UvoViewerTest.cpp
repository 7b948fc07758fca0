// The viewer window itself: construction and layout, the keyboard table
// (held keys, modifiers, the keys that only act in some modes), the display
// switches that reach the engine's request, the splitter and the shell's
// operations, and a screenshot of the window over the simulated board.
#include "UvoViewerTestRig.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/viewer/UvoDashboard.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "ingestdesk/viewer/UvoVideoScreen.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"

#include "ingestdesk/bin/capture/UvoCaptureSetup.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace ViewerRigSupport;

namespace {

class ViewerKeys : public ViewerTolvan
{
protected:
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyPress(viewer, Qt::Key(key), mods);
    }
    void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyRelease(viewer, Qt::Key(key), mods);
    }
    int32_t speed() const { return state()->shuttleSpeedValue; }
};

int64_t frameworkKey(UvoViewerState *state, int key)
{
    RynDataFramework framework;
    state->Query(&framework);
    return framework.Get64(key);
}

} // namespace

TEST_F(ViewerTolvan, LayoutAndParts)
{
    build(1);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Viewer"));
    EXPECT_TRUE(viewer->testAttribute(Qt::WA_DeleteOnClose) == false);   // the rig keeps it
    QSplitter *splitter = viewer->splitter();
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_FALSE(splitter->isCollapsible(0));
    EXPECT_FALSE(splitter->isCollapsible(1));
    auto *picture = qobject_cast<QGroupBox *>(splitter->widget(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->minimumHeight(), 200);
    EXPECT_EQ(viewer->screen()->parentWidget(), picture);
    EXPECT_EQ(viewer->transport()->parentWidget(), picture);
    EXPECT_EQ(viewer->dashboard()->parentWidget(), picture);
    EXPECT_EQ(splitter->widget(1), viewer->modeSettings());

    // The mode settings' size requests reach the splitter; the settings
    // visibility is theirs.
    viewer->resize(720, 832);
    viewer->show();
    settle();
    viewer->setViewerSettingsVisible(false);
    settle();
    EXPECT_FALSE(viewer->viewerSettingsVisible());
    EXPECT_LT(splitter->sizes().at(1), 100);
    viewer->setViewerSettingsVisible(true);
    settle();
    EXPECT_TRUE(viewer->viewerSettingsVisible());
    EXPECT_GE(splitter->sizes().at(1), 236);
}

// The program builds its viewer without a device and opens the device after
// its first paint. Before that paint the mode's engine is built once (it was
// built by the mode, then again by the device record). Without a device only
// playback is offered, so a capture or edit-to-tape start falls back to
// playback (the mode's engine, then playback's: 2, was 3) until the device opens.
TEST_F(ViewerRig, WithoutADeviceTheEngineIsBuiltOnceThenTheStartDeviceOpens)
{
    const struct {
        int mode;
        int built;
    } cases[] = {{1, 1}, {0, 2}, {2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        build(c.mode);
        EXPECT_EQ(state()->enginesBuilt(), c.built);
        EXPECT_NE(state()->engine(), nullptr);
        EXPECT_EQ(state()->mode(), int(UvoViewerState::kPlayback));
        EXPECT_EQ(state()->deviceIndex, -1);
        EXPECT_EQ(state()->device(), nullptr);
        EngineDataStavel engineData;
        state()->Query(&engineData);
        EXPECT_EQ(engineData.Get64(EngineDataStavel::kKind), 1);
        // As the program does after its first paint.
        viewer->openStartDevice(0, c.mode);
        EXPECT_EQ(state()->deviceIndex, 0);
        EXPECT_NE(state()->device(), nullptr);
        EXPECT_NE(state()->engine(), nullptr);
        EXPECT_EQ(state()->mode(), c.mode);
        delete viewer;
        viewer = nullptr;
    }
}

TEST_F(ViewerTolvan, SwitchesReachTheEnginesRequest)
{
    build(1);
    struct Case {
        const char *name;
        std::function<void(bool)> apply;
        int key;
    } cases[] = {
        {"closed captions", [this](bool on) { viewer->enableCC(on); }, 13},
        {"desktop captions", [this](bool on) { viewer->enableDesktopDisplayCC(on); }, 14},
        {"desktop picture", [this](bool on) { viewer->enableDesktopDisplay(on); }, 9},
    };
    for (const Case &c : cases) {
        c.apply(true);
        EXPECT_EQ(frameworkKey(state(), c.key), 1) << c.name;
        c.apply(false);
        EXPECT_EQ(frameworkKey(state(), c.key), 0) << c.name;
    }
    EXPECT_FALSE(viewer->screen()->drawToDesktop());
    viewer->enableDesktopDisplay(true);
    EXPECT_TRUE(viewer->screen()->drawToDesktop());
    viewer->setPreviewRate(2);
    EXPECT_EQ(frameworkKey(state(), 10), 2);
}

TEST_F(ViewerTolvan, LoggedClipsGoToTheBinAndScriptedParamsToTheCaptureSetup)
{
    build(0);
    QSignalSpy logged(viewer, &UvoViewer::newLoggedClip);
    QVariantMap map;
    map.insert(QStringLiteral("name"), QStringLiteral("take"));
    viewer->handleLoggedClip(map);
    ASSERT_EQ(logged.count(), 1);
    EXPECT_EQ(logged.at(0).at(0).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("take"));
    // The capture setup takes the file name (and refuses one with a path).
    auto hasField = [this](const QString &text) {
        for (QLineEdit *edit : viewer->modeSettings()->captureSetup()->findChildren<QLineEdit *>())
            if (edit->text() == text)
                return true;
        return false;
    };
    EXPECT_EQ(viewer->scriptSetUserParam(QStringLiteral("file_name"), QStringLiteral("scripted_clip")), QString());
    EXPECT_TRUE(hasField(QStringLiteral("scripted_clip")));
    EXPECT_FALSE(viewer->scriptSetUserParam(QStringLiteral("file_name"), QStringLiteral("../escape")).isEmpty());
    EXPECT_FALSE(hasField(QStringLiteral("../escape")));
}

TEST_F(ViewerTolvan, ActivateForABinClipSwitchesToPlaybackFromCaptureOnly)
{
    build(0);
    viewer->activateForBinClip();
    EXPECT_EQ(viewer->mode(), 1);
    viewer->setMode(2);
    viewer->activateForBinClip();
    EXPECT_EQ(viewer->mode(), 2);
}

// The engines send the meter levels from their own threads, queued to the
// mode settings. When the viewer goes, those threads must have ended before
// the mode settings go: a queued call made while its receiver is being
// destroyed leaves the connection's slot object behind (Qt 5.15 drops the
// caller's reference to it), a leak LeakSanitizer found at a test's end.
// The meters move (capture of the live input, play of a clip); once the
// mode settings begin to go, the test gives a running engine time for
// several more blocks of sound and counts the levels sent meanwhile.
TEST_F(ViewerTolvan, TheEnginesStopSendingMeterLevelsBeforeTheModeSettingsGo)
{
    const std::string movie = dir_ + "/playing.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(movie, 300)) << "ffmpeg could not make the clip";
    for (int mode : {0, 1}) {
        UvoViewer *v = build(mode);
        std::atomic<int> levels{0};
        // Direct: counted on the sending thread, as the levels are sent.
        QObject::connect(v->screen(), &UvoVideoScreen::updateVuMeters, [&levels](AudioMeterData) { ++levels; });
        if (mode == 1) {
            ASSERT_EQ(v->loadFile(QString::fromStdString(movie)), QString());
            v->play();
        }
        ASSERT_TRUE(waitFor([&levels] { return levels.load() > 2; }, 10000))
            << "no meter levels in mode " << mode;
        int sentWhileGoing = -1;
        QObject::connect(v->modeSettings(), &QObject::destroyed, [&levels, &sentWhileGoing] {
            const int before = levels.load();
            QThread::msleep(400);
            sentWhileGoing = levels.load() - before;
        });
        delete viewer;
        viewer = nullptr;
        EXPECT_EQ(sentWhileGoing, 0) << "mode " << mode;
    }
}

TEST_F(ViewerKeys, JAndLStepWhileKIsHeldAndShuttleOtherwise)
{
    build(1);
    struct Step {
        int key;
        bool down;
        int32_t speedAfter;
    } steps[] = {
        {Qt::Key_K, true, 0},      // pause
        {Qt::Key_J, true, 0},      // K held: one frame back, no shuttle
        {Qt::Key_J, false, 0},
        {Qt::Key_L, true, 0},      // K held: one frame on
        {Qt::Key_L, false, 0},
        {Qt::Key_K, false, 0},
        {Qt::Key_J, true, -100},   // K released: shuttles backwards again
        {Qt::Key_J, false, -100},
        {Qt::Key_K, true, 0},
        {Qt::Key_K, false, 0},
        {Qt::Key_L, true, 100},
    };
    for (const Step &s : steps) {
        s.down ? press(s.key) : release(s.key);
        EXPECT_EQ(speed(), s.speedAfter) << QKeySequence(s.key).toString().toStdString() << " " << s.down;
        EXPECT_EQ(viewer->isKeyHeld(s.key), s.down);
    }
}

TEST_F(ViewerKeys, ShiftLeftPlaysAtSpeedZeroThenStepsTheShuttleBack)
{
    build(1);
    state()->shuttleSpeedValue = 400;
    press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(speed(), -100);
    release(Qt::Key_Left, Qt::ShiftModifier);
    state()->shuttleSpeedValue = -400;
    press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(speed(), 100);
    // Without Shift the arrows step and leave the shuttle alone.
    state()->shuttleSpeedValue = 0;
    press(Qt::Key_Left);
    press(Qt::Key_Right);
    EXPECT_EQ(speed(), 0);
}

TEST_F(ViewerKeys, CtrlRRecordsOnlyInCaptureAndNotWhileCapturing)
{
    build(1);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    EXPECT_EQ(viewer->mode(), 1);
    viewer->setMode(0);
    // A capture already runs: the key does nothing (the flag stays as it is
    // and no second capture is asked for).
    UvoDataSingleton::setCapturing(true);
    QSignalSpy started(viewer->transport(), &UvoTransport::captureStarted);
    QSignalSpy stopRequests(viewer->transport(), &UvoTransport::requestStop);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(stopRequests.count(), 0);
    EXPECT_TRUE(UvoDataSingleton::isCapturing());
    // R alone is no shortcut.
    UvoDataSingleton::setCapturing(false);
    press(Qt::Key_R);
    EXPECT_EQ(started.count(), 0);
}

TEST_F(ViewerKeys, EscapeStopsWithAnEmptyReason)
{
    build(0);
    UvoDataSingleton::setCapturing(true);
    UvoDataSingleton::setDeckCaptureActive(true);
    press(Qt::Key_Escape);
    EXPECT_FALSE(UvoDataSingleton::isCapturing());
    EXPECT_FALSE(UvoDataSingleton::isDeckCaptureActive());
    EXPECT_FALSE(viewer->modeSettings()->captureRunning());
    // The reason is empty: no message, though a capture was running.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ViewerKeys, PageHomeAndEndGoToFramesOfTheTimeline)
{
    const std::string movie = dir_ + "/keys.mov";
    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(makeMovie(movie, 60)) << "ffmpeg could not make the clip";
    build(0);
    viewer->loadFile(QString::fromStdString(movie));
    ASSERT_EQ(viewer->mode(), 1);
    UvoTransport *transport = viewer->transport();
    // The go-to reaches the engine as its pending position at once.
    auto position = [this] {
        RynDataFrameworkStatus status;
        state()->Query(&status);
        return status.Get64(RynDataFrameworkStatus::kValue0);
    };
    struct Case {
        int from;
        int key;
        int64_t target;
    } cases[] = {
        {4, Qt::Key_PageUp, 0},   {30, Qt::Key_PageUp, 20}, {30, Qt::Key_PageDown, 40},
        {30, Qt::Key_Home, 0},    {30, Qt::Key_End, 59},
    };
    for (const Case &c : cases) {
        transport->showFrame(c.from, true);
        ASSERT_EQ(transport->currentFrame(), c.from);
        press(c.key);
        EXPECT_EQ(position(), c.target) << QKeySequence(c.key).toString().toStdString() << " from " << c.from;
        release(c.key);
    }
}
