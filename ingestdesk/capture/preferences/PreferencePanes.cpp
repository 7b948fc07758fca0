// Pane rows of the preferences dialog; the stack's pages are built in the
// same order, so a row's page equals its position.
#include "ingestdesk/capture/preferences/PreferencePanes.h"

namespace PreferencePanes {

const PreferencePaneRow kRows[kCount] = {
    {0, "General", 0},
    {1, "Viewer", 1},
    {2, "Serial", 2},
    {3, "Scripting", 3},
};

}  // namespace PreferencePanes
