// The string table: its size, a sample of keys and texts from every group,
// the composed values, and that a lookup of a missing key neither inserts
// nor fails, also from many threads at once.
#include "ingestdesk/capture/AppStrings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The only test here that calls initAppStrings(); the ones below read gAppStrings as they find it
// and need it filled.
TEST(AppStringsTest, HoldsEveryKeyOnceInFillOrder)
{
    initAppStrings();
    const QStringList keys = gAppStrings.keys();
    // A new string changes this number, also in the test of concurrent lookups at the end.
    EXPECT_EQ(gAppStrings.size(), 197);
    EXPECT_EQ(keys.size(), 197);
    // The set drops duplicates, so a key listed twice would leave 196 here while the list still
    // counted 197.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 197);
    // The first and last key pin the order of filling, which a table sorted by key would not keep.
    EXPECT_EQ(keys.first(), QStringLiteral("trademark_sign"));
    EXPECT_EQ(keys.last(), QStringLiteral("error_output_dropped_frames"));
    // Keys are lower-case identifiers.
    for (const QString& key : keys)
        for (QChar c : key)
            EXPECT_TRUE((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() || c == QLatin1Char('_'))
                << key.toStdString();
}

// The text is a QString so that plain literals and texts composed with a sign such as U+2122 fit
// the same table.
struct Sample {
    const char* key;
    QString text;
};

TEST(AppStringsTest, SampleOfEveryGroup)
{
    // Texts are compared character for character: the blanks around " use last workspace " and the
    // line break in "Output\nAdvanced" count.
    const Sample samples[] = {
        {"trademark_sign", QString(QChar(0x2122))},
        {"copyright_sign", QString(QChar(0x00A9))},
        {"infinity_sign", QString(QChar(0x221E))},
        {"company_name", "Zav"},
        {"app_name", "Stavel"},
        {"app_version", "1.3"},
        {"app_dev_phase", ""},
        {"app_name_and_tm", QStringLiteral("Stavel") + QChar(0x2122)},
        {"full_app_name", QStringLiteral("Zav Stavel") + QChar(0x2122)},
        {"workspace_file_ext", ".zavw"},
        {"workspace_last_file", "lastworkspace"},
        {"workspace_file_rev_num", "0"},
        {"bin_file_ext", ".uvbin"},
        {"bin_last_file", "lastbin5"},
        {"menu_zav_manual_file", "uvo_manual.txt"},
        {"browser", "Bin"},
        {"batchcapture", "Batch Capture"},
        {"empty_dropframe", "00:00:00;00"},
        {"dropframe_tc_inputmask", "99:99:99.99"},
        {"splash_choice_instuctions", "Choose workspace to launch:"},
        {"splash_capture_button", "Capture"},
        {"splash_output_advanced_button", "Output\nAdvanced"},
        {"splash_use_last_button", " use last workspace "},
        {"viewer_output_mode_label", "EDIT TO TAPE"},
        {"viewer_remote_mode_label", ""},
        {"duration_lineedit_tip", "Calculated duration"},
        {"browser_titlebar_tooltip", "File Bin, a place to hold captured/loaded clips"},
        {"browser_add_button_tooltip", "add clips to the Bin"},
        {"workspace_output_advanced", "Output - Advanced"},
        {"menu_controls", "&Controls"},
        {"menu_about", QStringLiteral("About Zav Stavel") + QChar(0x2122)},
        {"about_dialog_title", QStringLiteral("About Zav Stavel") + QChar(0x2122)},
        {"menu_save_workspace", "&Save Workspace..."},
        {"menu_control_info", "Get Control Info"},
        {"save_bin_as", "Save Bin &As..."},
        {"menu_preferences_key", "Ctrl+,"},
        {"menu_toggle_viewer_settings_key", "Ctrl+`"},
        {"menu_toggle_bin_key", "Ctrl+b"},
        {"save_bin_key", "Ctrl+S"},
        {"menu_save_workspace_key", "Ctrl+S"},
        {"menu_import_file_to_bin_key", "Ctrl+I"},
        {"menu_control_info_key", "Ctrl+I"},
        {"prefs_last_row_pane_key", "prefs/ast_row_pane_key"},
        {"prefs_hold_device_in_background_text", "Hold onto device when app is in background"},
        {"prefs_viewer_canvas_rate", "viewer/canvas_rate_mode"},
        {"prefs_scripting_port_key", "prefs/scripting_port_key"},
        {"prefs_last_bin_dir", "prefs/last_bin_dir"},
        {"about_app_version", "1.3"},
        {"error_capture_codec_encode", "Could not encode frame to specified codec.\nStopping capture."},
        {"error_output_dropped_frames", "Dropped frames detected."},
    };
    // EXPECT lets the loop go on after a mismatch, and the key is printed, so one run reports
    // every differing entry.
    for (const Sample& s : samples)
        EXPECT_EQ(gAppStrings[s.key], s.text) << s.key;
}

TEST(AppStringsTest, CopyrightLineNamesTheCompanyWithTheSign)
{
    const QString line = gAppStrings["about_copyright_line1"];
    EXPECT_TRUE(line.contains(QChar(0x00A9)));
    // The year is taken from its own table entry, so the test stays valid when that entry changes.
    EXPECT_TRUE(line.contains(gAppStrings["app_copyright_year"]));
    EXPECT_TRUE(line.contains(QStringLiteral("Zav Video Systems, Inc.")));
    EXPECT_FALSE(gAppStrings["about_copyright_line2"].isEmpty());
    EXPECT_TRUE(gAppStrings["menu_zav_software_site_url"].startsWith(QStringLiteral("https://")));
}

TEST(AppStringsTest, StorageFoldersEndWithTheCompanyAndProgramFolder)
{
    const QString folder = gAppStrings["path_to_store_workspaces"];
    EXPECT_EQ(folder, gAppStrings["path_to_store_bins"]);
    // The tail ends with a separator, so a file name can be appended to the folder directly.
    const QString tail = QDir::separator() + QStringLiteral("Zav") + QDir::separator() + QStringLiteral("Stavel") +
                         QDir::separator();
    EXPECT_TRUE(folder.endsWith(tail)) << folder.toStdString();
    // endsWith() would also accept the tail alone; the greater length shows that a base folder
    // stands in front of it.
    EXPECT_GT(folder.size(), tail.size());
}

TEST(AppStringsTest, MissingKeyReadsEmptyAndIsNotAdded)
{
    // An index operator that inserts a default entry for an unknown key, as QMap's does on a
    // non-const map, would make the size grow by the last line.
    const int before = gAppStrings.size();
    EXPECT_TRUE(gAppStrings["no_such_key"].isEmpty());
    EXPECT_TRUE(gAppStrings[QString()].isEmpty());
    EXPECT_TRUE(appString(QStringLiteral("no_such_key")).isEmpty());
    EXPECT_FALSE(gAppStrings.contains(QStringLiteral("no_such_key")));
    EXPECT_EQ(gAppStrings.size(), before);
}

// Readers on many threads, present and missing keys mixed: the table never
// changes, so nothing races (the ThreadSanitizer build would say otherwise).
TEST(AppStringsTest, ConcurrentLookupsReadOnly)
{
    const QStringList keys = gAppStrings.keys();
    // The expected texts are collected before a thread starts, so the threads compare against
    // values read while nothing else was running.
    QStringList expected;
    for (const QString& key : keys)
        expected << gAppStrings[key];
    // Eight threads may count a mismatch at the same moment, so the counter is atomic.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // The thread number is captured by value, because the loop variable changes while the threads
    // run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Every third lookup asks for a missing key, 667 of the 2000 in each thread. The
                // key contains thread and step, for example "missing_2_3", so inserting on lookup
                // would show as a larger table.
                if (i % 3 == 0) {
                    if (!gAppStrings[QStringLiteral("missing_%1_%2").arg(t).arg(i)].isEmpty())
                        ++wrong;
                } else if (gAppStrings[keys[i % keys.size()]] != expected[i % keys.size()]) {
                    // The index wraps round the key list: step 200 reads key 3 of the 197.
                    ++wrong;
                }
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    // Read after all threads have been joined, so the size is final.
    EXPECT_EQ(gAppStrings.size(), 197);
}

}  // namespace
