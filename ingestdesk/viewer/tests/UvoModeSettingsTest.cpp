// The mode-settings pane: collapsing and the splitter sizes, pages, the
// playback video options with their stored choices and framework keys, the
// edit-to-tape choices, the status strip, and, over a simulated board with
// audio, the meters' per-mode choices kept in the settings, their levels and
// nothing drawn over them.
#include "ViewerBoardRig.h"
#include "ViewerTestApp.h"
#include "ViewerWidgetsTestApp.h"

#include "ingestdesk/bin/capture/UvoCaptureSetup.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoAudioChannelGroup.h"
#include "ingestdesk/viewer/UvoAudioMeter.h"
#include "ingestdesk/viewer/UvoModeSettings.h"
#include "media/core/data/RynDataFramework.h"
#include "widgets/ZavCheckBox.h"
#include "widgets/ZavComboBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegion>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <random>
#include <vector>

namespace {

// Builds a playback clip whose picture format is the given code, and a pane that receives it is in
// mode 1. The first character goes into the highest byte, so "2vuy" becomes 0x32767579. The casts
// to uint8_t keep a negative char from spreading its sign into the higher bytes. The code must
// have at least four characters, since four are read without a check.
UvoEditInfo playbackClip(const char *fourcc)
{
    UvoEditInfo info(5, 1, UVO::Video, 1, "/clips/a.mov", 0, 99, 0, 99, false, ZAVTimeBase(25, 1));
    info.setVideoFourcc((uint32_t(uint8_t(fourcc[0])) << 24) | (uint32_t(uint8_t(fourcc[1])) << 16) |
                        (uint32_t(uint8_t(fourcc[2])) << 8) | uint32_t(uint8_t(fourcc[3])));
    return info;
}

// Builds an edit info that only changes the mode: 0 is capture, 1 playback and 2 edit to tape. It
// sets no picture format, so tests that need particular video options use playbackClip instead.
UvoEditInfo modeSwitch(int mode)
{
    return UvoEditInfo(5, 2, mode);
}

// Lists the rows of a box as text, with "-" for a separator. Separators are recognised by their
// item data, not their text, so a comparison with the whole list also checks where they stand.
QStringList itemTexts(ZavComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << (box->itemData(i).toInt() == ZavComboBox::kSeparatorData ? QStringLiteral("-") : box->itemText(i));
    return texts;
}

// Reads through a new QSettings each time. Objects on the same settings within one process see
// each other's changes at once, so whatever the pane has just stored is visible here. The fallback
// of -1 tells a key that was never stored from a stored 0.
int settingInt(const QString &key, int fallback = -1)
{
    return QSettings().value(key, fallback).toInt();
}

// Without a device: no meters; playback still has an engine to take keys.
class ModeSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application must exist before the pane, which is a widget.
        ViewerTest::ensureApp();
        // The state comes first because the pane is given a plain pointer to it.
        state.reset(new UvoViewerState(nullptr));
        pane.reset(new UvoModeSettings(nullptr, state.get()));
    }
    void TearDown() override
    {
        // The pane goes first, while the state it points to still exists.
        pane.reset();
        state.reset();
    }
    // Returns a snapshot of what the engine holds at this moment. It does not follow later
    // changes, so tests call it again after each step they want to check.
    RynDataFramework framework()
    {
        RynDataFramework fw;
        EXPECT_EQ(state->Query(&fw), 0);
        return fw;
    }
    std::unique_ptr<UvoViewerState> state;
    std::unique_ptr<UvoModeSettings> pane;
};

} // namespace

