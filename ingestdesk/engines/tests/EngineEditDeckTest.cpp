// The edit engine against the simulated 9-pin deck on the simulated board's
// RS-422 port, through the deck-protocol holder the viewer state uses:
// capture from tape synchronised to the in point (with a stand-in engine,
// and with the real capture engine writing the board's live input to a
// movie checked by ffprobe), edit to tape as the deck records it, and a deck
// that goes silent in the middle of a line.
//
// The free-running tests run the board on its real-time clock, with the deck
// playing on the wall clock. The frame-locked ones (EditDeckLocked) lock the
// deck to the board's frames on the board's controlled clock, as a studio
// deck is locked to house reference: every deck frame is then exactly one
// board frame, and a capture must hold the in point's frame first, to the
// frame.
#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/tests/DeckRig.h"
#include "ingestdesk/engines/EngineCapture.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/tests/EditFakes.h"

#include "deckcontrol/tests/SimDeck.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynMessageBox.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataEdit.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/core/data/RynDataEditStatus.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/devices/RynDevice2Vrd.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/tests/DeviceTestSupport.h"
#include "media/formats/movie/MovieFileFactories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using decktest::BoardCounters;
using decktest::Gaps;
using decktest::ProbeVideo;

// A media engine that notes where the deck was when it was told to start.
class StartWatcher : public edittest::FakeEngine {
public:
    void watch(simdeck::SimDeck* deck) { m_deck = deck; }
    int Write(RynData* data) override {
        if (m_deck && data && data->IsName("RynDataControl") &&
            (data->Get64(RynDataControl::kCommand) == RynDataControl::kStart ||
             data->Get64(RynDataControl::kCommand) == RynDataControl::kLoopPlay)) {
            positionAtStart = m_deck->Position();
            timeAtStart = int64_t(ZAVDebug::GetMicrosecondTimestamp());
        }
        return FakeEngine::Write(data);
    }
    std::atomic<int32_t> positionAtStart{-1};
    std::atomic<int64_t> timeAtStart{0};

private:
    simdeck::SimDeck* m_deck = nullptr;
};

// The real capture engine, noting where the deck was when it was told to
// start and the capture time of the first and last frames it wrote.
class WatchedCapture : public EngineCapture {
public:
    explicit WatchedCapture(simdeck::SimDeck& deck) : m_deck(deck) {}
    ~WatchedCapture() override { Close(); }
    int Write(RynData* data) override {
        if (data && data->IsName("RynDataControl") && data->Get64(RynDataControl::kCommand) == RynDataControl::kStart) {
            // The reading's own span: a thread put aside between the two
            // clocks on a busy machine would move the crossing by as much.
            const int64_t before = int64_t(ZAVDebug::GetMicrosecondTimestamp());
            positionAtStart = m_deck.Position();
            timeAtStart = int64_t(ZAVDebug::GetMicrosecondTimestamp());
            readingUs = timeAtStart - before;
            startTime = data->Get64(RynDataControl::kArgument8);
            timeCodeBase = data->Get64(RynDataControl::kArgument);
            length = data->Get64(RynDataControl::kArgument2);
        }
        return EngineCapture::Write(data);
    }
    int WriteFrame(RynDataFrame* frame) override {
        const int result = EngineCapture::WriteFrame(frame);
        RynData* picture = frame->FindItem("RynDataVideoImage", 0);
        if (result == 0 && picture) {
            if (firstFrameTime.load() < 0)
                firstFrameTime = picture->Get64(RynDataVideoImage::kCaptureTime);
            ++written;
        }
        return result;
    }
    std::atomic<int32_t> positionAtStart{-1};
    std::atomic<int64_t> timeAtStart{0}, readingUs{0}, startTime{0}, timeCodeBase{0}, length{0};
    std::atomic<int64_t> firstFrameTime{-1};
    std::atomic<int64_t> written{0};

private:
    simdeck::SimDeck& m_deck;
};

struct Caller {
    std::mutex lock;
    std::condition_variable ended;
    std::vector<int64_t> codes;
    int64_t lines = 1;   // lines the edit runs, one after another
    int64_t line = 0;
    static int64_t Callback(int64_t code, int64_t context) {
        auto* self = reinterpret_cast<Caller*>(context);
        std::lock_guard<std::mutex> hold(self->lock);
        self->codes.push_back(code);
        self->ended.notify_all();
        if (code == 1)
            return self->line = 0;
        if (code == 2 && self->line + 1 < self->lines)
            return ++self->line;
        return -1;
    }
    bool waitEnd(int ms) {
        std::unique_lock<std::mutex> hold(lock);
        return ended.wait_for(hold, std::chrono::milliseconds(ms), [this] {
            return std::any_of(codes.begin(), codes.end(), [](int64_t c) { return c == 0 || c == 3 || c == 4; });
        });
    }
};

std::string StatusText(EngineEdit& engine, int line)
{
    RynDataEditStatus status;
    engine.Query(&status);
    if (line < 0)
        return status.GetPath(RynDataEditStatus::kMessage).GetUtf8();
    RynPath text;
    status.QueryTypePathN(RynDataEditStatus::kRowMessage, &text, unsigned(line));
    return text.GetUtf8();
}

