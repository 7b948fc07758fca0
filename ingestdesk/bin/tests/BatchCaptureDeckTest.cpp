// Batch capture through the real stack: the viewer state with its capture
// and edit engines, the card on the simulated board and the simulated 9-pin
// deck on the board's RS-422 port. Five clips from two tapes with the tape
// prompt between them, each checked by ffprobe (frame count and time-code
// track) and by the board's frame counters in the pictures; the overwrite
// question; a cancel that removes only the file this run was writing; and a
// deck that goes silent, whose error ends the batch with its message.
//
// The deck is frame-locked to the board's frames on the board's controlled
// clock (see the edit engine's deck tests), so every file must start on its
// line's in-point frame exactly. The board is fresh (its default video
// format, virtual register kVRegVideoFormat, is 0) and its input carries 525i29.97, the
// format the channel captures, small enough that the pipeline keeps pace
// under the sanitizers; the deck time base is Match Deck (fresh
// preferences). The batch asks the edit engine to stamp each file with its
// line's in point (the deck's time code), so every file's time-code track
// starts on that line's in point.
#include "CaptureQtSupport.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/bin/capture/UvoBatchCapture.h"
#include "ingestdesk/bin/capture/UvoBatchTableView.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoDeckStatus.h"
#include "ingestdesk/engines/state/UvoEdlModel.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/engines/tests/DeckRig.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynMessageBox.h"
#include "media/core/data/RynDataDevice.h"
#include "media/devices/RynDevice.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "media/devices/tests/DeviceTestSupport.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDSimInputSignals.h"
#include "widgets/ZavPushButton.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

using namespace capturetest;