TEST_F(ModeSettings, CollapsingEmitsSplitterSizesOnce)
{
    QSignalSpy spy(pane.get(), &UvoModeSettings::updateSplitterSize);
    EXPECT_TRUE(pane->settingsVisible());
    // 236 pixels, or more where the meters and the strip need it (whole, not cut).
    const int shown = std::max(236, pane->minimumSizeHint().height());
    EXPECT_EQ(pane->minimumHeight(), shown);
    // The pane starts out visible, so this call changes nothing and must send nothing. The same
    // holds for the second of the two collapsing calls below.
    pane->setSettingsVisible(true);
    EXPECT_EQ(spy.size(), 0);
    pane->setSettingsVisible(false);
    pane->setSettingsVisible(false);
    ASSERT_EQ(spy.size(), 1);
    // The two sizes add up to 832 both here and in the expanded pair, 596 and 236. Collapsing
    // therefore just hands 167 pixels to the other part of the splitter.
    EXPECT_EQ(spy.at(0).at(0).value<QList<int>>(), (QList<int>{763, 69}));
    EXPECT_FALSE(pane->settingsVisible());
    EXPECT_EQ(pane->minimumHeight(), 69);
    // The pane is never shown in this test, so isVisible would be false for its children in any
    // case. isHidden tells whether they were hidden explicitly.
    EXPECT_TRUE(pane->pages()->isHidden());
    EXPECT_TRUE(pane->metersWidget()->isHidden());
    pane->disclosureClicked();
    ASSERT_EQ(spy.size(), 2);
    // The signal carries the fixed 236 even where the minimum height, checked below, is larger
    // because the contents need more.
    EXPECT_EQ(spy.at(1).at(0).value<QList<int>>(), (QList<int>{596, 236}));
    EXPECT_TRUE(pane->settingsVisible());
    EXPECT_EQ(pane->minimumHeight(), shown);
    EXPECT_FALSE(pane->pages()->isHidden());
}

TEST_F(ModeSettings, PagesAndPassThroughs)
{
    for (int mode = 0; mode < 3; ++mode) {
        pane->setPage(mode);
        EXPECT_EQ(pane->pages()->currentIndex(), mode);
    }
    // The capture controls live on page 0, the page for capture mode.
    EXPECT_EQ(pane->captureSetup()->parentWidget(), pane->pages()->widget(0));
    pane->setClipRateText(QStringLiteral("29.97 DF"));
    pane->setDeckRateText(QStringLiteral("25.00 NDF"));
    EXPECT_EQ(pane->clipRateField()->text(), QStringLiteral("29.97 DF"));
    EXPECT_EQ(pane->deckRateField()->text(), QStringLiteral("25.00 NDF"));
    EXPECT_TRUE(pane->clipRateField()->isReadOnly());

    QSignalSpy stops(pane.get(), &UvoModeSettings::requestStop);
    // A stop request from the capture controls must leave the pane as its own signal with the
    // reason unchanged, so that a listener needs to know only the pane.
    emit pane->captureSetup()->requestStop(QStringLiteral("disk full"));
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops.at(0).at(0).toString(), QStringLiteral("disk full"));

}

TEST_F(ModeSettings, StatusStripAppliesOnlyGivenTexts)
{
    pane->setStatusStrip(true, QStringLiteral("right"), QStringLiteral("left"));
    EXPECT_EQ(pane->rightText()->text(), QStringLiteral("right"));
    EXPECT_EQ(pane->leftText()->text(), QStringLiteral("left"));
    EXPECT_EQ(pane->rightText()->objectName(), QStringLiteral("yellowText"));
    EXPECT_FALSE(pane->statusIcon()->isHidden());
    // A null string means "leave this text alone", while an empty but non-null one clears it. That
    // is why the right text survives and the left one goes. Replacing one kind with the other
    // changes the meaning of the call.
    pane->setStatusStrip(false, QString(), QStringLiteral(""));
    EXPECT_EQ(pane->rightText()->text(), QStringLiteral("right"));
    EXPECT_EQ(pane->leftText()->text(), QString());
    EXPECT_TRUE(pane->statusIcon()->isHidden());
    pane->setStatusMessage(QStringLiteral("3 dropped frames"));
    EXPECT_EQ(pane->middleText()->text(), QStringLiteral("3 dropped frames"));
}

