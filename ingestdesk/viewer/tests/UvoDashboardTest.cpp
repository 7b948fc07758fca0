// The dashboard: the deck label and deck bytes from the poller's report, the
// fields' bounds and values for each edit-info change, typed entries turned
// into edit-info changes, stop requests and focus hand-back, the published
// rates in edit to tape, random typing into every field in every mode, and,
// on a simulated board with a simulated deck, the deck poller's reports and
// typed time codes that cue the deck or move the playback clip.
#include "ViewerBoardRig.h"
#include "ViewerTestApp.h"
#include "ViewerWidgetsTestApp.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoDashboard.h"
#include "widgets/UvoTimeCodeEdit.h"
#include "base/common/ZAVTimeCode.h"
#include "ingestdesk/engines/state/UvoDeckStatus.h"
#include "media/core/data/RynDataFramework.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/formats/avi/AviFileFactories.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>

namespace {

// Checks the dashboard from both sides: edit infos and deck reports go in through its slots, and
// fields, labels, viewer state bytes and emitted signals are read back. The plain fixture pairs a
// dashboard with a viewer state and stops its timer, so a deck report shows only after a test
// calls timerTick. The second fixture adds a simulated board, a deck and a poller on its own
// thread that calls setDeckStatus directly. Marks are inclusive throughout, so a duration is out -
// in + 1. The viewer state must outlive the dashboard, and the poller must stop before the
// dashboard goes.
class Dashboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ViewerTest::ensureApp();
        // These flags are shared by the whole process and freeze the deck label while set, so they
        // are cleared both before and after a test.
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        state.reset(new UvoViewerState(nullptr));
        dash.reset(new UvoDashboard(nullptr, state.get()));
        // The tests tick by hand.
        dash->tickTimer()->stop();
    }
    void TearDown() override
    {
        // The dashboard works on the viewer state through a raw pointer, so it has to go first.
        dash.reset();
        state.reset();
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
    }

    // A clip of 1000 frames at 25 fps marked 100..199, in the given mode.
    static UvoEditInfo clipInfo(int mode, const std::string &path = "/clips/a.mov")
    {
        // Media frames are 0 to 999 and the marks 100 to 199, both ends included, which makes 100
        // marked frames or 4 s at 25 fps. The expected values in the tests below are worked out
        // from these numbers.
        return UvoEditInfo(5, 1, UVO::Video, mode, path, 0, 999, 100, 199, false, ZAVTimeBase(25, 1));
    }

    // Shows the dashboard and gives the field the keyboard focus.
    void focus(QWidget *field)
    {
        // A widget gets the keyboard focus only in an active window. The window is shown at the
        // first call, and later calls just move the focus.
        if (!dash->isVisible()) {
            dash->show();
            dash->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(dash.get()));
        }
        field->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(dash->focusWidget(), field);
    }

    // Declared before dash, so that members destroyed in reverse order also end with the state.
    std::unique_ptr<UvoViewerState> state;
    std::unique_ptr<UvoDashboard> dash;
};

UvoEditInfo lastInfo(const QSignalSpy &spy)
{
    // Without a signal this is a default edit info, so a caller checks the spy's size first to
    // tell the two apart.
    return spy.isEmpty() ? UvoEditInfo() : spy.last().at(0).value<UvoEditInfo>();
}

} // namespace

TEST_F(Dashboard, StartsEmptyWithItsNamesAndTips)
{
    EXPECT_EQ(dash->objectName(), QStringLiteral("timecode"));
    for (UvoTimeCodeEdit *f : {dash->durationField(), dash->inField(), dash->outField(), dash->currentField()})
        EXPECT_EQ(f->text(), QStringLiteral("00:00:00:00"));
    EXPECT_TRUE(dash->durationField()->isReadOnly());
    EXPECT_EQ(dash->inField()->width(), 100);
    // The shell's string table may word the duration's tip its own way.
    const QString tableTip = appString(QStringLiteral("duration_lineedit_tip"));
    // An empty table entry means that the built-in wording is kept.
    EXPECT_EQ(dash->durationField()->toolTip(), tableTip.isEmpty() ? QStringLiteral("Calculated duration") : tableTip);
    EXPECT_EQ(dash->inField()->toolTip(), QStringLiteral("Set in point"));
    EXPECT_EQ(dash->outField()->toolTip(), QStringLiteral("Set out point"));
    EXPECT_EQ(dash->deckLabel()->text(), QStringLiteral("REMOTE"));
    EXPECT_EQ(dash->deckLabel()->objectName(), QStringLiteral("timecodeHeaderRemote"));
    EXPECT_EQ(dash->deckIcon()->objectName(), QStringLiteral("remoteCheckbox"));
    EXPECT_EQ(dash->deckIconPath(), QStringLiteral(":/zavapp/media/slate/remote-disabled.png"));
    EXPECT_FALSE(dash->deckIcon()->pixmap(Qt::ReturnByValue).isNull()) << "the icon resource is missing";
    // The interval can still be read although the fixture has stopped the timer.
    EXPECT_EQ(dash->tickTimer()->interval(), 200);
}

