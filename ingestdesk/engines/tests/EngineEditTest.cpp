// The edit engine against a stand-in deck and engine: clip names, commands,
// the line loop with its callback, cancel and stop, close during an edit,
// a deck that goes silent (the operator is asked on another thread), in
// points too early for a preroll, bad names, print to tape, the timed
// capture and dropped frames.
#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/tests/EditFakes.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynMessageBox.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataMedia.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/core/data/RynDataEditStatus.h"
#include "media/core/data/RynDataFramework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

using edittest::FakeDeck;
using edittest::FakeEngine;

namespace {

// The caller's side of the callback: the codes in order, lines taken in turn.
struct Caller {
    // Guards codes and next, which the engine's callback changes while the test thread reads them.
    // Start sets lines without it, which holds only because that happens before the start command
    // is written.
    std::mutex lock;
    std::vector<int64_t> codes;
    // The row handed out next, counted from 0. It goes up only when a line is really given.
    int64_t next = 0;
    int64_t lines = 1;
    std::condition_variable ended;

    // The context is the address of a Caller that Start passed along as a number, so that object
    // must outlive the edit. Codes 1 and 2 ask for a line. With one line, code 1 is answered 0 and
    // the following code 2 gets -1, which ends the list; the tests then see 1, 2, 0.
    static int64_t Callback(int64_t code, int64_t context) {
        auto* self = reinterpret_cast<Caller*>(context);
        std::lock_guard<std::mutex> hold(self->lock);
        self->codes.push_back(code);
        int64_t answer = -1;
        if (code == 1 || code == 2)
            answer = self->next < self->lines ? self->next++ : -1;
        // The three ways an edit ends: 0 finished, 3 cancelled, 4 failed. Other codes wake nobody.
        if (code == 0 || code == 3 || code == 4)
            self->ended.notify_all();
        return answer;
    }
    // Waits on the recorded codes rather than on the signal alone, so an end that came before the
    // call is still found. False means the time ran out with no end code.
    bool waitEnd(int ms) {
        std::unique_lock<std::mutex> hold(lock);
        return ended.wait_for(hold, std::chrono::milliseconds(ms), [this] {
            for (int64_t c : codes)
                if (c == 0 || c == 3 || c == 4)
                    return true;
            return false;
        });
    }
    // Gives a copy made under the lock, so a test can compare it while the engine may still be
    // adding codes.
    std::vector<int64_t> got() {
        std::lock_guard<std::mutex> hold(lock);
        return codes;
    }
    // Ready for the next edit: no codes heard, the first line next.
    void reset() {
        // Without the clearing, waitEnd would return at once on the end code of the edit before.
        // The line count stays as it was, as Start sets it anew.
        std::lock_guard<std::mutex> hold(lock);
        codes.clear();
        next = 0;
    }
};

// Gives an empty string when the folder can't be made; SetUp checks for that.
std::string TempFolder()
{
    std::string base = std::filesystem::temp_directory_path().string() + "/edit-XXXXXX";
    std::vector<char> name(base.begin(), base.end());
    // mkdtemp writes the final name into its argument, so it needs a changeable buffer, and the
    // characters copied from the string come without their closing zero.
    name.push_back(0);
    return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// Fills one row of the list. The tests mostly give a duration that counts both the in and the out
// frame: 01:00:10:00 to 01:00:12:00 at 25 frames is 50 frames apart, so 00:00:02:01, or 51 frames.
void SetLine(RynDataEdl& edl, unsigned row, const char* name, const char* in, const char* out, const char* dur)
{
    RynPath n(name), i(in), o(out), d(dur);
    edl.SetTypePathN(RynDataEdl::kClipName, &n, row);
    edl.SetTypePathN(RynDataEdl::kSourceIn, &i, row);
    edl.SetTypePathN(RynDataEdl::kSourceOut, &o, row);
    edl.SetTypePathN(RynDataEdl::kDuration, &d, row);
    edl.SetType64N(RynDataEdl::kTracks, 1, row);
}

std::string MainText(EngineEdit& engine)
{
    RynDataEditStatus status;
    engine.Query(&status);
    return status.GetPath(RynDataEditStatus::kMessage).GetUtf8();
}

// Reads the text of one row, which can differ from the text of the whole edit that MainText gives:
// a line may say "Stop" while the edit says "Finished".
std::string LineStatus(EngineEdit& engine, unsigned line)
{
    RynDataEditStatus status;
    engine.Query(&status);
    RynPath text;
    status.QueryTypePathN(RynDataEditStatus::kRowMessage, &text, line);
    return text.GetUtf8();
}

class EditEngine : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAviFileFactories();
        folder_ = TempFolder();
        ASSERT_FALSE(folder_.empty());
        // Slot 1 takes the deck and slot 2 the media engine. The test of missing links empties
        // slot 1 by this number.
        engine_.AttachLib(&deck_, 1);
        engine_.AttachLib(&media_, 2);
        edit_.SetType64(RynDataEdit::kPreroll, 1);   // one second of preroll
        edit_.SetType64(RynDataEdit::kEditType, EngineEdit::kCaptureFromTape);
        edit_.SetType64(RynDataEdit::kRateId, ZAVTimeBase(25, 1).GetFrameRateId());
        RynPath folder(folder_.c_str()), ext(".avi");
        // kName1 is the folder the captures go to and kName2 their extension, as the cases for
        // BuildClipPath show.
        edit_.SetTypePath(RynDataEdit::kName1, &folder);
        edit_.SetTypePath(RynDataEdit::kName2, &ext);
        media.SetType64(RynDataMedia::kVideoCode, int64_t(0x32767579));   // '2vuy'
        media.SetType64(RynDataMedia::kWidth, 64);
        media.SetType64(RynDataMedia::kHeight, 32);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(25, 1));
    }
    void TearDown() override {
        // Ends an edit that still runs before its folder goes, and before caller_, which its
        // callback writes to, is destroyed.
        engine_.Close();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Hands over all settings, opens the engine and starts the edit, so a test must make its
    // changes to edit_ and the list before this call. A failed assertion in here leaves only this
    // helper; the test itself runs on and then fails at its own wait.
    void Start(RynDataEdl& edl) {
        // The callback hands out rows 0 up to this count less one, then answers -1.
        caller_.lines = edl.Get64(RynDataEdl::kEvents);
        ASSERT_EQ(engine_.Set(&edit_), 0);
        ASSERT_EQ(engine_.Set(&edl), 0);
        ASSERT_EQ(engine_.Set(&media), 0);
        RynDataClip use;
        use.SetType64(RynDataClip::kVideoUsed, 1);
        use.SetType64(RynDataClip::kAudioUsed, 1);
        ASSERT_EQ(engine_.Set(&use), 0);
        ASSERT_EQ(engine_.Open(), 0);
        RynDataControl start(RynDataControl::kCommand, RynDataControl::kStartEdit);
        // The control record carries numbers only, so the function goes as the value that
        // RegisterCallback gives for it and the context as a 64-bit integer.
        start.SetType64(RynDataControl::kArgumentU32, EngineEdit::RegisterCallback(&Caller::Callback));
        start.SetType64(RynDataControl::kArgument12, int64_t(reinterpret_cast<intptr_t>(&caller_)));
        // From here the callback can come at any time on another thread, so everything it uses has
        // to be set by now.
        ASSERT_EQ(engine_.Write(&start), 0);
    }
    // Looks every 5 ms, so 15000 ms means 3000 looks. A state that lasts less than one step can be
    // missed; the tests wait for states that last, or hold the deck still.
    bool WaitState(uint32_t state, int ms) {
        for (int i = 0; i < ms / 5; ++i) {
            if (engine_.GetState() == state)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string folder_;
    // Both fakes stand before engine_, so they are destroyed after the engine they are attached
    // to.
    FakeDeck deck_{25.0, 4.0};
    FakeEngine media_;
    EngineEdit engine_;
    RynDataEdit edit_;
    RynDataMedia media;
    Caller caller_;
};

}  // namespace

TEST(EngineEditNames, ClipPathsFromTheLine)
{
    EngineEdit engine;
    // What the rows pin down: an extension is added with its dot if that is lacking, but not
    // twice; an empty name becomes the row number; a separator, a control character or a pair of
    // dots each turns into one underscore, so "../../etc/passwd" starts with four. The line's own
    // folder counts for type 1 and is ignored for type 4, and without a capture folder the path is
    // empty.
    const struct {
        int type;
        const char* name;
        const char* folder;
        const char* ext;
        const char* capture;
        const char* expect;
    } cases[] = {
        {4, "clip.mxf", "", ".mov", "/cap", "/cap/clip.mxf.mov"},
        {4, "clip", "", "mov", "/cap", "/cap/clip.mov"},
        {4, "clip.mov", "", ".mov", "/cap", "/cap/clip.mov"},
        {4, "clip.mov", "", "", "/cap/", "/cap/clip.mov"},
        {4, "", "", ".mov", "/cap", "/cap/3.mov"},
        {4, "../../etc/passwd", "", ".mov", "/cap", "/cap/____etc_passwd.mov"},
        {4, "a\x01" "b", "/elsewhere", ".mov", "/cap", "/cap/a_b.mov"},
        {4, "clip", "", ".mov", "", ""},
        {1, "clip.mov", "/media/in", "", "/cap", "/media/in/clip.mov"},
        {1, "clip", "", ".mov", "/cap", "/cap/clip.mov"},
        {5, "x/y.mov", "", "..", "/cap", "/cap/x_y.mov._"},
    };
    for (const auto& c : cases) {
        RynDataEdl edl;
        RynPath name(c.name), folder(c.folder);
        // Row 3 rather than 0, so the name "3.mov" for the unnamed clip proves that the row number
        // is used.
        edl.SetTypePathN(RynDataEdl::kClipName, &name, 3);
        edl.SetTypePathN(RynDataEdl::kText17, &folder, 3);
        RynDataEdit edit;
        edit.SetType64(RynDataEdit::kEditType, c.type);
        RynPath ext(c.ext), capture(c.capture);
        edit.SetTypePath(RynDataEdit::kName2, &ext);
        edit.SetTypePath(RynDataEdit::kName1, &capture);
        EXPECT_EQ(engine.BuildClipPath(&edl, 3, &edit).GetUtf8(), c.expect) << c.name << " " << c.ext;
    }
}

TEST(EngineEditNames, RandomNamesStayInTheCaptureFolder)
{
    EngineEdit engine;
    // A fixed seed gives the same 2000 rounds in every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string name;
        // From 0 to 23 characters, so empty names are tried too.
        const int length = int(rng() % 24);
        for (int i = 0; i < length; ++i) {
            // The text is split after \x1f because a, b and c are hex digits and would otherwise
            // be read as part of that escape. Three of the ten characters are dots, which makes
            // pairs of dots frequent.
            const char pool[] = "../\\\x01\x1f" "abc.";
            // The size less one leaves out the closing zero, which would cut the name short.
            name += pool[rng() % (sizeof pool - 1)];
        }
        RynDataEdl edl;
        // The line's own folder is set to see that a capture doesn't go there.
        RynPath n(name.c_str()), f("/x");
        edl.SetTypePathN(RynDataEdl::kClipName, &n, 0);
        edl.SetTypePathN(RynDataEdl::kText17, &f, 0);
        RynDataEdit edit;
        edit.SetType64(RynDataEdit::kEditType, RynDataEdit::kCaptureFromTape);
        // Half of the rounds use an extension that itself holds a dot and a slash, so the
        // extension has to be cleaned as well as the name.
        RynPath capture("/cap"), ext(rng() % 2 ? ".mov" : "./");
        edit.SetTypePath(RynDataEdit::kName1, &capture);
        edit.SetTypePath(RynDataEdit::kName2, &ext);
        const std::string path = engine.BuildClipPath(&edl, 0, &edit).GetUtf8();
        // Tests that the path begins with "/cap/". It must stop the test on failure, as the next
        // step cuts off those five characters.
        ASSERT_EQ(path.rfind("/cap/", 0), 0u) << name;
        const std::string file = path.substr(5);
        EXPECT_EQ(file.find('/'), std::string::npos) << name;
        EXPECT_EQ(file.find(".."), std::string::npos) << name;
        // Compared as unsigned bytes: where char is signed, bytes from 0x80 up would be negative
        // and fail the test wrongly.
        for (char ch : file)
            EXPECT_GE(uint8_t(ch), 0x20) << name;
    }
}

