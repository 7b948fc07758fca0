// A capture in the viewer through the real capture engine on the simulated
// board into a file that hits the process's file-size limit (the way a full
// disk looks to the writer: write() fails with EFBIG once SIGXFSZ is
// ignored): the viewer must stop the capture with the "Capture Error"
// message that says why, and the frames written until then must stay
// readable by ffprobe. The limit would hit every other test of this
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
            GTEST_SKIP() << "runs inside ViewerWriteFailure.FramesSoFarStayReadable";
        ViewerTolvan::SetUp();
    }
};

} // namespace

TEST(ViewerWriteFailure, FramesSoFarStayReadable)
{
    int status = 0;
    ZAV_NEED_TOOLS("ffprobe");
    const std::string self = selfPath();
    ASSERT_FALSE(self.empty());
    const char *base = getenv("ZAV_TEST_OUT");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zavviewerfull.XXXXXX";
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    const std::string folder = pattern;
    const std::string out = shellOut(std::string("env ") + kChildVariable + "='" + folder + "' '" + self +
                                         "' --gtest_filter='ViewerFileLimit.*' 2>&1",
                                     &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;

    const QStringList files = QDir(QString::fromStdString(folder)).entryList({QStringLiteral("*.mov")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString() << "\n" << out;
    const std::string movie = folder + "/" + files.first().toStdString();
    const std::string frames =
        shellOut("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                 "-of default=nw=1:nk=1 '" + movie + "' 2>&1",
                 &status);
    EXPECT_EQ(status, 0) << frames;
    EXPECT_GE(std::atoi(frames.c_str()), 2) << frames;
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST_F(ViewerFileLimit, CaptureStopsWithTheReason)
{
    const QString folder = qEnvironmentVariable(kChildVariable);
    QSettings().setValue(QStringLiteral("prefs/capture_path"), folder);
    // A loaded machine may drop input frames; that stop is not what is tested here.
    QSettings().setValue(QStringLiteral("prefs/stop_on_capture_dropped_frame"), 0);
    UvoPreferences::dropCaches();
    build(0);
    ASSERT_EQ(viewer->mode(), 0);
    viewer->show();
    // 2vuy 1920 x 1080 is 4,147,200 bytes a frame: room for a few.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{30u << 20, 30u << 20};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    viewer->transport()->crashRecord();
    ASSERT_TRUE(UvoDataSingleton::isCapturing());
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