TEST_F(Dashboard, DeckStatusBecomesLabelIconAndDeckBytes)
{
    // Status decides first: 3 is offline and any other non-zero status is local, even with the
    // text "Remote". With status 0 a text brings REMOTE, and deckOn then becomes 1 in modes 0 and
    // 2 but not in mode 1. The online byte is 0 for status 3 alone.
    const struct {
        int status;
        const char *text;
        int mode;
        const char *label;
        const char *icon;
        int deckOn, online;
    } rows[] = {
        {3, "Offline", 0, "OFFLINE", "remote-disabled", 0, 0},
        {0, "", 0, "LOCAL", "remote", 0, 1},          // no text: not in remote
        {1, "Local", 0, "LOCAL", "remote", 0, 1},
        {2, "Remote", 2, "LOCAL", "remote", 0, 1},
        {0, "Remote", 0, "REMOTE", "remote-pressed", 1, 1},
        {0, "Remote", 1, "REMOTE", "remote-pressed", 0, 1},   // playback never drives the deck
        {0, "Remote", 2, "REMOTE", "remote-pressed", 1, 1},
    };
    for (const auto &r : rows) {
        SetUp();
        state->setMode(r.mode);
        // 7 is neither of the values the dashboard writes, so a byte that the tick failed to set
        // would show up.
        state->deckOn = 7;
        state->vtrOnline = 7;
        dash->setDeckStatus(QString::fromLatin1(r.text), r.status);
        dash->timerTick();
        const QString where = QStringLiteral("status %1 text '%2' mode %3").arg(r.status).arg(r.text).arg(r.mode);
        EXPECT_EQ(dash->deckLabel()->text(), QString::fromLatin1(r.label)) << where.toStdString();
        EXPECT_EQ(dash->deckIconPath(), QStringLiteral(":/zavapp/media/slate/%1.png").arg(r.icon)) << where.toStdString();
        EXPECT_EQ(state->deckOn.load(), r.deckOn) << where.toStdString();
        EXPECT_EQ(state->vtrOnline.load(), r.online) << where.toStdString();
        // Leaves both pointers null, so the framework's own TearDown after the last row has
        // nothing left to delete.
        TearDown();
    }
}

TEST_F(Dashboard, DeckLabelChangesOnlyWithStatusOrModeAndNeverDuringCapture)
{
    dash->setDeckStatus(QStringLiteral("Remote"), 0);
    dash->timerTick();
    EXPECT_EQ(state->deckOn.load(), 1);
    // Same status, same mode: the bytes are left alone.
    state->deckOn = 0;
    dash->timerTick();
    // Still 0: had the tick evaluated the unchanged report again, it would have written 1.
    EXPECT_EQ(state->deckOn.load(), 0);
    // A mode change re-evaluates.
    state->setMode(1);
    dash->timerTick();
    EXPECT_EQ(state->deckOn.load(), 0);
    state->setMode(0);
    dash->timerTick();
    // Back in mode 0 the byte returns to 1 without a new report, so the mode change alone caused
    // the evaluation.
    EXPECT_EQ(state->deckOn.load(), 1);

    // Pass 0 uses the capturing flag and pass 1 the deck capture flag; either one on its own must
    // freeze the label and the online byte.
    for (int flag = 0; flag < 2; ++flag) {
        (flag ? UvoDataSingleton::setDeckCaptureActive : UvoDataSingleton::setCapturing)(true);
        dash->setDeckStatus(QStringLiteral("Offline"), 3);
        dash->timerTick();
        EXPECT_EQ(dash->deckLabel()->text(), QStringLiteral("REMOTE"));
        EXPECT_EQ(state->vtrOnline.load(), 1);
        (flag ? UvoDataSingleton::setDeckCaptureActive : UvoDataSingleton::setCapturing)(false);
        // Replaces the Offline report before another tick can run, so the label is still REMOTE
        // when the second pass begins.
        dash->setDeckStatus(QStringLiteral("Remote"), 0);
    }
    // With both flags clear the same report goes through, which shows that the flags were what
    // held it back above.
    dash->setDeckStatus(QStringLiteral("Offline"), 3);
    dash->timerTick();
    EXPECT_EQ(dash->deckLabel()->text(), QStringLiteral("OFFLINE"));
}

TEST_F(Dashboard, TextArrivingWithTheSameStatusBringsRemote)
{
    dash->timerTick();   // before any report: status 0, no text
    EXPECT_EQ(dash->deckLabel()->text(), QStringLiteral("LOCAL"));
    EXPECT_EQ(state->deckOn.load(), 0);
    // The status stays 0, so the new text alone must trigger the evaluation. Its wording does not
    // matter here: "Ok" brings REMOTE just as "Remote" does.
    dash->setDeckStatus(QStringLiteral("Ok"), 0);
    dash->timerTick();
    EXPECT_EQ(dash->deckLabel()->text(), QStringLiteral("REMOTE"));
    EXPECT_EQ(state->deckOn.load(), 1);
    dash->setDeckStatus(QString(), 0);
    dash->timerTick();
    EXPECT_EQ(dash->deckLabel()->text(), QStringLiteral("LOCAL"));
}