TEST(EngineEditCommands, WritesSetTheStateAndClearTexts)
{
    // Nothing is attached or opened here: these commands and settings have to work on a bare
    // engine.
    EngineEdit engine;
    RynDataControl cancel(RynDataControl::kCommand, RynDataControl::kCancelEdit),
        stop(RynDataControl::kCommand, RynDataControl::kStopEdit),
        other(RynDataControl::kCommand, RynDataControl::kSize),
        clear(RynDataControl::kCommand, RynDataControl::kClearLineText);
    EXPECT_EQ(engine.Write(&cancel), 0);
    EXPECT_EQ(engine.GetState(), EngineEdit::kStateCancel);
    EXPECT_EQ(engine.Write(&stop), 0);   // a stop replaces a cancel
    EXPECT_EQ(engine.GetState(), EngineEdit::kStateFinished);
    // 3 is the engine's answer to what it doesn't take: here a command number it doesn't handle,
    // further down a record of the wrong kind, a status given to Set, and Read and Do.
    EXPECT_EQ(engine.Write(&other), 3);
    RynDataEdit notControl;
    EXPECT_EQ(engine.Write(&notControl), 3);
    clear.SetType64(RynDataControl::kArgument, 0);
    EXPECT_EQ(engine.Write(&clear), 3);
    EXPECT_EQ(MainText(engine), "");
    RynDataEditStatus status;
    EXPECT_EQ(engine.Set(&status), 3);
    RynDataEdit edit;
    edit.SetType64(RynDataEdit::kPreroll, 7);
    ASSERT_EQ(engine.Set(&edit), 0);
    RynDataEdit back;
    ASSERT_EQ(engine.Query(&back), 0);
    EXPECT_EQ(back.Get64(RynDataEdit::kPreroll), 7);
    RynDataControl read(RynDataControl::kCommand, RynDataControl::kTell);
    EXPECT_EQ(engine.Read(&read), 3);
    EXPECT_EQ(engine.Do(&read, &read), 3);
}

