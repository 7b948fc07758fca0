// The transport bar against a viewer state that notes what is written: the
// bar's buttons, the commands of play, pause, the shuttle ladder, stepping,
// going to and cueing, the marks and their edit-info kinds, looping and its
// stored setting, the per-mode enabling and pages, and the record blink.
#include "TransportSpyState.h"
#include "ViewerTestApp.h"
#include "ViewerWidgetsTestApp.h"

#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/viewer/UvoFrameSlider.h"
#include "ingestdesk/viewer/UvoShuttleControl.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "widgets/ZavPushButton.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Works the transport bar as a user or the viewer would, by calling slots, clicking buttons and
// sending the signals of its child widgets, and reads from TransportSpyState what the bar wrote: a
// command number with its arguments in key2 to key5. Play state, shuttle speed and the deck flags
// are plain fields of the state, which a test sets to what engine and deck would report. The mode
// (0 capture, 1 playback, 2 edit to tape) decides which command a button gives. Tests clear the
// list of written commands after preparing, so that counts cover only the action looked at.
class UvoTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ViewerTest::ensureApp();
        UvoDataSingleton::setCapturing(false);
        state = std::make_unique<TransportSpyState>();
        transport = std::make_unique<UvoTransport>(nullptr, state.get());
        timeline = transport->findChild<UvoFrameSlider *>();
        // A fatal failure here keeps the test body from running, so the tests can use the time
        // line without checking it.
        ASSERT_NE(timeline, nullptr);
    }
    void TearDown() override
    {
        UvoDataSingleton::setCapturing(false);
        transport.reset();
        state.reset();
    }
    // Finds a button by its object name. A name that is not there is noted as a failure and null
    // comes back.
    ZavPushButton *button(const char *name)
    {
        auto *b = transport->findChild<ZavPushButton *>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    // The playback mode with a clip of frames 0..1499 on the timeline.
    void loadPlaybackClip()
    {
        // The clip has to be known in two places: the mode slot of the state, which the transport
        // reads for path and marks, and the time line, which gets its range only through
        // updateEditInfo.
        state->setMode(1);
        state->modeSlot(1).path = QStringLiteral("/clips/a.mov");
        state->modeSlot(1).markIn = 0;
        state->modeSlot(1).markOut = 1499;
        UvoEditInfo info(1, 1, UVO::Video, 1, "/clips/a.mov", 0, 1499, 0, 1499, false, ZAVTimeBase(30, 1));
        transport->updateEditInfo(info);
        // Whatever the preparation wrote is dropped, so a test's first command is at index 0.
        state->written.clear();
    }
    // Calls a slot by its name through the meta object; an unknown name fails the assertion
    // instead of passing unnoticed.
    void invoke(const char *slot) { ASSERT_TRUE(QMetaObject::invokeMethod(transport.get(), slot)); }
    // Each press needs its release: the modifiers belong to the application, so a Shift left down
    // would change later calls and later tests.
    void holdShift(bool on)
    {
        // The application's modifiers follow the last spontaneous key event.
        if (on)
            QTest::keyPress(transport.get(), Qt::Key_Shift, Qt::ShiftModifier);
        else
            QTest::keyRelease(transport.get(), Qt::Key_Shift, Qt::NoModifier);
    }

    std::unique_ptr<TransportSpyState> state;
    std::unique_ptr<UvoTransport> transport;
    // Owned by the transport as its child, so it must not be used once the transport is reset.
    UvoFrameSlider *timeline = nullptr;
};

} // namespace