TEST_F(Dashboard, DeckStatusFromAnotherThreadIsHandedOver)
{
    // The poller's slot runs on its thread while the GUI thread ticks.
    dash->setDeckStatus(QString(), 3);
    dash->timerTick();
    std::atomic<bool> done{false};
    std::thread poller([&] {
        // The loop sends statuses 1 to 3 with changing texts. None of them gives REMOTE, so that
        // label can come only from the last report.
        for (int i = 0; i < 2000; ++i)
            dash->setDeckStatus(i % 2 ? QStringLiteral("Local") : QString(), 1 + i % 3);
        dash->setDeckStatus(QStringLiteral("Remote"), 0);
        // Set after the last report, so once the GUI thread sees it, that report has been handed
        // over.
        done = true;
    });
    while (!done)
        dash->timerTick();
    poller.join();
    // The loop's last tick may have run before the final report, so one more is needed to apply
    // it.
    dash->timerTick();
    EXPECT_EQ(dash->deckLabel()->text(), QStringLiteral("REMOTE"));
}

TEST_F(Dashboard, DeckModeMakesFieldsEditable)
{
    UvoViewerState::ModeSlot &capture = state->modeSlot(0);
    // Cleared first, so that the ones expected below must have been written by the call.
    capture.transportFlags[16] = capture.transportFlags[17] = capture.transportFlags[18] = 0;
    dash->updateDashboardBasedOnDeckMode(0, false, false);
    EXPECT_EQ(capture.transportFlags[16], 1);
    EXPECT_EQ(capture.transportFlags[17], 1);
    EXPECT_EQ(capture.transportFlags[18], 1);
    EXPECT_FALSE(dash->durationField()->isReadOnly());

    UvoViewerState::ModeSlot &ett = state->modeSlot(2);
    // 9 is a marker: in mode 2 entries 16 and 17 follow the deck, while 18 has to keep whatever it
    // held.
    ett.transportFlags[18] = 9;
    // Made read-only beforehand to show that neither call in mode 2 unlocks the out field.
    dash->outField()->setReadOnly(true);
    dash->updateDashboardBasedOnDeckMode(2, false, false);
    EXPECT_EQ(ett.transportFlags[16], 0);
    EXPECT_EQ(ett.transportFlags[17], 0);
    EXPECT_EQ(ett.transportFlags[18], 9);
    EXPECT_TRUE(dash->inField()->isReadOnly());
    EXPECT_TRUE(dash->outField()->isReadOnly());
    dash->updateDashboardBasedOnDeckMode(2, true, true);
    EXPECT_EQ(ett.transportFlags[16], 1);
    EXPECT_EQ(ett.transportFlags[17], 1);
    EXPECT_FALSE(dash->inField()->isReadOnly());
    EXPECT_TRUE(dash->outField()->isReadOnly());

    // setMode reports the viewer state's deck bytes, through the own slot too.
    QSignalSpy spy(dash.get(), &UvoDashboard::updateControlsBasedOnDeckMode);
    state->deckOn = 1;
    state->vtrOnline = 0;
    dash->setMode(2);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    EXPECT_FALSE(spy.at(0).at(2).toBool());
    // The in field was editable before. It is locked again although deckOn is 1, because the
    // online byte is 0.
    EXPECT_TRUE(dash->inField()->isReadOnly());
}

TEST_F(Dashboard, NewClipSetsBoundsValuesLabelsAndFrameworkKeys)
{
    state->setMode(1);
    ASSERT_NE(state->engine(), nullptr);
    // Written before the clip arrives; it comes back below as kPreviewRate.
    QSettings().setValue(QStringLiteral("viewer/canvas_rate_mode"), 2);
    dash->updateEditInfo(clipInfo(1));
    UvoTimeCodeEdit *in = dash->inField(), *out = dash->outField(), *dur = dash->durationField(),
                    *cur = dash->currentField();
    // The marks limit each other: in runs from the first media frame to the out mark, out from the
    // in mark to the last media frame.
    EXPECT_EQ(in->minimumFrame(), 0);
    EXPECT_EQ(in->maximumFrame(), 199);
    EXPECT_EQ(in->frameValue(), 100);
    EXPECT_EQ(out->minimumFrame(), 100);
    EXPECT_EQ(out->maximumFrame(), 999);
    EXPECT_EQ(out->frameValue(), 199);
    EXPECT_EQ(dur->minimumFrame(), 1);
    // The whole clip, 999 - 0 + 1. The value below is that of the marked part, 199 - 100 + 1 =
    // 100.
    EXPECT_EQ(dur->maximumFrame(), 1000);
    EXPECT_EQ(dur->frameValue(), 100);
    EXPECT_EQ(cur->frameValue(), 100);
    EXPECT_EQ(in->text(), QStringLiteral("00:00:04:00"));
    EXPECT_EQ(dur->text(), QStringLiteral("00:00:04:00"));
    // 199 frames at 25 fps are 7 s (175 frames) and 24 frames.
    EXPECT_EQ(out->text(), QStringLiteral("00:00:07:24"));
    EXPECT_EQ(dash->inLabel()->text(), QStringLiteral("IN"));
    EXPECT_EQ(dash->outLabel()->text(), QStringLiteral("OUT"));
    EXPECT_FALSE(dur->isReadOnly());
    // The viewer state gets the same texts: entry 0 is the in point, 1 the out point and 2 the
    // duration.
    EXPECT_STREQ(state->timecodeTexts[0], "00:00:04:00");
    EXPECT_STREQ(state->timecodeTexts[1], "00:00:07:24");
    EXPECT_STREQ(state->timecodeTexts[2], "00:00:04:00");
    RynDataFramework fw;
    ASSERT_EQ(state->Query(&fw), 0);
    EXPECT_EQ(fw.Get64(RynDataFramework::kPreviewRate), 2);
    EXPECT_EQ(fw.Get64(RynDataFramework::kMarkIn), 100);
    EXPECT_EQ(fw.Get64(RynDataFramework::kMarkOut), 199);
    EXPECT_EQ(fw.Get64(RynDataFramework::kMediaIn), 0);
    EXPECT_EQ(fw.Get64(RynDataFramework::kMediaOut), 999);

    // Edit to tape: only the tape in point is typed.
    dash->updateEditInfo(clipInfo(2));
    EXPECT_EQ(dash->inLabel()->text(), QStringLiteral("VTR IN"));
    EXPECT_EQ(dash->outLabel()->text(), QStringLiteral("VTR OUT"));
    for (UvoTimeCodeEdit *f : {out, dur, cur}) {
        EXPECT_TRUE(f->isReadOnly());
        EXPECT_FALSE(f->isJogEnabled());
    }
    EXPECT_FALSE(in->isReadOnly());
    EXPECT_TRUE(in->isJogEnabled());
    // No clip: a duration of 0 is allowed.
    dash->updateEditInfo(clipInfo(0, ""));
    // With a clip the lower bound was 1. The out field, locked by edit to tape, is free again in
    // capture mode.
    EXPECT_EQ(dur->minimumFrame(), 0);
    EXPECT_FALSE(out->isReadOnly());
}

