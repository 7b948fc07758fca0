// Fixture of the device settings tests: per-test store folders and simulated
// boards under a prefix of their own, and a settings object opened on a board.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/persistence/ZAVPersistence.h"
#include "base/tests/support/ProcessTag.h"
#include "base/tests/support/ShellCommand.h"
#include "devicepanel/settings/DeviceSettings.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace dptest {

class SettingsTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kModel = 0x10518400; // two boards of one model, two serials

    void SetUp() override
    {
        const std::string tag = zavtest::NextTestTag();
        char root[] = "/tmp/zavdp-XXXXXX";
        ASSERT_NE(::mkdtemp(root), nullptr);
        mRoot = root;
        mUser = mRoot + "/user/";
        mCommon = mRoot + "/common/";
        ::setenv("ZAV_USER_DATA_DIR", mUser.c_str(), 1);
        ::setenv("ZAV_COMMON_DATA_DIR", mCommon.c_str(), 1);
        // The panes keep their last folders in Qt settings, and file
        // dialogs theirs: in this test's folder, not the user's.
        ::setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
        ::setenv("ZAV_SIMBOARD_PREFIX", ("zavdptest." + tag + ".").c_str(), 1);
        ::setenv("ZAV_SHM_PREFIX", ("zavdptest" + tag).c_str(), 1);
        ::setenv("ZAV_SIMBOARD_CONFIG", "0x10518400 serial=DPA1; 0x10518400 serial=DPB2", 1);
        VRDInstallSimBoardModels();
    }
    void TearDown() override
    {
        ZAVSimBoardRegistry::DestroyAll();
        ::unsetenv("ZAV_SIMBOARD_CONFIG");
        zavtest::RunShell("rm -rf '" + mRoot + "'");
    }

    // A settings object opened on board `index` as the main window does it.
    std::unique_ptr<DeviceSettings> Open(int index)
    {
        std::unique_ptr<DeviceSettings> ds(new DeviceSettings());
        ds->OpenDevice(new CVRDVidProc(uint32_t(index), false, 256), kModel, index, 256);
        return ds;
    }

    std::string UserDb() const { return mUser + "com.zav.devicesettings"; }
    // Another program's view of the file: what this one has written, once
    // its store's writer has put it on the disk.
    std::string Sql(const std::string& db, const std::string& sql) const
    {
        ZAVPersistence::FlushDeferred();
        return zavtest::RunShell("sqlite3 -batch '" + db + "' \"" + sql + "\"");
    }

    std::string mRoot, mUser, mCommon;
};

} // namespace dptest
