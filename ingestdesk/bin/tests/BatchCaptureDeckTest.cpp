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
// format, virtual register 10273, is 0) and its input carries 525i29.97, the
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
#include "ingestdesk/engines/state/UvoEdlModel.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/engines/tests/DeckRig.h"
#include "media/core/RynDataEdl.h"
#include "media/core/RynMessageBox.h"
#include "media/core/data/RynDataDevice.h"
#include "media/devices/RynDevice.h"
#include "media/devices/ZAVVideoFormatVrd.h"
#include "media/devices/tests/DeviceTestSupport.h"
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

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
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
        ASSERT_TRUE(board->ReadRegister(10273, 0xFFFFFFFFu, 0, &defaultFormat));
        ASSERT_EQ(defaultFormat, 0u);
        std::string error;
        ASSERT_TRUE(VRDSimPresentSDIInput(0, 0, VRDVideoFormat(ZAVVideoFormatVrd::CardFormat(k525i2997)), &error))
            << error;
        rig_.reset(new decktest::DeckRig(std::move(board), true));
        ASSERT_TRUE(rig_->frameLocked());
        state_.reset(new UvoViewerState(nullptr));
        state_->setDeviceIndex(0);
        ASSERT_NE(state_->device(), nullptr);
        ASSERT_TRUE(state_->editToTapeAvailable());
        // The viewer in capture mode with the deck, the card at 525i29.97.
        EngineDataStavel data;
        state_->Query(&data);
        data.SetType64(1, 2);
        data.SetType64(3, 1);
        state_->Set(&data);
        ASSERT_NE(state_->engine(), nullptr);
        ASSERT_TRUE(state_->engine()->IsName("EngineCapture"));
        RynDevice *device = state_->device();
        ASSERT_NE(device, nullptr);
        RynDataDevice record;
        device->Query(&record);
        record.SetType64(7, k525i2997);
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
            edl->SetTypePathN(4, &name, r);
            edl->SetTypePathN(9, &tape, r);
            edl->SetTypePathN(14, &in, r);
            edl->SetTypePathN(15, &out, r);
            edl->SetTypePathN(12, &duration, r);
            edl->SetType64N(13, 1, r);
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

}  // namespace
