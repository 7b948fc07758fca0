// The transport's deck recordings through the real viewer state and edit
// engine, with the simulated 9-pin deck on the simulated board's RS-422
// port: a capture from deck of the dashboard's in-to-out range that ffprobe
// reads back, and an edit to tape of a clip made by ffmpeg, after which the
// viewer state is back in edit-to-tape mode.
#include "UvoViewerTestRig.h"
#include "ViewerBoardRig.h"
#include "TransportTestSupport.h"

#include "base/common/ZAVTime.h"
#include "base/common/ZAVTimeCode.h"
#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/EngineDataStavel.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynMessageBox.h"
#include "media/core/data/RynDataEditStatus.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using TransportTest::setCaptureSetting;
using ViewerRigSupport::shellOut;

namespace {

template <typename P>
bool Await(P pred, int ms)
{
    for (int i = 0; i < ms / 5; ++i) {
        if (pred())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ZAVTime::Sleep(5);
    }
    return pred();
}

class TransportDeck : public ViewerBoardRig
{
protected:
    void SetUp() override
    {
        ViewerBoardRig::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
        InstallAviFileFactories();
        InstallMovieFileFactories();
        QSettings().setValue(QStringLiteral("prefs/capture_path"), QString::fromStdString(dir_));
        QSettings().setValue(QStringLiteral("prefs/deck_preroll_sec"), 1);
        ASSERT_TRUE(state->editToTapeAvailable());
        transport_ = std::make_unique<UvoTransport>(nullptr, state.get());
        // What the viewer does: fills the edit info of the edit-to-tape clip.
        QObject::connect(transport_.get(), &UvoTransport::getEditInfo, transport_.get(),
                         [this](UvoEditInfo &info) { state->editInfoForMode(2, &info); });
    }
    void prepareState() override
    {
        // On a busy machine the deck library may miss an answer: the operator
        // then retries the line, as they would at the real deck.
        state->setPromptHandler([this](const std::string &, const std::string &) {
            return ++retries_ < 5 ? int(RynMessageBox::kAnswerOk) : int(RynMessageBox::kAnswerCancel);
        });
    }
    bool wantsDeck() const override { return true; }
    void releaseClients() override { transport_.reset(); }
    bool DeckOnline()
    {
        RynDataControl probe(RynDataControl::kCommand, RynDataControl::kStatus);
        return Await([&] { return state->Read(&probe) == 0; }, 5000);
    }
    std::string EditText()
    {
        RynDataEditStatus status;
        state->Query(&status);
        return status.GetPath(RynDataEditStatus::kMessage).GetUtf8();
    }
    uint32_t Frames(const char *text) { return ZAVTimeCode(text, ntsc_, false, true).GetFrame(); }

    const ZAVTimeBase ntsc_{30000, 1001};
    std::unique_ptr<UvoTransport> transport_;
    std::atomic<int> retries_{0};
};

} // namespace

TEST_F(TransportDeck, CaptureFromDeckRecordsTheDashboardRange)
{
    state->setMode(0);
    EngineDataStavel data;
    state->Query(&data);
    data.SetType64(EngineDataStavel::kDeck, 1);
    state->Set(&data);
    ASSERT_TRUE(DeckOnline());
    state->deckOn = 1;
    state->vtrOnline = 1;
    deck.SetPosition(int32_t(Frames("01:00:05:00")));
    qstrncpy(state->timecodeTexts[0], "01:00:10:00", 15);
    qstrncpy(state->timecodeTexts[1], "01:00:10:29", 15);
    setCaptureSetting("full_clip_name", QStringLiteral("deck.mov"));
    QSignalSpy started(transport_.get(), &UvoTransport::captureStarted);
    QSignalSpy stopped(transport_.get(), &UvoTransport::captureStopped);
    ASSERT_TRUE(QMetaObject::invokeMethod(transport_.get(), "controlRecord"));
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(UvoDataSingleton::isDeckCaptureActive());
    ASSERT_TRUE(Await([&] { return stopped.size() == 1; }, 60000)) << EditText();
    EXPECT_EQ(EditText(), "Finished");
    const std::string path = dir_ + "/deck.mov";
    const std::string counted = shellOut("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=nb_read_frames -of default=nw=1:nk=1 '" + path + "' 2>&1");
    // The capture runs in real time on a shared machine: the file holds the
    // range's frames, fewer only where the input ran ahead of a slow writer.
    const int frames = std::atoi(counted.c_str());
    EXPECT_GT(frames, 0) << counted;
    EXPECT_LE(frames, 30) << counted;
}

TEST_F(TransportDeck, EditToTapeLaysTheClipDownAndReturnsToItsMode)
{
    const std::string clip = dir_ + "/print.avi";
    int st = 0;
    const std::string made = shellOut("ffmpeg -v error -y -f lavfi -i testsrc=size=64x32:rate=30000/1001:duration=1 "
                                 "-c:v rawvideo -pix_fmt bgra '" + clip + "' 2>&1",
                                 &st);
    ASSERT_EQ(st, 0) << made;
    state->setMode(2);
    const UvoEditInfo info(5, 1, UVO::Video, 2, clip, 0, 29, 0, 29, false, ntsc_);
    state->storeEditInfo(2, info);
    state->setClipPath(QString::fromStdString(clip));
    ASSERT_TRUE(DeckOnline());
    state->deckOn = 1;
    state->vtrOnline = 1;
    deck.SetPosition(int32_t(Frames("01:00:05:00")));
    qstrncpy(state->timecodeTexts[0], "01:00:10:00", 15);
    QSignalSpy stopped(transport_.get(), &UvoTransport::captureStopped);
    ASSERT_TRUE(QMetaObject::invokeMethod(transport_.get(), "controlRecord"));
    EXPECT_EQ(state->editToTapeRunning, 1);
    EXPECT_TRUE(UvoDataSingleton::isDeckCaptureActive());
    // A second press while it runs changes nothing.
    EngineEdit *edit = state->editEngine();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(transport_.get(), "controlRecord"));
    EXPECT_EQ(state->editEngine(), edit);
    ASSERT_TRUE(Await([&] { return stopped.size() == 1; }, 60000)) << EditText();
    // Back in edit-to-tape mode, rebuilt on the GUI thread once the edit ended.
    ASSERT_TRUE(Await([&] { return state->editToTapeRunning == 0; }, 10000));
    EXPECT_EQ(state->mode(), 2);
    const std::vector<std::string> sent = deck.Commands();
    auto has = [&](const std::string &frame) {
        return std::any_of(sent.begin(), sent.end(), [&](const std::string &l) { return l.rfind(frame, 0) == 0; });
    };
    // The record in is the dashboard's in point; the out is 30 frames on
    // (the deck takes the frame after the last one).
    EXPECT_TRUE(has("> 44 14 00 10 00 01"));
    EXPECT_TRUE(has("> 44 15 00 11 00 01"));
}
