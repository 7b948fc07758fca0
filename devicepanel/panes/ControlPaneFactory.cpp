// Control-side pane table.
#include "devicepanel/panes/ControlPaneFactory.h"

#include "devicepanel/panes/AnalogOutPane.h"
#include "devicepanel/panes/AudioSetupPane.h"
#include "devicepanel/panes/ControlPane.h"
#include "devicepanel/panes/ConversionPane.h"
#include "devicepanel/panes/DsKeyerPane.h"

// Maps a page index to a newly allocated control-side pane and passes all of its arguments on
// unchanged, the index included. Indexes without a case, such as 1 or 6, give null, so a caller
// has to test the result before using it as a pane.
BasePane* CreateControlPane(QWidget* parent, int index, const QString& title, DeviceState* state, VRDDeviceInfo* info,
                            DeviceSettings* settings)
{
    switch (index) {
    case 0: return new ControlPane(parent, title, index, state, info, settings);
    case 5: return new AnalogOutPane(parent, title, index, state, info, settings);
    case 7: return new AudioSetupPane(parent, title, index, state, info, settings);
    case 8: return new ConversionPane(parent, title, index, state, info, settings);
    case 9: return new DsKeyerPane(parent, title, index, state, info, settings);
    default: return nullptr;
    }
}
