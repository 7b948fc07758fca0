// The string table's data and its one-time fill. Rows are filled in order, so
// a composed text reads the values of rows above it as they stand then; after
// the fill the table is only read (see AppStrings.h for why).
#include "ingestdesk/capture/AppStrings.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QStandardPaths>
#include <QVector>

namespace {

// Turns one ordered array of constant rows into a key-to-text lookup. rowValue uses each row's
// kind to decide whether its value comes from the translation lookup, a single character, a format
// filled with values already stored, the version rows or the platform's data folder. table() walks
// the rows on whichever call comes first and keeps the result in a function-local static, which
// the AppStrings members and the free functions at the end share. That first call fixes the
// translated texts and folder paths, so translators and the application's names must be set before
// it; later changes do not reach the stored values.
enum class Kind : unsigned char {
    Text,     // a literal, through the translation lookup
    Sign,     // one character
    Compose,  // a format text filled with earlier values, in order
    Version,  // the version, with the development phase when there is one
    Storage,  // the data folder the program keeps its own files in
};

// Argument prefixes of a composed row: '~' substitutes the lower case of the
// named value, '=' a literal text instead of a value.
struct Row {
    // Unique name of the row, converted as Latin-1 both when the table is filled and when a
    // composed row refers to it. It should not begin with '~' or '=', because argumentValue would
    // take that character as a prefix and not as part of the name.
    const char* key;
    Kind kind;
    // The literal for Text and the format for Compose. It is null for the other kinds, so code
    // must look at the kind before reading it.
    const char* text;
    // One UTF-16 unit, so a character that needs a surrogate pair does not fit here. Kinds other
    // than Sign leave it 0.
    char16_t sign;
    // Sources for %1, %2 and %3 in that order, with null marking an unused slot. A format that
    // needs a fourth value also needs a longer array here and another branch in rowValue.
    const char* args[3];
};

// The three macros keep the fields in the order Row declares them, so a change to Row has to be
// repeated here and in the Version and Storage rows, which are written out in full.
#define TEXT(k, t) {k, Kind::Text, t, 0, {nullptr, nullptr, nullptr}}
#define SIGN(k, c) {k, Kind::Sign, nullptr, c, {nullptr, nullptr, nullptr}}
// Takes one to three arguments. Slots not given become null through aggregate initialisation, and
// a fourth argument does not compile.
#define COMPOSE(k, f, ...) {k, Kind::Compose, f, 0, {__VA_ARGS__}}

// A row may refer only to rows above it; a name that is not filled yet yields an empty string
// without any error. For example, "browser" holds "Bin", so "browser_add_button_tooltip" further
// down becomes "add clips to the Bin" when no translation applies. Moving a row therefore means
// checking both what it uses and what uses it.
const Row kRows[] = {
    // Signs.
    SIGN("trademark_sign", u'\u2122'),
    SIGN("registered_sign", u'\u00AE'),
    SIGN("copyright_sign", u'\u00A9'),
    SIGN("plus_minus_sign", u'\u00B1'),
    SIGN("left_double_angle_sign", u'\u00AB'),
    SIGN("right_double_angle_sign", u'\u00BB'),
    SIGN("degree_sign", u'\u00B0'),
    SIGN("infinity_sign", u'\u221E'),
    // Identity.
    TEXT("company_name", "Zav"),
    TEXT("company_legal_name", "Zav Video Systems, Inc."),
    TEXT("app_name", "Stavel"),
    COMPOSE("app_name_and_tm", "%1%2", "app_name", "trademark_sign"),
    TEXT("app_version", "1.3"),
    TEXT("app_dev_phase", ""),
    TEXT("app_copyright_year", "2011-2026"),
    COMPOSE("full_app_name", "%1 %2%3", "company_name", "app_name", "trademark_sign"),
    // The program's own files.
    TEXT("workspace_file_ext_no_dot", "zavw"),
    COMPOSE("workspace_file_ext", ".%1", "workspace_file_ext_no_dot"),
    TEXT("workspace_last_file", "lastworkspace"),
    TEXT("workspace_file_rev_num", "0"),
    TEXT("bin_file_ext_no_dot", "uvbin"),
    COMPOSE("bin_file_ext", ".%1", "bin_file_ext_no_dot"),
    TEXT("bin_last_file", "lastbin5"),
    TEXT("menu_zav_manual_file", "uvo_manual.txt"),
    TEXT("menu_zav_release_notes_file", "uvo_release_notes.txt"),
    TEXT("menu_zav_software_site_url", "https://software.zav.example/"),
    // Linux has no one file manager: the bin opens the desktop's default one.
    TEXT("system_file_browser_name", "File Browser"),
    // Panel and feature names.
    TEXT("workspace", "Workspace"),
    TEXT("controls", "Controls"),
    TEXT("control", "Control"),
    TEXT("window", "Window"),
    TEXT("logger", "Logger"),
    TEXT("viewer", "Viewer"),
    TEXT("browser", "Bin"),
    TEXT("transport", "Transport"),
    TEXT("playback", "Playback"),
    TEXT("capture", "Capture"),
    TEXT("output", "Output"),
    TEXT("calculator", "Calculator"),
    TEXT("batchcapture", "Batch Capture"),
    // Time code.
    TEXT("empty_dropframe", "00:00:00;00"),
    TEXT("empty_nondropframe", "00:00:00:00"),
    TEXT("empty_dropframe_hour_1", "01:00:00;00"),
    TEXT("empty_nondropframe_hour_1", "01:00:00:00"),
    TEXT("dropframe_tc_inputmask", "99:99:99.99"),
    TEXT("nondropframe_tc_inputmask", "99:99:99:99"),
    TEXT("dropframe_abbreviation", "DF"),
    TEXT("nondropframe_abbreviation", "NDF"),
    // Launch chooser.
    COMPOSE("splash_choice_instuctions", "Choose %1 to launch:", "~workspace"),
    TEXT("splash_launch_button", "Launch Application"),
    TEXT("splash_devicepanel_button", "Device Panel"),
    COMPOSE("splash_capture_button", "%1", "capture"),
    COMPOSE("splash_playback_button", "%1", "playback"),
    COMPOSE("splash_output_button", "%1", "output"),
    COMPOSE("splash_capture_advanced_button", "%1\n%2", "splash_capture_button", "=Advanced"),
    COMPOSE("splash_playback_advanced_button", "%1\n%2", "splash_playback_button", "=Advanced"),
    COMPOSE("splash_output_advanced_button", "%1\n%2", "splash_output_button", "=Advanced"),
    COMPOSE("splash_use_last_button", " use last %1 ", "~workspace"),
    TEXT("splash_dont_show_dialog_text", "don't show this dialog on future launches"),
    // Viewer labels and tooltips, capture setup labels.
    TEXT("viewer_titlebar_tooltip", "View the associated capture/playback source"),
    TEXT("viewer_capture_mode_label", "CAPTURE"),
    TEXT("viewer_playback_mode_label", "PLAYBACK"),
    TEXT("viewer_output_mode_label", "EDIT TO TAPE"),
    TEXT("viewer_transfer_mode_label", "SR TRANSFER"),
    TEXT("viewer_remote_mode_label", ""),
    TEXT("remote_checkbox_tip", "Toggle if controlling a remote deck"),
    TEXT("loop_button_tip", "Toggle on/off looped playback"),
    TEXT("play_button_tip", "Toggle play/pause for playback"),
    TEXT("back_button_tip", "Play backward at increasing rates"),
    TEXT("forward_button_tip", "Play forward at increasing rates"),
    TEXT("stop_button_tip", "Stop playback or capture"),
    TEXT("tape_record_button_tip", "Start tape capture"),
    TEXT("record_button_tip", "Start capture"),
    TEXT("record_button_tip_outputmode", "Start print"),
    TEXT("frame_grab_button_tip", "Grab current frame as a still"),
    TEXT("log_clip_button_tip", "Log clip"),
    TEXT("start_timecode_label_tip", "Starting timecode value"),
    TEXT("current_timecode_label_tip", "Current timecode value"),
    TEXT("end_timecode_label_tip", "Ending timecode value"),
    TEXT("inpoint_lineedit_tip", "Set in point"),
    TEXT("outpoint_lineedit_tip", "Set out point"),
    TEXT("duration_lineedit_tip", "Calculated duration"),
    TEXT("capture_full_clip_name_label", "Clip Name"),
    TEXT("capture_file_name_label", "File Name"),
    TEXT("capture_default_file_name", "untitled"),
    TEXT("capture_audio_1_to_1_map_label", "1:1"),
    TEXT("capture_audio_1_to_1_map_tooltip", "Map all input channels to all output channels"),
    TEXT("capture_format_about_button_tooltip", "Information about selected codec"),
    TEXT("capture_format_config_button_tooltip", "Configure optional settings for selected codec"),
    COMPOSE("browser_titlebar_tooltip", "File %1, a place to hold captured/loaded clips", "browser"),
    COMPOSE("browser_add_button_tooltip", "add clips to the %1", "browser"),
    COMPOSE("browser_remove_button_tooltip", "remove clips from the %1", "browser"),
    TEXT("browser_column_header_tooltip", "Click and drag to rearrange bin headings order"),
    // Device-panel launcher and layout presets.
    TEXT("dp_launcher_button_tooltip", "launches Zav Device Panel for input/output/conversion configurations"),
    TEXT("dp_basic_input_header", "A/V Input"),
    TEXT("dp_basic_input_convert_header", "In Convert"),
    TEXT("dp_basic_format_header", "Format"),
    TEXT("dp_basic_output_convert_header", "Out Convert"),
    TEXT("workspace_dp_basic", "Device Panel - Basic"),
    TEXT("workspace_dp_advanced", "Device Panel - Advanced"),
    TEXT("workspace_capture_basic", "Capture - Basic"),
    TEXT("workspace_capture_advanced", "Capture - Advanced"),
    TEXT("workspace_playback_basic", "Playback - Basic"),
    TEXT("workspace_playback_advanced", "Playback - Advanced"),
    TEXT("workspace_output_basic", "Output - Basic"),
    TEXT("workspace_output_advanced", "Output - Advanced"),
    // Storage folders.
    {"path_to_store_workspaces", Kind::Storage, nullptr, 0, {nullptr, nullptr, nullptr}},
    {"path_to_store_bins", Kind::Storage, nullptr, 0, {nullptr, nullptr, nullptr}},
    // Menus, each shortcut right after its item.
    TEXT("menu_file", "&File"),
    TEXT("menu_view", "&View"),
    COMPOSE("menu_controls", "&%1", "controls"),
    COMPOSE("menu_workspace", "&%1", "workspace"),
    TEXT("menu_device", "&Device"),
    COMPOSE("menu_window", "&%1", "window"),
    TEXT("menu_help", "&Help"),
    COMPOSE("menu_about", "About %1", "full_app_name"),
    TEXT("menu_preferences", "Preferences..."),
    TEXT("menu_preferences_key", "Ctrl+,"),
    TEXT("new_bin", "&New Bin"),
    TEXT("new_bin_key", "Ctrl+N"),
    TEXT("open_bin", "&Open Bin..."),
    TEXT("open_bin_key", "Ctrl+O"),
    TEXT("menu_import_file_to_bin", "&Import Files to Bin..."),
    TEXT("menu_import_file_to_bin_key", "Ctrl+I"),
    TEXT("save_bin", "&Save Bin"),
    TEXT("save_bin_key", "Ctrl+S"),
    TEXT("save_bin_as", "Save Bin &As..."),
    COMPOSE("menu_save_workspace", "&Save %1...", "workspace"),
    TEXT("menu_save_workspace_key", "Ctrl+S"),
    TEXT("menu_launch_zav_devicepanel", "Zav DevicePanel"),
    TEXT("menu_toggle_fullscreen", "Toggle Fullscreen"),
    TEXT("menu_toggle_fullscreen_key", "Ctrl+F"),
    TEXT("menu_toggle_viewer_settings", "Show/Hide Viewer Settings"),
    TEXT("menu_toggle_viewer_settings_key", "Ctrl+`"),
    TEXT("menu_toggle_bin", "Show/Hide Bin"),
    TEXT("menu_toggle_bin_key", "Ctrl+b"),
    TEXT("menu_toggle_capture_mode", "Set viewer to Capture"),
    TEXT("menu_toggle_capture_key", "Ctrl+1"),
    TEXT("menu_toggle_playback_mode", "Set viewer to Playback"),
    TEXT("menu_toggle_playback_key", "Ctrl+2"),
    TEXT("menu_toggle_output_mode", "Set viewer to Edit To Tape"),
    TEXT("menu_toggle_output_key", "Ctrl+3"),
    TEXT("menu_toggle_transfer_mode", "Set viewer to Transfer"),
    TEXT("menu_toggle_transfer_key", "Ctrl+4"),
    COMPOSE("menu_control_info", "Get %1 Info", "control"),
    TEXT("menu_control_info_key", "Ctrl+I"),
    TEXT("menu_zav_manual", "Manual..."),
    TEXT("menu_zav_release_notes", "Release Notes..."),
    TEXT("menu_zav_software_site", "Zav Software Site..."),
    // Preference labels and the names the preferences are stored under.
    TEXT("prefs_hold_device_in_background_text", "Hold onto device when app is in background"),
    // Stored settings keep this name as it has always been written.
    TEXT("prefs_last_row_pane_key", "prefs/ast_row_pane_key"),
    TEXT("prefs_hold_device_in_background_key", "prefs/hold_device_in_background"),
    TEXT("prefs_enable_closed_captioning_text", "Enable Closed Captioning"),
    TEXT("prefs_enable_closed_captioning_key", "prefs/enable_closed_captioning"),
    TEXT("prefs_load_clip_into_bin_after_capture_text", "Load clip into bin after capture"),
    TEXT("prefs_load_clip_into_bin_after_capture_key", "prefs/load_clip_into_bin_after_capture"),
    TEXT("prefs_load_clip_into_viewer_after_capture_text", "Load clip into viewer after capture"),
    TEXT("prefs_load_clip_into_viewer_after_capture_key", "prefs/load_clip_into_viewer_after_capture"),
    TEXT("prefs_stop_on_capture_dropped_frame_text", "Stop Capture on dropped frame"),
    TEXT("prefs_stop_on_capture_dropped_frame_key", "prefs/stop_on_capture_dropped_frame"),
    TEXT("prefs_stop_on_playback_dropped_frame_text", "Stop Playback on dropped frame"),
    TEXT("prefs_stop_on_playback_dropped_frame_key", "prefs/stop_on_playback_dropped_frame"),
    TEXT("prefs_capture_path_text", "Capture path:"),
    TEXT("prefs_capture_path_key", "prefs/capture_path"),
    TEXT("prefs_import_path_text", "Import path:"),
    TEXT("prefs_import_path_key", "prefs/import_path"),
    TEXT("prefs_playback_override_bottom_to_top", "prefs/playback_override_bottom_to_top"),
    TEXT("prefs_playback_override_timebase", "prefs/playback_override_timebase"),
    TEXT("prefs_playback_override_interlace", "prefs/playback_override_interlace"),
    TEXT("prefs_playback_override_aspect", "prefs/playback_override_aspect"),
    TEXT("prefs_viewer_show_dropframe", "viewer/show_dropframe"),
    TEXT("prefs_viewer_draw_desktop", "viewer/draw_desktop"),
    TEXT("prefs_viewer_draw_desktop_cc", "viewer/draw_desktop_cc"),
    TEXT("prefs_viewer_timecode_source", "viewer/timecode_source"),
    TEXT("prefs_viewer_canvas_rate", "viewer/canvas_rate_mode"),
    TEXT("prefs_deck_timecode_source", "prefs/deck_timecode_source"),
    TEXT("prefs_deck_timecode_type", "prefs/deck_timecode_type"),
    TEXT("prefs_deck_protocol_type", "prefs/deck_protocol_type"),
    TEXT("prefs_deck_timebase", "prefs/deck_timebase"),
    TEXT("prefs_deck_preroll_sec", "prefs/deck_preroll_sec"),
    TEXT("prefs_deck_postroll_sec", "prefs/deck_postroll_sec"),
    TEXT("prefs_deck_capture_offset", "prefs/deck_capture_offset"),
    TEXT("prefs_deck_output_offset", "prefs/deck_output_offset"),
    TEXT("prefs_scripting_port_key", "prefs/scripting_port_key"),
    TEXT("prefs_scripting_enable_key", "prefs/scripting_enable_key"),
    TEXT("prefs_last_bin_file", "prefs/last_bin_file"),
    TEXT("prefs_last_bin_dir", "prefs/last_bin_dir"),
    // About box.
    COMPOSE("about_dialog_title", "About %1", "full_app_name"),
    {"about_app_version", Kind::Version, nullptr, 0, {nullptr, nullptr, nullptr}},
    COMPOSE("about_copyright_line1", "Copyright %1 %2 %3", "copyright_sign", "app_copyright_year",
            "company_legal_name"),
    TEXT("about_copyright_line2", "All rights reserved."),
    // Error messages.
    TEXT("error_capture_path_not_on_drive",
         "The output path does not exist please check the capture settings and try again."),
    TEXT("error_capture_path_not_set", "Must set an output path in settings before capturing."),
    TEXT("error_capture_codec_encode", "Could not encode frame to specified codec.\nStopping capture."),
    TEXT("error_capture_dropped_frames", "Dropped frames, stopping capture."),
    TEXT("error_capture_format_changed", "Change of video format detected, stopping capture."),
    TEXT("error_output_dropped_frames", "Dropped frames detected."),
};

#undef TEXT
#undef SIGN
#undef COMPOSE

// The hash answers lookups but has no dependable order, so the list beside it records the keys in
// the order they were filled. Both hold the same set of keys.
struct Table {
    QHash<QString, QString> texts;
    QStringList order;
};

// Resolves one argument of a composed row against the part of the table filled so far. With
// "workspace" stored as "Workspace", the argument "~workspace" gives "workspace", "workspace"
// gives "Workspace", and "=Advanced" gives "Advanced" without any lookup.
QString argumentValue(const Table& table, const char* arg)
{
    // The literal after '=' skips the translation lookup, so it reads the same in every language.
    // Text that should be translated needs a row of its own, referred to by key.
    if (arg[0] == '=')
        return QString::fromUtf8(arg + 1);
    // Lowercasing works on the stored value, which has already been translated, so the result
    // follows the translated word and not the English one.
    if (arg[0] == '~')
        return table.texts.value(QString::fromLatin1(arg + 1)).toLower();
    return table.texts.value(QString::fromLatin1(arg));
}

// The program's data location as the toolkit reports it now, then the
// company and program names, ending with a separator.
QString storageFolder(const Table& table)
{
    // The first entry is the one used. value(0) gives an empty string when the list is empty,
    // where indexing would be out of range; the path then starts at the separator.
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    const QString sep = QDir::separator();
    // With a reported location of /data the result is /data/, the company_name value, a slash, the
    // app_name value and a closing slash. Callers can append a file name directly. The folder is
    // only named here, not created. Both name rows must stand above the Storage rows, or their
    // parts of the path would be empty.
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(locations.value(0), sep, table.texts.value(QStringLiteral("company_name")), sep,
             table.texts.value(QStringLiteral("app_name")), sep);
}

// Computes one row's value from the row itself and the rows stored before it. It takes the
// unfinished table as a parameter because calling table() or gAppStrings from here would re-enter
// the static initialisation that is still running, which the language leaves undefined.
QString rowValue(const Table& table, const Row& row)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a new Kind is added.
    switch (row.kind) {
    case Kind::Text:
        // The context "QObject" is part of the lookup, so catalogue entries must be filed under it
        // to be found. Without a matching entry the source text comes back unchanged. File
        // extensions, shortcuts and preference names pass through here as well, so an entry
        // matching one of them would change it too.
        return QCoreApplication::translate("QObject", row.text);
    case Kind::Sign:
        return QStringLiteral("%1").arg(QChar(row.sign));
    case Kind::Compose: {
        // The format is translated before the values go in, so the catalogue sees "About %1" and
        // not the finished title. A translation can place the markers in a different order, but it
        // has to keep them.
        QString text = QCoreApplication::translate("QObject", row.text);
        QStringList values;
        // Null slots are skipped and the remaining values close up, so the first argument given
        // always fills the lowest marker.
        for (const char* arg : row.args)
            if (arg)
                values << argumentValue(table, arg);
        // One pass, so a substituted value that holds "%1" stays as it is.
        switch (values.size()) {
        // Every branch reads values[0], so a Compose row must name at least one argument.
        case 1: return text.arg(values[0]);
        case 2: return text.arg(values[0], values[1]);
        // Three is the only count left for a valid row, since args has three slots.
        default: return text.arg(values[0], values[1], values[2]);
        }
    }
    // Depends on app_version and app_dev_phase standing above the row. With version 1.3, a phase
    // of "beta" would give "1.3 (beta)", while an empty phase leaves the bare version without
    // brackets.
    case Kind::Version: {
        const QString version = table.texts.value(QStringLiteral("app_version"));
        const QString phase = table.texts.value(QStringLiteral("app_dev_phase"));
        return phase.isEmpty() ? version : QStringLiteral("%1 (%2)").arg(version, phase);
    }
    case Kind::Storage:
        return storageFolder(table);
    }
    // Reached only if kind holds a value outside the enumerators, as each case above returns.
    return QString();
}