class EditDeck : public devtest::Boards {
protected:
    void SetUp() override {
        devtest::Boards::SetUp();
        // The parser registry is built once a process: both file types go in
        // before the first clip, whichever test runs first.
        InstallAviFileFactories();
        InstallMovieFileFactories();
        std::unique_ptr<ZAVSimBoard> board = Board(0);
        ASSERT_NE(board, nullptr);
        rig_.reset(new decktest::DeckRig(std::move(board), Locked(), 0, DeckProfile()));
        ASSERT_EQ(rig_->frameLocked(), Locked());
        ASSERT_TRUE(protocol_.open(ntsc_, 20000, DropFramePreference(), MatchDeck())) << "the deck never came online";
        media_.watch(&deck());
        out_ = dir_ + "/clips";
        std::filesystem::create_directories(out_);
        engine_.AttachLib(&protocol_.holder(), 1);
        engine_.AttachLib(&media_, 2);
        // On a busy machine the deck library may miss an answer: the
        // operator then retries the line, as they would at the real deck.
        engine_.SetPromptHandler([this](uint64_t ticket, const std::string&, const std::string&) {
            ++retries_;
            engine_.AnswerPrompt(ticket, retries_ < 5 ? RynMessageBox::kAnswerOk : RynMessageBox::kAnswerCancel);
        });
    }
    void TearDown() override {
        // The edit engine lets go of the capture engine before that goes.
        engine_.Close();
        CloseCapture();
        media_.watch(nullptr);
        protocol_.close();
        rig_.reset();
        devtest::Boards::TearDown();
    }
    void CloseCapture() {
        if (capture_)
            capture_->Close();
        if (device_)
            device_->Close();
        capture_.reset();
        device_.reset();
    }
    // The board's capture device at 525i29.97 '2vuy' (a small raster, so the
    // pipeline keeps pace under the sanitizers) and the real capture engine.
    void OpenCapture() {
        constexpr int k525i2997 = 2;
        device_.reset(static_cast<RynDevice2Vrd*>(RynDeviceFactory::CreateDevice(0, 1)));
        RynDataDevice record;
        record.SetType64(RynDataDevice::kBoardIndex, 0);
        record.SetType64(RynDataDevice::kSignature, int64_t(RynFourcc::Code("ZoRa")));
        record.SetType64(RynDataDevice::kDirection, RynDataDevice::kInput);    // capture
        record.SetType64(RynDataDevice::kTransfer, 13);   // channel on, sound, time code
        record.SetType64(RynDataDevice::kPixelFormat, 2);    // '2vuy'
        record.SetType64(RynDataDevice::kVideoFormat, k525i2997);
        device_->Set(&record);
        ASSERT_EQ(device_->Open(uint8_t(1)), 0);
        RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
        ASSERT_EQ(device_->Write(&configure), 0);
        const ZAVVideoFormat format(k525i2997);
        width_ = uint32_t(format.GetWidth());
        media_525_.SetType64(RynDataMedia::kVideoCode, int64_t(RynFourcc::Code("2vuy")));
        media_525_.SetType64(RynDataMedia::kWidth, format.GetWidth());
        media_525_.SetType64(RynDataMedia::kHeight, format.GetHeight());
        media_525_.SetTypeTimeBase(RynDataMedia::kFrameRate, ntsc_);
        media_525_.SetType64(RynDataMedia::kFieldMode, 2);
        media_525_.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 3, 2, 0, 0, 1));
        capture_.reset(new WatchedCapture(deck()));
        capture_->AttachLib(device_.get(), 1);
        ASSERT_EQ(capture_->Set(&media_525_), 0);
        ASSERT_EQ(capture_->Open(), 0);
        engine_.AttachLib(capture_.get(), 2);
    }
    virtual bool Locked() const { return false; }
    // The deck on the board's port, and the protocol's time base as the
    // deck preference sets it: 29.97 non-drop unless told.
    virtual simdeck::Profile DeckProfile() const { return simdeck::Profile(); }
    virtual bool DropFramePreference() const { return false; }
    virtual bool MatchDeck() const { return false; }
    // A line of the edit list: name, in, out, duration.
    struct Line {
        const char *name, *in, *out, *duration;
    };
    void Start(int type, const char* in, const char* out, const char* duration, int preroll,
               RynDataMedia* captureMedia = nullptr, const char* extension = ".avi", bool startAtIn = false) {
        StartLines(type, {{"reel1", in, out, duration}}, preroll, captureMedia, extension, startAtIn);
    }
    void StartLines(int type, const std::vector<Line>& lines, int preroll, RynDataMedia* captureMedia = nullptr,
                    const char* extension = ".avi", bool startAtIn = false) {
        RynDataEdit edit;
        edit.SetType64(RynDataEdit::kPreroll, preroll);
        edit.SetType64(RynDataEdit::kEditType, type);
        edit.SetType64(RynDataEdit::kRateId, ntsc_.GetFrameRateId());
        RynPath folder(out_.c_str()), ext(extension);
        edit.SetTypePath(RynDataEdit::kName1, &folder);
        edit.SetTypePath(RynDataEdit::kName2, &ext);
        edit.SetType64(RynDataEdit::kTracks, 1);
        // No capture offset: the start time is then the in point itself
        // (the record's default of five frames covers an engine's latency).
        edit.SetTypeDouble(RynDataEdit::kTimingOffset, 0.0);
        if (startAtIn)
            edit.SetType64(RynDataEdit::kFlag11, 1);
        ASSERT_EQ(engine_.Set(&edit), 0);
        RynDataEdl edl;
        for (unsigned l = 0; l < lines.size(); ++l) {
            RynPath n(lines[l].name), i(lines[l].in), o(lines[l].out), d(lines[l].duration);
            edl.SetTypePathN(RynDataEdl::kClipName, &n, l);
            edl.SetTypePathN(RynDataEdl::kSourceIn, &i, l);
            edl.SetTypePathN(RynDataEdl::kSourceOut, &o, l);
            edl.SetTypePathN(RynDataEdl::kDuration, &d, l);
            edl.SetType64N(RynDataEdl::kTracks, 1, l);
        }
        ASSERT_EQ(engine_.Set(&edl), 0);
        caller_.lines = int64_t(lines.size());
        RynDataMedia media;
        media.SetType64(RynDataMedia::kVideoCode, int64_t(0x32767579));
        media.SetType64(RynDataMedia::kWidth, 64);
        media.SetType64(RynDataMedia::kHeight, 32);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ntsc_);
        if (captureMedia)
            media.Set(captureMedia);
        ASSERT_EQ(engine_.Set(&media), 0);
        RynDataClip use;
        use.SetType64(RynDataClip::kVideoUsed, 1);
        use.SetType64(RynDataClip::kAudioUsed, 1);
        ASSERT_EQ(engine_.Set(&use), 0);
        ASSERT_EQ(engine_.Open(), 0);
        RynDataControl start(RynDataControl::kCommand, RynDataControl::kStartEdit);
        start.SetType64(RynDataControl::kArgumentU32, EngineEdit::RegisterCallback(&Caller::Callback));
        start.SetType64(RynDataControl::kArgument12, int64_t(reinterpret_cast<intptr_t>(&caller_)));
        ASSERT_EQ(engine_.Write(&start), 0);
    }
    uint32_t Frames(const char* text) { return ZAVTimeCode(text, ntsc_, false, true).GetFrame(); }
    // The deck's own position of a label on its tape (its counting, drop
    // frame for a drop-frame deck).
    static int32_t DeckFrame(const char* label, int tcType) {
        unsigned h = 0, m = 0, sec = 0, f = 0;
        char sep = 0;
        std::sscanf(label, "%u:%u:%u%c%u", &h, &m, &sec, &sep, &f);
        const uint8_t bcd[4] = {uint8_t((f / 10) << 4 | f % 10), uint8_t((sec / 10) << 4 | sec % 10),
                                uint8_t((m / 10) << 4 | m % 10), uint8_t((h / 10) << 4 | h % 10)};
        return simdeck::SimDeck::BcdToFrames(bcd, tcType);
    }

    const ZAVTimeBase ntsc_{30000, 1001};
    simdeck::SimDeck& deck() { return rig_->deck(); }

    std::unique_ptr<decktest::DeckRig> rig_;
    decktest::DeckProtocol protocol_;
    StartWatcher media_;
    EngineEdit engine_;
    Caller caller_;
    std::string out_;
    std::atomic<int> retries_{0};
    std::unique_ptr<RynDevice2Vrd> device_;
    std::unique_ptr<WatchedCapture> capture_;
    RynDataMedia media_525_;
    uint32_t width_ = 0;
};

}  // namespace

