// The page table of the setup panes: page index to pane class.
#include "devicepanel/panes/SetupPaneFactory.h"

#include "devicepanel/panes/FormatPane.h"
#include "devicepanel/panes/HdmiPane.h"
#include "devicepanel/panes/InputPane.h"
#include "devicepanel/panes/LutPane.h"
#include "devicepanel/panes/SdiOutPane.h"
#include "devicepanel/panes/TimecodePane.h"
#include "devicepanel/panes/VideoSetupPane.h"

// Picks the pane class by page index and hands the same index, title, state, record and settings
// on to its constructor, so the numbers in the switch must agree with the main window's page
// numbering.
BasePane* CreateSetupPane(QWidget* parent, int index, const QString& title, DeviceState* state, VRDDeviceInfo* info,
                          DeviceSettings* settings)
{
    switch (index) {
    case 1: return new FormatPane(parent, title, index, state, info, settings);
    case 2: return new InputPane(parent, title, index, state, info, settings);
    case 3: return new SdiOutPane(parent, title, index, state, info, settings);
    case 4: return new HdmiPane(parent, title, index, state, info, settings);
    case 6: return new VideoSetupPane(parent, title, index, state, info, settings);
    case 10: return new LutPane(parent, title, index, state, info, settings);
    case 11: return new TimecodePane(parent, title, index, state, info, settings);
    // Indexes such as 5 and 7 to 9 have no pane here, so a caller has to test the result before
    // using it.
    default: return nullptr;
    }
}
