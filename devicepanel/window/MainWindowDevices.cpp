// The main window's device side: the device records (scanned or simulated),
// opening the current device, rescanning after plug-and-play events with the
// default-device choice and the firmware check, the device combo and title.
#include "devicepanel/window/MainWindow.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

#include "devicepanel/app/DpAppFlags.h"
#include "devicepanel/diagram/DiagramPane.h"
#include "devicepanel/panes/LutGraphPane.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/window/FirmwareCheck.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "widgets/ZavComboBox.h"

namespace {

// Packs four characters into one number with the first in the top byte, so 'i','s','d','i' gives
// 0x69736469. The step through uint8_t matters where char is signed: a character above 127 would
// otherwise sign-extend and overwrite the bytes to its left.
uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

} // namespace

// Any index outside 0 to 17 falls back to DEVICE_ID_VELMAR3G, the id also held by entries 0 and 7.
// Ids are therefore not unique among simulated devices; the board index and the numbered name tell
// them apart.
uint32_t MainWindow::SimulatedDeviceId(int index)
{
    static const uint32_t kIds[18] = {
        DEVICE_ID_VELMAR3G,     DEVICE_ID_ONDRAXT,   DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_TOLVAN3G,
        DEVICE_ID_RVE_PLUS,     DEVICE_ID_ONDRAEXPRESS, DEVICE_ID_RVI,       DEVICE_ID_VELMAR3G,
        DEVICE_ID_VELMAR1,      DEVICE_ID_VELMAR22,  DEVICE_ID_VELMAR24,     DEVICE_ID_PLINQ,
        DEVICE_ID_ONDRA4K,      DEVICE_ID_ONDRA4KUFC, DEVICE_ID_TOLVAN4,     DEVICE_ID_TOLVAN4UFC,
        DEVICE_ID_VELMAR44,     DEVICE_ID_VELMAR88};
    return index >= 0 && index < 18 ? kIds[index] : uint32_t(DEVICE_ID_VELMAR3G);
}

void MainWindow::FillSimulatedDeviceInfo(VRDDeviceInfo& info, uint32_t deviceId, int index)
{
    // Start from an empty record, since the audio lists below are appended to and a reused info
    // would otherwise collect duplicates.
    info = VRDDeviceInfo();
    const VRDDeviceID id = VRDDeviceID(int32_t(deviceId));
    info.deviceID = id;
    info.boardIndex = uint32_t(index);
    info.name = QStringLiteral("Fake %1- %2")
                    .arg(QString::fromStdString(DeviceIDToString(id, false)))
                    .arg(index)
                    .toStdString();
    // A local scanner, used just to fill in the video features for the id; this also works in
    // simulation without touching mScanner.
    CVRDDeviceScanner features(false, 256);
    features.SetVideoFeatures(info);
    if (DeviceHasAudioSystem(id, 0)) {
        info.audioSampleRates.push_back(48000);
        if (DeviceCanDo96kHzAudio(id))
            info.audioSampleRates.push_back(96000);
        if (DeviceCanDoPlayback(id))
            info.audioChannelCounts.push_back(8);
        info.audioBitsPerSample.push_back(32);
        info.audioInputSources.push_back(FourCC('i', 's', 'd', 'i'));
        info.audioInputSources.push_back(FourCC('i', 'a', 'e', 's'));
        if (DeviceHasAnalogAudioInput(id))
            info.audioInputSources.push_back(FourCC('i', 'a', 'l', 'g'));
        info.audioOutputs.push_back(FourCC('o', 'u', 't', ' '));
    }
}

