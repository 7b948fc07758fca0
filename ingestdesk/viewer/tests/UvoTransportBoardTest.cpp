// The transport through the real viewer state and engines on a simulated
// board run on its stepped clock: a crash record of the board's input that
// ffprobe reads back frame for frame, and a clip made by ffmpeg moved by
// play, pause, steps, the shuttle ladder, scrubbing, go-to, cueing, the
// marks and looping.
#include "TransportTestSupport.h"
#include "UvoViewerTestRig.h"
#include "ViewerBoardRig.h"

#include "base/common/ZAVTime.h"
#include "base/common/ZAVTimeBase.h"
#include "base/common/ZAVTimeCode.h"
#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/engines/UvoEditInfoMeta.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoFrameSlider.h"
#include "ingestdesk/viewer/UvoTransport.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/formats/captions/CaptionFileFactories.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "sdk/src/CVRDCard.h"
#include "widgets/ZavPushButton.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using TransportTest::setCaptureSetting;
using ViewerRigSupport::shellOut;

namespace {

template <typename P>
bool WaitFor(P pred, int ms = 10000)
{
    for (int i = 0; i < ms / 2; ++i) {
        if (pred())
            return true;
        QCoreApplication::processEvents();
        ZAVTime::Sleep(2);
    }
    return pred();
}

class TransportBoard : public ViewerBoardRig
{
protected:
    void SetUp() override
    {
        ViewerBoardRig::SetUp();
        if (HasFatalFailure())
            return;
        InstallMovieFileFactories();
        QSettings().setValue(QStringLiteral("prefs/capture_path"), QString::fromStdString(dir_));
        transport_ = std::make_unique<UvoTransport>(nullptr, state.get());
    }
    void prepareState() override { ASSERT_TRUE(board->SetClockControlled(true)); }
    void releaseClients() override { transport_.reset(); }
    int64_t Status(int key)
    {
        RynDataFrameworkStatus status;
        state->Query(&status);
        return status.Get64(key);
    }
    int64_t Queued()
    {
        RynDataDevice device;
        state->Query(&device);
        return device.Get64(RynDataDevice::kFramesWaiting);
    }

    // Names the capture's file and presses the record button, as a user does.
    void PressRecord(const char *fileName)
    {
        setCaptureSetting("full_clip_name", QString::fromLatin1(fileName));
        QSignalSpy started(transport_.get(), &UvoTransport::captureStarted);
        ZavPushButton *record = transport_->findChild<ZavPushButton *>(QStringLiteral("recordButton"));
        ASSERT_NE(record, nullptr);
        record->setEnabled(true);
        record->click();
        ASSERT_EQ(started.size(), 1);
    }
    // Steps the board's input on until the running capture has written at
    // least `frames` frames, lets those read reach the file and stops it;
    // answers the frames written (0 when the capture never got there).
    int64_t CaptureAndStop(int64_t frames)
    {
        // One input frame at a time; each is read before the next comes.
        for (int step = 0; step < 3 * frames && Status(RynDataFrameworkStatus::kPosition) < frames; ++step) {
            const int64_t before = Status(RynDataFrameworkStatus::kValue0);
            if (!board->AdvanceFrames(0, 1))
                break;
            WaitFor([&] { return Status(RynDataFrameworkStatus::kValue0) != before; }, 2000);
        }
        const bool reached = WaitFor([&] { return Status(RynDataFrameworkStatus::kPosition) >= frames; });
        // The clock stands still: let the frames already read reach the file.
        int64_t written = Status(RynDataFrameworkStatus::kPosition);
        for (int calm = 0; calm < 25;) {
            ZAVTime::Sleep(20);
            const int64_t now = Status(RynDataFrameworkStatus::kPosition);
            calm = now == written ? calm + 1 : 0;
            written = now;
        }
        RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
        state->Write(&stop);
        return reached ? written : 0;
    }

    std::unique_ptr<UvoTransport> transport_;
};

} // namespace