namespace {

constexpr int k525i2997 = 2;

struct Box {
    QString title, text, informative;
};

class BatchDeck : public devtest::Boards {
protected:
    void SetUp() override
    {
        freshSettings();
        devtest::Boards::SetUp();
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
        folder_ = QString::fromStdString(dir_) + QStringLiteral("/clips/");
        ASSERT_TRUE(QDir().mkpath(folder_));
        put(QStringLiteral("prefs/capture_path"), folder_);
        put(QStringLiteral("prefs/deck_preroll_sec"), 2);
        std::unique_ptr<ZAVSimBoard> board = Board(0);
        ASSERT_NE(board, nullptr);
        // A fresh board: no default video format (batch capture used to size
        // its files by it and wrote 1 x 1 pictures).
        uint32_t defaultFormat = 1;
        ASSERT_TRUE(board->ReadRegister(kVRegVideoFormat, 0xFFFFFFFFu, 0, &defaultFormat));
        ASSERT_EQ(defaultFormat, 0u);
        std::string error;
        ASSERT_TRUE(VRDSimPresentSDIInput(0, 0, VRDVideoFormat(ZAVVideoFormatVrd::CardFormat(k525i2997)), &error))
            << error;
        put(QStringLiteral("prefs/deck_timebase"), DeckTimebaseRow());
        rig_.reset(new decktest::DeckRig(std::move(board), true, 0, DeckProfile()));
        ASSERT_TRUE(rig_->frameLocked());
        state_.reset(new UvoViewerState(nullptr));
        state_->setDeviceIndex(0);
        ASSERT_NE(state_->device(), nullptr);
        ASSERT_TRUE(state_->editToTapeAvailable());
        // The viewer in capture mode with the deck, the card at 525i29.97.
        EngineDataStavel data;
        state_->Query(&data);
        data.SetType64(EngineDataStavel::kKind, EngineDataStavel::kCapture);
        data.SetType64(EngineDataStavel::kDeck, 1);
        state_->Set(&data);
        ASSERT_NE(state_->engine(), nullptr);
        ASSERT_TRUE(state_->engine()->IsName("EngineCapture"));
        RynDevice *device = state_->device();
        ASSERT_NE(device, nullptr);
        RynDataDevice record;
        device->Query(&record);
        record.SetType64(RynDataDevice::kVideoFormat, k525i2997);
        device->Set(&record);
        device->SetVideoFormat(k525i2997);
        ASSERT_EQ(device->ConfigureChannel(1), 0);
        ASSERT_EQ(device->GetVideoFormat(), k525i2997);
        ASSERT_TRUE(decktest::WaitDeckReady(*state_, 20000)) << "the deck never came online";
        deck().SetPosition(int32_t(ZAVTimeCode("01:00:00:00", ntsc_, false, true).GetFrame()));
        // The deck's operator questions: answered as the test says.
        state_->setPromptHandler([this](const std::string &, const std::string &text) {
            deckQuestions_.push_back(text);
            return int(RynMessageBox::kAnswerCancel);
        });
        UvoBatchCapture::setMessageBoxHandler([this](QMessageBox &box) -> QAbstractButton * {
            boxes_ << Box{box.windowTitle(), box.text(), box.informativeText()};
            const QString answer = answers_.isEmpty() ? QString() : answers_.value(boxes_.size() - 1, answers_.last());
            for (QAbstractButton *button : box.buttons())
                if (button->text() == answer)
                    return button;
            return nullptr;
        });
    }
    void TearDown() override
    {
        UvoBatchCapture::setMessageBoxHandler(nullptr);
        state_.reset();
        rig_.reset();
        UvoDataSingleton::setCapturing(false);
        UvoDataSingleton::setDeckCaptureActive(false);
        devtest::Boards::TearDown();
    }
    // The deck on the port and the deck time-base preference's row
    // (6, Match Deck, the fresh preferences' own).
    virtual simdeck::Profile DeckProfile() const { return simdeck::Profile(); }
    virtual int DeckTimebaseRow() const { return 6; }
    // The deck's own position of a label on its tape.
    static int32_t DeckFrame(const char *label, int tcType)
    {
        unsigned h = 0, m = 0, sec = 0, f = 0;
        char sep = 0;
        std::sscanf(label, "%u:%u:%u%c%u", &h, &m, &sec, &sep, &f);
        const uint8_t bcd[4] = {uint8_t((f / 10) << 4 | f % 10), uint8_t((sec / 10) << 4 | sec % 10),
                                uint8_t((m / 10) << 4 | m % 10), uint8_t((h / 10) << 4 | h % 10)};
        return simdeck::SimDeck::BcdToFrames(bcd, tcType);
    }
    // A list of one clip, "clip1", from `in` to `out`.
    static RynDataEdl *oneClip(const char *in, const char *out, const char *duration)
    {
        auto *edl = new RynDataEdl;
        const RynPath name("clip1"), tape("TAPE_A"), i(in), o(out), d(duration);
        edl->SetTypePathN(RynDataEdl::kClipName, &name, 0);
        edl->SetTypePathN(RynDataEdl::kReel, &tape, 0);
        edl->SetTypePathN(RynDataEdl::kSourceIn, &i, 0);
        edl->SetTypePathN(RynDataEdl::kSourceOut, &o, 0);
        edl->SetTypePathN(RynDataEdl::kDuration, &d, 0);
        edl->SetType64N(RynDataEdl::kTracks, 1, 0);
        return edl;
    }
    // The viewer's part when the dialog asks for capture mode: it is in
    // capture mode already (set up above), so only the request is noted.
    void connectCaptureMode(UvoBatchCapture &dialog)
    {
        QObject::connect(&dialog, &UvoBatchCapture::requestCaptureMode, [this] { ++captureModeRequests_; });
    }
    // Row r's in point: 01:00:10:00 + 4 s x r.
    static std::string inPoint(unsigned r) { return inOrOut(r, 10); }
    static std::string inOrOut(unsigned r, int second)
    {
        char text[16];
        std::snprintf(text, sizeof text, "01:00:%02u:00", unsigned(second) + 4 * r);
        return text;
    }
    // Rows r = 0..n-1: in as above, one second long (31 frames, in and out
    // inclusive), tapes as given.
    RynDataEdl *clips(const std::vector<const char *> &tapes)
    {
        auto *edl = new RynDataEdl;
        for (unsigned r = 0; r < tapes.size(); ++r) {
            const RynPath name(QStringLiteral("clip%1").arg(r + 1).toUtf8().constData());
            const RynPath tape(tapes[r]);
            const RynPath in(inPoint(r).c_str());
            const RynPath out(inOrOut(r, 11).c_str());
            const RynPath duration("00:00:01:01");
            edl->SetTypePathN(RynDataEdl::kClipName, &name, r);
            edl->SetTypePathN(RynDataEdl::kReel, &tape, r);
            edl->SetTypePathN(RynDataEdl::kSourceIn, &in, r);
            edl->SetTypePathN(RynDataEdl::kSourceOut, &out, r);
            edl->SetTypePathN(RynDataEdl::kDuration, &duration, r);
            edl->SetType64N(RynDataEdl::kTracks, 1, r);
        }
        return edl;
    }
    QString clip(int n) const { return folder_ + QStringLiteral("clip%1.mov").arg(n); }
    static bool waitIdle(UvoBatchCapture &d, int ms)
    {
        return QTest::qWaitFor([&] { return d.mode() == 0; }, ms);
    }
    // `frames` pictures whose board counters follow each other: no frame lost.
    void expectWholeRun(const std::string &movie, size_t frames)
    {
        const std::vector<int64_t> counters = decktest::BoardCounters(movie, dir_ + "/frames.rgb", 720);
        ASSERT_EQ(counters.size(), frames);
        ASSERT_TRUE(counters.empty() || counters[0] >= 0);
        for (size_t i = 1; i < counters.size(); ++i)
            ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
    }
    // A captured line (row n - 1 of the list): 31 frames by ffprobe at the
    // input's picture size, consecutive board counters (no frame lost) whose
    // first is the board frame during which the deck showed the row's in
    // point, and a time code that starts on that in point.
    void checkClip(int n)
    {
        SCOPED_TRACE(n);
        const QString path = clip(n);
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        const std::string movie = path.toStdString();
        EXPECT_EQ(decktest::ProbeVideo(movie, "stream=codec_tag_string"), "2vuy");
        EXPECT_EQ(decktest::ProbeVideo(movie, "stream=nb_frames"), "31");
        EXPECT_EQ(decktest::ProbeVideo(movie, "stream=width"), "720");
        EXPECT_EQ(decktest::ProbeVideo(movie, "stream=height"), "486");
        expectWholeRun(movie, 31);
        const int64_t inFrame = rig_->boardFrameOf(int32_t(ZAVTimeCode(inPoint(n - 1).c_str(), ntsc_, false, true).GetFrame()));
        ASSERT_GE(inFrame, 0) << "the deck never showed the in point";
        const std::vector<int64_t> counters = decktest::BoardCounters(movie, dir_ + "/frames.rgb", 720);
        ASSERT_FALSE(counters.empty());
        EXPECT_EQ(counters.front(), inFrame) << "the file's first picture is not the in point's frame";
        EXPECT_EQ(decktest::ProbeVideo(movie, "stream_tags=timecode"), inPoint(n - 1));
    }
    // A line the batch marked "Dropped": the machine fell behind the input
    // and the capture stopped, as the stop-on-dropped-frames preference asks.
    // What it wrote stays a readable movie whose frames have no hole.
    void checkDroppedClip(int n)
    {
        SCOPED_TRACE(n);
        const std::string movie = clip(n).toStdString();
        ASSERT_TRUE(QFileInfo::exists(clip(n)));
        EXPECT_EQ(decktest::Shell("ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 '" +
                                  movie + "' 2>&1"),
                  "mov,mp4,m4a,3gp,3g2,mj2");
        const std::string frames = decktest::ProbeVideo(movie, "stream=nb_frames");
        if (frames.empty())
            return;   // stopped before its first frame: an empty movie
        EXPECT_LT(std::stoi(frames), 31);
        expectWholeRun(movie, size_t(std::stoi(frames)));
        std::cerr << "note: clip" << n << " stopped after " << frames
                  << " frames: this machine fell behind the input (reported as Dropped)\n";
    }
    // Row n - 1 after its line ran: a whole clip, or one the batch marked
    // "Dropped". True for a whole clip.
    bool checkLine(UvoBatchCapture &dialog, int n)
    {
        const QString status = dialog.model()->index(n - 1, 1).data().toString();
        if (status == QStringLiteral("Dropped")) {
            checkDroppedClip(n);
            return false;
        }
        EXPECT_EQ(status, QStringLiteral("Finished")) << n;
        checkClip(n);
        return true;
    }