// Answers whether the lookup worked, but fills info with a usable placeholder when the id is
// unsupported. The two are independent: true can come with DEVICE_ID_NOTFOUND, so callers that
// care about the model must look at the id as well.
bool MainWindow::GetDeviceInfo(VRDDeviceInfo& info, int index)
{
    bool ok;
    if (mSimulation) {
        FillSimulatedDeviceInfo(info, SimulatedDeviceId(index), index);
        ok = true;
    } else {
        // The sign is tested before the cast, which would turn -1 into 4294967295.
        ok = index >= 0 && mScanner->GetDeviceInfo(uint32_t(index), info, false);
    }
    if (!IsDeviceSupported(int32_t(info.deviceID))) {
        FillSimulatedDeviceInfo(info, DEVICE_ID_VELMAR1, index);
        // Must follow the fill, which resets the whole record: the placeholder keeps the features
        // of DEVICE_ID_VELMAR1 but carries the not-found id and a neutral name.
        info.deviceID = DEVICE_ID_NOTFOUND;
        info.name = QStringLiteral("Zav Device - %1").arg(index).toStdString();
    }
    return ok;
}

int MainWindow::DeviceCount()
{
    return mSimulation ? kSimulatedDeviceCount : int(mScanner->GetNumDevices());
}

// Works in two passes: outside multi-window mode it first visits each device with a temporary
// DeviceSettings, then opens the chosen one in mSettings. mDeviceIndex is set first because the
// loop compares against it; with three devices and index 1 the default flags become false, true,
// false.
void MainWindow::OpenDevice(int index)
{
    mDeviceIndex = index;
    const int count = DeviceCount();
    if (!DpMultiWindowMode()) {
        // Every device learns whether it is the default one, and gets its
        // stored settings once per driver start.
        for (int j = 0; j < count; ++j) {
            VRDDeviceInfo info;
            GetDeviceInfo(info, j);
            DeviceSettings settings;
            settings.OpenDevice(mSimulation ? nullptr : new CVRDVidProc(info.boardIndex, false, 256),
                                uint32_t(info.deviceID), int(info.boardIndex), 256);
            settings.SetIsDefaultDevice(j == mDeviceIndex);
            if (settings.AreSettingsApplied() != 0)
                settings.LoadDefaults();
            else
                settings.LoadAndApply();
        }
    }
    CVRDVidProc* card = nullptr;
    // With no devices the panel still gets a complete record to draw from, and mSettings is opened
    // with a null card.
    if (count <= 0) {
        FillSimulatedDeviceInfo(mDeviceInfo, DEVICE_ID_VELMAR1, 0);
    } else {
        GetDeviceInfo(mDeviceInfo, mDeviceIndex);
        if (!mSimulation)
            card = new CVRDVidProc(mDeviceInfo.boardIndex, false, 256);
    }
    mSettings.OpenDevice(card, uint32_t(mDeviceInfo.deviceID), int(mDeviceInfo.boardIndex), 256);
}

// Closes the current device, scans again and returns the index of the default device. mSettings
// stays closed and mDeviceIndex unchanged, so the caller has to open a device afterwards, for
// example by passing the result to SelectDefaultDevice.
int MainWindow::RescanDevices(bool checkFirmware)
{
    if (mSettings.IsDeviceOpen())
        mSettings.CloseDevice();
    if (!mSimulation)
        mScanner->ScanHardware(256);
    // Counted after the scan, as the number of boards may have changed.
    const int count = DeviceCount();
    int result = -1;
    QStringList needUpdate;
    for (int i = 0; i < count; ++i) {
        VRDDeviceInfo info;
        const bool found = GetDeviceInfo(info, i);
        if (!found)
            qDebug() << "RescanDevices: board not found";
        if (found && !mSimulation && checkFirmware) {
            // A mismatch is only logged; the settings below are opened by info.boardIndex, not by
            // the loop index.
            if (int(info.boardIndex) != i)
                qDebug().noquote() << "## WARNING:  deviceInfo.deviceIndex " << info.boardIndex << " mismatches index "
                                   << i << " for device " << QString::fromStdString(info.name);
            QString error;
            const int compare = CompareDeviceFirmwareWithDisk(info, error);
            if (compare == kFirmwareCheckFailed)
                qDebug().noquote() << "## ERROR:  Firmware update check failed: " + error;
            else if (FirmwareUpdateOffered(compare))
                needUpdate << QString::fromStdString(info.name);
        }
        DeviceSettings settings;
        settings.OpenDevice(mSimulation ? nullptr : new CVRDVidProc(info.boardIndex, false, 256),
                            uint32_t(info.deviceID), int(info.boardIndex), 256);
        // The first device flagged as default wins: with flags on 2 and 3 the result is 2.
        if (result < 0 && settings.GetIsDefaultDevice(false))
            result = i;
    }
    if (!needUpdate.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Firmware Update Needed"), QString(),
                        QMessageBox::NoButton, this);
        if (needUpdate.size() == 1)
            box.setText(QStringLiteral("%1 Needs a Firmware Update").arg(needUpdate.first()));
        else
            box.setText(QStringLiteral("%1 Devices Need a Firmware Update:").arg(needUpdate.size()) +
                        QStringLiteral("\n") + needUpdate.join(QStringLiteral("\n")));
        QPushButton* ok = nullptr;
        // Noted before the box opens; on the firmware pane there is nothing to switch to, so the
        // box offers OK alone and the click is ignored.
        const bool onFirmware = mCurrentPane == kTabFirmware;
        if (onFirmware) {
            box.setInformativeText(QStringLiteral("Please update the device firmware at your earliest convenience."));
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        } else {
            box.setInformativeText(QStringLiteral("Switch to the Firmware panel now?"));
            box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        }
        box.setDefaultButton(ok);
        box.exec();
        if (!onFirmware && box.clickedButton() == ok)
            SelectListItem(kTabFirmware);
    }
    // Zero can mean that device 0 is the default, that none is flagged, or that there are no
    // devices.
    return result < 0 ? 0 : result;
}