TEST_F(ModeSettings, VideoOptionsFollowThePicture)
{
    // Mode 1 gives the state an engine even without a device. The assertion stops the test if
    // there is none, since the options are sent there.
    state->setMode(1);
    ASSERT_NE(state->engine(), nullptr);
    const QStringList pictureOnly{QStringLiteral("Auto"), QStringLiteral("No Video")};
    QStringList withRates = pictureOnly;
    withRates << QStringLiteral("-") << QStringLiteral("23.98 fps") << QStringLiteral("24.00 fps")
              << QStringLiteral("25.00 fps") << QStringLiteral("29.97 fps") << QStringLiteral("30.00 fps")
              << QStringLiteral("50.00 fps") << QStringLiteral("59.94 fps") << QStringLiteral("60.00 fps");
    EXPECT_EQ(itemTexts(pane->videoOptions()), pictureOnly);
    // The codes are compared with their case: "BGRA" falls in category 3 and gets the frame rates,
    // while "bgra" falls in category 1 and gets only the two picture choices.
    const struct {
        const char *fourcc;
        int category;
    } rows[] = {{"2vuy", 1}, {"v210", 1}, {"BGRA", 3}, {"24BG", 3}, {"C10h", 3}, {"C10s", 3},
                {"R10g", 3}, {"R10k", 3}, {"r10g", 3}, {"r10k", 3}, {"bgra", 1}};
    for (const auto &r : rows) {
        const UvoEditInfo info = playbackClip(r.fourcc);
        EXPECT_EQ(UvoModeSettings::videoCategory(info), r.category) << r.fourcc;
        pane->updateEditInfo(info);
        EXPECT_EQ(itemTexts(pane->videoOptions()), r.category == 3 ? withRates : pictureOnly) << r.fourcc;
        EXPECT_EQ(pane->videoOptions()->currentIndex(), 0) << r.fourcc;
    }
    EXPECT_EQ(pane->currentMode(), 1);
}

TEST_F(ModeSettings, ChosenRateIsStoredSentAndRestored)
{
    state->setMode(1);
    ASSERT_NE(state->engine(), nullptr);
    pane->updateEditInfo(playbackClip("R10k"));
    const int index = pane->videoOptions()->findText(QStringLiteral("29.97 fps"));
    // findText gives -1 for a missing text, so this also stops the test when the rate is not
    // offered. The row expected here is 6, after the two picture choices, the separator and three
    // lower rates.
    ASSERT_GT(index, 0);
    pane->videoOptions()->setCurrentIndex(index);
    // A Qt combo box sends activated for a user's pick but not for an index set by code, so the
    // test sends it by hand. The pane stores and forwards the choice on this signal.
    emit pane->videoOptions()->activated(index);
    // Each choice is a pair, stored under a key made from the mode and the picture category. The
    // rate 29.97 is the pair 2 and 10, Auto is 1 and 0, and "No Video" is 1 and 1. The same pair
    // goes to the framework as kind and value.
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_1_cat_3_options_op")), 2);
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_1_cat_3_options_val")), 10);
    RynDataFramework fw = framework();
    EXPECT_EQ(fw.Get64(RynDataFramework::kOptionKind), 2);
    EXPECT_EQ(fw.Get64(RynDataFramework::kOptionValue), 10);
    EXPECT_EQ(fw.Get64(RynDataFramework::kVideoOn), 1);
    EXPECT_EQ(fw.Get64(RynDataFramework::kDesktopDisplay), 1);

    // A picture-only clip starts with Auto; "No Video" turns the picture off.
    pane->updateEditInfo(playbackClip("2vuy"));
    EXPECT_EQ(pane->videoOptions()->currentText(), QStringLiteral("Auto"));
    fw = framework();
    EXPECT_EQ(fw.Get64(RynDataFramework::kOptionKind), 1);
    EXPECT_EQ(fw.Get64(RynDataFramework::kOptionValue), 0);
    EXPECT_EQ(fw.Get64(RynDataFramework::kVideoOn), 1);
    // Stored before the pick, so that it is already in place when the pick fills the framework.
    QSettings().setValue(QStringLiteral("viewer/draw_desktop"), 0);
    // The box still stands on row 0 here, yet "No Video" takes effect, so the row comes from the
    // signal's argument and not from the current index.
    emit pane->videoOptions()->activated(1);
    fw = framework();
    EXPECT_EQ(fw.Get64(RynDataFramework::kVideoOn), 0);
    EXPECT_EQ(fw.Get64(RynDataFramework::kDesktopDisplay), 0);
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_1_cat_1_options_val")), 1);

    // The next 10-bit clip starts with its own stored choice.
    pane->updateEditInfo(playbackClip("R10k"));
    EXPECT_EQ(pane->videoOptions()->currentText(), QStringLiteral("29.97 fps"));
    fw = framework();
    EXPECT_EQ(fw.Get64(RynDataFramework::kOptionValue), 10);
}