TEST_F(TransportBoard, CrashRecordOfTheInputReadsBackFrameForFrame)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    state->setMode(0);
    PressRecord("crash.mov");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(UvoDataSingleton::isCapturing());
    const std::string path = dir_ + "/crash.mov";
    EXPECT_EQ(state->currentClipPath().toStdString(), path);
    constexpr int64_t kFrames = 24;
    const int64_t written = CaptureAndStop(kFrames);
    const std::string counted = shellOut("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                      "stream=nb_read_frames -of default=nw=1:nk=1 '" + path + "' 2>&1");
    EXPECT_EQ(counted, std::to_string(written));
    EXPECT_GE(written, kFrames);
}

namespace {

// The card at a rate other than 29.97 drop frame (as the device panel sets
// it), captions on: the side caption files must run at the capture's rate.
struct CaptionRateCase {
    const char *name;
    VRDVideoFormat board;
    const char *mccRate;    // the MCC's "Time Code Rate" line
    int64_t rate, duration; // the capture's frame rate
};

void PrintTo(const CaptionRateCase &c, std::ostream *os)
{
    *os << c.name;
}

class TransportCaptionRate : public TransportBoard, public ::testing::WithParamInterface<CaptionRateCase>
{
protected:
    void prepareState() override
    {
        TransportBoard::prepareState();
        InstallCaptionFileFactories();
        QSettings().setValue(QStringLiteral("prefs/enable_closed_captioning"), 1);
    }
    // Sets the card's format as the device panel does, then enters capture
    // mode, which opens the device on it.
    void CaptureModeAt(VRDVideoFormat format)
    {
        {
            CVRDCard card(0);
            ASSERT_TRUE(card.IsOpen());
            ASSERT_TRUE(card.SetVideoFormat(format, false, true));
        }
        state->setMode(0);
    }
};

std::string FirstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace

TEST_P(TransportCaptionRate, SideCaptionFilesAreTimedAtTheCaptureRate)
{
    ZAV_NEED_TOOLS("ffprobe");
    const CaptionRateCase &c = GetParam();
    const ZAVTimeBase rate(c.rate, c.duration);
    CaptureModeAt(c.board);
    RynDataDevice device;
    state->Query(&device);
    ASSERT_EQ(ZAVVideoFormat(int(device.Get64(RynDataDevice::kVideoFormat))).GetTimeBase().GetFrameTimeScale(), c.rate);
    ASSERT_EQ(ZAVVideoFormat(int(device.Get64(RynDataDevice::kVideoFormat))).GetTimeBase().GetFrameDuration(),
              c.duration);
    // Six seconds into the input: a label counted at 30 drop frame would
    // differ from the movie's by a second.
    ASSERT_TRUE(board->AdvanceFrames(0, uint32_t(6 * c.rate / c.duration)));
    PressRecord("cc.mov");
    if (HasFatalFailure())
        return;
    ASSERT_GE(CaptureAndStop(12), 12);

    // The rate line, and the first label at the movie's own first time code.
    std::string mcc;
    {
        std::ifstream in(dir_ + "/cc.mcc", std::ios::binary);
        ASSERT_TRUE(in.good()) << "no caption file beside the movie";
        std::ostringstream all;
        all << in.rdbuf();
        mcc = all.str();
    }
    EXPECT_NE(mcc.find(std::string("\nTime Code Rate=") + c.mccRate + "\n"), std::string::npos) << mcc;
    std::string label;
    std::istringstream lines(mcc);
    for (std::string line; label.empty() && std::getline(lines, line);)
        if (!line.empty() && isdigit(static_cast<unsigned char>(line[0])))
            label = line.substr(0, line.find('\t'));
    ASSERT_FALSE(label.empty()) << mcc;
    std::string movieCode = FirstLine(shellOut("ffprobe -v error -show_entries stream_tags=timecode "
                                               "-of default=nw=1:nk=1 '" + dir_ + "/cc.mov' 2>&1"));
    ASSERT_EQ(movieCode.size(), 11u) << movieCode;
    const bool drop = movieCode[8] == ';';
    movieCode[8] = ':';   // the caption file writes every label with ':'
    EXPECT_EQ(label, movieCode);

    // ffmpeg places the caption packets one a frame from the movie's first
    // frame on. Above 30 frames a second both count every frame (frame
    // numbers 00 to 59 at 59.94), not frame pairs.
    std::istringstream times(shellOut("ffprobe -v error -show_entries packet=pts_time -of csv=p=0 '" + dir_ +
                                      "/cc.mcc' 2>&1"));
    const int64_t first = ZAVTimeCode(movieCode.c_str(), rate, drop, false).GetFrame();
    const double frame = double(c.duration) / double(c.rate);
    int64_t packets = 0;
    for (std::string pts; std::getline(times, pts) && packets < 12; ++packets)
        EXPECT_NEAR(std::atof(pts.c_str()), double(first + packets) * frame, 0.5 * frame)
            << "packet " << packets << " ffprobe: " << pts << ", movie " << movieCode;
    EXPECT_EQ(packets, 12) << "caption packets read by ffprobe";
}

INSTANTIATE_TEST_SUITE_P(Rates, TransportCaptionRate,
                         ::testing::Values(CaptionRateCase{"1080i50", VRD_FORMAT_1080i_5000, "25", 25000, 1000},
                                           CaptionRateCase{"1080p25", VRD_FORMAT_1080p_2500, "25", 25000, 1000},
                                           CaptionRateCase{"720p59_94", VRD_FORMAT_720p_5994, "60DF", 60000, 1001},
                                           CaptionRateCase{"720p50", VRD_FORMAT_720p_5000, "50", 50000, 1000}),
                         [](const ::testing::TestParamInfo<CaptionRateCase> &info) {
                             return std::string(info.param.name);
                         });

namespace {

// A file clip in the playback mode of the same viewer state.
class TransportPlayback : public TransportBoard
{
protected:
    static constexpr int kClipFrames = 40;

