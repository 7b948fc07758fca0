// Every preference of the application as one table: the string-table key
// that names its settings key, the stored type, default and range, the
// dialog widget that edits it, the announcement its change makes and the
// getter that reads it. Reads and writes go through these rows so a key
// name is never spelled in code.
#pragma once

#include <QString>
#include <QVariant>

enum class PreferenceId {
    HoldDevice,
    ClosedCaptioning,
    LoadIntoBin,
    LoadIntoViewer,
    StopCaptureOnDrop,
    StopPlaybackOnDrop,
    CapturePath,
    ImportPath,
    ViewerDrawDesktop,
    ViewerDrawDesktopCC,
    ViewerTimecodeSource,
    ViewerCanvasRate,
    DeckTimecodeSource,
    DeckTimecodeType,
    DeckTimebase,
    DeckPreroll,
    DeckCaptureOffset,
    DeckOutputOffset,
    ScriptingEnable,
    ScriptingPort,
    LastPane,
    OverrideBottomToTop,
    OverrideTimebase,
    OverrideInterlace,
    OverrideAspect,
    LastBinFile,
    LastBinDir,
    Count
};

// How the value is stored.
enum class PreferenceType {
    CheckState,   // int 0 unchecked, 2 checked
    Flag,         // int 0/1
    Int,
    Double,
    Text,
};

enum class PreferenceWidget { None, CheckBox, FolderField, ComboBox, SpinBox, DoubleSpinBox, PortField, PaneList };

struct PreferenceRow {
    PreferenceId id;
    const char* stringKey;     // looked up in the string table at every use
    const char* settingsKey;   // what the string table holds for it
    PreferenceType type;
    int defaultInt;            // the default when defaultText is null
    const char* defaultText;   // a text default ("" or "8080"), else null
    double minimum;            // range of the editing widget; equal bounds: none
    double maximum;
    PreferenceWidget widget;
    int pane;                  // dialog page of the widget, -1 none
    int announcement;          // signalPreferenceChanged type, -1 none
    const char* getter;        // the reader, for the reader's eye and the tests
};

namespace PreferenceCatalogue {

const PreferenceRow& row(PreferenceId id);
// All rows in PreferenceId order.
const PreferenceRow* rows();
int rowCount();

// The settings key, looked up in the string table now.
QString settingsKey(PreferenceId id);
QVariant defaultValue(PreferenceId id);

// The stored value or the row's default, read with a fresh settings object.
QVariant read(PreferenceId id);
// Integer reading: a stored text that is no decimal number gives 0.
int readInt(PreferenceId id);
double readDouble(PreferenceId id);
QString readText(PreferenceId id);
// Stores at once, with a fresh settings object.
void write(PreferenceId id, const QVariant& value);

}  // namespace PreferenceCatalogue