TEST_F(EditEngine, CaptureFromTapeRunsTheLineAndReportsFinished)
{
    RynDataEdl edl;
    SetLine(edl, 0, "take1", "01:00:10:00", "01:00:12:00", "00:00:02:01");
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    // 1 asks for the first line, 2 for the one after it, which is refused as the list has one row,
    // and 0 reports the finish.
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(MainText(engine_), "Finished");
    EXPECT_EQ(LineStatus(engine_, 0), "Finished");
    // Cued to the in point less one second of preroll, then played.
    const ZAVTimeBase rate(25, 1);
    const ZAVTimeCode in("01:00:10:00", rate, false, true);
    // Works on the deck's commands as sent. Each seek overwrites the flag, so the last seek
    // decides: it must go to the in point less 25 frames, one second at this rate.
    std::vector<edittest::Sent> sent = deck_.sent();
    bool cued = false;
    for (const auto& s : sent)
        if (s.command == 1)
            cued = s.key2 == int64_t(in.GetFrame()) - 25;
    EXPECT_TRUE(cued);
    // Keys 15, 16 and 17 hold the in point, the out point and the length. The out key is one past
    // the last frame: the line's last frame is in + 50, so the key is in + 51.
    EXPECT_EQ(deck_.editKey(0, 15), int64_t(in.GetFrame()));
    EXPECT_EQ(deck_.editKey(0, 16), int64_t(in.GetFrame()) + 51);
    EXPECT_EQ(deck_.editKey(0, 17), 51);
    const edittest::Sent* start = media_.find(13);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->key2, -1);
    EXPECT_EQ(start->key3, 51);
    EXPECT_GT(start->key8, 0);
    // Command 12 has to reach the media engine when a line ends; the tests for cancel and close
    // look for it as well.
    EXPECT_NE(media_.find(12), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/take1.avi"));
    // The deck's own polling was paused for the line and resumed after it.
    const std::vector<int64_t> commands = deck_.commands();
    // With fewer than two commands, the first and the last could be the same one and the check of
    // the pair would mean nothing.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.front(), 23);
    EXPECT_EQ(commands.back(), 22);
    EXPECT_FALSE(engine_.IsBusy());
}