TEST_F(EditDeck, CaptureFromTapeStartsOnTheInPoint)
{
    deck().SetPosition(int32_t(Frames("00:59:00:00")));
    Start(EngineEdit::kCaptureFromTape, "01:00:10:00", "01:00:12:00", "00:00:02:01", 3);
    ASSERT_TRUE(caller_.waitEnd(40000)) << StatusText(engine_, -1);
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(StatusText(engine_, -1), "Finished");
    EXPECT_EQ(StatusText(engine_, 0), "Finished");
    const edittest::Sent* start = media_.find(13);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->key3, 61);   // 01:00:10:00 to 01:00:12:00 inclusive
    // The start time is when the tape passes the in point: from where the
    // deck was when the engine was told, at the deck's play speed.
    const double frameUs = 1001000.0 / 30.0;
    const double crossing = double(media_.timeAtStart.load()) +
                            (double(Frames("01:00:10:00")) - double(media_.positionAtStart.load())) * frameUs;
    EXPECT_NEAR(double(start->key8), crossing, 1.5 * frameUs);
    EXPECT_TRUE(std::filesystem::exists(out_ + "/reel1.avi"));
    // The deck was cued to the in point less the three seconds of preroll.
    const std::vector<std::string> sent = deck().Commands();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const std::string& l) { return l.rfind("> 24 31 00 07 00 01 5D", 0) == 0; }));
}

