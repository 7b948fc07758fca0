// The preference table and its plain reads and writes. One QSettings per
// call keeps a write visible to the next read, also across programs that
// edit the same settings.
#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"

#include "ingestdesk/capture/AppStrings.h"

#include <QSettings>

namespace {

using T = PreferenceType;
using W = PreferenceWidget;
using I = PreferenceId;

// Rows in PreferenceId order (checked at start by rowIndexMatches).
const PreferenceRow kRows[] = {
    {I::HoldDevice, "prefs_hold_device_in_background_key", "prefs/hold_device_in_background", T::CheckState, 0,
     nullptr, 0, 2, W::CheckBox, 0, -1, "holdDeviceInBackground"},
    {I::ClosedCaptioning, "prefs_enable_closed_captioning_key", "prefs/enable_closed_captioning", T::Flag, 0,
     nullptr, 0, 1, W::CheckBox, 0, 3, "enableClosedCaptioning"},
    {I::LoadIntoBin, "prefs_load_clip_into_bin_after_capture_key", "prefs/load_clip_into_bin_after_capture",
     T::CheckState, 2, nullptr, 0, 2, W::CheckBox, 0, -1, "loadClipIntoBinAfterCapture"},
    {I::LoadIntoViewer, "prefs_load_clip_into_viewer_after_capture_key", "prefs/load_clip_into_viewer_after_capture",
     T::CheckState, 0, nullptr, 0, 2, W::CheckBox, 0, -1, "loadClipIntoViewerAfterCapture"},
    {I::StopCaptureOnDrop, "prefs_stop_on_capture_dropped_frame_key", "prefs/stop_on_capture_dropped_frame",
     T::CheckState, 2, nullptr, 0, 2, W::CheckBox, 0, -1, "stopOnCaptureDroppedFrame"},
    {I::StopPlaybackOnDrop, "prefs_stop_on_playback_dropped_frame_key", "prefs/stop_on_playback_dropped_frame",
     T::CheckState, 0, nullptr, 0, 2, W::CheckBox, 0, -1, "stopOnPlaybackDroppedFrame"},
    {I::CapturePath, "prefs_capture_path_key", "prefs/capture_path", T::Text, 0, "", 0, 0, W::FolderField, 0, -1,
     "capturePath"},
    {I::ImportPath, "prefs_import_path_key", "prefs/import_path", T::Text, 0, "", 0, 0, W::FolderField, 0, -1,
     "importPath"},
    {I::ViewerDrawDesktop, "prefs_viewer_draw_desktop", "viewer/draw_desktop", T::Flag, 1, nullptr, 0, 1,
     W::CheckBox, 1, 4, "viewerDrawDesktop"},
    {I::ViewerDrawDesktopCC, "prefs_viewer_draw_desktop_cc", "viewer/draw_desktop_cc", T::Flag, 1, nullptr, 0, 1,
     W::CheckBox, 1, 5, "viewerDrawDesktopCC"},
    {I::ViewerTimecodeSource, "prefs_viewer_timecode_source", "viewer/timecode_source", T::Int, 0, nullptr, 0, 1,
     W::ComboBox, 1, -1, "viewerTimecodeSource"},
    {I::ViewerCanvasRate, "prefs_viewer_canvas_rate", "viewer/canvas_rate_mode", T::Int, 0, nullptr, 0, 3,
     W::ComboBox, 1, 1, "viewerCanvasRate"},
    {I::DeckTimecodeSource, "prefs_deck_timecode_source", "prefs/deck_timecode_source", T::Int, 0, nullptr, 0, 1,
     W::ComboBox, 2, -1, "deckTimecodeSource"},
    {I::DeckTimecodeType, "prefs_deck_timecode_type", "prefs/deck_timecode_type", T::Int, 0, nullptr, 0, 2,
     W::ComboBox, 2, -1, "deckTimecodeType"},
    {I::DeckTimebase, "prefs_deck_timebase", "prefs/deck_timebase", T::Int, 6, nullptr, 0, 6, W::ComboBox, 2, 2,
     "deckTimebase"},
    {I::DeckPreroll, "prefs_deck_preroll_sec", "prefs/deck_preroll_sec", T::Int, 3, nullptr, 0, 15, W::SpinBox, 2,
     -1, "deckPrerollSeconds"},
    {I::DeckCaptureOffset, "prefs_deck_capture_offset", "prefs/deck_capture_offset", T::Double, 0, nullptr, -10, 10,
     W::DoubleSpinBox, 2, -1, "deckCaptureOffset"},
    {I::DeckOutputOffset, "prefs_deck_output_offset", "prefs/deck_output_offset", T::Double, 0, nullptr, -10, 10,
     W::DoubleSpinBox, 2, -1, "deckOutputOffset"},
    {I::ScriptingEnable, "prefs_scripting_enable_key", "prefs/scripting_enable_key", T::Flag, 0, nullptr, 0, 1,
     W::CheckBox, 3, 0, "scriptingEnabled"},
    {I::ScriptingPort, "prefs_scripting_port_key", "prefs/scripting_port_key", T::Int, 0, "8080", 0, 65535,
     W::PortField, 3, 0, "scriptingPort"},
    {I::LastPane, "prefs_last_row_pane_key", "prefs/ast_row_pane_key", T::Int, 0, nullptr, 0, 3, W::PaneList, -1, -1,
     nullptr},
    {I::OverrideBottomToTop, "prefs_playback_override_bottom_to_top", "prefs/playback_override_bottom_to_top", T::Int,
     -1, nullptr, 0, 0, W::None, -1, -1, "playbackOverrideBottomToTop"},
    {I::OverrideTimebase, "prefs_playback_override_timebase", "prefs/playback_override_timebase", T::Text, 0, "", 0, 0,
     W::None, -1, -1, "playbackOverrideTimebase"},
    {I::OverrideInterlace, "prefs_playback_override_interlace", "prefs/playback_override_interlace", T::Int, -1,
     nullptr, 0, 0, W::None, -1, -1, "playbackOverrideInterlace"},
    {I::OverrideAspect, "prefs_playback_override_aspect", "prefs/playback_override_aspect", T::Text, 0, "", 0, 0,
     W::None, -1, -1, "playbackOverrideAspect"},
    {I::LastBinFile, "prefs_last_bin_file", "prefs/last_bin_file", T::Text, 0, "", 0, 0, W::None, -1, -1, nullptr},
    {I::LastBinDir, "prefs_last_bin_dir", "prefs/last_bin_dir", T::Text, 0, "", 0, 0, W::None, -1, -1, nullptr},
};

// The count comes from the array itself, so adding a row needs no second edit here.
constexpr int kRowCount = int(sizeof kRows / sizeof kRows[0]);
// This proves only that the number of rows matches the enum. Two rows in swapped places still
// compile, and since row() indexes by position, each of the two ids would then use the other's
// key, default and range. Insert a new row at the same position as its enumerator, ahead of Count.
static_assert(kRowCount == int(PreferenceId::Count), "one catalogue row per preference");

}  // namespace