// Position reads that bring no news mid-line (the deck's exchanges fail
// for longer than the stall rule's half second, and the protocol answers
// its last reading again) are not a tape that stopped: the readings' own
// stamps give no new time. The line used to end as "Tape stopped" though
// the tape played on. A tape that does stand still, its deck telling no
// transport state, still ends the line so.
TEST_F(EditEngine, ReadingsWithoutNewsAreNotAStoppedTapeButAFrozenTapeIs)
{
    // Ten answers at 70 ms each cover about 700 ms, more than the half second after which a tape
    // counts as stopped.
    constexpr int kStaleAnswers = 10;
    constexpr int kStaleAnswerMs = 70;
    {
        SCOPED_TRACE("readings without news");
        RynDataEdl edl;
        SetLine(edl, 0, "take1", "01:00:10:00", "01:00:20:00", "00:00:10:01");
        Start(edl);
        // The stale readings must fall inside the capture. Sent earlier, they would meet the
        // search for the preroll point instead.
        ASSERT_TRUE(WaitState(EngineEdit::kStateCapturingOn, 20000));
        deck_.setStaleAnswers(kStaleAnswers, kStaleAnswerMs);
        ASSERT_TRUE(caller_.waitEnd(20000));
        EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 2, 0}));
        EXPECT_EQ(MainText(engine_), "Finished");
        EXPECT_EQ(LineStatus(engine_, 0), "Finished");
    }
    {
        SCOPED_TRACE("a frozen tape");
        // The close comes before the reset, so no late callback can add a code to the emptied
        // list.
        engine_.Close();
        caller_.reset();
        // The second line has the same clip name, so the first movie is removed to start again
        // without one.
        std::filesystem::remove(folder_ + "/take1.avi");
        RynDataEdl edl;
        SetLine(edl, 0, "take1", "01:00:30:00", "01:00:40:00", "00:00:10:01");
        Start(edl);
        ASSERT_TRUE(WaitState(EngineEdit::kStateCapturingOn, 20000));
        deck_.setFrozen(true);
        ASSERT_TRUE(caller_.waitEnd(20000));
        // No code 2 here: a line that fails this way ends the edit without asking for the next
        // one.
        EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 4}));
        EXPECT_EQ(MainText(engine_), "Error Tape stopped");
        EXPECT_EQ(LineStatus(engine_, 0), "Error (Tape stopped)");
    }
}