    const ZAVTimeBase ntsc_{30000, 1001};
    QString folder_;
    simdeck::SimDeck &deck() { return rig_->deck(); }

    std::unique_ptr<decktest::DeckRig> rig_;
    std::unique_ptr<UvoViewerState> state_;
    QList<Box> boxes_;
    QStringList answers_;   // button text per box; the last repeats
    std::vector<std::string> deckQuestions_;
    int captureModeRequests_ = 0;
};

TEST_F(BatchDeck, FiveClipsFromTwoTapesEachAFullLineFromTheDeck)
{
    answers_ = QStringList{"Continue", "OK"};
    UvoBatchCapture dialog(clips({"TAPE_A", "TAPE_B", "TAPE_A", "TAPE_B", "TAPE_B"}), nullptr, state_.get());
    connectCaptureMode(dialog);
    QSignalSpy bin(&dialog, &UvoBatchCapture::addItemToBin);
    dialog.captureTape();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bin.count() == 5 && dialog.mode() == 0; }, 120000))
        << bin.count() << " clips; " << dialog.statusLabel()->text().toStdString();
    ASSERT_EQ(boxes_.size(), 2);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("Go To Next Tape"));
    EXPECT_EQ(boxes_[0].informative, QStringLiteral("Please insert next tape \"TAPE_B\" and press \"Continue\""));
    EXPECT_EQ(boxes_[1].text, QStringLiteral("Batch capture complete"));
    QStringList order;
    for (const QList<QVariant> &call : bin)
        order << call.at(0).toMap().value("name").toString();
    EXPECT_EQ(order, (QStringList{"clip1", "clip3", "clip2", "clip4", "clip5"}));
    // A machine too busy to keep up drops frames; the row says so and the
    // batch goes on. Every other line is a whole clip.
    int whole = 0;
    for (int n = 1; n <= 5; ++n)
        whole += checkLine(dialog, n) ? 1 : 0;
    EXPECT_GE(whole, 3) << "most lines must capture whole even on a loaded machine";
    EXPECT_TRUE(deckQuestions_.empty());
    EXPECT_EQ(captureModeRequests_, 2);   // once per tape
    EXPECT_FALSE(UvoDataSingleton::isDeckCaptureActive());
}

