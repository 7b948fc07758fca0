// The end of a take on the simulated board, its clock stepped one frame at a
// time so that the frames offered are known exactly: a stop that finishes in
// the background returns at once, refuses a new start until the file is
// closed, then answers on the building thread; the file holds every frame
// read before the stop (frame counters from the pictures' bar codes, read by
// ffmpeg). The end of the process while a take runs (UvoTeardown) finishes
// the take the same way and joins the engine.
#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/EngineCapture.h"
#include "ingestdesk/engines/state/UvoTeardown.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataMedia.h"
#include "media/devices/tests/DeviceTestSupport.h"
#include "media/formats/movie/MovieFileFactories.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "viewer-state-take-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        const int st = pclose(p);
        if (status)
            *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// frames=N first=A last=B offered=.. dropped=.. gaps=.. unreadable=.. of the
// movie, from the bar codes the board draws.
std::string Counters(const std::string& movie)
{
    return Shell(std::string(ZAV_PYTHON) + " '" ZAV_TEST_DIR "/../../../../scripts/frame-counters.py' '" + movie +
                 "' 2>&1");
}

class ViewerTake : public devtest::Boards {
protected:
    void SetUp() override
    {
        EnsureApp();
        devtest::Boards::SetUp();
        InstallMovieFileFactories();
        board_ = Board(0);
        ASSERT_NE(board_, nullptr);
        ASSERT_TRUE(board_->SetClockControlled(true));
        state_.reset(new UvoViewerState(nullptr));
        state_->setMode(UvoViewerState::kCapture);
        state_->setDeviceIndex(0);
        ASSERT_NE(state_->device(), nullptr);
        ASSERT_TRUE(state_->captureAvailable());
        ASSERT_NE(dynamic_cast<EngineCapture*>(state_->engine()), nullptr);
    }
    void TearDown() override
    {
        state_.reset();
        board_.reset();
        devtest::Boards::TearDown();
    }
    int64_t Status(int key)
    {
        RynDataFrameworkStatus status;
        state_->Query(&status);
        return status.Get64(key);
    }
    // A take as the transport starts one: clip, its media, the start.
    void StartTake(const std::string& path)
    {
        state_->setClipPath(QString::fromStdString(path));
        RynDataClip clip;
        state_->Query(&clip);
        clip.SetType64(RynDataClip::kFrameDigits, 8);
        state_->Set(&clip);
        RynDataMedia media;
        state_->Query(&media);
        media.SetType64(RynDataMedia::kVideoCode, RynFourcc::Code("v210"));
        media.SetType64(RynDataMedia::kWidth, 1920);
        media.SetType64(RynDataMedia::kHeight, 1080);
        media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(30000, 1001));
        media.SetType64(RynDataMedia::kFieldMode, 2);
        ASSERT_EQ(state_->Set(&media), 0);
        // Frames read before the start are not the take's: the start comes
        // once they are read (the first may carry time code 0, the status's
        // own value before any frame).
        Offer(3, 1);
        RynDataControl start(RynDataControl::kCommand, RynDataControl::kStart);
        start.SetType64(RynDataControl::kArgument, -1);
        ASSERT_EQ(state_->Write(&start), 0);
    }
    // The board offers `frames` frames one at a time; each is read before
    // the next comes (the first `unseen` may go unnoticed).
    void Offer(int frames, int unseen = 0)
    {
        for (int i = 0; i < frames; ++i) {
            const int64_t before = Status(RynDataFrameworkStatus::kValue0);
            board_->AdvanceFrames(0, 1);
            for (int w = 0; w < (i < unseen ? 500 : 5000) && Status(RynDataFrameworkStatus::kValue0) == before; ++w)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (i >= unseen) {
                ASSERT_NE(Status(RynDataFrameworkStatus::kValue0), before) << "frame " << i << " was not read";
            }
        }
    }

    std::unique_ptr<ZAVSimBoard> board_;
    std::unique_ptr<UvoViewerState> state_;
};

constexpr int kFrames = 12;

} // namespace

TEST_F(ViewerTake, AStopInTheBackgroundKeepsEveryFrameReadBeforeIt)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const std::string path = dir_ + "/take.mov";
    StartTake(path);
    Offer(kFrames);

    int answered = -1;
    QThread* answeredOn = nullptr;
    ASSERT_TRUE(state_->stopCaptureInBackground([&](int result) {
        answered = result;
        answeredOn = QThread::currentThread();
    }));
    // Until its answer has run on this thread the take holds the engine:
    // another start and another background stop are refused.
    EXPECT_TRUE(state_->finishingTake());
    RynDataControl again(RynDataControl::kCommand, RynDataControl::kStart);
    again.SetType64(RynDataControl::kArgument, -1);
    EXPECT_EQ(state_->Write(&again), UvoViewerState::kTakeStillFinishing);
    EXPECT_FALSE(state_->stopCaptureInBackground([](int) {}));
    // The take's clip has left the state.
    RynDataClip clip;
    EXPECT_EQ(state_->Query(&clip), 3);

    QElapsedTimer t;
    t.start();
    while (answered < 0 && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(answered, 0) << "the background stop did not answer";
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_FALSE(state_->finishingTake());

    const std::string counted = Counters(path);
    EXPECT_NE(counted.find("frames=" + std::to_string(kFrames) + " "), std::string::npos) << counted;
    EXPECT_NE(counted.find(" dropped=0 gaps=0 unreadable=0"), std::string::npos) << counted;

    // The engine previews on and takes the next take.
    const std::string next = dir_ + "/next.mov";
    StartTake(next);
    Offer(3);
    RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
    EXPECT_EQ(state_->Write(&stop), 0);
    const std::string second = Counters(next);
    EXPECT_NE(second.find("frames=3 "), std::string::npos) << second;
}

// The process ends while a take runs (a library's exit(), the display
// gone): the teardown list closes the state, which writes the take to its
// last frame read and joins the engine first.
TEST_F(ViewerTake, TheEndOfTheProcessFinishesARunningTake)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const std::string path = dir_ + "/ended.mov";
    StartTake(path);
    Offer(kFrames);
    ASSERT_TRUE(UvoTeardown::pending());
    UvoTeardown::finishAll();
    EXPECT_EQ(state_->engine(), nullptr);
    EXPECT_FALSE(UvoTeardown::pending());
    const std::string counted = Counters(path);
    EXPECT_NE(counted.find("frames=" + std::to_string(kFrames) + " "), std::string::npos) << counted;
    EXPECT_NE(counted.find(" dropped=0 gaps=0 unreadable=0"), std::string::npos) << counted;
}

// A take still finishing in the background when the state closes is
// finished before the engine goes.
TEST_F(ViewerTake, ClosingWaitsForATakeFinishingInTheBackground)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    const std::string path = dir_ + "/closed.mov";
    StartTake(path);
    Offer(kFrames);
    ASSERT_TRUE(state_->stopCaptureInBackground([](int) {}));
    state_->Close();
    EXPECT_EQ(state_->engine(), nullptr);
    const std::string counted = Counters(path);
    EXPECT_NE(counted.find("frames=" + std::to_string(kFrames) + " "), std::string::npos) << counted;
    QCoreApplication::processEvents();
}
