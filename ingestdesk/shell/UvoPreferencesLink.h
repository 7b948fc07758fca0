// The main window's few calls into the preferences dialog, in one place:
// build it hidden at start, show it, and read the scripting switch and port.
#pragma once

class QWidget;

namespace UvoPreferencesLink {

// Hands the stored codec choices to the shared codec collection.
void applyPreferredCodecs();
// Builds the one dialog with the window as its parent and hides it.
void createHidden(QWidget *mainWindow);
// Shows the dialog, building it first when needed.
void show(QWidget *mainWindow);
bool isVisible();
bool scriptingEnabled();
int scriptingPort();

} // namespace UvoPreferencesLink