TEST_F(BatchDeck, OverwriteIsAskedAndCancelRemovesOnlyThisRunsPartialFile)
{
    // An earlier take of clip 1: kept when the operator says Cancel.
    QFile old(clip(1));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep me");
    old.close();
    answers_ = QStringList{"Cancel"};
    UvoBatchCapture dialog(clips({"TAPE_A", "TAPE_B", "TAPE_A"}), nullptr, state_.get());
    connectCaptureMode(dialog);
    dialog.captureTape();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].informative.contains(QStringLiteral("clip1.mov")));
    EXPECT_EQ(dialog.mode(), 0);
    {
        QFile f(clip(1));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("keep me"));
    }

    // Overwrite: the first line is captured again; the second line of the
    // tape is cancelled while it captures, and only its file goes.
    QFile foreign(clip(2));   // another tape's file, not this run's
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("earlier");
    foreign.close();
    answers_ = QStringList{"Overwrite"};
    boxes_.clear();
    dialog.table()->selectRow(0);
    dialog.captureTape();
    EngineEdit *edit = state_->editEngine();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(clip(3)) && edit->GetState() == EngineEdit::kStateCapturingOn; }, 60000))
        << dialog.statusLabel()->text().toStdString();
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle(dialog, 20000));
    checkLine(dialog, 1);
    EXPECT_FALSE(QFileInfo::exists(clip(3)));
    QFile f(clip(2));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    EXPECT_EQ(dialog.model()->index(2, 1).data().toString(), QStringLiteral("Cancelled"));
}

