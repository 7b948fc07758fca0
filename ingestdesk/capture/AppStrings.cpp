// Built-in entries of the string table used by the engines, the capture setup
// and batch capture; kept as one data table so the shell can override them.
#include "ingestdesk/capture/AppStrings.h"

namespace {

struct Entry {
    const char* key;
    const char* text;
};

const Entry kEntries[] = {
    {"application_name", "IngestDesk"},
    {"capture", "Capture"},
    {"batchcapture", "Batch Capture"},
    {"capture_default_file_name", "untitled"},
    {"capture_full_clip_name_label", "Clip Name"},
    {"capture_file_name_label", "File Name"},
    {"capture_format_about_button_tooltip", "Information about selected codec"},
    {"capture_format_config_button_tooltip", "Configure optional settings for selected codec"},
    {"empty_nondropframe", "00:00:00:00"},
    {"empty_dropframe", "00:00:00;00"},
    {"duration_lineedit_tip", "Duration"},
    {"prefs_capture_path_key", "prefs/capture_path"},
    {"prefs_import_path_key", "prefs/import_path"},
    {"prefs_enable_closed_captioning_key", "prefs/enable_closed_captioning"},
    {"prefs_stop_on_playback_dropped_frame_key", "prefs/stop_on_playback_dropped_frame"},
    {"prefs_stop_on_capture_dropped_frame_key", "prefs/stop_on_capture_dropped_frame"},
    {"prefs_load_clip_into_viewer_after_capture_key", "prefs/load_clip_into_viewer_after_capture"},
    {"prefs_load_clip_into_bin_after_capture_key", "prefs/load_clip_into_bin_after_capture"},
    {"prefs_hold_device_in_background_key", "prefs/hold_device_in_background"},
    {"prefs_viewer_timecode_source", "viewer/timecode_source"},
    {"prefs_viewer_canvas_rate", "viewer/canvas_rate_mode"},
    {"prefs_viewer_draw_desktop", "viewer/draw_desktop"},
    {"prefs_viewer_draw_desktop_cc", "viewer/draw_desktop_cc"},
    {"prefs_deck_preroll_sec", "prefs/deck_preroll_sec"},
    {"prefs_deck_capture_offset", "prefs/deck_capture_offset"},
    {"prefs_deck_output_offset", "prefs/deck_output_offset"},
    {"prefs_deck_timebase", "prefs/deck_timebase"},
    {"prefs_deck_timecode_type", "prefs/deck_timecode_type"},
    {"prefs_deck_timecode_source", "prefs/deck_timecode_source"},
    {"prefs_playback_override_bottom_to_top", "prefs/playback_override_bottom_to_top"},
    {"prefs_playback_override_interlace", "prefs/playback_override_interlace"},
    {"prefs_playback_override_timebase", "prefs/playback_override_timebase"},
    {"prefs_playback_override_aspect", "prefs/playback_override_aspect"},
    {"prefs_last_bin_file", "prefs/last_bin_file"},
    {"prefs_last_bin_dir", "prefs/last_bin_dir"},
};

QMap<QString, QString> builtInStrings()
{
    QMap<QString, QString> map;
    for (const Entry& e : kEntries)
        map.insert(QString::fromLatin1(e.key), QString::fromLatin1(e.text));
    return map;
}

}  // namespace

QMap<QString, QString> gAppStrings = builtInStrings();

QString appString(const QString& key)
{
    return gAppStrings.value(key);
}
