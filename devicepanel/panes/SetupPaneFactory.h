// Builds the format, input select, SDI output, HDMI, video setup, LUT and
// timecode pages for the main window's page stack; null for other pages.
#pragma once

#include <QString>

class BasePane;
class DeviceSettings;
class QWidget;
struct DeviceState;
struct VRDDeviceInfo;

BasePane* CreateSetupPane(QWidget* parent, int index, const QString& title, DeviceState* state, VRDDeviceInfo* info,
                          DeviceSettings* settings);
