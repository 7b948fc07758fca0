// The bin's entries of the string table, behind the application's own.
#include "ingestdesk/bin/UvoBinStrings.h"

#include "ingestdesk/capture/AppStrings.h"

#include <QCoreApplication>
#include <cstring>

namespace {

struct Entry {
    const char *key;
    const char *text;
};

const Entry kStrings[] = {
    {"browser", "Bin"},
    {"browser_add_button_tooltip", "add clips to the Bin"},
    {"browser_remove_button_tooltip", "remove clips from the Bin"},
    {"browser_column_header_tooltip", "Click and drag to rearrange bin headings order"},
    // Linux has no one file manager; the desktop's default one opens the folder.
    {"system_file_browser_name", "File Browser"},
    {"prefs_last_bin_file", "prefs/last_bin_file"},
    {"prefs_last_bin_dir", "prefs/last_bin_dir"},
    {"prefs_import_path_key", "prefs/import_path"},
    {"prefs_capture_path_key", "prefs/capture_path"},
    {"empty_dropframe", "00:00:00;00"},
    {"empty_nondropframe", "00:00:00:00"},
    {"application_name", "IngestDesk"},
};

} // namespace

namespace UvoBinStrings {

QString text(const char *key)
{
    // The application's table first, so the shell's texts win.
    const QString shared = appString(QLatin1String(key));
    if (!shared.isEmpty())
        return shared;
    for (const Entry &e : kStrings)
        if (std::strcmp(e.key, key) == 0)
            return QString::fromLatin1(e.text);
    return QString();
}

QString applicationName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? text("application_name") : name;
}

} // namespace UvoBinStrings
