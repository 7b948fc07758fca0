// The LUT graph's place holder in the window: it takes the window's calls.
#include "devicepanel/panes/LutGraphPane.h"

LutGraphPane::LutGraphPane(QWidget* parent, DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings)
    : QWidget(parent)
{
    setShared(state, info, settings);
}

LutGraphPane::~LutGraphPane() = default;

void LutGraphPane::InitUi()
{
    ConnectUi();
}

void LutGraphPane::ConnectUi()
{
}

void LutGraphPane::update(int)
{
}

void LutGraphPane::message(DpMessage, uint64_t)
{
}

void LutGraphPane::Redraw(const char*)
{
}