TEST_F(UvoTransportTest, BarHasItsButtonsTooltipsAndInterface)
{
    EXPECT_EQ(transport->objectName(), QStringLiteral("transport"));
    EXPECT_EQ(transport->maximumHeight(), 78);
    const struct {
        const char *name;
        const char *tip;
        bool checkable;
    } rows[] = {
        {"loopButton", "", true},           {"setInpointButton", "", false},
        {"setOutpointButton", "", false},   {"inpointButton", "", false},
        {"backwardButton", "", false},      {"stepBackwardButton", "", false},
        {"playPauseButton", "", true},      {"stepForwardButton", "", false},
        {"forwardButton", "", false},       {"outpointButton", "", false},
        {"tapeRecordButton", "Start tape capture", false},
        {"recordButton", "Start capture", false},
        {"logclipButton", "Log clip", false},
    };
    for (const auto &row : rows) {
        ZavPushButton *b = button(row.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(row.tip)) << row.name;
        EXPECT_EQ(b->isCheckable(), row.checkable) << row.name;
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << row.name;
        EXPECT_EQ(b->maximumWidth(), 40) << row.name;
    }
    // What the viewer connects to and calls by name.
    const char *slotNames[] = {
        "loop(bool,bool)", "loop(bool)", "loop()", "back()", "stepBack()", "playPause()", "play()", "pause()",
        "stepForward()", "forward()", "updateTransportBasedOnDeckMode(int,bool,bool)", "gotoFrame(int)",
        "stepFrame(int)", "gotoInPoint()", "gotoOutPoint()", "clearInPoint()", "clearOutPoint()",
        "clearInOutPoint()", "markInPoint()", "markOutPoint()", "updateEditInfo(UvoEditInfo)", "crashRecord()",
        "setDeckOffset(int64_t)", "frameShuttleChangedInPoint(int,bool)", "frameShuttleChangedInPoint(int)",
        "startScrub()", "endScrub()", "deckShuttleChangedSpeed(float)", "timerTick()", "controlRecord()",
        "record(int)", "outputToTape()", "frameGrab()", "logClip()",
    };
    // The lookup is by text and gives -1 for a missing name. A slot with default arguments is
    // registered once for each shorter form, which is why loop is listed with two, one and no
    // arguments.
    const QMetaObject *meta = transport->metaObject();
    for (const char *s : slotNames)
        EXPECT_GE(meta->indexOfMethod(QMetaObject::normalizedSignature(s)), 0) << s;
    const char *signalNames[] = {"changedInPointTo(int)", "changedOutPointTo(int)", "requestStop(QString)",
                                 "captureStarted()", "captureStopped()", "setEditInfo(UvoEditInfo)",
                                 "getEditInfo(UvoEditInfo&)", "newLoggedClip(QVariantMap)"};
    for (const char *s : signalNames)
        EXPECT_GE(meta->indexOfSignal(QMetaObject::normalizedSignature(s)), 0) << s;
}

