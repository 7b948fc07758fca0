// Signals presented with the board's command-line tool are what the card's
// detection operations read.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

#include "CardTestSupport.h"
#include "base/tests/support/ShellCommand.h"

namespace {

// Runs the board's command-line tool as a separate process and checks that a card object in the
// test reads the signals the tool has set. The simulated board is made first, then card 0 is
// opened, and only then do tool commands and card reads take turns. Refused commands come last, so
// the state left by the accepted ones can be read again.
const std::string kTool = std::string(ZAV_BINARY_DIR) + "/simboard/simboardctl";

// The error stream is folded into the output so that failing checks can print the tool's messages.
// Starting at -1 keeps an unset exit code from passing for success.
int RunTool(const std::string& args, std::string* output = nullptr) {
    int exitCode = -1;
    const std::string out = zavtest::RunShell(kTool + " " + args + " 2>&1", &exitCode);
    if (output) *output = out;
    return exitCode;
}

}  // namespace

TEST(SimBoardCtlSignals, InputsHdmiAnalogAndReference) {
    struct stat st;
    if (stat(kTool.c_str(), &st) != 0) GTEST_SKIP() << "simboardctl is not built";
    cardtest::SimBoard board(DEVICE_ID_TOLVAN4);
    CVRDCard card(0);
    ASSERT_TRUE(card.IsOpen());
    std::string out;
    ASSERT_EQ(RunTool("input 0 3 \"1080p 25.00\"", &out), 0) << out;
    EXPECT_EQ(card.GetSDIInput3VideoFormat(), VRD_FORMAT_1080p_2500);
    ASSERT_EQ(RunTool("input 0 8 19 vpid=0x8A4A0001,0x8A4A0041", &out), 0) << out;
    EXPECT_EQ(card.GetSDIInput8VideoFormat(true), VRD_FORMAT_1080p_5994_B);
    uint32_t a = 0, b = 0;
    // Input 8 of the tool is index 7 in this call.
    ASSERT_TRUE(card.ReadSDIInVPID(7, a, b));
    EXPECT_EQ(a, 0x8A4A0001u);
    EXPECT_EQ(b, 0x8A4A0041u);
    ASSERT_EQ(RunTool("hdmi 0 4", &out), 0) << out;
    // A model whose HDMI version is 0 must read 0, although the command itself succeeds.
    EXPECT_EQ(card.GetHDMIInputVideoFormat(), GetHDMIVersion(DEVICE_ID_TOLVAN4) ? VRD_FORMAT_720p_5994 : 0);
    ASSERT_EQ(RunTool("analog 0 33", &out), 0) << out;
    EXPECT_EQ(card.GetAnalogInputVideoFormat(), VRD_FORMAT_625_5000);
    ASSERT_EQ(RunTool("reference 0 2", &out), 0) << out;
    EXPECT_EQ(card.GetReferenceVideoFormat(), VRD_FORMAT_1080i_5994);
    ASSERT_EQ(RunTool("input 0 3 none", &out), 0) << out;
    EXPECT_EQ(card.GetSDIInput3VideoFormat(), VRD_FORMAT_UNKNOWN);
    // Bad arguments are refused with a message and change nothing.
    EXPECT_NE(RunTool("input 0 9 2", &out), 0);
    EXPECT_NE(RunTool("input 0 1 \"no such format\"", &out), 0);
    EXPECT_NE(out.find("unknown video format"), std::string::npos) << out;
    EXPECT_NE(RunTool("input 0 1 80", &out), 0);
    EXPECT_NE(RunTool("reference 0 28", &out), 0);
    EXPECT_NE(RunTool("input 7 1 2", &out), 0);
    EXPECT_EQ(card.GetReferenceVideoFormat(), VRD_FORMAT_1080i_5994);
}
