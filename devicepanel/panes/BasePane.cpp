// The pane base: binds the shared objects, loads the settings' defaults once
// and keeps the connect-once flag.
#include "devicepanel/panes/BasePane.h"

BasePane::BasePane(QWidget* parent, const QString& title, int paneIndex, DeviceState* state, VRDDeviceInfo* info,
                   DeviceSettings* settings)
    : QWidget(parent), mTitle(title), mPaneIndex(paneIndex)
{
    setShared(state, info, settings);
    if (settings)
        settings->LoadDefaults();
}

BasePane::~BasePane() = default;

void BasePane::InitUi()
{
    ConnectUi();
}

void BasePane::ConnectUi()
{
    mConnected = true;
}

void BasePane::update(int)
{
}

void BasePane::message(DpMessage, uint64_t)
{
}
