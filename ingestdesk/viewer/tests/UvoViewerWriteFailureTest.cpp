// A capture in the viewer through the real capture engine on the simulated
// board into a file that hits the process's file-size limit (the way a full
// disk looks to the writer: write() fails with EFBIG once SIGXFSZ is
// ignored): the viewer must stop the capture with the "Capture Error"
// message that says why, and the frames written until then must stay
// readable by ffprobe; where not even the movie's index fits, the message
// says the file is unreadable. The limit would hit every other test of this
// program, so the capture runs in a child run of this program.
#include "UvoViewerTestRig.h"

#include "base/tests/support/OutsideTools.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/viewer/UvoTransport.h"

#include <QDir>
#include <QSettings>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

using namespace ViewerRigSupport;

namespace {

const char kChildVariable[] = "ZAV_VIEWER_FSIZE_CHILD";

class ViewerFileLimit : public ViewerTolvan
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty(kChildVariable))
            GTEST_SKIP() << "runs inside the ViewerWriteFailure tests";
        ViewerTolvan::SetUp();
    }

    // A capture into the child's folder under a file-size limit of `bytes`
    // (SIGXFSZ ignored, as a full disk looks to the writer), until it stops
    // with the Capture Error that says why. The limit comes once the capture
    // runs, as a disk fills under it: a start that could not hold a second
    // of the capture would be refused (the other tests of that refusal).
    void captureInto(rlim_t bytes)
    {
        const QString folder = qEnvironmentVariable(kChildVariable);
        QSettings().setValue(QStringLiteral("prefs/capture_path"), folder);
        // A loaded machine may drop input frames; that stop is not what is tested here.
        QSettings().setValue(QStringLiteral("prefs/stop_on_capture_dropped_frame"), 0);
        UvoPreferences::dropCaches();
        build(0);
        ASSERT_EQ(viewer->mode(), 0);
        viewer->show();
        signal(SIGXFSZ, SIG_IGN);
        viewer->transport()->crashRecord();
        ASSERT_TRUE(UvoDataSingleton::isCapturing());
        rlimit limit{bytes, bytes};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        // Real-time input: a generous limit for a loaded machine.
        ASSERT_TRUE(waitFor([&] { return !messages.isEmpty(); }, 60000)) << "the capture did not stop";
        EXPECT_FALSE(UvoDataSingleton::isCapturing());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().first, QStringLiteral("Capture Error"));
        EXPECT_TRUE(messages.first().second.contains(QStringLiteral("Writing the captured file failed")))
            << messages.first().second.toStdString();
        // Settings and logs of the closing viewer must not meet the limit.
        limit = {RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
};

// Runs the child test `name` of this program in a fresh folder; the one
// movie it captured, its folder (removed by the caller) and its output.
struct ChildCapture {
    std::string folder, movie, out;
    ~ChildCapture()
    {
        if (!folder.empty())
            std::system(("rm -rf '" + folder + "'").c_str());
    }
};

void RunChild(const std::string &name, ChildCapture *c)
{
    int status = 0;
    const std::string self = selfPath();
    ASSERT_FALSE(self.empty());
    const char *base = getenv("ZAV_TEST_OUT");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zavviewerfull.XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    c->folder = pattern;
    c->out = shellOut(std::string("env ") + kChildVariable + "='" + c->folder + "' '" + self +
                          "' --gtest_filter='ViewerFileLimit." + name + "' 2>&1",
                      &status);
    EXPECT_EQ(status, 0) << c->out;
    EXPECT_NE(c->out.find("[  PASSED  ] 1 test"), std::string::npos) << c->out;
    const QStringList files =
        QDir(QString::fromStdString(c->folder)).entryList({QStringLiteral("*.mov")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString() << "\n" << c->out;
    c->movie = c->folder + "/" + files.first().toStdString();
}

} // namespace

TEST(ViewerWriteFailure, FramesSoFarStayReadable)
{
    ZAV_NEED_TOOLS("ffprobe");
    ChildCapture c;
    ASSERT_NO_FATAL_FAILURE(RunChild("CaptureStopsWithTheReason", &c));
    int status = 0;
    const std::string frames =
        shellOut("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                 "-of default=nw=1:nk=1 '" + c.movie + "' 2>&1",
                 &status);
    EXPECT_EQ(status, 0) << frames;
    EXPECT_GE(std::atoi(frames.c_str()), 2) << frames;
}

// A limit that leaves no room even for the movie's index (its first frame
// starts on the first 4,096-byte page): the notice must say that the file
// is lost, and the file is indeed unreadable.
TEST(ViewerWriteFailure, NoRoomForTheIndexSaysTheFileIsUnreadable)
{
    ZAV_NEED_TOOLS("ffprobe");
    ChildCapture c;
    ASSERT_NO_FATAL_FAILURE(RunChild("NoRoomForTheIndex", &c));
    int status = 0;
    shellOut("ffprobe -v error '" + c.movie + "' 2>&1", &status);
    EXPECT_NE(status, 0) << "the notice said unreadable, ffprobe read it";
}

TEST_F(ViewerFileLimit, CaptureStopsWithTheReason)
{
    captureInto(30u << 20);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages.first().second.contains(QStringLiteral("unreadable")))
        << messages.first().second.toStdString();
}

TEST_F(ViewerFileLimit, NoRoomForTheIndex)
{
    captureInto(4096);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().second.contains(QStringLiteral("could not be finished and is unreadable")))
        << messages.first().second.toStdString();
}