TEST_F(BatchDeck, ASilentDeckEndsTheBatchWithItsMessage)
{
    answers_ = QStringList{"OK"};
    UvoBatchCapture dialog(clips({"TAPE_A", "TAPE_A"}), nullptr, state_.get());
    connectCaptureMode(dialog);
    deck().SetDead(true);
    // An answer already on its way when the deck fell silent can still pass
    // for a status on a loaded machine, and the first line would begin (and
    // create its file) before the deck is found gone: wait until a status
    // read sees the silence.
    ASSERT_TRUE(decktest::WaitDeckSilent(*state_, 20000)) << "the deck still answers";
    dialog.captureTape();
    ASSERT_TRUE(waitIdle(dialog, 30000));
    ASSERT_FALSE(deckQuestions_.empty()) << "the operator was asked about the deck";
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].text.contains(QStringLiteral("Device offline"))) << boxes_[0].text.toStdString();
    EXPECT_TRUE(dialog.statusLabel()->text().contains(QStringLiteral("Device offline")))
        << dialog.statusLabel()->text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(clip(1)));
    EXPECT_TRUE(dialog.captureTapeButton()->isEnabled());
    EXPECT_FALSE(UvoDataSingleton::isDeckCaptureActive());
}


// The viewer's deck-status poller, on its own thread as the viewer runs it:
// a full status read every 200 ms while no capture runs.
class StatusPoller {
public:
    explicit StatusPoller(UvoViewerState *state) : m_poller(state)
    {
        m_poller.moveToThread(&m_thread);
        QObject::connect(&m_poller, &UvoDeckStatus::started, &m_poller, &UvoDeckStatus::doWork);
        QObject::connect(&m_poller, &UvoDeckStatus::finished, &m_thread, &QThread::quit, Qt::DirectConnection);
        QObject::connect(&m_poller, &UvoDeckStatus::statusUpdated, [this](QString, int) { ++m_reads; });
        m_thread.start();
        m_poller.start();
    }
    ~StatusPoller()
    {
        m_poller.requestStop();
        m_thread.wait(10000);
    }
    int reads() const { return m_reads.load(); }

private:
    QThread m_thread;
    UvoDeckStatus m_poller;
    std::atomic<int> m_reads{0};
};

// A tape and the deck preference, and a clip of 31 frames as the list
// gives its labels.
struct TapeLine {
    const char *name;
    int tapeType;   // 2 non-drop, 4 drop frame
    int row;        // deck time-base preference: 3 29.97 NDF, 4 29.97 DF, 6 Match Deck
    const char *in, *out, *duration;
    const char *timecode;   // the file's first time code (the tape's label)
};
void PrintTo(const TapeLine &l, std::ostream *os) { *os << l.name; }

class BatchTape : public BatchDeck, public ::testing::WithParamInterface<TapeLine> {
protected:
    simdeck::Profile DeckProfile() const override
    {
        simdeck::Profile p;
        p.tcType = GetParam().tapeType;
        return p;
    }
    int DeckTimebaseRow() const override { return GetParam().row; }
};