TEST_F(ModeSettings, UnofferedStoredChoiceFallsBack)
{
    state->setMode(1);
    QSettings s;
    // Category 3's pair is unknown: category 1's pair ("No Video") is used.
    s.setValue(QStringLiteral("viewer/mode_1_cat_3_options_op"), 2);
    // No row carries the pair 2 and 99, which makes the lookup move on to category 1.
    s.setValue(QStringLiteral("viewer/mode_1_cat_3_options_val"), 99);
    s.setValue(QStringLiteral("viewer/mode_1_cat_1_options_op"), 1);
    s.setValue(QStringLiteral("viewer/mode_1_cat_1_options_val"), 1);
    pane->updateEditInfo(playbackClip("BGRA"));
    EXPECT_EQ(pane->videoOptions()->currentText(), QStringLiteral("No Video"));
    // A rate stored for a picture-only clip is not offered: Auto.
    s.setValue(QStringLiteral("viewer/mode_1_cat_1_options_op"), 2);
    // The pair 2 and 10 is a valid choice, but only in the list with frame rates. For "2vuy" no
    // row matches it, and the box falls back to row 0.
    s.setValue(QStringLiteral("viewer/mode_1_cat_1_options_val"), 10);
    pane->updateEditInfo(playbackClip("2vuy"));
    EXPECT_EQ(pane->videoOptions()->currentText(), QStringLiteral("Auto"));
    // Garbage in the settings reads as nothing offered.
    s.setValue(QStringLiteral("viewer/mode_1_cat_1_options_op"), QStringLiteral("x\x01y"));
    pane->updateEditInfo(playbackClip("2vuy"));
    EXPECT_EQ(pane->videoOptions()->currentIndex(), 0);
    // A separator row carries no option.
    pane->updateEditInfo(playbackClip("BGRA"));
    // The 7 is a marker: if activating the separator in row 2 stored anything, it would be
    // overwritten.
    s.setValue(QStringLiteral("viewer/mode_1_cat_3_options_op"), 7);
    emit pane->videoOptions()->activated(2);
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_1_cat_3_options_op")), 7);
}

TEST_F(ModeSettings, EditToTapeChoicesReachTheViewerState)
{
    pane->updateEditInfo(modeSwitch(2));
    EXPECT_EQ(pane->currentMode(), 2);
    EXPECT_TRUE(pane->videoArm()->isChecked());
    // Choosing operation 1 reaches the state at once and locks the video arm, while preview stays
    // available. Operation 0 unlocks the arm again.
    pane->operationType()->setCurrentIndex(1);
    EXPECT_EQ(state->editToTapeOperation, 1);
    EXPECT_FALSE(pane->videoArm()->isEnabled());
    EXPECT_TRUE(pane->preview()->isEnabled());
    pane->operationType()->setCurrentIndex(0);
    EXPECT_EQ(state->editToTapeOperation, 0);
    EXPECT_TRUE(pane->videoArm()->isEnabled());
    // The check boxes arrive in the state as 0 or 1 as soon as they change, with no mode switch
    // needed.
    pane->videoArm()->setChecked(false);
    EXPECT_EQ(state->editToTapeVideoArm, 0);
    pane->preview()->setChecked(true);
    EXPECT_EQ(state->editToTapePreview, 1);
    pane->preview()->setChecked(false);
    EXPECT_EQ(state->editToTapePreview, 0);

    // The operation is remembered for the next visit.
    pane->operationType()->setCurrentIndex(1);
    // Leaving edit to tape is the step that stores the operation index.
    pane->updateEditInfo(modeSwitch(0));
    EXPECT_EQ(settingInt(QStringLiteral("viewer/ett_operation_index")), 1);
    // The box is moved to 0 outside edit to tape and the state is given a 5 that no choice
    // produces. Coming back must therefore both reload the stored 1 and write it to the state.
    pane->operationType()->setCurrentIndex(0);
    state->editToTapeOperation = 5;
    pane->updateEditInfo(modeSwitch(2));
    EXPECT_EQ(pane->operationType()->currentIndex(), 1);
    EXPECT_EQ(state->editToTapeOperation, 1);
    // The same index again still applies it.
    state->editToTapeOperation = 5;
    // The box already shows 1, so its index does not change and a handler that waits for a change
    // would not run. The state must still lose the 5.
    pane->updateEditInfo(modeSwitch(2));
    EXPECT_EQ(state->editToTapeOperation, 1);
}