TEST_F(EditEngine, CancelEndsAsCancelledNotFinished)
{
    RynDataEdl edl;
    SetLine(edl, 0, "take1", "01:00:10:00", "01:00:30:00", "00:00:20:01");
    // This second line is there to show that a cancel ends the whole edit: the codes go from 1
    // straight to 3, and the line is never asked for.
    SetLine(edl, 1, "take2", "01:00:40:00", "01:00:50:00", "00:00:10:01");
    Start(edl);
    ASSERT_TRUE(WaitState(EngineEdit::kStateCapturingOn, 15000));
    RynDataControl cancel(RynDataControl::kCommand, RynDataControl::kCancelEdit);
    engine_.Write(&cancel);
    ASSERT_TRUE(caller_.waitEnd(5000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(MainText(engine_), "Cancelled");
    EXPECT_EQ(LineStatus(engine_, 0), "Cancelled");
    EXPECT_NE(media_.find(12), nullptr);
}

// The sequence of framework-request sets and capture starts the engine got.
std::vector<int64_t> FrameworkSetsAndStarts(edittest::FakeEngine& media, int64_t* key22s, int64_t* previewRates)
{
    std::vector<int64_t> order;
    *key22s = 0;
    *previewRates = 0;
    // Keeps the order of the two kinds of entry and passes over the rest. For the request sets it
    // also adds up key2, the flag, and key3, the preview rate, so the totals show whether each set
    // carried them.
    for (const edittest::Sent& s : media.sent()) {
        if (s.command == edittest::FakeEngine::kFrameworkSet) {
            order.push_back(s.command);
            *key22s += s.key2;
            *previewRates += s.key3;
        } else if (s.command == 13) {
            order.push_back(s.command);
        }
    }
    return order;
}

TEST_F(EditEngine, TwoEditsInARowEachOnAFreshThread)
{
    // The engine's request as the user interface left it: preview rate 2.
    RynDataFramework request;
    request.SetType64(RynDataFramework::kPreviewRate, 2);
    ASSERT_EQ(media_.Set(&request), 0);
    RynDataEdl edl;
    SetLine(edl, 0, "first", "01:00:10:00", "01:00:10:10", "00:00:00:11");
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    EXPECT_EQ(caller_.got().back(), 0);
    SetLine(edl, 0, "second", "01:00:20:00", "01:00:20:10", "00:00:00:11");
    caller_.reset();
    // Started again without a Close in between: an edit that ended by itself must leave the engine
    // ready to open anew.
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 2, 0}));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/first.avi"));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/second.avi"));
    // Each edit marked the engine's request once (flag 22), before its
    // capture started, keeping the options it had.
    int64_t key22s = 0, previewRates = 0;
    const std::vector<int64_t> order = FrameworkSetsAndStarts(media_, &key22s, &previewRates);
    const int64_t set = edittest::FakeEngine::kFrameworkSet;
    EXPECT_EQ(order, (std::vector<int64_t>{set, set, 13, set, 13}));   // ours, then one per edit
    // The test's own request doesn't set the flag, so the two come from the two edits.
    EXPECT_EQ(key22s, 2);
    // Three sets with a rate of 2 each. An edit that lost the option when it marked the request
    // would make this less than 6.
    EXPECT_EQ(previewRates, 6);
}

