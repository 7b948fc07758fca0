// Fixture of the control-side pane tests (analog out, audio setup,
// conversion, keyer): a settings object on board 0 with its stored values
// applied, the model's device record, a snapshot the test sets by hand, and
// the reads a test checks a control against (stored value through sqlite3,
// card register, a change made by another process).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>

#include "devicepanel/state/DeviceState.h"
#include "devicepanel/tests/DeviceSettingsTestSupport.h"
#include "sdk/include/VRDDeviceInfo.h"
#include "sdk/src/CVRDDeviceScanner.h"

namespace dptest {

class ControlSidePaneTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        mSettings = Open(0);
        ASSERT_TRUE(mSettings->LoadAndApply());
        mInfo.deviceID = VRDDeviceID(kModel);
        CVRDDeviceScanner features(false, 256);
        features.SetVideoFeatures(mInfo);
    }

    // A pane of class P on this fixture's snapshot and settings, its widgets built.
    template <class P>
    std::unique_ptr<P> MakePane(const char* title, int index, VRDDeviceInfo* info)
    {
        std::unique_ptr<P> pane(new P(nullptr, QString::fromLatin1(title), index, &mState, info, mSettings.get()));
        pane->InitUi();
        return pane;
    }

    // The stored value of a key in the per-user store, as sqlite3 prints it.
    std::string Stored(const char* key)
    {
        return Sql(UserDb(), std::string("SELECT value FROM persistence WHERE name = '") + key + "'");
    }

    int Register(uint32_t reg)
    {
        uint32_t v = 0;
        EXPECT_TRUE(mSettings->Card()->ReadRegister(reg, v));
        return int(v);
    }

    // Runs `change` in a child process on its own settings object opened on
    // board 0, as another program would; true when every change succeeded.
    static bool OtherProcess(const std::function<bool(DeviceSettings&)>& change)
    {
        // What this program wrote is on the disk before the other starts,
        // and no write of the store's writer thread is under way across the
        // fork (a child may not use a database its parent has open).
        ZAVPersistence::FlushDeferred();
        const pid_t child = ::fork();
        if (child == 0) {
            DeviceSettings other;
            other.OpenDevice(new CVRDVidProc(0, false, 256), kModel, 0, 256);
            ::_exit(change(other) ? 0 : 1);
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::unique_ptr<DeviceSettings> mSettings;
    DeviceState mState{};
    VRDDeviceInfo mInfo;
};

} // namespace dptest
