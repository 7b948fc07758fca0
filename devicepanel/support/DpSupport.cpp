// The shared pane support: product names and the output selections that must
// keep coupled outputs consistent.
#include "devicepanel/support/DpSupport.h"

#include <QLabel>

#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpWidgetSetters.h"

namespace
{
// Selections that drive both SDI outputs together.
bool DrivesBothOutputs(int selection) { return selection >= 2 && selection <= 4; }
} // namespace

DpSupport::~DpSupport() = default;

void DpSupport::setShared(DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings)
{
    mState = state;
    mDeviceInfo = info;
    mSettings = settings;
}

QString DpSupport::DeviceIdName(int32_t deviceId) { return DeviceIdNameFor(deviceId); }

int DpSupport::CurrentDeviceId() const { return mDeviceInfo ? int(mDeviceInfo->deviceID) : 0; }

bool DpSupport::IsSdIsoConversion() const
{
    if (!mState)
        return false;
    return mState->isoConvertEnable && mState->videoFormat == mState->secondaryVideoFormat &&
           (mState->videoFormat == 32 || mState->videoFormat == 33);
}

void DpSupport::ShowPrimaryFormat(QLabel* label, bool warn) const
{
    if (!label || !mState)
        return;
    const int format = mState->videoFormatCopy;
    SetTextIfChanged(label, RemoveLevelSuffix(VideoFormatNames(format)));
    label->setStyleSheet(StatusStyleSheet(warn && IsPsfVideoFormat(format) ? 2 : 0));
}

void DpSupport::SelectHdmiOutput(int selection)
{
    if (!mSettings)
        return;
    mSettings->SetHdmiOutputSelect(selection);
    if (CurrentDeviceId() == DEVICE_ID_PLINQ)
        mSettings->SetSdiOutput(0, selection); // its SDI output follows the HDMI output
    mSettings->Commit();
}

void DpSupport::SelectSdiOutput1(int selection)
{
    if (!mSettings)
        return;
    const int old = mSettings->GetSdiOutput(0, false);
    mSettings->SetSdiOutput(0, selection);
    if (CurrentDeviceId() == DEVICE_ID_PLINQ)
        mSettings->SetHdmiOutputSelect(selection);
    if (DrivesBothOutputs(old) || DrivesBothOutputs(selection))
        mSettings->SetSdiOutput(1, selection);
    mSettings->Commit();
}

void DpSupport::SelectSdiOutput2(int selection)
{
    if (!mSettings)
        return;
    const int old = mSettings->GetSdiOutput(1, false);
    mSettings->SetSdiOutput(1, selection);
    if (DrivesBothOutputs(old) || DrivesBothOutputs(selection))
        mSettings->SetSdiOutput(0, selection);
    mSettings->Commit();
}

void DpSupport::SelectSdiInputFormat(int format, int input)
{
    if (mSettings)
        mSettings->SetSdiInputFormatSelect(input, format);
}
