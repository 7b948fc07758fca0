// The page table of the control-side panes: page index to pane class, null
// for the pages other tables build.
#pragma once

#include <QString>

class BasePane;
class DeviceSettings;
class QWidget;
struct DeviceState;
struct VRDDeviceInfo;

BasePane* CreateControlPane(QWidget* parent, int index, const QString& title, DeviceState* state, VRDDeviceInfo* info,
                            DeviceSettings* settings);
