// "Erase all Prefs...": the folders and settings of the maker's programs on
// this computer. Every folder comes from a fixed root (the user's data
// folder, or the persistence store), must be absolute, lie under the user's
// data or configuration folder and end in an expected name; links are removed
// as links and never followed.
#pragma once

#include <QStringList>

struct PreferenceErasePlan
{
    QStringList folders;      // removed with everything in them
    QStringList settingsApps; // Qt settings of organisation "Zav" cleared
};

PreferenceErasePlan PlanPreferenceErase();
// Removes one folder of the plan; false when it was refused or not all went.
bool ErasePreferenceFolder(const QString& path);
// Carries out the plan; false when anything could not be removed.
bool EraseAllPreferences(const PreferenceErasePlan& plan);