// Capture from tape with the real capture engine: the board's live input
// (525i29.97 '2vuy', a small raster so the real-time pipeline keeps up under
// the sanitizers) is written to a movie from the moment the tape passes the
// in point, stamped from the in point (the edit's start-at-in-point flag).
//
// The board and the deck run on the wall clock, beside the rest of the test
// run. A take that a busy machine disturbed (the engine counted frames lost,
// the operator retried a line the deck library missed an answer of, or the
// test's own reading of the deck was put aside) is taken again, up to three
// times; but every frame missing from a take's file must have been counted
// lost, and the take that counts is checked whole.
TEST_F(EditDeck, CaptureFromTapeWithTheCaptureEngineStartsTheFileOnTheInPoint)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
#ifdef __SANITIZE_THREAD__
    // Real time: under ThreadSanitizer the pipeline cannot keep pace with the
    // board; the engines' threads are checked by the capture tests there.
    GTEST_SKIP() << "real-time run: AddressSanitizer build only";
#endif
    const double frameUs = 1001000.0 / 30.0;
    const std::string clips = out_;
    constexpr int kTakes = 3;
    for (int take = 1;; ++take) {
        SCOPED_TRACE("take " + std::to_string(take));
        if (take > 1) {
            engine_.Close();
            CloseCapture();
            caller_.codes.clear();
            caller_.line = 0;
            retries_ = 0;
            deck().FrontPanel("stop");
        }
        out_ = clips + "/take" + std::to_string(take);
        std::filesystem::create_directories(out_);
        OpenCapture();
        WatchedCapture& capture = *capture_;
        deck().SetPosition(int32_t(Frames("00:59:00:00")));
        Start(EngineEdit::kCaptureFromTape, "01:00:10:00", "01:00:12:00", "00:00:02:01", 3, &media_525_, ".mov",
              true);
        ASSERT_TRUE(caller_.waitEnd(60000)) << StatusText(engine_, -1);
        const std::string status = StatusText(engine_, -1);
        engine_.Close();
        capture.Close();
        const EngineCapture::Losses losses = capture.losses();
        const std::string path = out_ + "/reel1.mov";
        const bool written = std::filesystem::exists(path);
        const std::vector<int64_t> counters =
            written ? BoardCounters(path, out_ + "/frames.rgb", width_) : std::vector<int64_t>();
        const int64_t gaps = Gaps(counters);
        const bool disturbed = losses.dropped > 0 || retries_ > 0 || capture.readingUs.load() > 2000;
        std::cerr << "note: take " << take << ": " << capture.written.load() << " frames written, "
                  << losses.dropped << " counted lost" << (losses.dropped ? " from " + losses.firstLostText : "")
                  << ", " << retries_.load() << " lines retried, deck read in " << capture.readingUs.load()
                  << " us, " << gaps << " missing from the file\n";
        // Whatever the machine did, nothing went missing unsaid.
        EXPECT_LE(gaps, losses.dropped) << "frames missing from the file were not counted lost";
        if (disturbed && take < kTakes)
            continue;

        EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 2, 0}));
        EXPECT_EQ(status, "Finished");
        EXPECT_EQ(capture.timeCodeBase.load(), int64_t(Frames("01:00:10:00")));
        EXPECT_EQ(capture.length.load(), 61);
        EXPECT_EQ(capture.written.load(), 61);
        EXPECT_EQ(losses.dropped, 0);

        // The first frame written is the first the board took at or after
        // the start time (frames come every 33,367 us), and the start time
        // is when the tape passed the in point, within the deck's one-frame
        // reporting step and a half.
        const double crossing = double(capture.timeAtStart.load()) +
                                (double(Frames("01:00:10:00")) - double(capture.positionAtStart.load())) * frameUs;
        EXPECT_NEAR(double(capture.startTime.load()), crossing, 1.5 * frameUs);
        ASSERT_GE(capture.firstFrameTime.load(), 0);
        EXPECT_GE(capture.firstFrameTime.load(), capture.startTime.load());
        EXPECT_LT(double(capture.firstFrameTime.load() - capture.startTime.load()), frameUs + 1000.0);

        // ffprobe: the file holds the 61 frames and its time code starts on the in point.
        ASSERT_TRUE(written);
        EXPECT_EQ(ProbeVideo(path, "stream=codec_tag_string"), "2vuy");
        EXPECT_EQ(ProbeVideo(path, "stream=nb_frames"), "61");
        EXPECT_EQ(ProbeVideo(path, "stream=width"), std::to_string(width_));
        const std::string tc = ProbeVideo(path, "stream_tags=timecode");
        EXPECT_EQ(tc, "01:00:10:00");
        // The board's frame counters (its picture's bar code) follow one
        // another: no frame lost between the in and out points.
        ASSERT_EQ(counters.size(), 61u);
        ASSERT_GE(counters[0], 0);
        for (size_t i = 1; i < counters.size(); ++i)
            ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
        break;
    }
}