TEST_F(ModeSettings, WithoutAudioTheMeterAreaIsEmptyAndPlaybackSoundIsOff)
{
    EXPECT_EQ(pane->channelCount(), 0);
    // Without channels the width is 0, not the 15 that the board's formula of 16 per channel plus
    // 15 would give.
    EXPECT_EQ(pane->channelGroup()->width(), 0);
    state->setMode(1);
    ASSERT_NE(state->engine(), nullptr);
    RynDataFramework fw = framework();
    // Sound is switched on first, so the 0 read afterwards must have been put there by the pane.
    fw.SetType64(RynDataFramework::kAudioOn, 1);
    state->Set(&fw);
    pane->updateEditInfo(modeSwitch(1));
    EXPECT_EQ(framework().Get64(RynDataFramework::kAudioOn), 0);
    AudioMeterData data;
    data.channelCount = 16;
    // The data speaks of 16 channels while the pane has no meters. The call must cope with that
    // and not index into an empty group.
    pane->updateVUMeters(data);
}

TEST_F(ModeSettings, DeviceChangeAndCloseKeepTheCaptureSetupInStep)
{
    state->setMode(1);
    pane->updateEditInfo(playbackClip("BGRA"));
    // Emptying the box first makes a rebuild visible. The 11 rows expected later are two picture
    // choices, one separator and eight rates.
    pane->videoOptions()->clear();
    // Device -1 hides the capture controls, and device 0 shows them again with their update timer
    // running. Releasing the device has to stop that timer.
    pane->deviceChanged(-1);
    EXPECT_TRUE(pane->captureSetup()->isHidden());
    // Playback rebuilt the options for the last clip.
    EXPECT_EQ(pane->videoOptions()->count(), 11);
    pane->deviceChanged(0);
    EXPECT_FALSE(pane->captureSetup()->isHidden());
    EXPECT_TRUE(pane->captureSetup()->updateTimerObject()->isActive());
    pane->releaseDevice(0);
    EXPECT_FALSE(pane->captureSetup()->updateTimerObject()->isActive());

    pane->setCaptureRunning(true);
    EXPECT_TRUE(UvoDataSingleton::isCapturing());
    // The flag is shared by the whole process, so it has to be cleared again or later tests would
    // start out as capturing.
    pane->setCaptureRunning(false);
    EXPECT_FALSE(UvoDataSingleton::isCapturing());

    // An empty result means the value was taken. An unknown name is answered with a text instead.
    EXPECT_EQ(pane->scriptSetUserParam(QStringLiteral("file_name"), QStringLiteral("scripted")), QString());
    EXPECT_EQ(pane->captureSetup()->fileNameField()->text(), QStringLiteral("scripted"));
    EXPECT_FALSE(pane->scriptSetUserParam(QStringLiteral("other"), 1).isEmpty());

    // Only a change is checked, so the test does not depend on the take number the settings start
    // with.
    const QString take = pane->captureSetup()->takeField()->text();
    pane->bumpTakeCount();
    EXPECT_NE(pane->captureSetup()->takeField()->text(), take);

}

// ---- over a simulated board with audio ---------------------------------------------------------

namespace {

class ModeSettingsOnBoard : public ViewerBoardRig
{
protected:
    void SetUp() override
    {
        ViewerBoardRig::SetUp();
        // A fatal failure in the rig's SetUp returns from that function only, so it has to be
        // checked here before the state is used.
        if (HasFatalFailure())
            return;
        pane.reset(new UvoModeSettings(nullptr, state.get()));
        // Four channels are the least these tests can work with, since they address channels 1 to
        // 3 directly.
        ASSERT_GE(pane->channelCount(), 4) << "the simulated board should carry audio";
    }
    // The pane keeps a plain pointer to the rig's state, so it has to be gone before the state is.
    void releaseClients() override { pane.reset(); }
    UvoAudioChannelGroup *group() { return pane->channelGroup(); }
    std::unique_ptr<UvoModeSettings> pane;
};

} // namespace