TEST_F(EditEngine, OpenReturnsAtOnceAndCloseDuringAnEditIsPrompt)
{
    RynDataEdl edl;
    // Nearly an hour of tape, so the line can't end by itself while the test runs.
    SetLine(edl, 0, "long", "01:00:10:00", "02:00:00:00", "00:59:50:01");
    const auto t0 = std::chrono::steady_clock::now();
    Start(edl);
    // Covers all the settings, the open and the start command. Seeking and preroll must therefore
    // run on the edit's own thread and not inside these calls.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
    ASSERT_TRUE(WaitState(EngineEdit::kStateCapturingOn, 15000));
    const auto t1 = std::chrono::steady_clock::now();
    engine_.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(1));
    EXPECT_FALSE(engine_.IsBusy());
    // A close during an edit is reported as a cancel, and the report has been made by the time
    // Close returns.
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 3}));
    EXPECT_NE(media_.find(12), nullptr);
}

TEST_F(EditEngine, SilentDeckEndsWithFailureAfterAskingTheOperator)
{
    // The operator's questions arrive on the test thread, as a Qt caller
    // would queue them to its GUI thread; the test answers Cancel.
    std::mutex lock;
    std::condition_variable asked;
    std::deque<std::pair<uint64_t, std::string>> questions;
    // Runs on another thread than the test, so the question is passed over under the lock. The
    // handler refers to locals of this test, so the edit must be over before they go.
    engine_.SetPromptHandler([&](uint64_t ticket, const std::string& caption, const std::string& text) {
        EXPECT_EQ(caption, "Device Notification");
        std::lock_guard<std::mutex> hold(lock);
        questions.emplace_back(ticket, text);
        asked.notify_all();
    });
    RynDataEdl edl;
    SetLine(edl, 0, "take1", "01:00:10:00", "01:00:30:00", "00:00:20:01");
    Start(edl);
    ASSERT_TRUE(WaitState(EngineEdit::kStateCapturingOn, 15000));
    // Only once the capture runs, so that the loss of the deck is met in the middle of a line.
    deck_.setSilent(true);
    std::pair<uint64_t, std::string> question;
    {
        std::unique_lock<std::mutex> hold(lock);
        // Checks the queue as well as the signal, so a question asked before the wait began isn't
        // missed.
        ASSERT_TRUE(asked.wait_for(hold, std::chrono::seconds(5), [&] { return !questions.empty(); }));
        question = questions.front();
    }
    EXPECT_EQ(question.second, "Device offline");
    // The line is marked while the question is still open; the edit itself ends only after the
    // answer.
    EXPECT_EQ(LineStatus(engine_, 0), "Connection failure");
    engine_.AnswerPrompt(question.first + 1, RynMessageBox::kAnswerOk);   // a stale ticket changes nothing
    EXPECT_TRUE(engine_.IsBusy());
    engine_.AnswerPrompt(question.first, RynMessageBox::kAnswerCancel);
    ASSERT_TRUE(caller_.waitEnd(5000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(MainText(engine_), "Error Device offline");
    EXPECT_EQ(LineStatus(engine_, 0), "Connection failure");
}

TEST_F(EditEngine, ClosingCancelsAPendingQuestion)
{
    // Counted on the asking thread and read on this one, hence atomic.
    std::atomic<int> asked{0};
    engine_.SetPromptHandler([&](uint64_t, const std::string&, const std::string&) { ++asked; });
    deck_.setStatus(1);
    RynDataEdl edl;
    SetLine(edl, 0, "take1", "01:00:10:00", "01:00:30:00", "00:00:20:01");
    Start(edl);
    // Gives the question up to two seconds, 400 looks of 5 ms.
    for (int i = 0; i < 400 && asked == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(asked.load(), 1);
    const auto t0 = std::chrono::steady_clock::now();
    // Nobody answers the question, so Close has to release the waiting edit itself; otherwise it
    // would wait for an answer that never comes.
    engine_.Close();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 3}));
}