TEST_F(Dashboard, MarkChangesMoveTheFields)
{
    state->setMode(1);
    ASSERT_NE(state->engine(), nullptr);
    dash->updateEditInfo(clipInfo(1));
    UvoTimeCodeEdit *in = dash->inField(), *out = dash->outField(), *dur = dash->durationField();
    RynDataFramework fw;

    // The second argument selects the change, and the two numbers after it are its values. The
    // kinds that use a single value leave the last one at 0.
    dash->updateEditInfo(UvoEditInfo(2, 3, 150, 0));   // mark in
    EXPECT_EQ(in->frameValue(), 150);
    EXPECT_EQ(out->minimumFrame(), 150);
    // After a mark change the maximum is the last media frame less the in point, 999 - 150 = 849,
    // while the value counts both ends: 199 - 150 + 1 = 50.
    EXPECT_EQ(dur->maximumFrame(), 849);
    EXPECT_EQ(dur->frameValue(), 50);
    ASSERT_EQ(state->Query(&fw), 0);
    EXPECT_EQ(fw.Get64(RynDataFramework::kMarkIn), 150);

    dash->updateEditInfo(UvoEditInfo(2, 4, 300, 0));   // mark out
    EXPECT_EQ(in->maximumFrame(), 300);
    EXPECT_EQ(out->frameValue(), 300);
    EXPECT_EQ(dur->frameValue(), 151);
    ASSERT_EQ(state->Query(&fw), 0);
    EXPECT_EQ(fw.Get64(RynDataFramework::kMarkOut), 300);

    dash->updateEditInfo(UvoEditInfo(2, 5, 500, 0));   // mark in, duration kept
    EXPECT_EQ(in->frameValue(), 500);
    // The duration of 151 is kept, so out moves to 500 + 151 - 1 = 650. The two bounds must move
    // along, or the new marks would fall outside the old range of 150 to 300.
    EXPECT_EQ(out->frameValue(), 650);
    EXPECT_EQ(in->maximumFrame(), 650);
    EXPECT_EQ(out->minimumFrame(), 500);
    EXPECT_EQ(dur->frameValue(), 151);
    ASSERT_EQ(state->Query(&fw), 0);
    EXPECT_EQ(fw.Get64(RynDataFramework::kMarkIn), 500);
    EXPECT_EQ(fw.Get64(RynDataFramework::kMarkOut), 650);

    dash->updateEditInfo(UvoEditInfo(2, 6, 10, 20));   // both marks
    EXPECT_EQ(in->frameValue(), 10);
    EXPECT_EQ(out->frameValue(), 20);
    EXPECT_EQ(dur->frameValue(), 11);
    EXPECT_EQ(dur->maximumFrame(), 989);
    EXPECT_EQ(in->text(), QStringLiteral("00:00:00:10"));
    EXPECT_STREQ(state->timecodeTexts[0], "00:00:00:10");
    EXPECT_STREQ(state->timecodeTexts[2], "00:00:00:11");

    // Current frame: the position field follows; a new rate reaches the others.
    UvoEditInfo current(2, 7, 50, 0);
    current.setTimeBase(ZAVTimeBase(30000, 1001));
    current.setDropFrame(true);
    dash->updateEditInfo(current);
    EXPECT_EQ(dash->currentField()->frameValue(), 50);
    EXPECT_TRUE(in->isDropFrame());
    EXPECT_EQ(in->text(), QStringLiteral("00:00:00;10"));
    // Frame 50 at a nominal 30 frames a second is 1 s and 20 frames; the semicolon marks drop
    // frame.
    EXPECT_EQ(dash->currentField()->text(), QStringLiteral("00:00:01;20"));

    UvoEditInfo applied(2, 8, 0, 0);
    applied.setTimeBase(ZAVTimeBase(25, 1));
    applied.setDropFrame(false);
    dash->updateEditInfo(applied);
    EXPECT_FALSE(out->isDropFrame());
    // Kind 8 changes only how the values are shown: out is still frame 20.
    EXPECT_EQ(out->text(), QStringLiteral("00:00:00:20"));
}