namespace PreferenceCatalogue {

// The id is used directly as the array index, which is why the table must keep enum order. The
// returned reference points into the constant table and stays valid for the whole run.
const PreferenceRow& row(PreferenceId id)
{
    // An id outside the table, such as PreferenceId::Count or a negative cast, yields row 0
    // (HoldDevice), so the result is always a real row and callers need no null check.
    const int index = int(id);
    return kRows[index >= 0 && index < kRowCount ? index : 0];
}

// The pointer is to the first of rowCount() contiguous rows; there is no end marker, so a loop has
// to take its bound from rowCount().
const PreferenceRow* rows() { return kRows; }
int rowCount() { return kRowCount; }

// The lookup uses the row's stringKey; its settingsKey column takes no part here. An empty result
// means there is no usable key, and both read() and write() test for it.
QString settingsKey(PreferenceId id) { return appString(QString::fromLatin1(row(id).stringKey)); }

// The variant's type follows the row: a string for rows with defaultText, otherwise an int, even
// for Double rows. Callers therefore convert the result and don't rely on its type.
QVariant defaultValue(PreferenceId id)
{
    const PreferenceRow& r = row(id);
    // The test is on the pointer, not on the length, so "" is a real text default. CapturePath
    // gives an empty string and ScriptingPort gives the text "8080", which readInt() turns into
    // 8080, while DeckTimebase has a null text and gives the int 6.
    if (r.defaultText)
        return QString::fromLatin1(r.defaultText);
    return r.defaultInt;
}

// The value comes back as stored, without a check against the row's minimum and maximum. Its type
// can differ from what was written, since some settings formats keep numbers as text, so the typed
// readers below convert it.
QVariant read(PreferenceId id)
{
    const QString key = settingsKey(id);
    // A key missing from the string table would read and write the empty
    // key; it reads as the default instead and is never written.
    if (key.isEmpty())
        return defaultValue(id);
    // A default-constructed QSettings takes its location from the application's organization and
    // application names, so these must be set before the first read or write.
    QSettings settings;
    return settings.value(key, defaultValue(id));
}

int readInt(PreferenceId id)
{
    // QVariant's conversion gives 0 for a text that is no number.
    return read(id).toInt();
}

// An int default widens here, so the offsets' default 0 reads as 0.0; text that is no number also
// gives 0.0.
double readDouble(PreferenceId id) { return read(id).toDouble(); }

QString readText(PreferenceId id) { return read(id).toString(); }

// The value is stored unclamped and unconverted: keeping to the row's range and type is up to the
// caller.
void write(PreferenceId id, const QVariant& value)
{
    const QString key = settingsKey(id);
    // With no key the value is dropped without a report, and read() goes on giving the default.
    if (key.isEmpty())
        return;
    QSettings settings;
    settings.setValue(key, value);
}

}  // namespace PreferenceCatalogue