TEST_F(ModeSettingsOnBoard, MeterChoicesAreKeptPerMode)
{
    const int n = pane->channelCount();
    EXPECT_EQ(n, int(state->deviceAudioFormat().GetChannels()));
    // Each meter takes 16 pixels, with 15 more for the group: 4 channels give 79.
    EXPECT_EQ(group()->width(), 16 * n + 15);

    pane->updateEditInfo(modeSwitch(0));
    EXPECT_EQ(pane->currentMode(), 0);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(group()->isChannelOn(i));
        EXPECT_TRUE(group()->isChannelPaired(i));
    }
    EXPECT_FALSE(group()->linkAll);
    // A click in capture is stored at once.
    group()->setChannelOn(1, false);
    group()->setChannelPaired(2, false);
    // The setters alone do not count as a click. The pane reacts to this signal, and in capture it
    // then stores the whole set, which is why untouched channel 0 also has a stored 1 below.
    emit group()->channelsChanged();
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_0_audio_meter_on_1")), 0);
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_0_audio_meter_paired_2")), 0);
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_0_audio_meter_on_0")), 1);

    // Edit to tape: its own choices (all on at first), unpaired, arming the channels.
    pane->updateEditInfo(modeSwitch(2));
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(group()->isChannelOn(i)) << i;
        EXPECT_FALSE(group()->isChannelPaired(i)) << i;
        EXPECT_EQ(state->editToTapeAudioArms[i], 1) << i;
    }
    group()->setChannelOn(3, false);
    // In edit to tape the signal updates the arms in the state straight away, while the settings
    // wait.
    emit group()->channelsChanged();
    EXPECT_EQ(state->editToTapeAudioArms[3], 0);
    // Not stored until the mode is left.
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_2_audio_meter_on_3")), -1);
    // Operation 1 takes every meter offline, whatever its switch says. Returning to capture brings
    // them online again.
    pane->operationType()->setCurrentIndex(1);
    for (int i = 0; i < n; ++i)
        EXPECT_FALSE(group()->meter(i)->isOnline());

    // Back to capture: its choices return; edit to tape's were saved.
    pane->updateEditInfo(modeSwitch(0));
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_2_audio_meter_on_3")), 0);
    // Channels 1 and 2 return with capture's own changes. Channel 3, which edit to tape had
    // switched off and unpaired, is on and paired here, so the two sets do not leak into each
    // other.
    EXPECT_FALSE(group()->isChannelOn(1));
    EXPECT_TRUE(group()->isChannelOn(3));
    EXPECT_FALSE(group()->isChannelPaired(2));
    EXPECT_TRUE(group()->isChannelPaired(3));
    for (int i = 0; i < n; ++i)
        EXPECT_TRUE(group()->meter(i)->isOnline());

    // Playback: one click for all; meter 0 decides the sound.
    state->setMode(1);
    ASSERT_NE(state->engine(), nullptr);
    pane->updateEditInfo(modeSwitch(1));
    EXPECT_TRUE(group()->linkAll);
    RynDataFramework fw;
    ASSERT_EQ(state->Query(&fw), 0);
    // Sound is on because meter 0 is on. After all channels are switched off and the signal is
    // sent, it must read 0.
    EXPECT_EQ(fw.Get64(RynDataFramework::kAudioOn), 1);
    for (int i = 0; i < n; ++i)
        group()->setChannelOn(i, false);
    emit group()->channelsChanged();
    ASSERT_EQ(state->Query(&fw), 0);
    EXPECT_EQ(fw.Get64(RynDataFramework::kAudioOn), 0);

    // Edit to tape again: channel 3 still off, assemble remembered.
    pane->updateEditInfo(modeSwitch(2));
    EXPECT_FALSE(group()->isChannelOn(3));
    EXPECT_EQ(state->editToTapeAudioArms[3], 0);
    EXPECT_EQ(pane->operationType()->currentIndex(), 1);
    // Closing saves the current mode's choices without a mode switch, which edit to tape would
    // otherwise need.
    pane->saveOnClose();
    EXPECT_EQ(settingInt(QStringLiteral("viewer/mode_2_audio_meter_on_3")), 0);
    EXPECT_EQ(settingInt(QStringLiteral("viewer/ett_operation_index")), 1);
}

TEST_F(ModeSettingsOnBoard, LevelsGoToTheMetersOfThisDevice)
{
    const int n = pane->channelCount();
    AudioMeterData data;
    data.channelCount = 0;   // not consulted
    // Every channel gets its own level, for example -50 for channel 0 and -47 for channel 3, so
    // swapped meters would be noticed. The array is filled to its full size, and the pane uses
    // only as many as it has meters.
    for (int i = 0; i < AudioMeterData::kMaxChannels; ++i)
        data.levels[i] = -50.0f + float(i);
    pane->updateVUMeters(data);
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(group()->meter(i)->level(), -50.0f + float(i)) << i;
}