    void SetUp() override
    {
        TransportBoard::SetUp();
        ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
        movie_ = dir_ + "/clip.mov";
        int st = 0;
        const std::string out =
            shellOut("ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30000/1001 -frames:v " +
                      std::to_string(kClipFrames) + " -c:v rawvideo -pix_fmt uyvy422 -tag:v 2vuy '" + movie_ +
                      "' 2>&1",
                  &st);
        ASSERT_EQ(st, 0) << out;
        state->setMode(1);
        const UvoEditInfo clip(5, 1, UVO::Video, 1, movie_, 0, kClipFrames - 1, 0, kClipFrames - 1, false,
                               ZAVTimeBase(30000, 1001));
        state->storeEditInfo(1, clip);
        state->setClipPath(QString::fromStdString(movie_));
        // What the viewer does with the transport's mark changes.
        QObject::connect(transport_.get(), &UvoTransport::setEditInfo, transport_.get(), [this](UvoEditInfo info) {
            state->storeEditInfo(1, info);
            transport_->pushFrameworkSettings();
        });
        transport_->updateEditInfo(clip);
        transport_->applyModeControls(1);
        transport_->pushFrameworkSettings();
    }
    int64_t Position() { return Status(RynDataFrameworkStatus::kValue0); }
    // One frame of the board's clock, once the card has a frame to show.
    void Tick(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            // Paced by the engine: a tick only once the card has a frame.
            WaitFor([&] { return Queued() >= 1; }, 2000);
            board->AdvanceFrames(0, 1);
            QCoreApplication::processEvents();
        }
    }
    // Steps the clock until the engine shows the frame.
    bool ShowsFrame(int64_t frame)
    {
        for (int i = 0; i < 60; ++i) {
            if (WaitFor([&] { return Position() == frame; }, 100))
                return true;
            Tick();
        }
        return false;
    }
    std::vector<int64_t> Positions(int ticks)
    {
        std::vector<int64_t> seen;
        for (int i = 0; i < ticks; ++i) {
            Tick();
            WaitFor([&] { return Queued() >= 1 || !transport_->isPlaying(); }, 300);
            seen.push_back(Position());
        }
        return seen;
    }

    std::string movie_;
};

} // namespace