TEST_F(EditDeck, EditToTapeRecordsBetweenInAndOut)
{
    const std::string clip = out_ + "/reel1.avi";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=30000/1001:duration=2.1 "
                             "-c:v rawvideo -pix_fmt bgra '" + clip + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg could not make the clip";
    deck().SetPosition(int32_t(Frames("00:59:00:00")));
    // Watch the deck's transport: where it starts and ends its edit.
    struct Change {
        simdeck::Transport state;
        int32_t position;
    };
    std::vector<Change> changes;
    std::atomic<bool> watching{true};
    std::thread watch([&] {
        simdeck::Transport last = deck().State();
        while (watching) {
            const simdeck::Transport now = deck().State();
            if (now != last)
                changes.push_back({now, deck().Position()});
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    Start(EngineEdit::kInsertEdit, "01:00:10:00", "01:00:12:00", "00:00:02:01", 3);
    const bool ended = caller_.waitEnd(40000);
    watching = false;
    watch.join();
    ASSERT_TRUE(ended) << StatusText(engine_, -1);
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(StatusText(engine_, -1), "Finished");
    const std::vector<std::string> sent = deck().Commands();
    auto has = [&](const std::string& frame) {
        return std::any_of(sent.begin(), sent.end(), [&](const std::string& l) { return l.rfind(frame, 0) == 0; });
    };
    EXPECT_TRUE(has("> 24 31 00 07 00 01 5D"));   // cue to the preroll point, 01:00:07:00
    EXPECT_TRUE(has("> 44 14 00 10 00 01 69"));   // in entry 01:00:10:00
    EXPECT_TRUE(has("> 44 15 01 12 00 01 6D"));   // out entry 01:00:12:01, one past the out point
    // The deck edits from the preroll point, records over the in point and
    // stops on the frame after the out point; then the engine stops it.
    auto edit = std::find_if(changes.begin(), changes.end(),
                             [](const Change& c) { return c.state == simdeck::Transport::Edit; });
    ASSERT_NE(edit, changes.end());
    EXPECT_LT(edit->position, int32_t(Frames("01:00:10:00")));
    ASSERT_NE(edit + 1, changes.end());
    EXPECT_NEAR((edit + 1)->position, int32_t(Frames("01:00:12:01")), 1);
    EXPECT_TRUE(has("> 20 00 20"));   // the engine's stop after the line
    const edittest::Sent* play = media_.find(8);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->key3, 61);
    EXPECT_EQ(play->key4, 100);
}

TEST_F(EditDeck, SilentDeckMidEditFailsAfterAskingTheOperator)
{
    std::mutex lock;
    std::condition_variable asked;
    uint64_t ticket = 0;
    std::string text;
    engine_.SetPromptHandler([&](uint64_t t, const std::string&, const std::string& question) {
        std::lock_guard<std::mutex> hold(lock);
        ticket = t;
        text = question;
        asked.notify_all();
    });
    deck().SetPosition(int32_t(Frames("00:59:00:00")));
    Start(EngineEdit::kCaptureFromTape, "01:00:10:00", "01:00:30:00", "00:00:20:01", 3);
    for (int i = 0; i < 2000 && engine_.GetState() != EngineEdit::kStateCapturingOn; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(engine_.GetState(), EngineEdit::kStateCapturingOn);
    deck().SetDead(true);
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(asked.wait_for(hold, std::chrono::seconds(10), [&] { return ticket != 0; }));
    }
    EXPECT_EQ(StatusText(engine_, 0), "Connection failure");
    engine_.AnswerPrompt(ticket, RynMessageBox::kAnswerCancel);
    ASSERT_TRUE(caller_.waitEnd(10000));
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(StatusText(engine_, -1), "Error Device offline");
}

namespace {

// The deck frame-locked to the board's frames on the board's controlled
// clock (see DeckRig): what the capture must hold is known to the frame.
class EditDeckLocked : public EditDeck {
protected:
    bool Locked() const override { return true; }

    // A captured line: its length by ffprobe, and the board's picture
    // counters, the first of them the board frame during which the deck
    // showed the in point, no frame lost after it.
    void CheckLine(const std::string& name, const char* in, size_t frames) {
        SCOPED_TRACE(name);
        const std::string path = out_ + "/" + name + ".mov";
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(ProbeVideo(path, "stream=nb_frames"), std::to_string(frames));
        EXPECT_EQ(ProbeVideo(path, "stream_tags=timecode"), in);
        const int64_t inFrame = rig_->boardFrameOf(int32_t(Frames(in)));
        ASSERT_GE(inFrame, 0) << "the deck never showed the in point";
        const std::vector<int64_t> counters = BoardCounters(path, out_ + "/frames.rgb", width_);
        ASSERT_EQ(counters.size(), frames);
        EXPECT_EQ(counters.front(), inFrame) << "the file's first picture is not the in point's frame";
        for (size_t i = 1; i < counters.size(); ++i)
            ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
    }

};

}  // namespace

// The start time the edit engine gives its media engine lies within the
// board frame before the in point's frame (half a picture ahead of it), so
// the engine's first picture at or after it is the in point's frame itself,
// not the one after (it used to be up to a frame late, the in point's frame
// missing and the frame after the out point included).
TEST_F(EditDeckLocked, StartTimeFallsInTheFrameBeforeTheInPoint)
{
    deck().SetPosition(int32_t(Frames("00:59:00:00")));
    Start(EngineEdit::kCaptureFromTape, "01:00:10:00", "01:00:12:00", "00:00:02:01", 3);
    ASSERT_TRUE(caller_.waitEnd(40000)) << StatusText(engine_, -1);
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(StatusText(engine_, 0), "Finished");
    const edittest::Sent* start = media_.find(13);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->key3, 61);
    const int64_t inFrame = rig_->boardFrameOf(int32_t(Frames("01:00:10:00")));
    ASSERT_GE(inFrame, 0);
    // The instant before the start time lies in the frame before the in
    // point's: the first picture at or after the start is the in point's.
    EXPECT_EQ(int64_t(rig_->board().FrameTickAt(0, start->key8 * 1000 - 1)), inFrame - 1);
}

// Capture from tape of two lines with the real capture engine: each file
// starts on its in point's frame and holds exactly its line, tolerance 0.
TEST_F(EditDeckLocked, TwoLinesCaptureFromTheirInPointsFrame)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
#ifdef __SANITIZE_THREAD__
    // The board's clock runs at the pace of real time: under ThreadSanitizer
    // the pipeline cannot keep up; the engines' threads are checked by the
    // capture tests there.
    GTEST_SKIP() << "real-time run: AddressSanitizer build only";
#endif
    OpenCapture();
    deck().SetPosition(int32_t(Frames("00:59:00:00")));
    StartLines(EngineEdit::kCaptureFromTape,
               {{"take1", "01:00:10:00", "01:00:11:00", "00:00:01:01"},
                {"take2", "01:00:20:00", "01:00:21:00", "00:00:01:01"}},
               2, &media_525_, ".mov", true);
    ASSERT_TRUE(caller_.waitEnd(90000)) << StatusText(engine_, -1);
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 2, 2, 0}));
    EXPECT_EQ(StatusText(engine_, -1), "Finished");
    engine_.Close();
    capture_->Close();
    CheckLine("take1", "01:00:10:00", 31);
    CheckLine("take2", "01:00:20:00", 31);
}

