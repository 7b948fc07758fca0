// The test programs' shared shell runner: whole output (past one read, with
// NUL bytes and no final newline), exit codes, a killed command, and
// standard error left out unless the command sends it along.
#include "base/tests/support/ShellCommand.h"

#include <gtest/gtest.h>

#include <string>

TEST(ShellCommand, OutputExitCodesAndErrors)
{
    struct Case {
        const char* command;
        std::string out;
        int exitCode;
    } cases[] = {
        {"printf 'a\\nb'", "a\nb", 0},
        {"printf 'x\\0y'; exit 3", std::string("x\0y", 3), 3},
        {"echo gone >&2", "", 0},
        {"(echo sent >&2) 2>&1", "sent\n", 0},
        {"kill -9 $$", "", -1},
        {"exit 255", "", 255},
    };
    for (const Case& c : cases) {
        int exitCode = -7;
        EXPECT_EQ(zavtest::RunShell(c.command, &exitCode), c.out) << c.command;
        EXPECT_EQ(exitCode, c.exitCode) << c.command;
    }
    // More than one read's worth arrives whole; the exit code is optional.
    EXPECT_EQ(zavtest::RunShell("head -c 100000 /dev/zero | tr '\\0' z"), std::string(100000, 'z'));
}
