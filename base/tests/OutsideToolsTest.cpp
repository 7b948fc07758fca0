// The outside-tool guard: under the test command (ZAV_REQUIRE_TOOLS=1) a test
// whose tool is missing from PATH fails and names the tool; run by hand it is
// skipped. Checked on a child run of this program with PATH emptied.
#include "base/tests/support/OutsideTools.h"
#include "base/tests/support/ShellCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

std::string SelfPath()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Runs only as the child of the test below.
TEST(OutsideTools, DISABLED_ProbeNeedsFfmpeg) { ZAV_NEED_TOOLS("ffmpeg"); }

std::string RunProbe(const std::string& env, int* status)
{
    return zavtest::RunShell("env " + env + " '" + SelfPath() +
                                 "' --gtest_also_run_disabled_tests"
                                 " --gtest_filter=OutsideTools.DISABLED_ProbeNeedsFfmpeg 2>&1",
                             status);
}

}  // namespace

TEST(OutsideTools, MissingToolFailsUnderTheTestCommandAndIsSkippedByHand)
{
    ASSERT_FALSE(SelfPath().empty());
    int status = -1;
    std::string out = RunProbe("ZAV_REQUIRE_TOOLS=1 PATH=/nonexistent", &status);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("outside tool missing: ffmpeg"), std::string::npos) << out;

    out = RunProbe("-u ZAV_REQUIRE_TOOLS PATH=/nonexistent", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("SKIPPED"), std::string::npos) << out;
}

TEST(OutsideTools, ToolsAreFoundOnPath)
{
    EXPECT_TRUE(zavtest::HaveTool("sh"));
    EXPECT_FALSE(zavtest::HaveTool("zav-no-such-tool"));
    EXPECT_EQ(zavtest::MissingTools({"sh", "zav-no-such-tool", "zav-nor-this"}), "zav-no-such-tool, zav-nor-this");
}