// A damaged settings file: every menu still shows an entry, a meter switch
// that is not a number reads as on (the default) instead of silencing a
// channel, and what is saved again is clean.
TEST_F(ModeSettingsOnBoard, CorruptStoredChoicesFallBackToDefaults)
{
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 rng(104);
    QSettings s;
    const QStringList values{QStringLiteral(""), QStringLiteral("-1"), QStringLiteral("999999999999"),
                             QStringLiteral("\xff\xfe"), QStringLiteral("2"), QStringLiteral("true"),
                             QStringLiteral("0"), QStringLiteral("1")};
    // Only a readable 0 switches a channel off. "-1" and "2" are nonzero numbers and count as on,
    // while the empty text, "true", the stray bytes and "999999999999", which does not fit an int,
    // fail to convert and fall back to on.
    const auto expectedOn = [](const QString &stored) {
        bool ok = false;
        const int v = stored.toInt(&ok);
        return ok ? v != 0 : true;
    };
    const auto onKey = [](int mode, int i) {
        return QStringLiteral("viewer/mode_%1_audio_meter_on_%2").arg(mode).arg(i);
    };
    for (int round = 0; round < 20; ++round) {
        for (int mode = 0; mode < 3; ++mode) {
            for (int i = 0; i < pane->channelCount(); ++i) {
                s.setValue(onKey(mode, i), values.at(int(rng() % values.size())));
                s.setValue(QStringLiteral("viewer/mode_%1_audio_meter_paired_%2").arg(mode).arg(i),
                           values.at(int(rng() % values.size())));
            }
        }
        s.setValue(QStringLiteral("viewer/ett_operation_index"), values.at(int(rng() % values.size())));
        s.setValue(QStringLiteral("viewer/play_video_options"), values.at(int(rng() % values.size())));
        const int mode = int(rng() % 3);
        // A switch first saves the mode being left, so re-entering the same
        // mode shows what it showed; another mode shows what is stored.
        std::vector<bool> expected;
        // The expectation must be gathered before the switch, because the switch overwrites the
        // stored values of the mode being left.
        for (int i = 0; i < pane->channelCount(); ++i)
            expected.push_back(mode == pane->currentMode() ? group()->isChannelOn(i)
                                                           : expectedOn(s.value(onKey(mode, i)).toString()));
        pane->updateEditInfo(modeSwitch(mode));
        ASSERT_EQ(pane->currentMode(), mode);
        // Whatever was stored, both menus must stand on an existing row with a text. An index of
        // -1 would leave the menu blank.
        for (ZavComboBox *box : {pane->operationType(), pane->videoOptions()}) {
            EXPECT_GE(box->currentIndex(), 0) << round;
            EXPECT_LT(box->currentIndex(), box->count()) << round;
            EXPECT_FALSE(box->currentText().isEmpty()) << round;
        }
        for (int i = 0; i < pane->channelCount(); ++i)
            EXPECT_EQ(group()->isChannelOn(i), expected[size_t(i)]) << round << " mode " << mode << " channel " << i;
    }
    pane->saveOnClose();
    for (int i = 0; i < pane->channelCount(); ++i) {
        // Only the current mode is checked, because closing saves that one. The other modes may
        // still hold the damaged values of the last round.
        const QString v = s.value(onKey(pane->currentMode(), i)).toString();
        EXPECT_TRUE(v == QLatin1String("0") || v == QLatin1String("1")) << v.toStdString();
    }
}

TEST_F(ModeSettingsOnBoard, Screenshots)
{
    ViewerWidgetsTest::ensureApp();
    pane->resize(720, 236);
    AudioMeterData data;
    for (int i = 0; i < AudioMeterData::kMaxChannels; ++i)
        data.levels[i] = -30.0f + 2.0f * float(i % 8);
    const char *names[] = {"capture", "playback", "edittotape"};
    for (int mode = 0; mode < 3; ++mode) {
        // Playback is entered with a clip of category 3, so the picture shows the list that
        // includes the frame rates.
        if (mode == 1)
            pane->updateEditInfo(playbackClip("BGRA"));
        else
            pane->updateEditInfo(modeSwitch(mode));
        pane->setPage(mode);
        pane->setStatusStrip(false, QStringLiteral("00:00:10:00"), QStringLiteral("Stop/Pause"));
        if (mode == 2) {
            pane->setClipRateText(QStringLiteral("29.97 DF"));
            pane->setDeckRateText(QStringLiteral("29.97 DF"));
        }
        pane->updateVUMeters(data);
        const QImage image = ViewerWidgetsTest::grab(pane.get());
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(ViewerTest::outputFolder() + QStringLiteral("/modesettings-%1.png").arg(names[mode])));
    }
}