namespace {

// The fault the operator makes at the deck while a line plays: a front
// panel button (two of them, one after the other, for "local+stop").
struct TapeFault {
    const char* buttons;
    const char* reason;     // the line's reason, as the deck status gives it
    bool stops;             // the tape stops (else it plays on, out of remote control)
};
void PrintTo(const TapeFault& f, std::ostream* os) { *os << f.buttons; }

class EditDeckTapeLeaves : public EditDeckLocked, public ::testing::WithParamInterface<TapeFault> {
protected:
    // Presses the buttons once the deck has shown `at`; the deck's position
    // right after (where a stopped tape stands) and when.
    void PressAt(int32_t at) {
        watcher_ = std::thread([this, at] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (deck().Position() < at && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            std::string buttons = GetParam().buttons;
            for (size_t plus; (plus = buttons.find('+')) != std::string::npos; buttons.erase(0, plus + 1))
                deck().FrontPanel(buttons.substr(0, plus));
            deck().FrontPanel(buttons);
            pressedAt_ = deck().Position();
            pressed_ = std::chrono::steady_clock::now();
            didPress_ = true;
        });
    }
    void TearDown() override {
        if (watcher_.joinable())
            watcher_.join();
        EditDeckLocked::TearDown();
    }
    std::thread watcher_;
    std::atomic<bool> didPress_{false};
    std::atomic<int32_t> pressedAt_{-1};
    std::chrono::steady_clock::time_point pressed_;
};

}  // namespace

// A tape that stops, is ejected or leaves remote control two seconds into
// a six-second line: the capture ends within about a second with the
// deck's reason, nothing says "Finished", and the file holds the frames
// taken while the tape moved, from the in point's frame, and none taken
// after the tape stopped (the board's picture counters, tolerance 0). It
// used to go on "Capturing" to the line's end, writing the stopped tape.
TEST_P(EditDeckTapeLeaves, MidLineTheCaptureEndsWithTheDecksReason)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "real-time run: AddressSanitizer build only";
#endif
    const TapeFault fault = GetParam();
    OpenCapture();
    deck().SetPosition(int32_t(Frames("00:59:00:00")));
    const int32_t in = int32_t(Frames("01:00:10:00"));
    PressAt(in + 60);
    Start(EngineEdit::kCaptureFromTape, "01:00:10:00", "01:00:16:00", "00:00:06:01", 2, &media_525_, ".mov", true);
    ASSERT_TRUE(caller_.waitEnd(60000)) << StatusText(engine_, -1);
    const auto ended = std::chrono::steady_clock::now();
    watcher_.join();
    ASSERT_TRUE(didPress_.load());
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 4}));
    const std::string why = fault.reason;
    EXPECT_EQ(StatusText(engine_, -1), "Error " + why);
    EXPECT_EQ(StatusText(engine_, 0), "Error (" + why + ")");
    const double tookMs = std::chrono::duration<double, std::milli>(ended - pressed_).count();
    std::cerr << "note: " << fault.buttons << " noticed, line ended " << tookMs << " ms after the button\n";
    EXPECT_LT(tookMs, 3000.0) << "the line did not end soon after the tape left it";
    engine_.Close();
    capture_->Close();

    const std::string path = out_ + "/reel1.mov";
    ASSERT_TRUE(std::filesystem::exists(path));
    const int64_t inFrame = rig_->boardFrameOf(in);
    ASSERT_GE(inFrame, 0);
    const std::vector<int64_t> counters = BoardCounters(path, out_ + "/frames.rgb", width_);
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(counters.front(), inFrame) << "the file's first picture is not the in point's frame";
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
    EXPECT_EQ(ProbeVideo(path, "stream=nb_frames"), std::to_string(counters.size()));
    if (fault.stops) {
        // Every frame the tape moved through, and not one taken after it stopped.
        const int32_t last = pressedAt_.load();
        EXPECT_EQ(int64_t(counters.size()), int64_t(last) - in + 1);
        EXPECT_EQ(counters.back(), rig_->boardFrameOf(last));
    } else {
        // Out of remote control the tape plays on: the frames up to the
        // moment the deck was found out of remote stay, no more than a line.
        EXPECT_GE(counters.size(), 60u);
        EXPECT_LT(counters.size(), 181u);
    }
}

