// The command-line tool: create, list, show and remove boards, and signal
// device arrival and removal to watchers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/system/ZAVEvent.h"
#include "base/tests/support/ProcessTag.h"
#include "base/tests/support/ShellCommand.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace {

const std::string kTool = std::string(ZAV_BINARY_DIR) + "/simboard/simboardctl";

class SimBoardCtl : public ::testing::Test {
protected:
    void SetUp() override {
        struct stat st;
        if (stat(kTool.c_str(), &st) != 0) GTEST_SKIP() << "simboardctl is not built";
        std::string tag = zavtest::NextTestTag();
        setenv("ZAV_SIMBOARD_PREFIX", ("zavctltest." + tag + ".").c_str(), 1);
        setenv("ZAV_SHM_PREFIX", ("zavctltest" + tag).c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4 serial=CTL1", 1);
    }
    void TearDown() override {
        ZAVSimBoardRegistry::DestroyAll();
        unsetenv("ZAV_SIMBOARD_CONFIG");
        std::string prefix = getenv("ZAV_SHM_PREFIX") ? getenv("ZAV_SHM_PREFIX") : "";
        for (const char* kind : {".event.Global_ZAVPNPAddEvent", ".event.Global_ZAVPNPRemoveEvent"})
            shm_unlink(("/" + prefix + kind).c_str());
    }
    // Maps the board the tool lists first (null when there is none).
    static std::unique_ptr<ZAVSimBoard> FirstBoard() {
        ZAVSimBoardRegistry registry;
        ZAVSimBoardRegistry::Entry entry;
        if (!registry.Attach(nullptr) || !registry.Find(0, &entry)) return nullptr;
        return ZAVSimBoard::Attach(entry.id, nullptr);
    }
    // Runs the tool; answers its output and stores the exit status.
    std::string Run(const std::string& args, int* status = nullptr) {
        return zavtest::RunShell(kTool + " " + args + " 2>&1", status);
    }
};

}  // namespace

// A configuration that cannot be read is reported with its reason and a
// failing exit status, by list and by the commands that need a board.
TEST_F(SimBoardCtl, MalformedConfigurationIsReportedWithItsReason) {
    setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4 count=99", 1);
    int rc = 0;
    std::string out = Run("list", &rc);
    EXPECT_NE(rc, 0) << out;
    EXPECT_NE(out.find("count must be 1 to 16"), std::string::npos) << out;
    EXPECT_EQ(out.find("no simulated boards"), std::string::npos) << out;
    out = Run("clock 0 controlled", &rc);
    EXPECT_NE(rc, 0) << out;
    EXPECT_NE(out.find("count must be 1 to 16"), std::string::npos) << out;
    setenv("ZAV_SIMBOARD_CONFIG", "none", 1);
    out = Run("list", &rc);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("no simulated boards"), std::string::npos) << out;
    // pci= outside DB01-DB11 is refused, saying so.
    for (const char* pci : {"DB12", "DBzz", "DB00"}) {
        out = Run(std::string("create Tolvan4 pci=") + pci, &rc);
        EXPECT_NE(rc, 0) << pci << ": " << out;
        EXPECT_NE(out.find("pci is DB01 to DB11"), std::string::npos) << out;
    }
    out = Run("create Tolvan4 pci=DB11", &rc);
    EXPECT_EQ(rc, 0) << out;
}