// OpenDevice comes first because the title is built from the mDeviceInfo it fills. The diagram and
// LUT graph must already exist, so this cannot run before they are built.
void MainWindow::SelectDefaultDevice(int index)
{
    OpenDevice(index);
    RefreshAll();
    UpdateWindowTitle();
    mDiagram->Redraw("MainWindow::SelectDefaultDevice");
    mLutGraph->Redraw("MainWindow::SelectDefaultDevice");
}

void MainWindow::UpdateDeviceCountUi()
{
    const int count = DeviceCount();
    {
        // Clearing and refilling changes the combo's current index; blocked signals keep that from
        // looking like a choice by the user.
        const QSignalBlocker block(mDeviceCombo);
        mDeviceCombo->clear();
        for (int i = 0; i < count; ++i) {
            VRDDeviceInfo info;
            GetDeviceInfo(info, i);
            mDeviceCombo->addItem(QString::fromStdString(CVRDDeviceScanner::DisplayName(info.name)));
        }
    }
    if (count <= 0) {
        mDeviceCombo->hide();
        SetStatusMessage(QStringLiteral("Hardware or software not installed"), 0, true);
    } else if (count == 1) {
        mDeviceCombo->hide();
        SetStatusMessage(QStringLiteral("Device Offline"), 0, !mState.deviceReady);
    } else {
        mDeviceCombo->setVisible(!DpMultiWindowMode());
        // The first blocker ended with its scope, so restoring the selection needs its own.
        const QSignalBlocker block(mDeviceCombo);
        mDeviceCombo->setCurrentIndex(mDeviceIndex);
        SetStatusMessage(QStringLiteral("Device Offline"), 0, !mState.deviceReady);
    }
    // Comes after the refill because in multi-window mode the title takes the combo's current
    // text, even while the combo is hidden.
    UpdateWindowTitle();
    mDiagram->Redraw("MainWindow::UpdateDeviceCountUi");
    mLutGraph->Redraw("MainWindow::UpdateDeviceCountUi");
}

void MainWindow::UpdateWindowTitle()
{
    const QString product = QString::fromLatin1(kProductTitle);
    const int count = DeviceCount();
    if (DpMultiWindowMode()) {
        setWindowTitle(count >= 1 ? QStringLiteral("%1 -- %2").arg(product, mDeviceCombo->currentText()) : product);
        return;
    }
    // The device is named only when it is the sole one; with none or several the title is the
    // product alone.
    if (count == 1)
        setWindowTitle(QStringLiteral("%1 - %2").arg(DeviceIdNameFor(int32_t(mDeviceInfo.deviceID)), product));
    else
        setWindowTitle(product);
}
