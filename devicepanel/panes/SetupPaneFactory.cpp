// The page table of the setup panes: page index to pane class.
#include "devicepanel/panes/SetupPaneFactory.h"

#include "devicepanel/panes/FormatPane.h"
#include "devicepanel/panes/VideoSetupPane.h"

BasePane* CreateSetupPane(QWidget* parent, int index, const QString& title, DeviceState* state, VRDDeviceInfo* info,
                          DeviceSettings* settings)
{
    switch (index) {
    case 1: return new FormatPane(parent, title, index, state, info, settings);
    case 6: return new VideoSetupPane(parent, title, index, state, info, settings);
    default: return nullptr;
    }
}