TEST_F(Dashboard, KeptDurationOfZeroBecomesOneFrame)
{
    dash->updateEditInfo(clipInfo(0, ""));
    // Possible only because there is no clip, which lowers the duration's minimum to 0.
    dash->durationField()->setFrameValue(0);
    dash->updateEditInfo(UvoEditInfo(2, 5, 40, 0));
    EXPECT_EQ(dash->durationField()->frameValue(), 1);
    EXPECT_EQ(dash->inField()->frameValue(), 40);
    // Out is in + duration - 1. A kept duration of 0 would put it at 39, before the in point; with
    // 1 frame both marks are at 40.
    EXPECT_EQ(dash->outField()->frameValue(), 40);
}

TEST_F(Dashboard, FocusedFieldIsNotOverwritten)
{
    dash->updateEditInfo(clipInfo(0));
    focus(dash->inField());
    const QString typed = dash->inField()->text();
    dash->updateEditInfo(UvoEditInfo(2, 3, 120, 0));
    EXPECT_EQ(dash->inField()->frameValue(), 120);
    // The value moves to 120 while the text under the user's cursor stays. The duration follows
    // the value: 199 - 120 + 1 = 80 frames, or 3 s and 5 frames.
    EXPECT_EQ(dash->inField()->text(), typed);
    EXPECT_EQ(dash->durationField()->text(), QStringLiteral("00:00:03:05"));
}

TEST_F(Dashboard, TypedEntriesBecomeEditInfoChanges)
{
    // in, out and duration are the texts of the three fields, with field naming the one typed
    // into; kind and value are the change expected from it.
    struct Row {
        int mode;
        const char *field;   // "in", "out", "duration", "none"
        int in, out, duration;
        int kind;
        int64_t value;
    };
    // A typed duration moves the out point: 100 + 20 - 1 = 119. In playback 5000 is first cut to
    // the field's own maximum, so out becomes 999, and a duration of 1000 gives 100 + 1000 - 1 =
    // 1099.
    const Row rows[] = {
        // capture: an in point past the out point keeps the duration
        {0, "in", 300, 199, 100, 5, 300},
        {0, "in", 150, 199, 100, 3, 150},
        {0, "out", 100, 250, 100, 4, 250},
        {0, "duration", 100, 199, 20, 4, 119},
        {0, "none", 100, 199, 100, 0, 0},
        // playback: values kept within the field's bounds
        {1, "in", 150, 199, 100, 3, 150},
        {1, "out", 100, 5000, 100, 4, 999},
        {1, "duration", 100, 199, 20, 4, 119},
        {1, "duration", 100, 199, 5000, 4, 1099},
        {1, "none", 100, 199, 100, 0, 0},
    };
    for (const Row &r : rows) {
        SetUp();
        state->setMode(r.mode);
        dash->updateEditInfo(clipInfo(r.mode));
        // In display mode 1 the fields show and read plain frame numbers, so a row's numbers can
        // be typed as they are.
        dash->setTimecodeDisplay(1);
        dash->durationField()->setReadOnly(false);
        const QString name = QString::fromLatin1(r.field);
        UvoTimeCodeEdit *target = name == "in" ? dash->inField()
                                  : name == "out" ? dash->outField()
                                  : name == "duration" ? dash->durationField() : nullptr;
        // Set the other fields quietly, then type into the focused one.
        for (auto [f, v] : {std::pair<UvoTimeCodeEdit *, int>{dash->inField(), r.in},
                            {dash->outField(), r.out}, {dash->durationField(), r.duration}}) {
            // The target is left for later, since its text must arrive with signals on and the spy
            // in place.
            if (f == target)
                continue;
            const bool was = f->blockSignals(true);
            f->setText(QString::number(v));
            f->blockSignals(was);
        }
        if (target)
            focus(target);
        // Created after the fields are filled and focused, so that only the typed entry is
        // counted.
        QSignalSpy spy(dash.get(), &UvoDashboard::setEditInfo);
        if (target) {
            target->setText(QString::number(name == "in" ? r.in : name == "out" ? r.out : r.duration));
        } else {
            // With no focused field there is nothing to type into, so the slot is called directly;
            // it must still send one edit info, with kind 0.
            dash->updateTimecodeEdit(QString());
        }
        const std::string where = std::to_string(r.mode) + " " + r.field;
        ASSERT_EQ(spy.size(), 1) << where;
        const UvoEditInfo info = lastInfo(spy);
        EXPECT_EQ(info.source(), 1) << where;
        EXPECT_EQ(info.changeKind(), r.kind) << where;
        if (r.kind != 0) {
            // Kind 4 carries its frame as the out mark, kinds 3 and 5 as the in mark.
            EXPECT_EQ(r.kind == 4 ? info.markOut() : info.markIn(), r.value) << where;
        }
        EXPECT_FALSE(info.isTransient()) << where;
        TearDown();
    }
}

