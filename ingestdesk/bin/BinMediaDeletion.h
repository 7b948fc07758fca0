// What "Delete Media" removes from disk, decided before anything goes so the
// confirmation can list it: a clip's file with the caption files a capture
// writes beside it, or the numbered frames of one image sequence (same base
// name and extension, digits between) and then their folder only when it is
// left empty. Links are removed as links, never followed, and the file
// system's root, the home folder and the capture folder are never removed.
#pragma once

#include <QString>
#include <QStringList>

namespace BinMediaDeletion {

struct Plan {
    QStringList files;     // removed one by one, in this order
    QString folder;        // removed afterwards when empty (sequences only), else ""
};

// The files an item's media deletion removes (only those that exist now).
Plan plan(const QString &path, bool isSequence);
// Removes the planned files, then the folder when empty and not protected.
// Returns false when anything that should have gone is still there.
bool execute(const Plan &plan);

// True for "/", the home folder and the capture folder of the settings
// ("prefs/capture_path"), compared as canonical paths.
bool isProtectedFolder(const QString &folder);

// Removes a folder and everything in it; links inside are removed as links,
// and protected folders are refused. True when nothing is left (also when
// there was no folder).
bool removeFolderRecursively(const QString &path);

} // namespace BinMediaDeletion