INSTANTIATE_TEST_SUITE_P(Deck, EditDeckTapeLeaves,
                         ::testing::Values(TapeFault{"stop", "Tape stopped", true},
                                           TapeFault{"eject", "Device tape out", true},
                                           TapeFault{"local+stop", "Device is local", true},
                                           TapeFault{"local", "Device is local", false}),
                         [](const ::testing::TestParamInfo<TapeFault>& info) {
                             std::string name = info.param.buttons;
                             for (char& c : name)
                                 if (c == '+')
                                     c = '_';
                             return name;
                         });

// A tape stopped in the preroll ends the line before its first frame with
// the deck's reason, and one whose deck says it plays while the tape stands
// still fails once the preroll has had its time: neither waits at
// "Prerolling" for ever, says "Finished" or leaves a file.
TEST_F(EditDeckLocked, ATapeThatNeverReachesTheInPointFailsWithWhy)
{
    struct Case {
        const char* what;
        bool playingStatus;   // the deck keeps saying PLAY
    } cases[] = {{"stopped in the preroll", false}, {"frozen, saying it plays", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine_.Close();
        caller_.codes.clear();
        std::filesystem::remove(out_ + "/reel1.avi");
        deck().ForceStatus(nullptr);
        deck().FrontPanel("stop");
        deck().SetPosition(int32_t(Frames("00:59:00:00")));
        const int32_t in = int32_t(Frames("01:00:10:00"));
        std::thread watcher([&] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (deck().Position() < in - 75 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            if (c.playingStatus) {
                const uint8_t play[9] = {0, 0x01, 0, 0, 0, 0, 0, 0, 0};
                deck().ForceStatus(play);
                deck().FrontPanel("still");
            } else {
                deck().FrontPanel("stop");
            }
        });
        Start(EngineEdit::kCaptureFromTape, "01:00:10:00", "01:00:12:00", "00:00:02:01", 3);
        const bool ended = caller_.waitEnd(30000);
        watcher.join();
        deck().ForceStatus(nullptr);
        ASSERT_TRUE(ended) << StatusText(engine_, -1);
        EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 4}));
        EXPECT_EQ(StatusText(engine_, -1), "Error Tape stopped");
        EXPECT_EQ(StatusText(engine_, 0), "Error (Tape stopped)");
        EXPECT_EQ(media_.find(13), nullptr) << "the capture was started";
        EXPECT_FALSE(std::filesystem::exists(out_ + "/reel1.avi"));
    }
}

namespace {

// A drop-frame deck, matched by the protocol (the "Match Deck" preference).
class EditDeckDropFrame : public EditDeckLocked {
protected:
    simdeck::Profile DeckProfile() const override {
        simdeck::Profile p;
        p.tcType = 4;
        return p;
    }
    bool MatchDeck() const override { return true; }
};

}  // namespace

// A line across midnight, 23:59:59;00 to 00:00:00;29 on a drop-frame tape:
// 60 frames (out - in + 1 with the time code wrapped at 24 hours), the
// first the in point's frame, no frame lost, the file's time code from the
// in point. The line used to be taken as empty and end before its first
// frame, or (with the duration) to run for ever.
TEST_F(EditDeckDropFrame, ALineAcrossMidnight)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "real-time run: AddressSanitizer build only";
#endif
    OpenCapture();
    const int32_t in = DeckFrame("23:59:59;00", 4);
    deck().SetPosition(in - 600);
    Start(EngineEdit::kCaptureFromTape, "23:59:59;00", "00:00:00;29", "00:00:02;00", 2, &media_525_, ".mov", true);
    ASSERT_TRUE(caller_.waitEnd(60000)) << StatusText(engine_, -1);
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(StatusText(engine_, -1), "Finished");
    engine_.Close();
    capture_->Close();
    EXPECT_EQ(capture_->length.load(), 60);
    const std::string path = out_ + "/reel1.mov";
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(ProbeVideo(path, "stream=nb_frames"), "60");
    EXPECT_EQ(ProbeVideo(path, "stream_tags=timecode"), "23:59:59;00");
    const int64_t inFrame = rig_->boardFrameOf(in);
    ASSERT_GE(inFrame, 0) << "the deck never showed the in point";
    const std::vector<int64_t> counters = BoardCounters(path, out_ + "/frames.rgb", width_);
    ASSERT_EQ(counters.size(), 60u);
    EXPECT_EQ(counters.front(), inFrame) << "the file's first picture is not the in point's frame";
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
}