// A configuration is outside text: a model word or a setting with control
// bytes in it (an escape sequence that would clear the screen, a bell, a C1
// control in UTF-8) is quoted escaped, never sent raw to the terminal.
TEST_F(SimBoardCtl, ControlBytesOfAConfigurationArePrintedEscaped) {
    const struct {
        const char *config, *shown;
    } cases[] = {
        {"Tol\x1b[2Jvan4", "unknown board model 'Tol\\x1b[2Jvan4'"},
        {"Tolvan4 se\x1b]0 owned\x07rial=A1", "unknown setting 'se\\x1b]0'"},
        {"Tolvan4 \x1b]0\x07\x7f=1", "unknown setting '\\x1b]0\\x07\\x7f'"},
        {"Tolvan4 x\xc2\x9b" "2J=1", "unknown setting 'x\\xc2\\x9b2J'"},
        {"Tolvan4 a\\b=1", "unknown setting 'a\\\\b'"},
        {"Tolvan4 caf\xc3\xa9=1", "unknown setting 'caf\xc3\xa9'"},  // text stays text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        setenv("ZAV_SIMBOARD_CONFIG", c.config, 1);
        for (const char* command : {"list", "create Tolvan4"}) {
            int rc = 0;
            const std::string out = Run(command, &rc);
            EXPECT_NE(rc, 0) << out;
            EXPECT_NE(out.find(c.shown), std::string::npos) << out;
            for (size_t i = 0; i < out.size(); ++i) {
                const unsigned char b = static_cast<unsigned char>(out[i]);
                EXPECT_TRUE((b >= 0x20 && b != 0x7f && b != 0xc2) || b == '\n' ||
                            (b == 0xc2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) > 0x9f))
                    << "raw byte " << int(b) << " at " << i;
            }
        }
    }
    // The text of a create command is configuration too.
    setenv("ZAV_SIMBOARD_CONFIG", "Tolvan4", 1);
    const std::string out = Run("create 'none # \x1b[2J'");
    EXPECT_NE(out.find("'none # \\x1b[2J' names no board"), std::string::npos) << out;
}

TEST_F(SimBoardCtl, CreatesListsShowsAndRemovesBoards) {
    int rc = -1;
    std::string out = Run("list", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("0: Tolvan4 - 0 "), std::string::npos) << out;
    EXPECT_NE(out.find("serial CTL1"), std::string::npos) << out;
    EXPECT_NE(out.find("owner free"), std::string::npos) << out;

    out = Run("create Velmar44 serial=NEW-2", &rc);
    EXPECT_EQ(rc, 0) << out;
    out = Run("list");
    EXPECT_NE(out.find("1: Velmar44 - 1 "), std::string::npos) << out;
    EXPECT_NE(out.find("serial NEW-2"), std::string::npos) << out;

    out = Run("regs 0 50 1", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("50: 0x10518400"), std::string::npos) << out;
    out = Run("vregs 0");
    EXPECT_NE(out.find("10002: 0x"), std::string::npos) << out;
    out = Run("owner 0");
    EXPECT_NE(out.find("free"), std::string::npos) << out;

    out = Run("remove 0", &rc);
    EXPECT_EQ(rc, 0);
    out = Run("list");
    EXPECT_NE(out.find("0: Velmar44 - 0 "), std::string::npos) << out;
    EXPECT_EQ(out.find("Tolvan4"), std::string::npos) << out;
}