// Built on first use; C++ guarantees that happens once even when threads race.
const Table& table()
{
    // The lambda lets the whole fill act as the initialiser, so no caller sees a half-built table
    // and threads arriving meanwhile wait for it. If the fill throws, the static stays
    // uninitialised and the next call starts again.
    static const Table built = [] {
        Table t;
        for (const Row& row : kRows) {
            const QString key = QString::fromLatin1(row.key);
            // Tested before the insert below, since afterwards every key would be present. A
            // repeated key keeps its first place in the order and is listed once, while its text
            // becomes that of the later row.
            if (!t.texts.contains(key))
                t.order << key;
            // rowValue finishes before the insert takes place, so a row sees earlier rows but not
            // itself.
            t.texts.insert(key, rowValue(t, row));
        }
        return t;
    }();
    return built;
}

}  // namespace

// The members defined below read nothing from this object and go through table() instead. A lookup
// made while other globals are being initialised therefore still finds a filled table, but it also
// fixes the texts at that early point.
const AppStrings gAppStrings;

// Hands out a reference into the static table, which is not modified after the fill, so the
// reference stays valid until static objects are destroyed at exit.
const QString& AppStrings::operator[](const QString& key) const
{
    // Gives an unknown key something lasting to refer to. The result looks the same as a row whose
    // text is empty; contains() tells the two apart.
    static const QString empty;
    const Table& t = table();
    // constFind leaves the table untouched on a miss, so asking for an unknown key does not add
    // it.
    const auto it = t.texts.constFind(key);
    return it == t.texts.constEnd() ? empty : it.value();
}

const QString& AppStrings::operator[](const char* key) const
{
    // Uses the same Latin-1 conversion as the fill, so a key literal compares equal to the stored
    // one.
    return (*this)[QString::fromLatin1(key)];
}

// True for a row with an empty text as well, since it tests the key and not the value.
bool AppStrings::contains(const QString& key) const
{
    return table().texts.contains(key);
}

// Counts distinct keys, so it matches the length of keys() even if a row name were repeated.
int AppStrings::size() const
{
    return table().texts.size();
}

// Follows the order of the rows, which the hash could not provide. The caller gets its own list,
// and changing it does not affect the table.
QStringList AppStrings::keys() const
{
    return table().order;
}

// Runs the fill at a moment the caller chooses, not at whichever lookup happens to come first.
// Once the table exists a call does nothing, so it cannot refresh the texts after a change of
// language.
void initAppStrings()
{
    table();
}

// Returns a copy where the operator returns a reference, so the caller may keep or change it. An
// unknown key gives an empty string here too.
QString appString(const QString& key)
{
    return gAppStrings[key];
}
