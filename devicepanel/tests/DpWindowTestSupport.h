// Fixture of the window tests: the program's settings, stores and simulated
// boards in folders and under a prefix of this test alone, the modes reset,
// and helpers to run the event loop and the board tool.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

#include "base/tests/support/ProcessTag.h"
#include "devicepanel/app/DpAppFlags.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/tests/DeviceSettingsTestSupport.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace dptest {

// Gives each window test a private environment: the fixture points the data, configuration and
// shared memory variables at a fresh temporary folder and a tagged prefix, installs the simulated
// board models and clears the mode flags. TearDown destroys the boards and removes the folder and
// the shared memory files. ProcessUntil runs the event loop in short slices until a condition
// holds or time runs out.
inline bool ProcessUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The condition is tested before the clock, so one that already holds succeeds even with a
        // timeout of 0.
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ::usleep(5000);
    }
    return true;
}

class WindowTest : public ::testing::Test
{
protected:
    // Becomes ZAV_SIMBOARD_CONFIG through a virtual call in SetUp, so a derived fixture overrides
    // it to get another model or serial.
    virtual std::string Boards() const { return "Tolvan4 serial=WT1"; }

    void SetUp() override
    {
        const std::string tag = zavtest::NextTestTag();
        char root[] = "/tmp/zavdpw-XXXXXX";
        ASSERT_NE(::mkdtemp(root), nullptr);
        mRoot = root;
        ::setenv("ZAV_USER_DATA_DIR", (mRoot + "/user/").c_str(), 1);
        ::setenv("ZAV_COMMON_DATA_DIR", (mRoot + "/common/").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
        ::setenv("ZAV_SIMBOARD_PREFIX", ("zavdpwin." + tag + ".").c_str(), 1);
        mShmPrefix = "zavdpwin" + tag;
        ::setenv("ZAV_SHM_PREFIX", mShmPrefix.c_str(), 1);
        ::setenv("ZAV_SIMBOARD_CONFIG", Boards().c_str(), 1);
        VRDInstallSimBoardModels();
        QCoreApplication::setOrganizationName(QStringLiteral("Zav"));
        QCoreApplication::setApplicationName(QStringLiteral("Device Panel"));
        SetDpSimulationMode(false);
        SetDpMultiWindowMode(false);
        SetOemOption(false);
    }
    void TearDown() override
    {
        // The boards go while the prefix variable still names this test's own, and before their
        // folder and shared memory files are deleted.
        ZAVSimBoardRegistry::DestroyAll();
        ::unsetenv("ZAV_SIMBOARD_CONFIG");
        zavtest::RunShell("rm -rf '" + mRoot + "'");
        zavtest::RunShell("rm -f /dev/shm/" + mShmPrefix + ".*");
        SetDpSimulationMode(false);
        SetDpMultiWindowMode(false);
    }

    // The board tool, in its own process, on this test's boards.
    static std::string Tool(const std::string& arguments)
    {
        return zavtest::RunShell(std::string(ZAV_BINARY_DIR) + "/simboard/simboardctl " + arguments + " 2>&1");
    }

    std::string mRoot;
    std::string mShmPrefix;
};

} // namespace dptest