TEST_F(Dashboard, EditToTapePublishesClipAndDeckRates)
{
    QSettings().setValue(QStringLiteral("prefs/deck_timebase"), 1);
    state->setMode(2);
    dash->updateEditInfo(clipInfo(2));
    QSignalSpy clip(dash.get(), &UvoDashboard::newClipRateText);
    QSignalSpy deck(dash.get(), &UvoDashboard::newDeckRateText);
    QSignalSpy edits(dash.get(), &UvoDashboard::setEditInfo);
    // 8 s at 25 fps is frame 200, one past the out point at 199; the change sent is kind 5, which
    // keeps the duration.
    dash->inField()->setText(QStringLiteral("00:00:08:00"));
    ASSERT_EQ(clip.size(), 1);
    ASSERT_EQ(deck.size(), 1);
    // Accepts texts such as "29.97 DF". exactMatch needs the whole text to fit, so an empty one
    // fails.
    const QRegExp form(QStringLiteral("[0-9]+\\.[0-9]{2} (DF|NDF)"));
    // This viewer state has no clip open: no clip rate is made up for it.
    EXPECT_EQ(clip.at(0).at(0).toString(), QString());
    EXPECT_TRUE(form.exactMatch(deck.at(0).at(0).toString())) << deck.at(0).at(0).toString().toStdString();
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(lastInfo(edits).changeKind(), 5);
    EXPECT_EQ(lastInfo(edits).markIn(), 200);
}

TEST_F(Dashboard, CurrentFieldStopsPlaybackAndReturnGivesFocusBack)
{
    state->setMode(1);
    dash->updateEditInfo(clipInfo(1));
    QSignalSpy stops(dash.get(), &UvoDashboard::requestStop);
    QSignalSpy gaveUp(dash.get(), &UvoDashboard::giveUpFocus);
    focus(dash->currentField());
    // Taking the focus is enough to ask for the stop; nothing has been typed yet.
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops.at(0).at(0).toString(), QStringLiteral("In playback and current tc got focus"));
    dash->currentField()->setText(QStringLiteral("00:00:05:00"));
    QTest::keyClick(dash->currentField(), Qt::Key_Return);
    EXPECT_EQ(gaveUp.size(), 1);
    EXPECT_EQ(dash->focusWidget(), nullptr);
    // Without a focused field Return does nothing more.
    dash->timeCodeEditGiveUpFocus();
    // The field gave up its focus with the Return key, so this second call finds none and must not
    // emit again.
    EXPECT_EQ(gaveUp.size(), 1);

    // Other fields and other modes ask for no stop.
    focus(dash->inField());
    state->setMode(0);
    focus(dash->currentField());
    // Still the one request from the first focus, so typing and the Return key asked for no
    // further stop either.
    EXPECT_EQ(stops.size(), 1);
}

TEST_F(Dashboard, CapturedLengthAndDisplayMode)
{
    // A minimum above 0 is set first to show that the captured length resets it.
    dash->durationField()->setMinimumFrame(5);
    dash->showCapturedLength(1, 1234);
    EXPECT_EQ(dash->durationField()->frameValue(), 1234);
    EXPECT_EQ(dash->durationField()->minimumFrame(), 0);
    EXPECT_EQ(dash->durationField()->displayMode(), 1);
    EXPECT_TRUE(dash->durationField()->text().contains(QStringLiteral("1234")));
    dash->setTimecodeDisplay(0);
    for (UvoTimeCodeEdit *f : {dash->durationField(), dash->inField(), dash->outField(), dash->currentField()})
        EXPECT_EQ(f->displayMode(), 0);
    dash->setTimecodeDisplay(1);
    for (UvoTimeCodeEdit *f : {dash->durationField(), dash->inField(), dash->outField(), dash->currentField()})
        EXPECT_EQ(f->displayMode(), 1);
    // Back to time code display, as the separators checked next do not appear in plain frame
    // numbers.
    dash->setTimecodeDisplay(0);
    dash->resetTimecodeFields(true);
    EXPECT_EQ(dash->inField()->text(), QStringLiteral("00:00:00;00"));
    dash->resetTimecodeFields(false);
    EXPECT_EQ(dash->outField()->text(), QStringLiteral("00:00:00:00"));
    dash->currentField()->setTimeBase(ZAVTimeBase(50, 1));
    EXPECT_EQ(dash->currentTimecodeTimeBase(), ZAVTimeBase(50, 1));
}

TEST_F(Dashboard, QueryDeckTimeBaseWithoutViewerStateWritesNothing)
{
    // An unlikely rate and two true flags, so that any write by the call would be noticed.
    ZAVTimeBase rate(7, 1);
    bool drop = true, unknown = true;
    UvoDashboard::queryDeckTimeBase(nullptr, &rate, &drop, &unknown);
    EXPECT_EQ(rate, ZAVTimeBase(7, 1));
    EXPECT_TRUE(drop);
    EXPECT_TRUE(unknown);
    UvoDashboard::queryDeckTimeBase(state.get(), &rate, &drop, &unknown);
    EXPECT_FALSE(drop);
    // Each output may be null; the call just has to return.
    UvoDashboard::queryDeckTimeBase(state.get(), nullptr, nullptr, nullptr);
}