// Nothing is drawn over the meters: with the stereo-pair controls shown (the
// capture mode) the rendered pane differs from the same pane without them
// only in the strips of channel numbers under each pair, at every size of
// the pane, on the board's meters and after a device change gave the pane
// its meters (a pane built before its device is opened has none).
TEST_F(ModeSettingsOnBoard, NothingIsDrawnOverTheMeters)
{
    ViewerWidgetsTest::ensureApp();
    AudioMeterData data;
    for (int i = 0; i < AudioMeterData::kMaxChannels; ++i)
        data.levels[i] = -40.0f + 4.0f * float(i % 8);
    // Renders the same pane twice, with and without the pairing controls, and compares the two
    // pictures pixel by pixel. A failed assertion inside leaves only this lambda, and the
    // remaining widths still run.
    auto check = [&](UvoModeSettings *settings, int width) {
        SCOPED_TRACE(width);
        settings->resize(width, 236);
        settings->show();
        QApplication::processEvents();
        settings->updateEditInfo(modeSwitch(0));
        settings->setPage(0);
        UvoAudioChannelGroup *g = settings->channelGroup();
        ASSERT_GE(g->pairCount(), 2);
        // The strips the "+" may use, in the pane's coordinates.
        QRegion allowed;
        for (int k = 0; k < g->pairCount(); ++k) {
            // Pair k consists of meters 2k and 2k + 1, so pair 1 is meters 2 and 3.
            const QRect a = g->meter(2 * k)->geometry(), b = g->meter(2 * k + 1)->geometry();
            // A QRect built from two corners includes both, so the strip is the lowest 13 pixel
            // rows of the pair, from the left meter's edge to the right one's.
            const QRect strip(QPoint(a.left(), a.bottom() - 12), QPoint(b.right(), a.bottom()));
            // Meter geometry is relative to the group, while the pictures are of the whole pane,
            // so each strip has to be mapped before it is compared.
            allowed += QRect(g->mapTo(settings, strip.topLeft()), strip.size());
        }
        g->setPairingShown(true);
        settings->updateVUMeters(data);
        const QImage with = ViewerWidgetsTest::grab(settings);
        g->setPairingShown(false);
        // The same levels are sent again before the second picture, so that the pairing controls
        // are all that may differ.
        settings->updateVUMeters(data);
        const QImage without = ViewerWidgetsTest::grab(settings);
        g->setPairingShown(true);
        ASSERT_EQ(with.size(), without.size());
        int differing = 0, stray = 0;
        QPoint first;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y)) {
                    ++differing;
                    // The counter moves only for pixels outside the strips, and the first of them
                    // is kept for the message.
                    if (!allowed.contains(QPoint(x, y)) && stray++ == 0)
                        first = QPoint(x, y);
                }
        // Without this check, controls that were never drawn would leave two equal pictures and
        // the stray count would pass with nothing tested.
        EXPECT_GT(differing, 0) << "no \"+\" drawn at all";
        EXPECT_EQ(stray, 0) << "first stray pixel at " << first.x() << "," << first.y();
    };
    for (int width : {600, 720, 1000, 1400})
        check(pane.get(), width);
    // The meters made again for another device's channels while shown, as
    // a device change does.
    UvoAudioChannelGroup *g = pane->channelGroup();
    const int n = g->channelCount();
    // Going down to 2 channels and back to n changes the count both ways and ends with the board's
    // own number, so the checks below run on remade meters.
    for (int count : {2, n}) {
        g->setChannelCount(count);
        // The width follows the same rule as on the board, so 2 channels need 47 pixels.
        g->setFixedWidth(16 * count + 15);
        QApplication::processEvents();
    }
    for (int width : {720, 1000})
        check(pane.get(), width);
}