TEST_F(EditEngine, EarlyInPointsAndBadNamesAreMarkedAndSkipped)
{
    RynDataEdl edl;
    // The in point is frame 35 and the earliest allowed, 00:00:02:00, is frame 50, so this line is
    // skipped.
    SetLine(edl, 0, "early", "00:00:01:10", "00:00:05:00", "00:00:03:16");
    // An empty name is no bad name: with a capture folder set, the line is written as 1.avi after
    // its row number.
    SetLine(edl, 1, "", "01:00:10:00", "01:00:10:05", "00:00:00:06");
    SetLine(edl, 2, "good", "01:00:10:00", "01:00:10:05", "00:00:00:06");
    RynPath none("");
    edit_.SetTypePath(RynDataEdit::kName1, &none);
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    // Nowhere to write: every line is a bad name, none is retried.
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 2, 2, 2, 0}));
    // This line is also too early, but with no folder the name is what gets reported. The in point
    // shows up as the reason only in the second run.
    EXPECT_EQ(LineStatus(engine_, 0), "Bad file name");
    engine_.Close();

    RynPath folder(folder_.c_str());
    edit_.SetTypePath(RynDataEdit::kName1, &folder);
    caller_.reset();
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    // Three lines give one 1 and three 2s, the last of them answered -1. A skipped line doesn't
    // make the edit fail, so the end is 0.
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 2, 2, 2, 0}));
    EXPECT_EQ(LineStatus(engine_, 0), "In point before 00:00:02:00");
    EXPECT_EQ(LineStatus(engine_, 2), "Finished");
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/1.avi"));
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/good.avi"));
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/early.avi"));
}

TEST_F(EditEngine, PrerollBeforeMidnightCuesToTheEndOfTheDay)
{
    edit_.SetType64(RynDataEdit::kPreroll, 5);
    // A tape that stands still never reaches the preroll point, so the search state lasts long
    // enough to be seen.
    deck_.setFrozen(true);
    RynDataEdl edl;
    // The in point is frame 50 and five seconds of preroll are 125 frames, which falls 75 frames
    // before midnight. The expected cue is a fixed point in the last second of the day, not
    // 23:59:57:00, which plain wrapping would give.
    SetLine(edl, 0, "wrap", "00:00:02:00", "00:00:04:00", "00:00:02:01");
    Start(edl);
    ASSERT_TRUE(WaitState(EngineEdit::kStateSearchPreroll, 15000));
    const ZAVTimeCode last("23:59:59:29", ZAVTimeBase(25, 1), false, true);
    bool cued = false;
    for (const auto& s : deck_.sent())
        if (s.command == 1)
            cued = s.key2 == int64_t(last.GetFrame());
    EXPECT_TRUE(cued);
}

TEST_F(EditEngine, DeckThatNeverFindsThePrerollPointIsASeekFailure)
{
    deck_.setFrozen(true);
    RynDataEdl edl;
    SetLine(edl, 0, "stuck", "01:00:10:00", "01:00:12:00", "00:00:02:01");
    // Park the frozen tape away from the target.
    RynDataControl park(RynDataControl::kCommand, RynDataControl::kSeekFromStart);
    // Far from the target: the cue point, 01:00:09:00, is frame 90225 at this rate.
    park.SetType64(RynDataControl::kArgument, 1000);
    deck_.Write(&park);
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(LineStatus(engine_, 0), "Seek failure");
    // The engine must keep reading the position for a good while before it gives up, so a slow
    // deck isn't failed too early.
    EXPECT_GE(deck_.positionReads(), 300);
    // The line failed before its first frame: no empty movie is left.
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/stuck.avi"));
}

// A line that ends without a single frame (the engine never wrote one)
// leaves no empty movie, and its text says so rather than "Finished"; a
// line with frames keeps its file.
TEST_F(EditEngine, ALineWithoutFramesLeavesNoFileAndSaysWhy)
{
    // The media engine starts as usual but delivers no picture, so the line runs through with an
    // empty movie.
    media_.picturesPerStart = 0;
    RynDataEdl edl;
    SetLine(edl, 0, "empty", "01:00:10:00", "01:00:10:05", "00:00:00:06");
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(LineStatus(engine_, 0), "No frames captured");
    EXPECT_EQ(MainText(engine_), "Error no frames captured");
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/empty.avi"));
    std::error_code none;
    // The form with an error code gives false if the folder can't be read, so the check fails
    // instead of throwing.
    EXPECT_TRUE(std::filesystem::is_empty(folder_, none)) << "nothing at all is left behind";
    // Closed before the fake's settings and the caller change, so nothing of the first run is
    // still using them.
    engine_.Close();

    media_.picturesPerStart = 1;
    caller_.reset();
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(LineStatus(engine_, 0), "Finished");
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/empty.avi"));
}