TEST_F(Dashboard, RandomTypingInEveryModeIsHarmless)
{
    std::mt19937 rng(35);
    // Digits, separators, signs and letters, plus one character outside ASCII. The array's closing
    // zero is left out of the draw by the - 1 below.
    const char alphabet[] = "0123456789:;. F-+x\xe9";
    for (int mode = 0; mode < 3; ++mode) {
        state->setMode(mode);
        dash->updateEditInfo(clipInfo(mode));
        for (UvoTimeCodeEdit *f : {dash->inField(), dash->outField(), dash->durationField(), dash->currentField()}) {
            // Some modes lock some of the fields, and the random text should reach each of them.
            f->setReadOnly(false);
            focus(f);
            for (int i = 0; i < 60; ++i) {
                QString text;
                // Lengths run from 0 to 15, so empty texts are tried as well.
                const int n = int(rng() % 16);
                for (int k = 0; k < n; ++k)
                    text += QChar::fromLatin1(alphabet[rng() % (sizeof alphabet - 1)]);
                f->setText(text);
                // Every tenth text also goes straight to the slot that handles a typed position,
                // whichever field has the focus.
                if (i % 10 == 0)
                    dash->currentTimecodeEdit(text);
            }
            dash->timeCodeEditGiveUpFocus();
        }
        dash->setTimecodeDisplay(mode == 1 ? 1 : 0);
    }
    // The typed results are not compared with anything: the test passes by getting here.
    SUCCEED();
}

TEST_F(Dashboard, Screenshot)
{
    ViewerWidgetsTest::ensureApp();
    state->setMode(1);
    dash->updateEditInfo(clipInfo(1));
    UvoEditInfo position(2, 7, 160, 0);
    position.setTimeBase(ZAVTimeBase(25, 1));
    position.setDropFrame(false);
    dash->updateEditInfo(position);
    dash->setDeckStatus(QStringLiteral("Remote"), 0);
    dash->timerTick();
    dash->resize(720, 70);
    const QImage image = ViewerWidgetsTest::grab(dash.get());
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(ViewerTest::outputFolder() + QStringLiteral("/dashboard.png")));
}

// ---- over a simulated board with a simulated deck on its RS-422 port -----------------------------

namespace {

class DashboardOnBoard : public ViewerBoardRig
{
protected:
    void SetUp() override
    {
        ViewerBoardRig::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only. Without this check
        // the lines below would run on a rig that was not fully set up.
        if (HasFatalFailure())
            return;
        state->setMode(0);
        ASSERT_NE(state->engine(), nullptr);
        dash.reset(new UvoDashboard(nullptr, state.get()));
        dash->tickTimer()->stop();
    }
    bool wantsDeck() const override { return true; }
    void releaseClients() override
    {
        // The poller calls the dashboard directly from its own thread, so it must have ended
        // before the dashboard is destroyed.
        stopPoller();
        dash.reset();
    }
    // The deck poller on its own thread, wired to the dashboard as the
    // viewer wires it (a direct connection: the slot runs on that thread).
    void startPoller()
    {
        poller.reset(new UvoDeckStatus(state.get()));
        // Moved before the work starts, so that doWork, queued to the object's new thread, does
        // not block the GUI thread.
        poller->moveToThread(&pollerThread);
        QObject::connect(poller.get(), &UvoDeckStatus::started, poller.get(), &UvoDeckStatus::doWork);
        // The QThread object itself lives in the GUI thread. A queued quit would wait for that
        // thread's event loop, which is blocked in wait() while stopPoller runs, and neither would
        // ever finish.
        QObject::connect(poller.get(), &UvoDeckStatus::finished, &pollerThread, &QThread::quit,
                         Qt::DirectConnection);
        QObject::connect(poller.get(), &UvoDeckStatus::statusUpdated, dash.get(), &UvoDashboard::setDeckStatus,
                         Qt::DirectConnection);
        pollerThread.start();
        poller->start();
    }
    void stopPoller()
    {
        // Tests may stop the poller themselves; releaseClients then finds none and returns.
        if (!poller)
            return;
        poller->requestStop();
        // The poller object may be deleted only after its thread has ended, as doWork could still
        // be using it.
        pollerThread.wait();
        poller.reset();
    }
    // Ticks the dashboard until the deck label reads text.
    bool tickUntil(const QString &text, int ms = 15000)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            // The fixture has stopped the timer, so reports from the poller reach the label only
            // through these ticks.
            dash->timerTick();
            if (dash->deckLabel()->text() == text)
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    bool deckReaches(int32_t frames, int ms = 15000)
    {
        // Winding takes the deck some time, so its position is polled until it matches or the time
        // is up.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            if (deck.Position() == frames)
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    void typeIntoCurrentAndReturn(const QString &text)
    {
        dash->show();
        dash->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dash.get()));
        dash->currentField()->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(dash->focusWidget(), dash->currentField());
        dash->currentField()->setText(text);
        // The text alone does not finish the entry; the Return key confirms it and hands the focus
        // back.
        QTest::keyClick(dash->currentField(), Qt::Key_Return);
    }

    std::unique_ptr<UvoDashboard> dash;
    // Started again for each new poller. It must have finished before it is destroyed, which the
    // wait in stopPoller ensures.
    QThread pollerThread;
    std::unique_ptr<UvoDeckStatus> poller;
};

} // namespace

