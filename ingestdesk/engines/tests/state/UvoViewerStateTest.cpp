// The viewer state: fields, shuttle ladder, edit-info storage, engine data
// changes, and, on a simulated board with the simulated deck on its RS-422
// port, the edit engine it builds: an edit to tape that runs, closing during
// an edit, and a silent deck whose question reaches the GUI thread.
#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "media/devices/tests/DeckCable.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/engines/state/UvoDeckStatus.h"

#include "deckcontrol/tests/SimDeck.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynMessageBox.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/RynDataEdl.h"
#include "media/core/data/RynDataEditStatus.h"
#include "media/devices/tests/DeviceTestSupport.h"
#include "media/core/data/RynDataClip.h"
#include "media/formats/avi/AviFileFactories.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>
#include <thread>

namespace {

// Creates the one application object that the tests share, on first call only. It is never
// deleted, because later tests in the same process go on using it.
void EnsureApp()
{
    // Static, because QGuiApplication keeps a reference to argc and the argv pointers for as long
    // as it lives; locals would be gone once this function returns.
    static int argc = 1;
    static char name[] = "viewer-state-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

// Reads one key through a fresh Query, so a test sees the record as a caller would get it after
// the latest change, not a copy taken earlier.
int64_t Key(UvoViewerState& state, int key)
{
    EngineDataStavel data;
    state.Query(&data);
    return data.Get64(key);
}

std::string EnginePath(UvoViewerState& state)
{
    EngineDataStavel data;
    state.Query(&data);
    return data.GetPath(EngineDataStavel::kClipPath).GetUtf8();
}

}  // namespace

// A null device leaves index -1. Query, Read and Write then all answer 3, and only playback is
// offered. The later checks pin the starting values of the mode slots.
TEST(UvoViewerState, WithoutADeviceOnlyPlaybackIsAvailable)
{
    EnsureApp();
    UvoViewerState state(nullptr);
    EXPECT_EQ(state.deviceIndex, -1);
    EXPECT_EQ(state.device(), nullptr);
    RynDataDevice device;
    EXPECT_EQ(state.Query(&device), 3);
    EXPECT_FALSE(state.captureAvailable());
    EXPECT_TRUE(state.playbackAvailable());
    EXPECT_FALSE(state.editToTapeAvailable());
    // Choosing -1 is a valid request, not an error: it answers 0 and the state still has no
    // device.
    EXPECT_EQ(state.setDeviceIndex(-1), 0);
    EXPECT_EQ(state.device(), nullptr);
    RynDataControl play(RynDataControl::kCommand, RynDataControl::kPlay);
    EXPECT_EQ(state.Write(&play), 3);
    EXPECT_EQ(state.Read(&play), 3);
    EXPECT_EQ(state.Close(), 15);
    EXPECT_EQ(state.playCommand, 7);
    EXPECT_EQ(state.engineState, 5);
    EXPECT_STREQ(state.timecodeTexts[3], "00:00:00:00");
    EXPECT_EQ(state.modeSlot(0).mediaOut, UvoViewerState::kDefaultMediaOut);
    EXPECT_EQ(state.modeSlot(1).mediaOut, 0);
    EXPECT_EQ(state.modeSlot(1).transportFlags[1], 1);
    EXPECT_EQ(state.modeSlot(0).transportFlags[13], 1);
    EXPECT_EQ(state.modeSlot(2).transportFlags[16], 1);
}

// The rungs are -800, -400, -200, -100, 100, 200, 400 and 800. Zero is a starting point but not a
// rung: one step up from -100 lands on 100, and one step down from 100 lands on -100.
TEST(UvoViewerState, ShuttleLadder)
{
    EnsureApp();
    UvoViewerState state(nullptr);
    // Direction 1 steps up; 0 and -1 both step down. The end rungs hold, so 800 stepped up stays
    // 800 and -800 stepped down stays -800.
    const struct {
        int from, direction, to;
    } steps[] = {
        {0, 1, 100}, {100, 1, 200}, {400, 1, 800}, {800, 1, 800}, {-100, 1, 100}, {-800, 1, -400},
        {-200, 1, -100}, {0, 0, -100}, {100, -1, -100}, {200, 0, 100}, {800, 0, 400}, {-100, 0, -200},
        {-400, 0, -800}, {-800, 0, -800},
    };
    for (const auto& s : steps) {
        // The field is set directly, so each row stands alone and does not depend on where the row
        // before it ended.
        state.shuttleSpeedValue = s.from;
        state.stepShuttleSpeed(s.direction);
        EXPECT_EQ(state.shuttleSpeedValue, s.to) << s.from << " " << s.direction;
    }
    // Field value, value read back and text shown. 300 is not on the ladder, so it reads as 100
    // and shows normal play, while 0 has its own text.
    const struct {
        int speed;
        int64_t read;
        const char* text;
    } texts[] = {{0, 0, "Stop/Pause"}, {100, 100, "Play 1x"}, {300, 100, "Play 1x"}, {-400, -400, "Play -4x"},
                 {800, 800, "Play 8x"}};
    for (const auto& t : texts) {
        state.shuttleSpeedValue = t.speed;
        EXPECT_EQ(state.shuttleSpeed(), t.read);
        EXPECT_EQ(state.speedText(), QString::fromLatin1(t.text));
    }
}

// The second constructor argument decides which parts of a record are taken over. The first store,
// with 1, fills the slot; the later ones each change a part of it or nothing.
TEST(UvoViewerState, EditInfoByChangeKind)
{
    EnsureApp();
    UvoViewerState state(nullptr);
    UvoEditInfo info(5, 1, 0);
    info.setMarkIn(10);
    info.setMarkOut(40);
    info.setMediaOut(900);
    info.setPath("/clips/a.mov");
    info.setTimeBase(ZAVTimeBase(60000, 1001));
    state.storeEditInfo(1, info);
    // Kind 5 moves the whole range. The stored marks 10 and 40 are 30 apart, so a new mark in of
    // 20 puts mark out at 20 + 30 = 50. Media out and path stay as stored.
    UvoEditInfo moved(5, 5, 0);
    moved.setMarkIn(20);
    state.storeEditInfo(1, moved);
    UvoEditInfo back;
    state.editInfoForMode(1, &back);
    EXPECT_EQ(back.markIn(), 20);
    EXPECT_EQ(back.markOut(), 50);
    EXPECT_EQ(back.mediaOut(), 900);
    EXPECT_EQ(back.path(), "/clips/a.mov");
    EXPECT_EQ(back.mode(), 1);
    // Kind 7 does not carry marks: the 99 in this record is ignored and mark in stays 20.
    UvoEditInfo other(5, 7, 0);
    other.setMarkIn(99);
    state.storeEditInfo(1, other);
    state.editInfoForMode(1, &back);
    EXPECT_EQ(back.markIn(), 20);
    // Kind 4 sets mark out to the given value, from 50 to 70, without shifting a range.
    UvoEditInfo outOnly(5, 4, 0);
    outOnly.setMarkOut(70);
    state.storeEditInfo(1, outOnly);
    state.editInfoForMode(1, &back);
    EXPECT_EQ(back.markOut(), 70);
}

// Switching the mode rewrites the engine record: key 1 becomes 2, 1 and 3 for modes 0, 1 and 2.
// The deck flag set at the start survives the change to mode 0 but is cleared in mode 1.
TEST(UvoViewerState, ModesAndEngineData)
{
    EnsureApp();
    UvoViewerState state(nullptr);
    EngineDataStavel data;
    state.Query(&data);
    data.SetType64(EngineDataStavel::kKind, EngineDataStavel::kEditToTape);
    data.SetType64(EngineDataStavel::kDeck, 1);
    state.Set(&data);
    state.setMode(0);
    EXPECT_EQ(Key(state, 1), 2);
    EXPECT_EQ(Key(state, 3), 1);   // capture keeps the deck flag
    state.setMode(1);
    EXPECT_EQ(state.mode(), 1);
    EXPECT_EQ(Key(state, 1), 1);
    EXPECT_EQ(Key(state, 3), 0);
    // Kept only to compare addresses: an equal pointer later means that the engine was not
    // rebuilt.
    RynLib* engine = state.engine();
    ASSERT_NE(engine, nullptr);
    // The same record again rebuilds nothing; a new path keeps the engine.
    EngineDataStavel same;
    state.Query(&same);
    state.Set(&same);
    EXPECT_EQ(state.engine(), engine);
    // The test creates no such file, so the path must be stored and count as the current clip
    // without the file being readable.
    state.setClipPath(QStringLiteral("/nowhere/clip.mov"));
    EXPECT_EQ(state.engine(), engine);
    EXPECT_EQ(state.currentClipPath(), QStringLiteral("/nowhere/clip.mov"));
    EXPECT_TRUE(state.hasCurrentClip());
    EXPECT_EQ(EnginePath(state), "/nowhere/clip.mov");
    state.setMode(2);
    EXPECT_EQ(Key(state, 1), 3);
    // The clip was set in mode 1; mode 2 has none of its own.
    EXPECT_FALSE(state.hasCurrentClip());
    EXPECT_NE(state.engine(), engine);
}

namespace {

using devtest::Cable;

// Notes what the edit engine reports. The fields are atomic, so the callback may come on another
// thread while the test polls them.
struct Caller {
    std::atomic<int> last{-1};
    std::atomic<int> count{0};
    // Static, so it can be registered as a plain function; the object arrives as an integer and is
    // cast back. Code 1 is answered with 0, every other code with -1.
    static int64_t Callback(int64_t code, int64_t context) {
        auto* self = reinterpret_cast<Caller*>(context);
        self->last = int(code);
        ++self->count;
        return code == 1 ? 0 : -1;
    }
};

// Fixture with a simulated board, a deck cabled to it and a viewer state set to edit to tape. Each
// test starts with the deck already answering.
class ViewerDeck : public devtest::Boards {
protected:
    void SetUp() override {
        EnsureApp();
        devtest::Boards::SetUp();
        board_ = Board(0);
        ASSERT_NE(board_, nullptr);
        // The cable is connected before the state selects the board, so the deck is already there
        // when the engine first talks to it.
        cable_.reset(new Cable(*board_, deck_));
        state_.reset(new UvoViewerState(nullptr));
        state_->setDeviceIndex(0);
        ASSERT_NE(state_->device(), nullptr);
        ASSERT_TRUE(state_->editToTapeAvailable());
        EngineDataStavel data;
        state_->Query(&data);
        data.SetType64(EngineDataStavel::kKind, EngineDataStavel::kEditToTape);
        data.SetType64(EngineDataStavel::kDeck, 1);
        state_->Set(&data);
        ASSERT_NE(state_->engine(), nullptr);
        ASSERT_NE(state_->editEngine(), nullptr);
        RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
        int answer = -1;
        // The deck comes online some time after the engine is built. Up to 300 tries, 10 ms apart,
        // give it about three seconds; the loop stops at the first 0.
        for (int i = 0; i < 300 && (answer = state_->Read(&probe)) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(answer, 0) << "the deck never came online";
        InstallAviFileFactories();
        clip_ = dir_ + "/print.avi";
        // One second of small raw video, about 30 frames. A failure here is only remembered in
        // haveClip_, so tests that need no clip can still run.
        const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=30000/1001:duration=1 "
                                 "-c:v rawvideo -pix_fmt bgra '" + clip_ + "' 2>/dev/null";
        haveClip_ = std::system(make.c_str()) == 0;
        RynDataClip use;
        use.SetType64(RynDataClip::kVideoUsed, 1);
        use.SetType64(RynDataClip::kAudioUsed, 1);
        state_->Set(&use);
    }
    // The state goes first because it uses the board and the deck behind the cable. This also runs
    // when SetUp stopped early; resetting an empty pointer does nothing.
    void TearDown() override {
        state_.reset();
        cable_.reset();
        board_.reset();
        devtest::Boards::TearDown();
    }
    // Sends the edit settings, then the edit list, then the start command, which also names the
    // callback that will report the outcome.
    void StartEdit() {
        RynDataEdit edit;
        edit.SetType64(RynDataEdit::kPreroll, 1);
        edit.SetType64(RynDataEdit::kEditType, EngineEdit::kInsertEdit);
        edit.SetType64(RynDataEdit::kRateId, ZAVTimeBase(30000, 1001).GetFrameRateId());
        ASSERT_EQ(state_->Set(&edit), 0);
        RynDataEdl edl;
        // The out point is included in the length: from 01:00:10:00 to 01:00:40:00 is 30 seconds
        // plus one frame, hence 00:00:30:01.
        RynPath n(clip_.c_str()), i("01:00:10:00"), o("01:00:40:00"), d("00:00:30:01");
        edl.SetTypePathN(RynDataEdl::kClipName, &n, 0);
        edl.SetTypePathN(RynDataEdl::kSourceIn, &i, 0);
        edl.SetTypePathN(RynDataEdl::kSourceOut, &o, 0);
        edl.SetTypePathN(RynDataEdl::kDuration, &d, 0);
        ASSERT_EQ(state_->Set(&edl), 0);
        RynDataControl start(RynDataControl::kCommand, RynDataControl::kStartEdit);
        // The function travels as the number RegisterCallback returns, and the address of caller_
        // as a 64-bit value. caller_ is a fixture member, so it outlives the state that TearDown
        // destroys.
        start.SetType64(RynDataControl::kArgumentU32, EngineEdit::RegisterCallback(&Caller::Callback));
        start.SetType64(RynDataControl::kArgument12, int64_t(reinterpret_cast<intptr_t>(&caller_)));
        ASSERT_EQ(state_->Write(&start), 0);
    }
    std::string MainText() {
        RynDataEditStatus status;
        state_->Query(&status);
        return status.GetPath(RynDataEditStatus::kMessage).GetUtf8();
    }

    std::unique_ptr<ZAVSimBoard> board_;
    simdeck::SimDeck deck_;
    std::unique_ptr<Cable> cable_;
    std::unique_ptr<UvoViewerState> state_;
    Caller caller_;
    std::string clip_;
    bool haveClip_ = false;
};

}  // namespace

// First an edit meets a dead deck and must end with code 4 after the question is cancelled. Then
// the deck recovers and a running edit is cut short by Close, which must report code 3.
TEST_F(ViewerDeck, SilentDeckAsksOnTheGuiThreadAndCloseIsPrompt)
{
    QThread* asker = nullptr;
    std::string question;
    state_->setPromptHandler([&](const std::string&, const std::string& text) {
        asker = QThread::currentThread();
        question = text;
        return int(RynMessageBox::kAnswerCancel);
    });
    // Silenced only now, because SetUp needs a deck that answers.
    deck_.SetDead(true);
    StartEdit();
    QElapsedTimer waited;
    waited.start();
    // Events must be processed while waiting: the question is delivered to this thread, and a
    // plain sleep would leave it unanswered. Ten seconds is the limit.
    while (caller_.last.load() != 4 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(caller_.last.load(), 4);
    EXPECT_EQ(asker, QThread::currentThread());
    EXPECT_FALSE(question.empty());
    EXPECT_EQ(MainText(), "Error Device offline");
    deck_.SetDead(false);

    ZAV_NEED_TOOLS("ffmpeg");
    ASSERT_TRUE(haveClip_) << "ffmpeg could not make the clip";
    RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
    // An answer alone is not enough: the mode must also be back to 0 before another edit may
    // start. The wait lasts about five seconds at most.
    for (int i = 0; i < 500 && (state_->Read(&probe) != 0 || probe.Get64(RynDataControl::kMode) != 0); ++i)
        QThread::msleep(10);
    ASSERT_EQ(probe.Get64(RynDataControl::kMode), 0) << "the deck did not come back";
    // A second edit runs; closing the viewer state in the middle of it
    // returns at once and leaves no edit thread.
    caller_.last = -1;
    StartEdit();
    EngineEdit* edit = state_->editEngine();
    ASSERT_NE(edit, nullptr);
    waited.restart();
    // States are compared by order, so an edit that has already gone past this one also ends the
    // wait.
    while (edit->GetState() < EngineEdit::kStateGoToPreroll && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(edit->IsBusy()) << MainText();
    QElapsedTimer closing;
    // The test processes no events while Close runs, so Close has to finish without help from this
    // loop.
    closing.start();
    state_->Close();
    EXPECT_LT(closing.elapsed(), 1000);
    EXPECT_EQ(state_->editEngine(), nullptr);
    EXPECT_EQ(caller_.last.load(), 3);
}

// Deck position 1000 must be reported as 2000 once the clip's time base is 60000/1001.
TEST_F(ViewerDeck, PollerDoublesTheDeckPositionForAFastClip)
{
    deck_.SetPosition(1000);
    UvoEditInfo rate(5, 8, 0);
    rate.setTimeBase(ZAVTimeBase(60000, 1001));
    state_->storeEditInfo(state_->mode(), rate);
    state_->vtrOnline = 1;
    // Lambdas connected without a receiver object run on the thread that emits the signal, here
    // the poller's, so both lists are guarded.
    std::mutex lock;
    std::vector<int64_t> offsets;
    std::vector<int> statuses;
    QThread thread;
    UvoDeckStatus poller(state_.get());
    poller.moveToThread(&thread);
    // The poller is the receiver and lives on the worker thread, so doWork runs there and not on
    // the thread that calls start.
    QObject::connect(&poller, &UvoDeckStatus::started, &poller, &UvoDeckStatus::doWork);
    // Direct, because the QThread object belongs to the test's thread, which is blocked in wait()
    // below. A queued quit would not be handled and the wait would time out.
    QObject::connect(&poller, &UvoDeckStatus::finished, &thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(&poller, &UvoDeckStatus::offsetUpdated, [&](int64_t offset) {
        std::lock_guard<std::mutex> hold(lock);
        offsets.push_back(offset);
    });
    QObject::connect(&poller, &UvoDeckStatus::statusUpdated, [&](QString, int status) {
        std::lock_guard<std::mutex> hold(lock);
        statuses.push_back(status);
    });
    thread.start();
    poller.start();
    QThread::msleep(400);
    poller.requestStop();
    ASSERT_TRUE(thread.wait(2000));
    ASSERT_FALSE(offsets.empty());
    EXPECT_EQ(offsets.back(), 2000);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), 0);
}

// Stop goes to the deck, but it must also end the capture clip; an answer of 0 from Write does not
// show that, so the clip is queried afterwards.
TEST_F(ViewerDeck, CaptureStopTakenByTheDeckStillClosesTheClip)
{
    EngineDataStavel data;
    state_->Query(&data);
    data.SetType64(EngineDataStavel::kKind, EngineDataStavel::kCapture);
    data.SetType64(EngineDataStavel::kDeck, 1);
    // Replaces the edit-to-tape engine from SetUp with a capture engine that still uses the deck.
    state_->Set(&data);
    ASSERT_NE(state_->engine(), nullptr);
    EXPECT_TRUE(state_->engine()->IsName("EngineCapture"));
    state_->setClipPath(QString::fromStdString(dir_ + "/capture.mov"));
    RynDataClip clip;
    // The clip must exist now, or the answer 3 at the end would prove nothing.
    ASSERT_EQ(state_->Query(&clip), 0);
    RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
    for (int i = 0; i < 300 && state_->Read(&probe) != 0; ++i)
        QThread::msleep(10);
    RynDataControl play(RynDataControl::kCommand, RynDataControl::kPlay);
    ASSERT_EQ(state_->Write(&play), 0);   // the deck takes it
    // Write returns before the tape is moving, so the deck's own state is polled for up to two
    // seconds.
    for (int i = 0; i < 200 && deck_.State() != simdeck::Transport::Play; ++i)
        QThread::msleep(10);
    EXPECT_EQ(deck_.State(), simdeck::Transport::Play);
    RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
    EXPECT_EQ(state_->Write(&stop), 0);
    for (int i = 0; i < 200 && deck_.State() != simdeck::Transport::Stop; ++i)
        QThread::msleep(10);
    EXPECT_EQ(deck_.State(), simdeck::Transport::Stop);
    EXPECT_EQ(state_->Query(&clip), 3);   // the clip is gone
}