TEST_F(EditEngine, OutPointBeforeTheDurationMovesAndDroppedFramesStop)
{
    edit_.SetType64(RynDataEdit::kFlag19, 1);
    media_.dropped = 3;
    RynDataEdl edl;
    // The out point lies 5 frames after the in point, but the duration asks for 25; the duration
    // wins.
    SetLine(edl, 0, "short", "01:00:10:00", "01:00:10:05", "00:00:01:00");
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    const ZAVTimeCode in("01:00:10:00", ZAVTimeBase(25, 1), false, true);
    // Out point moved to the duration's last frame, in + duration - 1 (the
    // line holds its 25 frames, not 26); the tape out key is one past it.
    EXPECT_EQ(deck_.editKey(0, 16), int64_t(in.GetFrame()) + 25);
    EXPECT_EQ(deck_.editKey(0, 17), 25);
    EXPECT_EQ(LineStatus(engine_, 0), "Dropped frames");
}

TEST_F(EditEngine, TimedCaptureEndsWithTheEngine)
{
    edit_.SetType64(RynDataEdit::kEditType, EngineEdit::kCaptureFromDeck);
    edit_.SetType64(RynDataEdit::kPreroll, 0);
    media_.runningFor = 5;
    RynDataEdl edl;
    // No in, out or duration: this kind of capture has no range to seek to and runs until the
    // media engine stops by itself.
    SetLine(edl, 0, "timed", "", "", "");
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(MainText(engine_), "Finished");
    // The line's text tells that the engine stopped, while the edit as a whole counts as finished.
    EXPECT_EQ(LineStatus(engine_, 0), "Stop");
    ASSERT_NE(media_.find(13), nullptr);
    EXPECT_EQ(media_.find(13)->key2, -1);
    EXPECT_NE(media_.find(12), nullptr);
    EXPECT_EQ(deck_.commands().front(), 23);
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/timed.avi"));
}

TEST_F(EditEngine, PrintToTapeArmsTheDeckAndPlaysTheClip)
{
    // A clip to play, made by ffmpeg.
    const std::string clip = folder_ + "/source.avi";
    // 0.2 seconds at 25 frames make five pictures, in the size the fixture sets for the media. The
    // path is quoted for the shell.
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=25:duration=0.2 "
                             "-c:v rawvideo -pix_fmt bgra '" + clip + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg could not make the clip";
    edit_.SetType64(RynDataEdit::kEditType, EngineEdit::kPrintToTape);
    edit_.SetType64(RynDataEdit::kPreroll, 0);
    media_.runningFor = 5;
    RynDataEdl edl;
    // The line names no folder of its own, so the clip is looked for in the capture folder, where
    // it was just made. The name already has the extension, which isn't added again.
    SetLine(edl, 0, "source.avi", "", "", "");
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(20000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(LineStatus(engine_, 0), "Finished");
    // The deck records (13) after arming the edit (14); the engine plays.
    const std::vector<int64_t> commands = deck_.commands();
    // Finds the first arming of the edit. The checks after it make sure that another command
    // follows before that one is read.
    auto at = std::find(commands.begin(), commands.end(), 14);
    ASSERT_NE(at, commands.end());
    ASSERT_NE(at + 1, commands.end());
    EXPECT_EQ(*(at + 1), 13);
    EXPECT_EQ(deck_.edits(), 1u);
    EXPECT_NE(media_.find(7), nullptr);
    EXPECT_NE(media_.find(12), nullptr);
}

TEST_F(EditEngine, MissingLinksEndTheEditAsFailed)
{
    // The settings, the open and the start command must still succeed without the deck, as Start
    // asserts. The failure shows only in the callback: a lone 4, with no line asked for.
    engine_.DetachLib(1);
    RynDataEdl edl;
    SetLine(edl, 0, "take1", "01:00:10:00", "01:00:12:00", "00:00:02:01");
    Start(edl);
    ASSERT_TRUE(caller_.waitEnd(5000));
    EXPECT_EQ(caller_.got(), (std::vector<int64_t>{4}));
}