TEST_F(DashboardOnBoard, DeckInRemoteAsThePollerReportsIt)
{
    // A tick before the poller's first report shows LOCAL (status 0, no
    // text); the report that follows still brings REMOTE.
    dash->timerTick();
    EXPECT_EQ(dash->deckLabel()->text(), QStringLiteral("LOCAL"));
    startPoller();
    ASSERT_TRUE(tickUntil(QStringLiteral("REMOTE"))) << dash->deckLabel()->text().toStdString();
    EXPECT_EQ(state->deckOn.load(), 1);
    EXPECT_EQ(state->vtrOnline.load(), 1);
    // Stopped before the deck goes dead, so the OFFLINE below comes from a new poller that never
    // had an answer from it.
    stopPoller();
    // A deck that stops answering goes offline once the poller says so.
    deck.SetDead(true);
    startPoller();
    EXPECT_TRUE(tickUntil(QStringLiteral("OFFLINE"), 30000)) << dash->deckLabel()->text().toStdString();
    EXPECT_EQ(state->vtrOnline.load(), 0);
    EXPECT_EQ(state->deckOn.load(), 0);
}

TEST_F(DashboardOnBoard, TypedTimeCodeCuesTheDeckInCapture)
{
    ASSERT_EQ(state->mode(), 0);
    startPoller();
    ASSERT_TRUE(tickUntil(QStringLiteral("REMOTE")));
    ZAVTimeBase rate;
    bool dropFrame = false, unknown = true;
    UvoDashboard::queryDeckTimeBase(state.get(), &rate, &dropFrame, &unknown);
    // Makes sure that the query delivered a real rate, since the expected frame is worked out from
    // it.
    EXPECT_GT(rate.GetFramesPerSecond(), 20.0f);
    typeIntoCurrentAndReturn(QStringLiteral("00:01:10:00"));
    // Uses the deck's own rate and drop-frame flag, so the expected frame fits whichever standard
    // the rig reports.
    const int32_t expected = int32_t(ZAVTimeCode("00:01:10:00", rate, dropFrame, false).GetFrame());
    EXPECT_GT(expected, 0);
    EXPECT_TRUE(deckReaches(expected)) << deck.Position() << " wanted " << expected;
    EXPECT_EQ(dash->focusWidget(), nullptr);

    // A clip at twice a 30-frame deck's rate counts deck frames as two.
    if (int(rate.GetFramesPerSecond()) <= 30) {
        state->modeSlot(0).timeBase = ZAVTimeBase(60000, 1001);
        dash->currentField()->setTimeBase(ZAVTimeBase(60, 1));
        dash->currentField()->setText(QStringLiteral("00:00:20:00"));
        // The slot is called directly, as the Return key has already taken the focus from the
        // field.
        dash->currentTimecodeEdit(dash->currentField()->text());
        // 20 s at 60 frames a second are 1200 clip frames, and two of them make one deck frame:
        // 600.
        EXPECT_TRUE(deckReaches(600)) << deck.Position();
        // Entry 3 of the viewer state's texts is the current position.
        EXPECT_STREQ(state->timecodeTexts[3], "00:00:20:00");
    }
}

TEST_F(DashboardOnBoard, TypedTimeCodeMovesThePlaybackClip)
{
    InstallAviFileFactories();
    const std::string clip = dir_ + "/typed.avi";
    // Two seconds at 25 fps give 50 frames, so media and marks run from 0 to 49 below. The test
    // needs ffmpeg on the path and fails without it.
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=25:duration=2 "
                             "-c:v rawvideo -pix_fmt bgra '" + clip + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg could not make the clip";
    state->setMode(1);
    ASSERT_EQ(state->setClipPath(QString::fromStdString(clip)), 0);
    ASSERT_NE(state->engine(), nullptr);
    dash->updateEditInfo(UvoEditInfo(5, 1, UVO::Video, 1, clip, 0, 49, 0, 49, false, ZAVTimeBase(25, 1)));
    RynDataFramework request;
    ASSERT_EQ(state->Query(&request), 0);
    EXPECT_EQ(request.Get64(RynDataFramework::kMediaOut), 49);
    QSignalSpy stops(dash.get(), &UvoDashboard::requestStop);
    typeIntoCurrentAndReturn(QStringLiteral("00:00:01:12"));
    // The stop comes from the current field taking the focus in playback mode.
    EXPECT_EQ(stops.size(), 1);
    // The engine reports where it goes (status key 0: the position).
    QElapsedTimer waited;
    waited.start();
    // -1 is no frame of the clip, so it cannot be mistaken for a reported position.
    int64_t position = -1;
    while (waited.elapsed() < 15000) {
        RynDataFrameworkStatus status;
        state->Query(&status);
        position = status.Get64(RynDataFrameworkStatus::kValue0);
        // 00:00:01:12 at 25 fps is 25 + 12 = 37. The loop steps the board one frame between
        // queries and gives up after 15 s, and the check below then fails with the last position
        // seen.
        if (position == 37)
            break;
        board->AdvanceFrames(0, 1);
        QThread::msleep(20);
    }
    EXPECT_EQ(position, 37);
}