TEST_F(TransportPlayback, PlayPauseStepShuttleScrubGoToCueMarksAndLoop)
{
    transport_->gotoFrame(10);
    ASSERT_TRUE(ShowsFrame(10));
    transport_->stepFrame(1);
    EXPECT_TRUE(ShowsFrame(11));
    transport_->stepBack();
    EXPECT_TRUE(ShowsFrame(10));

    transport_->play();
    ASSERT_TRUE(WaitFor([&] { return transport_->isPlaying(); }, 2000));
    std::vector<int64_t> seen = Positions(8);
    // Moving forward is what counts; how far, and how soon, depends on the
    // machine's load (a sanitizer build on two busy cores decodes slowly):
    // keep sampling, for up to about fifteen seconds, until it has moved.
    // (Fifteen seconds of real time: a tick takes a few milliseconds while
    // the card holds frames, so a count of ticks would be far less, and play
    // starts only once the engine's pool holds its margin or about a second
    // of the board's ticks has gone.)
    const uint64_t patience = ZAVTime::GetSystemMicroseconds() + 15000000;
    while (seen.back() <= seen.front() && ZAVTime::GetSystemMicroseconds() < patience)
        seen.push_back(Positions(1).back());
    EXPECT_GT(seen.back(), seen.front());
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]) << i;
    transport_->pause();
    ASSERT_TRUE(WaitFor([&] { return !transport_->isPlaying(); }, 2000));
    const int64_t paused = Position();
    Tick(3);
    EXPECT_EQ(Position(), paused);

    // Shuttle ladder: forward plays at 1x, a second press at 2x.
    transport_->gotoFrame(2);
    ASSERT_TRUE(ShowsFrame(2));
    transport_->forward();
    ASSERT_TRUE(WaitFor([&] { return transport_->isPlaying(); }, 2000));
    EXPECT_EQ(state->shuttleSpeedValue, 100);
    transport_->forward();
    EXPECT_EQ(state->shuttleSpeedValue, 200);
    Tick(4);
    EXPECT_TRUE(transport_->isPlaying());
    // Back while playing forward steps down the ladder.
    transport_->back();
    EXPECT_EQ(state->shuttleSpeedValue, 100);

    // Scrub: pressing the timeline pauses, dragging goes to frames,
    // releasing plays on.
    auto *timeline = transport_->findChild<UvoFrameSlider *>();
    ASSERT_NE(timeline, nullptr);
    emit timeline->sliderPressed();
    ASSERT_TRUE(WaitFor([&] { return !transport_->isPlaying(); }, 2000));
    emit timeline->jumpedToFrame(5);
    EXPECT_TRUE(ShowsFrame(5));
    emit timeline->sliderReleased();
    EXPECT_TRUE(WaitFor([&] { return transport_->isPlaying(); }, 2000));
    transport_->pause();
    ASSERT_TRUE(WaitFor([&] { return !transport_->isPlaying(); }, 2000));

    // Marks from the playhead, then the go-to-in button cues the clip there.
    timeline->setValue(20);
    transport_->markOutPoint();
    timeline->setValue(16);
    transport_->markInPoint();
    EXPECT_EQ(state->modeSlot(1).markIn, 16);
    EXPECT_EQ(state->modeSlot(1).markOut, 20);
    transport_->gotoFrame(30);
    ASSERT_TRUE(ShowsFrame(30));
    ZavPushButton *gotoIn = transport_->findChild<ZavPushButton *>(QStringLiteral("inpointButton"));
    ASSERT_NE(gotoIn, nullptr);
    gotoIn->setEnabled(true);
    gotoIn->click();
    EXPECT_TRUE(ShowsFrame(16));

    // Loop: play stays within the marks and goes on past the out mark.
    transport_->loop(true, true);
    EXPECT_TRUE(transport_->isLoopActive());
    transport_->play();
    ASSERT_TRUE(WaitFor([&] { return transport_->isPlaying(); }, 2000));
    Tick(2);
    seen = Positions(14);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 16) << i;
        EXPECT_LE(seen[i], 20) << i;
    }
    // Five marked frames in fourteen ticks: without the loop play would have ended.
    EXPECT_TRUE(transport_->isPlaying());
    transport_->pause();
}
