// Fixture of the setup pane tests: a main window on a simulated board of the
// test's own, the pane of a page with its lists filled, register reads
// through the window's card, stored values read with the sqlite3 tool, and
// changes made by another process (a forked child with its own settings
// object on the same board).
#pragma once

#include <QComboBox>
#include <QVariant>

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <QWidget>

#include <cstring>
#include <map>
#include <memory>

#include "base/persistence/ZAVPersistence.h"
#include "devicepanel/panes/BasePane.h"
#include "devicepanel/panes/SetupPaneFactory.h"
#include "devicepanel/state/DeviceStateReader.h"
#include "devicepanel/tests/DpWindowTestSupport.h"
#include "devicepanel/window/MainWindow.h"
#include "widgets/ZavComboBox.h"

namespace dptest {

// What the main window gives a pane, without the window: settings opened on
// a board (0 unless told), its device record, the snapshot (re-read by UpdateStatus) and a
// parent for the pages, with the driver's task mode and the output on a test pattern as after the
// window's start. Much quicker to build than the window.
class PaneHost
{
public:
    explicit PaneHost(uint32_t deviceId, int board = 0)
    {
        mSettings.OpenDevice(new CVRDVidProc(uint32_t(board), false, 256), deviceId, board, 256);
        // A test pattern on the output, as the defaults the window applies at
        // start give (applying them all takes seconds).
        mSettings.SetEveryframeTaskMode(1);
        mSettings.SetDefaultVideoOutputMode(4);
        MainWindow::FillSimulatedDeviceInfo(mInfo, deviceId, board);
        std::memset(&mState, 0, sizeof mState);
        UpdateStatus(0);
    }
    ~PaneHost()
    {
        for (auto& p : mPanes)
            delete p.second;
    }
    BasePane* pane(int index)
    {
        auto it = mPanes.find(index);
        if (it != mPanes.end())
            return it->second;
        BasePane* p = CreateSetupPane(&mParent, index, QStringLiteral("Pane"), &mState, &mInfo, &mSettings);
        mPanes[index] = p;
        return p;
    }
    DeviceSettings& deviceSettings() { return mSettings; }
    const DeviceState& deviceState() const { return mState; }
    DeviceState& state() { return mState; }
    VRDDeviceInfo& info() { return mInfo; }
    void UpdateStatus(int) { ReadDeviceState(mSettings, mInfo, false, mState); }

private:
    DeviceSettings mSettings;
    VRDDeviceInfo mInfo;
    DeviceState mState;
    QWidget mParent;
    std::map<int, BasePane*> mPanes;
};

class SetupPaneTest : public WindowTest
{
protected:
    template <class P, class W>
    P* Pane(W& window, int index)
    {
        auto* pane = qobject_cast<P*>(window.pane(index));
        if (pane) {
            window.UpdateStatus(0);
            pane->InitUi();
            pane->update(1);
        }
        return pane;
    }

    template <class W>
    static uint32_t Reg(W& window, uint32_t reg)
    {
        uint32_t v = 0xDEADBEEF;
        CVRDVidProc* card = window.deviceSettings().Card();
        if (!card || !card->ReadRegister(reg, v))
            return 0xDEADBEEF;
        return v;
    }

    // The stored value of a key as the sqlite3 tool prints it ("" when none).
    std::string Stored(const std::string& key) const
    {
        ZAVPersistence::FlushDeferred();  // what the store's writer puts on the disk
        std::string out = zavtest::RunShell("sqlite3 -batch '" + mRoot + "/user/com.zav.devicesettings' \"SELECT value FROM "
                                            "persistence WHERE name = '" + key + "'\" 2>/dev/null");
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    // Runs `change` in a child process on its own settings object opened on
    // board 0, as another program would.
    static bool OtherProcess(uint32_t deviceId, const std::function<void(DeviceSettings&)>& change, int board = 0)
    {
        // What this program wrote is on the disk before the other starts,
        // and no write of the store's writer thread is under way across the
        // fork (a child may not use a database its parent has open).
        ZAVPersistence::FlushDeferred();
        const pid_t pid = ::fork();
        if (pid == 0) {
            {
                DeviceSettings ds;
                ds.OpenDevice(new CVRDVidProc(uint32_t(board), false, 256), deviceId, board, 256);
                change(ds);
            }
            ::_exit(0);
        }
        int status = 0;
        return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // Activates the item carrying `data` as a user's choice would.
    static bool Choose(QComboBox* combo, const QVariant& data)
    {
        const int index = combo->findData(data);
        if (index < 0)
            return false;
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        return true;
    }

    static QList<int> Datas(const QComboBox* combo)
    {
        QList<int> out;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).isValid() && combo->itemData(i) != QVariant(ZavComboBox::kSeparatorData))
                out.append(combo->itemData(i).toInt());
        return out;
    }
};

} // namespace dptest