namespace {

// An insert edit when the deck preference's drop-frame flag and the tape
// disagree, the line written as the tape's labels.
struct TimeBaseCase {
    const char* name;
    int tapeType;          // 2 non-drop, 4 drop frame
    bool preferenceDrop;   // the preference says 29.97 drop frame
    const char *in, *out, *afterOut, *duration;
};
void PrintTo(const TimeBaseCase& c, std::ostream* os) { *os << c.name; }

class EditDeckTimeBase : public EditDeck, public ::testing::WithParamInterface<TimeBaseCase> {
protected:
    simdeck::Profile DeckProfile() const override {
        simdeck::Profile p;
        p.tcType = GetParam().tapeType;
        return p;
    }
    bool DropFramePreference() const override { return GetParam().preferenceDrop; }
};

}  // namespace

// One time base from the line to the deck, the tape's: the deck takes the
// in and out points of the line as the labels on its tape, and records
// from the in point's frame to the one after the out point (tolerance 0).
// A 29.97 drop-frame preference with a non-drop tape put the in point 110
// frames late (01:00:59:20 became 01:01:03:10), the reverse 108 early.
TEST_P(EditDeckTimeBase, InsertEditLandsOnTheTapesLabels)
{
    const TimeBaseCase c = GetParam();
    const std::string clip = out_ + "/reel1.avi";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=30000/1001:duration=2.1 "
                             "-c:v rawvideo -pix_fmt bgra '" + clip + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg could not make the clip";
    deck().SetPosition(DeckFrame(c.in, c.tapeType) - 1800);
    Start(EngineEdit::kInsertEdit, c.in, c.out, c.duration, 3);
    ASSERT_TRUE(caller_.waitEnd(40000)) << StatusText(engine_, -1);
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 2, 0}));
    EXPECT_EQ(StatusText(engine_, -1), "Finished");
    // The deck was given the labels themselves (it records from the in
    // point's frame to the one after the out point).
    const std::vector<std::string> sent = deck().Commands();
    auto preset = [&](const char* head, const char* label) {
        unsigned h = 0, m = 0, sec = 0, f = 0;
        char sep = 0;
        std::sscanf(label, "%u:%u:%u%c%u", &h, &m, &sec, &sep, &f);
        char frame[32];
        std::snprintf(frame, sizeof frame, "> %s %02u %02u %02u %02u ", head, f, sec, m, h);
        return std::any_of(sent.begin(), sent.end(), [&](const std::string& l) { return l.rfind(frame, 0) == 0; });
    };
    EXPECT_TRUE(preset("44 14", c.in)) << "in point " << c.in;
    EXPECT_TRUE(preset("44 15", c.afterOut)) << "out point " << c.afterOut;
    const edittest::Sent* play = media_.find(8);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->key3, DeckFrame(c.out, c.tapeType) - DeckFrame(c.in, c.tapeType) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tape, EditDeckTimeBase,
    ::testing::Values(TimeBaseCase{"NonDropTapeDropFramePreference", 2, true, "01:00:59:20", "01:01:01:20",
                                   "01:01:01:21", "00:00:02:01"},
                      TimeBaseCase{"DropFrameTapeNonDropPreference", 4, false, "01:00:59;20", "01:01:01;20",
                                   "01:01:01;21", "00:00:01;29"}),
    [](const ::testing::TestParamInfo<TimeBaseCase>& info) { return std::string(info.param.name); });

// An insert edit whose deck is stopped at its front panel while it records:
// the edit ends with the deck's reason and is not reported "Finished".
TEST_F(EditDeck, EditToTapeStoppedAtTheDeckEndsWithWhy)
{
    const std::string clip = out_ + "/reel1.avi";
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=30000/1001:duration=4.1 "
                             "-c:v rawvideo -pix_fmt bgra '" + clip + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0) << "ffmpeg could not make the clip";
    deck().SetPosition(int32_t(Frames("00:59:00:00")));
    const int32_t in = int32_t(Frames("01:00:10:00"));
    std::thread watcher([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (deck().Position() < in + 30 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        deck().FrontPanel("stop");
    });
    Start(EngineEdit::kInsertEdit, "01:00:10:00", "01:00:14:00", "00:00:04:01", 3);
    const bool ended = caller_.waitEnd(40000);
    watcher.join();
    ASSERT_TRUE(ended) << StatusText(engine_, -1);
    EXPECT_EQ(caller_.codes, (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(StatusText(engine_, -1), "Error Tape stopped");
    EXPECT_EQ(StatusText(engine_, 0), "Error (Tape stopped)");
}