// The bar is built from itself down: no part is shown as a window of its own
// on the way (the time line, put in a page stack that had no parent yet,
// was), and the parts join the bar in the order its rows hold them.
TEST_F(UvoTransportTest, BuiltFromTheBarDownNoPartIsEverAWindow)
{
    // Sees the events of all objects while installed on the application, and notes each widget
    // that is a top-level window at the moment it is shown. It returns false, so the events still
    // reach their receivers.
    struct WindowShows : QObject {
        QStringList shown;
        bool eventFilter(QObject *object, QEvent *event) override
        {
            if (event->type() == QEvent::Show && object->isWidgetType() && static_cast<QWidget *>(object)->isWindow())
                shown << QString::fromLatin1(object->metaObject()->className());
            return false;
        }
    } shows;
    QWidget window;
    // Installed once the window exists and removed before the window is shown, so only what
    // happens while the bar is built is noted. The window itself would otherwise be in the list.
    qApp->installEventFilter(&shows);
    // The window owns the bar and goes at the end of the test, before TearDown destroys the state
    // that the bar points to.
    auto *bar = new UvoTransport(&window, state.get());
    qApp->removeEventFilter(&shows);
    EXPECT_TRUE(shows.shown.isEmpty()) << shows.shown.join(QLatin1Char(',')).toStdString();

    // The rows: the page stack (time line, then the shuttle's page), then the
    // buttons; and the parts in the focus chain in that same order.
    const auto name = [](QWidget *w) {
        // Parts without an object name are listed by class, so the time line appears as
        // UvoFrameSlider and the shuttle's page as a plain QWidget.
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    QLayout *outer = bar->layout();
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(outer->count(), 2);
    QStringList rows;
    for (int r = 0; r < outer->count(); ++r) {
        QLayout *row = outer->itemAt(r)->layout();
        ASSERT_NE(row, nullptr) << r;
        // Spacers and nested layouts have no widget and are passed over.
        for (int i = 0; i < row->count(); ++i)
            if (QWidget *w = row->itemAt(i)->widget())
                rows << name(w);
    }
    const std::string inOrder =
        "UvoFrameSlider,QWidget,loopButton,setInpointButton,setOutpointButton,inpointButton,backwardButton,"
        "stepBackwardButton,playPauseButton,stepForwardButton,forwardButton,outpointButton,logclipButton,"
        "tapeRecordButton,recordButton";
    EXPECT_EQ(rows.join(QLatin1Char(',')).toStdString(), inOrder);
    QStringList chain;
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // bar or on leaving it. Only direct children count, which keeps the shuttle control inside its
    // page out of the list.
    for (QWidget *w = bar->nextInFocusChain(); w != bar && bar->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->parentWidget() == bar)
            chain << name(w);
    EXPECT_EQ(chain.join(QLatin1Char(',')).toStdString(), inOrder);
    auto *slider = bar->findChild<UvoFrameSlider *>();
    auto *shuttle = bar->findChild<UvoShuttleControl *>();
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(shuttle, nullptr);
    // Between the shuttle and the bar there is exactly one widget, the page.
    EXPECT_EQ(shuttle->parentWidget()->parentWidget(), bar);
    // The time line is the page shown; the shuttle's page waits hidden.
    EXPECT_FALSE(slider->isHidden());
    EXPECT_TRUE(shuttle->parentWidget()->isHidden());
    // isHidden tells what was set on a widget and can be asked before this. isVisible is false for
    // all children until their window is shown.
    window.show();
    EXPECT_TRUE(slider->isVisible());
    EXPECT_FALSE(shuttle->isVisible());
}

TEST_F(UvoTransportTest, PlayWritesTheRangeAndTheModesPlayCommand)
{
    // Play sends the in point and the length as the difference of the two, 250 - 10 = 240, with no
    // extra frame for the end.
    state->frameworkIn = 10;
    state->frameworkOut = 250;
    // Playback without a clip writes nothing.
    state->setMode(1);
    state->written.clear();
    transport->play();
    EXPECT_TRUE(state->written.empty());
    // Capture mode plays with command 7, the two clip modes with 8. The state's play command is 8
    // after all three, even where 7 was written.
    const struct {
        int mode;
        int64_t command;
    } rows[] = {{0, 7}, {1, 8}, {2, 8}};
    for (const auto &row : rows) {
        state->setMode(row.mode);
        state->modeSlot(row.mode).path = QStringLiteral("/clips/x.mov");
        state->written.clear();
        transport->play();
        ASSERT_EQ(state->written.size(), 1u) << row.mode;
        EXPECT_EQ(state->written[0].command, row.command) << row.mode;
        EXPECT_EQ(state->written[0].key2, 10);
        EXPECT_EQ(state->written[0].key3, 240);
        EXPECT_EQ(state->written[0].key4, 100);
        EXPECT_EQ(state->shuttleSpeedValue, 100);
        EXPECT_EQ(state->playCommand, 8);
    }
    // Pause writes speed 0 with its command and also resets the state's shuttle speed, so anything
    // that wants to resume has to keep the speed first.
    transport->pause();
    EXPECT_EQ(state->written.back().command, 11);
    EXPECT_EQ(state->written.back().key4, 0);
    EXPECT_EQ(state->shuttleSpeedValue, 0);
}

TEST_F(UvoTransportTest, ShuttleLadderOfFileAndDeck)
{
    loadPlaybackClip();
    // Stopped: forward plays at 100 with command 7; playing: each press moves
    // along the ladder and resends the play command.
    state->enginePlayState = 1;
    // Play state 1 counts as stopped, so the press starts at 100 rather than moving along the
    // ladder.
    state->shuttleSpeedValue = 0;
    transport->forward();
    ASSERT_EQ(state->written.size(), 1u);
    EXPECT_EQ(state->written[0].command, 7);
    EXPECT_EQ(state->written[0].key4, 100);
    state->enginePlayState = 2;
    // Each press starts from the speed the last one left in the state: 100 doubles to 200, 400 and
    // 800, and stays at 800.
    const int64_t ladder[] = {200, 400, 800, 800};
    for (int64_t speed : ladder) {
        transport->forward();
        EXPECT_EQ(state->written.back().command, 7);
        EXPECT_EQ(state->written.back().key4, speed);
    }
    // From 100 the next step down is -100; there is no stop between the directions.
    state->shuttleSpeedValue = 100;
    transport->back();
    EXPECT_EQ(state->written.back().key4, -100);
    // Stopped, back plays backwards at normal speed.
    state->enginePlayState = 5;
    // The 400 left from before must not count: in play state 5 a press of back starts at -100 and
    // does not step down from 400.
    state->shuttleSpeedValue = 400;
    transport->back();
    EXPECT_EQ(state->written.back().command, 7);
    EXPECT_EQ(state->written.back().key4, -100);
    // Deck in remote: command 20 at the ladder's speed.
    state->deckOn = 1;
    // The play state is still the stopped one, yet the speed goes from 100 to 200: with the deck
    // on, the ladder is followed whatever the engine's play state.
    state->shuttleSpeedValue = 100;
    transport->forward();
    EXPECT_EQ(state->written.back().command, 20);
    EXPECT_EQ(state->written.back().key4, 200);
}

TEST_F(UvoTransportTest, StepsGoToAndTheDeckShuttle)
{
    // Stepping sends command 2 in playback and 19 in the other two modes. The signed number of
    // frames goes along unchanged in key2.
    const struct {
        int mode;
        int delta;
        int64_t command;
    } steps[] = {{1, 1, 2}, {1, -1, 2}, {0, 1, 19}, {2, -1, 19}};
    for (const auto &s : steps) {
        state->setMode(s.mode);
        state->written.clear();
        transport->stepFrame(s.delta);
        ASSERT_EQ(state->written.size(), 1u);
        EXPECT_EQ(state->written[0].command, s.command) << s.mode;
        EXPECT_EQ(state->written[0].key2, s.delta);
    }
    state->written.clear();
    transport->gotoFrame(42);
    ASSERT_EQ(state->written.size(), 1u);
    EXPECT_EQ(state->written[0].command, 1);
    EXPECT_EQ(state->written[0].key2, 42);

    // The shuttle's speed reaches the deck only in remote, on a later turn.
    auto *shuttle = transport->findChild<UvoShuttleControl *>();
    ASSERT_NE(shuttle, nullptr);
    state->written.clear();
    // The events are handled before the check because the speed is delivered later. Without that
    // turn the list would be empty whether or not the deck was in remote.
    emit shuttle->speedChanged(-2.5f);
    QCoreApplication::processEvents();
    EXPECT_TRUE(state->written.empty());
    state->deckOn = 1;
    emit shuttle->speedChanged(-2.5f);
    EXPECT_TRUE(state->written.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(state->written.size(), 1u);
    EXPECT_EQ(state->written[0].command, 20);
    // The control reports a factor and the command takes hundredths: -2.5 becomes -250.
    EXPECT_EQ(state->written[0].key4, -250);
}

TEST_F(UvoTransportTest, ShiftStepPlaysInsteadOfStepping)
{
    loadPlaybackClip();
    state->enginePlayState = 2;   // playing once play was written
    holdShift(true);
    // With Shift down two play commands go out, first the normal play and then one whose speed
    // gives the direction: 100 for a step forward, -100 for a step back.
    transport->stepForward();
    // Released before the assertions, since a failed one leaves the test at once and Shift would
    // stay down.
    holdShift(false);
    ASSERT_EQ(state->written.size(), 2u);
    EXPECT_EQ(state->written[0].command, 8);
    EXPECT_EQ(state->written[1].command, 8);
    EXPECT_EQ(state->written[1].key4, 100);
    state->written.clear();
    holdShift(true);
    transport->stepBack();
    holdShift(false);
    ASSERT_EQ(state->written.size(), 2u);
    EXPECT_EQ(state->written[1].key4, -100);
    state->written.clear();
    // The same call without Shift writes a single command, the step by one frame.
    transport->stepForward();
    ASSERT_EQ(state->written.size(), 1u);
    EXPECT_EQ(state->written[0].command, 2);
    EXPECT_EQ(state->written[0].key2, 1);
}

TEST_F(UvoTransportTest, GoToMarksReportsOrCues)
{
    loadPlaybackClip();
    timeline->setMarks(100, 900);
    // Set apart from both marks, so the 300 reported below can only be the current frame and not
    // the in mark at 100.
    timeline->setValue(300);
    QSignalSpy in(transport.get(), &UvoTransport::changedInPointTo);
    QSignalSpy out(transport.get(), &UvoTransport::changedOutPointTo);
    // Called by code without Shift: only reported.
    transport->gotoInPoint();
    transport->gotoOutPoint();
    ASSERT_EQ(in.size(), 1);
    EXPECT_EQ(in[0][0].toInt(), 300);
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(state->written.empty());
    // The go-to-in button cues: pause, go to the mark, play again when playing.
    state->enginePlayState = 2;
    // click() does nothing on a disabled button, so it is enabled here without relying on the
    // mode's rules.
    button("inpointButton")->setEnabled(true);
    button("inpointButton")->click();
    ASSERT_EQ(state->written.size(), 3u);
    EXPECT_EQ(state->written[0].command, 11);
    EXPECT_EQ(state->written[1].command, 1);
    EXPECT_EQ(state->written[1].key2, 100);
    EXPECT_EQ(state->written[2].command, 8);
    EXPECT_EQ(timeline->value(), 100);
    // The out point restarts play only when looping.
    state->written.clear();
    // Looping is off here, so only pause and go-to are written, though the engine still counts as
    // playing.
    button("outpointButton")->setEnabled(true);
    button("outpointButton")->click();
    ASSERT_EQ(state->written.size(), 2u);
    EXPECT_EQ(state->written[1].key2, 900);
    EXPECT_EQ(in.size(), 1);

    // Capture mode: deck marks come from the deck offset while online.
    state->setMode(0);
    state->deckOn = 1;
    state->written.clear();
    // Offset -1 means no known position. The call below reports nothing even though the deck is on
    // and online.
    transport->setDeckOffset(-1);
    state->vtrOnline = 1;
    transport->gotoInPoint();
    EXPECT_EQ(in.size(), 1);
    transport->setDeckOffset(4321);
    transport->gotoInPoint();
    ASSERT_EQ(in.size(), 2);
    EXPECT_EQ(in[1][0].toInt(), 4321);
    // The offset 4321 is still stored, but once the deck is offline it is no longer reported.
    state->vtrOnline = 0;
    transport->gotoInPoint();
    EXPECT_EQ(in.size(), 2);
    state->deckOn = 0;
    // With the deck off, even Shift gives no cue in capture mode. The empty list covers the whole
    // capture part, as it was last cleared before the first deck call.
    holdShift(true);
    transport->gotoInPoint();
    holdShift(false);
    EXPECT_TRUE(state->written.empty());
}

TEST_F(UvoTransportTest, DeckCueHalvesForAFastClip)
{
    // The mark in is halved when the clip runs at twice the deck's rate: 1000 becomes 500, and
    // 1001 also 500, as the half frame is dropped. The ratio decides and not the clip's speed, so
    // 50 on a deck at 50 stays 1000.
    const struct {
        ZAVTimeBase deck, clip;
        int64_t markIn, sent;
    } rows[] = {
        {ZAVTimeBase(25, 1), ZAVTimeBase(50, 1), 1000, 500},
        {ZAVTimeBase(30000, 1001), ZAVTimeBase(60000, 1001), 1001, 500},
        {ZAVTimeBase(25, 1), ZAVTimeBase(25, 1), 1000, 1000},
        {ZAVTimeBase(50, 1), ZAVTimeBase(50, 1), 1000, 1000},
    };
    for (const auto &row : rows) {
        state->setMode(2);
        state->deckOn = 1;
        state->deckRate = row.deck;
        state->modeSlot(2).timeBase = row.clip;
        state->modeSlot(2).markIn = row.markIn;
        state->written.clear();
        // Shift makes the call cue the deck; without it the position would only be reported.
        holdShift(true);
        transport->gotoInPoint();
        holdShift(false);
        ASSERT_EQ(state->written.size(), 1u);
        EXPECT_EQ(state->written[0].command, 1);
        EXPECT_EQ(state->written[0].key2, row.sent) << row.markIn;
        // The frame number is sent with the deck's time base, in which the halved number counts.
        EXPECT_EQ(state->written[0].key5.GetFrameTimeScale(), row.deck.GetFrameTimeScale());
    }
}

TEST_F(UvoTransportTest, MarksSendTheirEditInfoKinds)
{
    loadPlaybackClip();
    QSignalSpy sent(transport.get(), &UvoTransport::setEditInfo);
    auto last = [&sent] { return sent.last()[0].value<UvoEditInfo>(); };
    // The new in at 900 lies past the out at 500, so both marks change (kind 6) and the out goes
    // to the clip's last frame, 1499. With the out at 1499 an in at 700 fits, and only the in is
    // sent (kind 3).
    state->modeSlot(1).markOut = 500;
    timeline->setValue(900);
    transport->markInPoint();
    ASSERT_EQ(sent.size(), 1);
    // Source 2 marks the info as the transport's own. updateEditInfo ignores that source, so the
    // bar does not react to its own message.
    EXPECT_EQ(last().source(), 2);
    EXPECT_EQ(last().changeKind(), 6);
    EXPECT_EQ(last().markIn(), 900);
    EXPECT_EQ(last().markOut(), 1499);
    EXPECT_EQ(timeline->inPoint(), 900);
    state->modeSlot(1).markOut = 1499;
    timeline->setValue(700);
    transport->markInPoint();
    EXPECT_EQ(last().changeKind(), 3);
    EXPECT_EQ(last().markIn(), 700);
    // The spy does not store marks sent by signal, so the slot is set by hand. An out at 200 then
    // lies before the in at 700, which puts the in back to 0 and sends both marks.
    state->modeSlot(1).markIn = 700;
    timeline->setValue(200);
    transport->markOutPoint();
    EXPECT_EQ(last().changeKind(), 6);
    EXPECT_EQ(last().markIn(), 0);
    EXPECT_EQ(last().markOut(), 200);
    transport->clearInOutPoint();
    EXPECT_EQ(last().changeKind(), 6);
    EXPECT_EQ(last().markIn(), 0);
    EXPECT_EQ(last().markOut(), 1499);
    transport->clearInPoint();
    EXPECT_EQ(last().changeKind(), 3);
    transport->clearOutPoint();
    EXPECT_EQ(last().changeKind(), 4);
    EXPECT_EQ(last().markOut(), 1499);
    // The flag sent with a mark from the time line comes out as the transient flag of the edit
    // info.
    emit timeline->inPointChanged(33, true);
    EXPECT_EQ(last().changeKind(), 3);
    EXPECT_EQ(last().markIn(), 33);
    EXPECT_TRUE(last().isTransient());

    // Deck marks: only online with an offset.
    state->setMode(0);
    state->modeSlot(0).markIn = 600;
    state->modeSlot(0).markOut = 900;
    // The deck is offline, so the number of messages must stay the same.
    const int before = sent.size();
    transport->markInPoint();
    EXPECT_EQ(sent.size(), before);
    state->vtrOnline = 1;
    // Position 400 lies before the in at 600, so the out is held at 600 and not put ahead of the
    // in.
    transport->setDeckOffset(400);
    transport->markOutPoint();
    EXPECT_EQ(last().changeKind(), 4);
    EXPECT_EQ(last().markOut(), 600);
    // Position 1000 is past the out at 900. The in still moves, but as kind 5 in place of 3, with
    // no new out. At 700, between the two marks, it is the plain kind 3 again.
    transport->setDeckOffset(1000);
    transport->markInPoint();
    EXPECT_EQ(last().changeKind(), 5);
    EXPECT_EQ(last().markIn(), 1000);
    transport->setDeckOffset(700);
    transport->markInPoint();
    EXPECT_EQ(last().changeKind(), 3);
}

TEST_F(UvoTransportTest, EditInfoMovesTheTimelineUnlessItIsOurOwn)
{
    UvoEditInfo clip(5, 1, UVO::Video, 1, "/clips/b.mov", 0, 1499, 10, 200, false, ZAVTimeBase(25, 1));
    transport->updateEditInfo(clip);
    EXPECT_EQ(timeline->maximum(), 1499);
    EXPECT_EQ(timeline->inPoint(), 10);
    EXPECT_EQ(timeline->outPoint(), 200);
    // The rows build on one another, as the marks are not reset between them. Kinds 3 and 5 move
    // the in and kind 4 the out, each to the first number, and kind 6 moves both. The last two
    // rows change nothing: source 2 is the transport itself, and kind 9 is not handled.
    const struct {
        int source, kind;
        int64_t a, b;
        int in, out;
    } rows[] = {
        {5, 3, 50, 0, 50, 200}, {5, 5, 60, 0, 60, 200}, {5, 4, 900, 0, 60, 900}, {5, 6, 5, 6, 5, 6},
        {2, 6, 100, 200, 5, 6}, {5, 9, 100, 200, 5, 6},
    };
    for (const auto &row : rows) {
        transport->updateEditInfo(UvoEditInfo(row.source, row.kind, row.a, row.b));
        EXPECT_EQ(timeline->inPoint(), row.in) << row.kind;
        EXPECT_EQ(timeline->outPoint(), row.out) << row.kind;
    }
}

TEST_F(UvoTransportTest, LoopFollowsTheModeAndIsStored)
{
    state->setMode(0);
    transport->loop();
    EXPECT_EQ(state->frameworkSets, 0);
    state->setMode(1);
    // The first column is the number of arguments passed. None switches over, two set the given
    // value, and one leaves the value at its default, so a forced call with one argument switches
    // looping off.
    const struct {
        int args;
        bool force, value;
        bool on;
    } rows[] = {{0, false, false, true}, {0, false, false, false}, {2, true, true, true}, {2, true, false, false},
                {1, true, false, false}};
    for (const auto &row : rows) {
        if (row.args == 0)
            ASSERT_TRUE(QMetaObject::invokeMethod(transport.get(), "loop"));
        else if (row.args == 1)
            ASSERT_TRUE(QMetaObject::invokeMethod(transport.get(), "loop", Q_ARG(bool, row.force)));
        else
            transport->loop(row.force, row.value);
        // The setting has to agree in three places: flag 25 of the playback slot, the loop key (-1
        // for on, 0 for off) and the button.
        EXPECT_EQ(state->modeSlot(1).transportFlags[25], row.on ? 1 : 0);
        EXPECT_EQ(state->loopKey, row.on ? -1 : 0);
        EXPECT_EQ(button("loopButton")->isChecked(), row.on);
    }
    transport->loop(true, true);
    transport->saveLoopSetting();
    EXPECT_EQ(QSettings().value(QStringLiteral("viewer/loop_playback")).toInt(), 1);
    // A new state and transport take up the stored setting while being built; no loop call is made
    // on them. The state is declared first, so it outlives the transport that points to it.
    TransportSpyState other;
    UvoTransport second(nullptr, &other);
    EXPECT_EQ(other.modeSlot(1).transportFlags[25], 1);
}

TEST_F(UvoTransportTest, ModeControlsAndDeckEnabling)
{
    transport->applyModeControls(0);
    auto *pages = transport->findChild<QStackedLayout *>();
    ASSERT_NE(pages, nullptr);
    // Page 1 holds the shuttle and page 0 the time line.
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_FALSE(button("playPauseButton")->isEnabled());
    EXPECT_TRUE(button("recordButton")->isEnabled());
    state->setMode(1);
    transport->applyModeControls(1);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_TRUE(button("loopButton")->isEnabled());

    // Without a device (-1) recording is off even with the deck online. In capture mode the mark
    // buttons need the deck online. In playback the play button follows the clip and not the deck,
    // and record stays off. In edit to tape only the in can be set, as the out follows from the
    // clip's length.
    const struct {
        int mode;
        bool deckOn, online, withClip;
        int device;
        const char *name;
        bool enabled;
    } rows[] = {
        {0, false, false, false, -1, "recordButton", false}, {0, true, true, false, -1, "recordButton", false},
        {0, false, false, false, 0, "recordButton", true},   {0, true, false, false, 0, "tapeRecordButton", true},
        {0, true, false, false, 0, "setInpointButton", false}, {0, true, true, false, 0, "setOutpointButton", true},
        {1, true, true, false, 0, "playPauseButton", false}, {1, false, false, true, 0, "playPauseButton", true},
        {1, true, true, true, 0, "recordButton", false},     {2, true, true, false, 0, "setInpointButton", true},
        {2, true, true, false, 0, "setOutpointButton", false}, {2, false, true, false, 0, "forwardButton", false},
    };
    for (const auto &row : rows) {
        // Device and clip are read from the state during the update, so they have to be set before
        // it.
        state->deviceIndex = row.device;
        state->modeSlot(row.mode).path = row.withClip ? QStringLiteral("/c.mov") : QString();
        transport->updateTransportBasedOnDeckMode(row.mode, row.deckOn, row.online);
        EXPECT_EQ(button(row.name)->isEnabled(), row.enabled) << row.mode << " " << row.name;
    }
}

TEST_F(UvoTransportTest, RecordButtonBlinksWhileCapturing)
{
    ZavPushButton *record = button("recordButton");
    // The icon is recognised by its cache key, so the test needs no knowledge of the picture.
    const qint64 normal = record->icon().cacheKey();
    UvoDataSingleton::setCapturing(true);
    // The icon changes in groups of three counts. The counter goes up before the icon is chosen,
    // so the first tick already has count 1: 1 and 2 are lit, 3 to 5 plain, 6 to 8 lit, and 9 is
    // plain again.
    const bool blink[] = {true, true, false, false, false, true, true, true, false};
    for (size_t i = 0; i < sizeof blink; ++i) {
        invoke("timerTick");
        // The counter is static and shared by all transports, so it must be 0 when capturing
        // begins for these numbers to fit.
        EXPECT_EQ(UvoTransport::blinkCounter(), int(i + 1));
        EXPECT_EQ(record->icon().cacheKey() != normal, blink[i]) << i;
    }
    UvoDataSingleton::setCapturing(false);
    // The first tick after the capture sets the counter to 0 and puts the normal icon back, so a
    // stopped capture cannot leave the button lit.
    invoke("timerTick");
    EXPECT_EQ(UvoTransport::blinkCounter(), 0);
    EXPECT_EQ(record->icon().cacheKey(), normal);
}

TEST_F(UvoTransportTest, ScrubPausesAndResumesAtTheSameSpeed)
{
    loadPlaybackClip();
    state->enginePlayState = 2;
    state->shuttleSpeedValue = 400;
    // The play command and speed in force at the press are the ones to come back at the release.
    // The pause in between sets the speed to 0, so the transport has to remember both.
    state->playCommand = 7;
    emit timeline->sliderPressed();
    ASSERT_EQ(state->written.size(), 1u);
    EXPECT_EQ(state->written[0].command, 11);
    emit timeline->jumpedToFrame(77);
    EXPECT_EQ(state->written.back().command, 1);
    EXPECT_EQ(state->written.back().key2, 77);
    emit timeline->sliderReleased();
    EXPECT_EQ(state->written.back().command, 7);
    EXPECT_EQ(state->written.back().key4, 400);
    EXPECT_EQ(state->shuttleSpeedValue, 400);
    // Not playing at the press: the release starts nothing.
    state->enginePlayState = 1;
    emit timeline->sliderPressed();
    // Cleared between press and release, so that only a command from the release would fail the
    // test.
    state->written.clear();
    emit timeline->sliderReleased();
    EXPECT_TRUE(state->written.empty());
}

TEST_F(UvoTransportTest, DrawsEachMode)
{
    // Shown as the viewer shows it, on the slate style, in each mode.
    const struct {
        int mode;
        bool deckOn;
        const char *file;
    } rows[] = {{0, true, "ingestdesk-transport-capture.png"},
                {1, false, "ingestdesk-transport-playback.png"},
                {2, true, "ingestdesk-transport-edit-to-tape.png"}};
    transport->resize(900, 78);
    for (const auto &row : rows) {
        state->setMode(row.mode);
        state->deviceIndex = 0;
        // The tick applies the deck state again from the viewer state.
        state->deckOn = row.deckOn ? 1 : 0;
        // Both flags are set in the state as well as passed below. A tick that arrives while
        // events are handled would otherwise undo the deck state under test.
        state->vtrOnline = row.deckOn ? 1 : 0;
        if (row.mode == 1) {
            loadPlaybackClip();
            timeline->setMarks(300, 900);
            timeline->setValue(600);
        }
        // The mode's page and buttons come first, then the deck state narrows down which buttons
        // are enabled.
        transport->applyModeControls(row.mode);
        transport->updateTransportBasedOnDeckMode(row.mode, row.deckOn, row.deckOn);
        transport->show();
        QCoreApplication::processEvents();
        const QImage shot = ViewerWidgetsTest::grab(transport.get());
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.width(), 900);
        // The picture is kept for looking at. The test itself checks only that it has the right
        // width and could be saved.
        EXPECT_TRUE(shot.save(ViewerTest::outputFolder() + QLatin1Char('/') + QLatin1String(row.file)));
        // The timeline is on its page only in playback; the shuttle page otherwise.
        auto *shuttle = transport->findChild<UvoShuttleControl *>();
        EXPECT_EQ(timeline->isVisible(), row.mode == 1) << row.mode;
        EXPECT_EQ(shuttle->isVisible(), row.mode != 1) << row.mode;
        // In playback the shuttle is enabled although its page is hidden; in the other modes it
        // needs the deck in remote.
        EXPECT_EQ(shuttle->isEnabled(), row.mode == 1 || row.deckOn) << row.mode;
        EXPECT_EQ(button("playPauseButton")->isEnabled(), row.mode == 1 || row.deckOn) << row.mode;
    }
}