// A claim left by a program that has ended (killed while it held the
// board) is listed as such, not as a live owner.
TEST_F(SimBoardCtl, ListSaysWhenTheOwnerHasEnded) {
    std::string out = Run("list");
    ASSERT_NE(out.find("owner free"), std::string::npos) << out;
    std::unique_ptr<ZAVSimBoard> board = FirstBoard();
    ASSERT_TRUE(board);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const uint32_t zora = 0x5A6F5261;  // 'ZoRa'
    ASSERT_TRUE(board->WriteRegister(10185, zora, 0xFFFFFFFFu, 0));
    ASSERT_TRUE(board->WriteRegister(10184, static_cast<uint32_t>(child), 0xFFFFFFFFu, 0));
    out = Run("list");
    EXPECT_NE(out.find("owner 'ZoRa' pid " + std::to_string(child) + " (process has ended)"), std::string::npos)
        << out;
    ASSERT_TRUE(board->WriteRegister(10184, static_cast<uint32_t>(getpid()), 0xFFFFFFFFu, 0));
    out = Run("list");
    EXPECT_NE(out.find("owner 'ZoRa' pid " + std::to_string(getpid()) + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("process has ended"), std::string::npos) << out;
    ASSERT_TRUE(board->WriteRegister(10184, 0, 0xFFFFFFFFu, 0));
}

TEST_F(SimBoardCtl, RefusesBadInput) {
    int rc = 0;
    std::string out = Run("create Tolvan99", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("unknown board model 'Tolvan99'"), std::string::npos) << out;
    Run("regs 7", &rc);
    EXPECT_EQ(rc, 1);
    Run("regs zero", &rc);
    EXPECT_EQ(rc, 1);
    Run("remove 9", &rc);
    EXPECT_EQ(rc, 1);
    Run("frobnicate", &rc);
    EXPECT_EQ(rc, 2);
    Run("", &rc);
    EXPECT_EQ(rc, 2);
}

TEST_F(SimBoardCtl, SignalsArrivalAndRemoval) {
    ZAVEvent added(false, "Global\\ZAVPNPAddEvent");
    ZAVEvent removed(false, "Global\\ZAVPNPRemoveEvent");
    int rc = -1;
    Run("signal add", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(added.WaitForSignal(2000), ZAV_STATUS_SUCCESS);
    Run("create Ondra4K", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(added.WaitForSignal(2000), ZAV_STATUS_SUCCESS);
    Run("remove 0", &rc);
    EXPECT_EQ(removed.WaitForSignal(2000), ZAV_STATUS_SUCCESS);
}

TEST_F(SimBoardCtl, ChoosesInputSourcesAndStepsTheClock) {
    int rc = -1;
    Run("list", &rc);
    ASSERT_EQ(rc, 0);
    std::unique_ptr<ZAVSimBoard> board = FirstBoard();
    ASSERT_TRUE(board);

    Run("source 0 3 loopback 2", &rc);
    EXPECT_EQ(rc, 0);
    zavsim::ZAVSimInputSource source{};
    ASSERT_TRUE(board->GetInputSource(2, &source));
    EXPECT_EQ(source.kind, zavsim::kInputLoopback);
    EXPECT_EQ(source.sourceChannel, 1u);
    Run("source 0 3 generator", &rc);
    EXPECT_EQ(rc, 0);
    ASSERT_TRUE(board->GetInputSource(2, &source));
    EXPECT_EQ(source.kind, zavsim::kInputGenerator);

    Run("clock 0 advance 10", &rc);
    EXPECT_EQ(rc, 1) << "a free clock is not stepped";
    Run("clock 0 controlled", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(board->IsClockControlled());
    const int64_t t0 = board->ClockNs();
    Run("clock 0 advance 40", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(board->ClockNs() - t0, 40000000);
    Run("clock 0 frames 1 3", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_GT(board->ClockNs() - t0, 40000000 + 2 * 33366666);
    Run("clock 0 free", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_FALSE(board->IsClockControlled());

    for (const char* bad : {"source 0 9 generator", "source 0 1 loopback 0", "source 0 1 mirror", "clock 0 stop",
                            "clock 0 frames 9 1"}) {
        Run(bad, &rc);
        EXPECT_EQ(rc, 2) << bad;
    }
}

// Every failure says why, and a command that changes nothing says so: a free
// clock is not stepped (and the tool tells how to take it over), a create
// that names no board makes none and fails, a repeated mode or an empty step
// reports that nothing changed, and a board that is not a number is named.
TEST_F(SimBoardCtl, FailuresSayWhyAndIdleCommandsSaySo) {
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"clock 0 advance 40", 1, "runs free and cannot be stepped; 'clock 0 controlled' first"},
        {"clock 0 frames 1 2", 1, "runs free and cannot be stepped"},
        {"clock 0 free", 0, "already free: nothing changed"},
        {"create none", 1, "'none' names no board: nothing created"},
        {"create '# nothing'", 1, "names no board: nothing created"},
        {"clock x controlled", 1, "'x' is not a board number"},
        {"source x 1 generator", 1, "'x' is not a board number"},
        {"clock 7 controlled", 1, "no board 7"},
        {"clock 0 controlled", 0, "board 0 clock controlled at"},
        {"clock 0 controlled", 0, "already controlled: nothing changed"},
        {"clock 0 advance 0", 0, "did not move"},
        {"clock 0 frames 1 0", 0, "did not move"},
        {"clock 0 advance 40", 0, "board 0 clock controlled at"},
        {"clock 0 free", 0, "board 0 clock free at"},
    };
    for (const Case& c : cases) {
        int rc = -1;
        const std::string out = Run(c.args, &rc);
        EXPECT_EQ(rc, c.status) << c.args << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
    }
    // Nothing was made by the creates that named no board.
    EXPECT_EQ(Run("list").find("1:"), std::string::npos);
}