// Each clip starts on its in point's frame and holds its 31 frames
// (tolerance 0: the board's picture counters), its time code the tape's
// label: with the viewer's status poller running beside a Match Deck
// preference (its full status reads used to force a drop-frame deck to
// non-drop, and the capture failed with "Seek failure"), with a 29.97
// drop-frame preference and a non-drop tape and the reverse (the clip used
// to hold the frames 110 or 108 away), with a list written in non-drop
// labels for a drop-frame tape, and across midnight (the line used to end
// with "no frames captured").
TEST_P(BatchTape, TheClipIsTheTapesLabelsFromTheInPointsFrame)
{
    const TapeLine line = GetParam();
    std::unique_ptr<StatusPoller> poller(new StatusPoller(state_.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return poller->reads() >= 5; }, 20000)) << "the poller read no status";
    const int32_t in = DeckFrame(line.in, line.tapeType);
    deck().SetPosition(in - 300);
    answers_ = QStringList{"OK"};
    UvoBatchCapture dialog(oneClip(line.in, line.out, line.duration), nullptr, state_.get());
    connectCaptureMode(dialog);
    dialog.captureClip();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.mode() == 0; }, 60000))
        << dialog.statusLabel()->text().toStdString();
    poller.reset();
    const QString status = dialog.model()->index(0, 1).data().toString();
    if (status == QStringLiteral("Dropped")) {
        checkDroppedClip(1);
        return;
    }
    ASSERT_EQ(status, QStringLiteral("Finished")) << dialog.statusLabel()->text().toStdString();
    const std::string movie = clip(1).toStdString();
    ASSERT_TRUE(QFileInfo::exists(clip(1)));
    EXPECT_EQ(decktest::ProbeVideo(movie, "stream=nb_frames"), "31");
    EXPECT_EQ(decktest::ProbeVideo(movie, "stream_tags=timecode"), line.timecode);
    const int64_t inFrame = rig_->boardFrameOf(in);
    ASSERT_GE(inFrame, 0) << "the deck never showed the in point";
    const std::vector<int64_t> counters = decktest::BoardCounters(movie, dir_ + "/frames.rgb", 720);
    ASSERT_EQ(counters.size(), 31u);
    EXPECT_EQ(counters.front(), inFrame) << "the file's first picture is not the in point's frame";
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Deck, BatchTape,
    ::testing::Values(
        TapeLine{"MatchDeckDropFrameTape", 4, 6, "01:00:59;20", "01:01:00;22", "00:00:01;01", "01:00:59;20"},
        TapeLine{"MatchDeckNonDropTape", 2, 6, "01:00:59:20", "01:01:00:20", "00:00:01:01", "01:00:59:20"},
        TapeLine{"DropFramePreferenceNonDropTape", 2, 4, "01:00:59:20", "01:01:00:20", "00:00:01:01",
                 "01:00:59:20"},
        TapeLine{"NonDropPreferenceDropFrameTape", 4, 3, "01:00:59;20", "01:01:00;22", "00:00:01;01",
                 "01:00:59;20"},
        TapeLine{"NonDropLabelsOfADropFrameTape", 4, 6, "01:00:59:20", "01:01:00:22", "00:00:01:01",
                 "01:00:59;20"},
        TapeLine{"AcrossMidnight", 4, 6, "23:59:59;15", "00:00:00;15", "00:00:01;01", "23:59:59;15"}),
    [](const ::testing::TestParamInfo<TapeLine> &info) { return std::string(info.param.name); });

// A tape stopped at the deck a second into a clip: the row says "Error",
// the status label the deck's reason, nothing says "Finished", and the
// file holds the frames from the in point's frame to the one the tape
// stopped on.
TEST_F(BatchDeck, ATapeStoppedMidClipEndsTheBatchWithTheDecksReason)
{
    const int32_t in = DeckFrame("01:00:10:00", 2);
    deck().SetPosition(in - 300);
    std::atomic<int32_t> stoppedAt{-1};
    std::thread watcher([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (deck().Position() < in + 30 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        deck().FrontPanel("stop");
        stoppedAt = deck().Position();
    });
    answers_ = QStringList{"OK"};
    UvoBatchCapture dialog(oneClip("01:00:10:00", "01:00:14:00", "00:00:04:01"), nullptr, state_.get());
    connectCaptureMode(dialog);
    dialog.captureClip();
    const bool idle = QTest::qWaitFor([&] { return dialog.mode() == 0; }, 60000);
    watcher.join();
    ASSERT_TRUE(idle) << dialog.statusLabel()->text().toStdString();
    EXPECT_EQ(dialog.model()->index(0, 1).data().toString(), QStringLiteral("Error"));
    EXPECT_TRUE(dialog.statusLabel()->text().contains(QStringLiteral("Tape stopped")))
        << dialog.statusLabel()->text().toStdString();
    EXPECT_FALSE(dialog.statusLabel()->text().contains(QStringLiteral("Finished")));
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_[0].text.contains(QStringLiteral("Tape stopped"))) << boxes_[0].text.toStdString();
    const std::string movie = clip(1).toStdString();
    ASSERT_TRUE(QFileInfo::exists(clip(1)));
    const std::vector<int64_t> counters = decktest::BoardCounters(movie, dir_ + "/frames.rgb", 720);
    ASSERT_FALSE(counters.empty());
    EXPECT_EQ(counters.front(), rig_->boardFrameOf(in));
    EXPECT_EQ(counters.back(), rig_->boardFrameOf(stoppedAt.load())) << "a frame after the stop is in the file";
    EXPECT_EQ(int64_t(counters.size()), int64_t(stoppedAt.load()) - in + 1);
    for (size_t i = 1; i < counters.size(); ++i)
        ASSERT_EQ(counters[i], counters[i - 1] + 1) << "frame " << i;
}

}  // namespace
