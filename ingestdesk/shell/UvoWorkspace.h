// The workspace file: the main window's position and size, viewer mode,
// whether the preferences were open and the widths of the bin and viewer,
// kept as JSON between runs ({"0": {"workspace": {...}}}).
#pragma once

#include <QString>
#include <QVariantMap>

class UvoMainWindow;

// Reads the file and applies it; false when it does not exist or does not parse.
bool loadWorkspace(UvoMainWindow *window, const QString &path);
// Applies a workspace object (missing members keep or default their values).
void restoreWorkspace(UvoMainWindow *window, const QVariantMap &workspace);
// Writes the file whole or not at all; true when it was written.
bool saveWorkspace(UvoMainWindow *window, const QString &path);
// The workspace object of the window as it stands.
QVariantMap workspaceMap(UvoMainWindow *window);
