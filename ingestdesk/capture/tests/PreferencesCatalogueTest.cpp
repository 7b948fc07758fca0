// The preference catalogue against the published tables (keys, types,
// defaults, announcements), the getters' reading rules for absent, valid and
// bad stored values, the 333 ms caches and the grouped-key builder.
#include "PreferencesTestApp.h"

#include "base/common/ZAVTime.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/PreferenceCatalogue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>

namespace {

using prefstest::put;

// Checks the catalogue's rows and the getters of UvoPreferences against tables written out by hand
// in this file, so a changed key, default or reading rule has to be changed here too. Data goes
// from a raw settings key, through put() or a plain QSettings, to a getter that turns it into a
// bool, number or text. SetUp empties the settings before each test, and tests that loop over
// stored values empty them again per case. Some getters cache what they read, so the order of
// writing, dropping caches and reading matters.
class PreferencesCatalogue : public ::testing::Test {
protected:
    void SetUp() override { prefstest::fresh(); }
};

// One catalogue row as this test wants it. The numbers and texts are compared exactly, and -1 in
// announcement or pane is an ordinary expected value here, not a mark for "don't check".
struct ExpectedRow {
    const char* stringKey;
    const char* settingsKey;
    // A QVariant because the defaults are of mixed kinds. The scripting port's default is the text
    // "8080", for instance, although scriptingPort() returns the number 8080.
    QVariant defaultValue;
    int announcement;
    int pane;
    // The getter's name as text; nothing is called through it. nullptr means the catalogue's own
    // row must hold a null pointer as well.
    const char* getter;
};

// Written out from the catalogue's documentation, independently of the code.
const std::vector<ExpectedRow>& expectedRows()
{
    // The order of these rows is part of the check: a row's position must equal the number of its
    // PreferenceId. prefs_capture_path_key, for example, is at index 6 and so must have id 6, and
    // a row inserted in the middle shifts the ids after it. Settings keys can't be derived from
    // the string keys, as prefs_viewer_canvas_rate with viewer/canvas_rate_mode shows, so both are
    // spelled out.
    static const std::vector<ExpectedRow> rows = {
        {"prefs_hold_device_in_background_key", "prefs/hold_device_in_background", 0, -1, 0, "holdDeviceInBackground"},
        {"prefs_enable_closed_captioning_key", "prefs/enable_closed_captioning", 0, 3, 0, "enableClosedCaptioning"},
        {"prefs_load_clip_into_bin_after_capture_key", "prefs/load_clip_into_bin_after_capture", 2, -1, 0,
         "loadClipIntoBinAfterCapture"},
        {"prefs_load_clip_into_viewer_after_capture_key", "prefs/load_clip_into_viewer_after_capture", 0, -1, 0,
         "loadClipIntoViewerAfterCapture"},
        {"prefs_stop_on_capture_dropped_frame_key", "prefs/stop_on_capture_dropped_frame", 2, -1, 0,
         "stopOnCaptureDroppedFrame"},
        {"prefs_stop_on_playback_dropped_frame_key", "prefs/stop_on_playback_dropped_frame", 0, -1, 0,
         "stopOnPlaybackDroppedFrame"},
        {"prefs_capture_path_key", "prefs/capture_path", QString(""), -1, 0, "capturePath"},
        {"prefs_import_path_key", "prefs/import_path", QString(""), -1, 0, "importPath"},
        {"prefs_viewer_draw_desktop", "viewer/draw_desktop", 1, 4, 1, "viewerDrawDesktop"},
        {"prefs_viewer_draw_desktop_cc", "viewer/draw_desktop_cc", 1, 5, 1, "viewerDrawDesktopCC"},
        {"prefs_viewer_timecode_source", "viewer/timecode_source", 0, -1, 1, "viewerTimecodeSource"},
        {"prefs_viewer_canvas_rate", "viewer/canvas_rate_mode", 0, 1, 1, "viewerCanvasRate"},
        {"prefs_deck_timecode_source", "prefs/deck_timecode_source", 0, -1, 2, "deckTimecodeSource"},
        {"prefs_deck_timecode_type", "prefs/deck_timecode_type", 0, -1, 2, "deckTimecodeType"},
        {"prefs_deck_timebase", "prefs/deck_timebase", 6, 2, 2, "deckTimebase"},
        {"prefs_deck_preroll_sec", "prefs/deck_preroll_sec", 3, -1, 2, "deckPrerollSeconds"},
        {"prefs_deck_capture_offset", "prefs/deck_capture_offset", 0, -1, 2, "deckCaptureOffset"},
        {"prefs_deck_output_offset", "prefs/deck_output_offset", 0, -1, 2, "deckOutputOffset"},
        {"prefs_scripting_enable_key", "prefs/scripting_enable_key", 0, 0, 3, "scriptingEnabled"},
        {"prefs_scripting_port_key", "prefs/scripting_port_key", QString("8080"), 0, 3, "scriptingPort"},
        {"prefs_last_row_pane_key", "prefs/ast_row_pane_key", 0, -1, -1, nullptr},
        {"prefs_playback_override_bottom_to_top", "prefs/playback_override_bottom_to_top", -1, -1, -1,
         "playbackOverrideBottomToTop"},
        {"prefs_playback_override_timebase", "prefs/playback_override_timebase", QString(""), -1, -1,
         "playbackOverrideTimebase"},
        {"prefs_playback_override_interlace", "prefs/playback_override_interlace", -1, -1, -1,
         "playbackOverrideInterlace"},
        {"prefs_playback_override_aspect", "prefs/playback_override_aspect", QString(""), -1, -1,
         "playbackOverrideAspect"},
        {"prefs_last_bin_file", "prefs/last_bin_file", QString(""), -1, -1, nullptr},
        {"prefs_last_bin_dir", "prefs/last_bin_dir", QString(""), -1, -1, nullptr},
    };
    return rows;
}

TEST_F(PreferencesCatalogue, RowsMatchThePublishedTables)
{
    const auto& expected = expectedRows();
    // Has to be fatal: the loop below counts up to the catalogue's rowCount() but indexes the
    // expected rows, so a longer catalogue would read past the end of the vector.
    ASSERT_EQ(PreferenceCatalogue::rowCount(), int(expected.size()));
    for (int i = 0; i < PreferenceCatalogue::rowCount(); ++i) {
        const PreferenceRow& row = PreferenceCatalogue::rows()[i];
        const ExpectedRow& want = expected[size_t(i)];
        SCOPED_TRACE(want.stringKey);
        // Ids double as array indexes, which lets a lookup by id and a walk over rows() agree on
        // the same row.
        EXPECT_EQ(int(row.id), i);
        EXPECT_STREQ(row.stringKey, want.stringKey);
        EXPECT_STREQ(row.settingsKey, want.settingsKey);
        // The string table holds the settings key the row documents.
        EXPECT_EQ(appString(QString::fromLatin1(row.stringKey)), QString::fromLatin1(want.settingsKey));
        // The lookups by id are checked beside the row's own fields, so a wrong mapping from id to
        // row fails here even when the row itself is right.
        EXPECT_EQ(PreferenceCatalogue::settingsKey(row.id), QString::fromLatin1(want.settingsKey));
        EXPECT_EQ(PreferenceCatalogue::defaultValue(row.id), want.defaultValue);
        EXPECT_EQ(row.announcement, want.announcement);
        EXPECT_EQ(row.pane, want.pane);
        // A row without a getter must hold a null pointer; an empty string would fail.
        if (want.getter)
            EXPECT_STREQ(row.getter, want.getter);
        else
            EXPECT_EQ(row.getter, nullptr);
    }
}

// The limits describe what may be edited, and reading does not enforce them:
// viewer/canvas_rate_mode has a maximum of 3 here, yet StoredValuesReadByEachGettersRule expects a
// stored 9 to come back as 9.
TEST_F(PreferencesCatalogue, RangesOfTheEditedValues)
{
    // The bounds are doubles so that whole-number codes and the deck offsets, which can be
    // fractions such as 1.5, fit one table. The bounds listed are whole numbers, so comparing them
    // with == is exact.
    struct Range {
        PreferenceId id;
        double minimum, maximum;
    };
    // Both ends are inclusive for the deck timebase at least: its default of 6 is also its
    // maximum. Rows not named in this table have no range check in this test.
    const Range ranges[] = {
        {PreferenceId::ViewerTimecodeSource, 0, 1}, {PreferenceId::ViewerCanvasRate, 0, 3},
        {PreferenceId::DeckTimecodeSource, 0, 1},   {PreferenceId::DeckTimecodeType, 0, 2},
        {PreferenceId::DeckTimebase, 0, 6},         {PreferenceId::DeckPreroll, 0, 15},
        {PreferenceId::DeckCaptureOffset, -10, 10}, {PreferenceId::DeckOutputOffset, -10, 10},
        {PreferenceId::ScriptingPort, 0, 65535},    {PreferenceId::LastPane, 0, 3},
    };
    for (const Range& r : ranges) {
        EXPECT_EQ(PreferenceCatalogue::row(r.id).minimum, r.minimum) << PreferenceCatalogue::row(r.id).stringKey;
        EXPECT_EQ(PreferenceCatalogue::row(r.id).maximum, r.maximum) << PreferenceCatalogue::row(r.id).stringKey;
    }
}

using Getter = std::function<QVariant()>;

// Pairs a getter with its name so that the tables below can refer to it by text. Wrapping the
// result in a QVariant lets getters returning bool, int, double and QString share one signature.
struct GetterCase {
    const char* name;
    Getter get;
};

// The playback override getters are left out because they answer through pointers and return
// whether a value is set, which doesn't fit Getter. The deck timebase appears as two entries,
// deckRateCode and deckTimebaseIsDropFrame, which split one stored setting into two answers.
const std::vector<GetterCase>& getters()
{
    static const std::vector<GetterCase> list = {
        {"holdDeviceInBackground", [] { return QVariant(UvoPreferences::holdDeviceInBackground()); }},
        {"enableClosedCaptioning", [] { return QVariant(UvoPreferences::enableClosedCaptioning()); }},
        {"loadClipIntoBinAfterCapture", [] { return QVariant(UvoPreferences::loadClipIntoBinAfterCapture()); }},
        {"loadClipIntoViewerAfterCapture",
         [] { return QVariant(UvoPreferences::loadClipIntoViewerAfterCapture()); }},
        {"stopOnCaptureDroppedFrame", [] { return QVariant(UvoPreferences::stopOnCaptureDroppedFrame()); }},
        {"stopOnPlaybackDroppedFrame", [] { return QVariant(UvoPreferences::stopOnPlaybackDroppedFrame()); }},
        {"capturePath", [] { return QVariant(UvoPreferences::capturePath()); }},
        {"importPath", [] { return QVariant(UvoPreferences::importPath()); }},
        {"viewerDrawDesktop", [] { return QVariant(UvoPreferences::viewerDrawDesktop()); }},
        {"viewerDrawDesktopCC", [] { return QVariant(UvoPreferences::viewerDrawDesktopCC()); }},
        {"viewerTimecodeSource", [] { return QVariant(UvoPreferences::viewerTimecodeSource()); }},
        {"viewerCanvasRate", [] { return QVariant(UvoPreferences::viewerCanvasRate()); }},
        {"deckPrerollSeconds", [] { return QVariant(UvoPreferences::deckPrerollSeconds()); }},
        {"deckCaptureOffset", [] { return QVariant(UvoPreferences::deckCaptureOffset()); }},
        {"deckOutputOffset", [] { return QVariant(UvoPreferences::deckOutputOffset()); }},
        {"deckRateCode", [] { return QVariant(UvoPreferences::deckRateCode()); }},
        {"deckTimebaseIsDropFrame", [] { return QVariant(UvoPreferences::deckTimebaseIsDropFrame()); }},
        {"deckTimecodeType", [] { return QVariant(UvoPreferences::deckTimecodeType()); }},
        {"deckTimecodeSource", [] { return QVariant(UvoPreferences::deckTimecodeSource()); }},
        {"scriptingEnabled", [] { return QVariant(UvoPreferences::scriptingEnabled()); }},
        {"scriptingPort", [] { return QVariant(UvoPreferences::scriptingPort()); }},
    };
    return list;
}

// Finds a getter by comparing the text of the names, since equal string literals need not share an
// address, and calls it at once, so the result reflects the settings and caches at that moment.
QVariant callGetter(const char* name)
{
    for (const GetterCase& g : getters())
        if (qstrcmp(g.name, name) == 0)
            return g.get();
    // A misspelt name in a table is reported as a failure instead of passing unnoticed.
    // ADD_FAILURE is used because googletest's fatal macros need a function returning void; the
    // caller goes on with an invalid QVariant.
    ADD_FAILURE() << "no getter " << name;
    return {};
}

TEST_F(PreferencesCatalogue, EmptySettingsGiveTheDefaults)
{
    // These are the values after each getter's conversion, not the raw defaults of the catalogue.
    // Loading into the bin has the raw default 2 and reads as true, while the deck timebase has
    // the raw default 6 and reads as rate code 0 without drop frame.
    const std::pair<const char*, QVariant> expected[] = {
        {"holdDeviceInBackground", false}, {"enableClosedCaptioning", false},
        {"loadClipIntoBinAfterCapture", true}, {"loadClipIntoViewerAfterCapture", false},
        {"stopOnCaptureDroppedFrame", true}, {"stopOnPlaybackDroppedFrame", false},
        {"capturePath", QString()}, {"importPath", QString()},
        {"viewerDrawDesktop", true}, {"viewerDrawDesktopCC", true},
        {"viewerTimecodeSource", 0}, {"viewerCanvasRate", 0},
        {"deckPrerollSeconds", 3}, {"deckCaptureOffset", 0.0}, {"deckOutputOffset", 0.0},
        {"deckRateCode", 0}, {"deckTimebaseIsDropFrame", false}, {"deckTimecodeType", 0},
        {"deckTimecodeSource", 0}, {"scriptingEnabled", false}, {"scriptingPort", 8080},
    };
    // Ties the two tables together: a getter added to getters() without a default here stops the
    // test.
    ASSERT_EQ(std::size(expected), getters().size());
    for (const auto& e : expected)
        EXPECT_EQ(callGetter(e.first), e.second) << e.first;
    int v = 0;
    int64_t a = 0, b = 0;
    // An override with nothing stored counts as not set. That follows from the defaults: -1 for
    // the two numeric overrides and empty text for the timebase and the aspect.
    EXPECT_FALSE(UvoPreferences::playbackOverrideBottomToTop(&v));
    EXPECT_FALSE(UvoPreferences::playbackOverrideInterlace(&v));
    EXPECT_FALSE(UvoPreferences::playbackOverrideTimebase(&a, &b));
    int x = 0, y = 0;
    EXPECT_FALSE(UvoPreferences::playbackOverrideAspect(&x, &y));
    // Reading wrote nothing.
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

// Stored values, good and bad, through each getter's rule.
TEST_F(PreferencesCatalogue, StoredValuesReadByEachGettersRule)
{
    // The key is the raw settings key, so the value goes in without passing through the
    // catalogue's write(), and can be something an editor would not store.
    struct Case {
        const char* key;
        QVariant value;
        const char* getter;
        QVariant expected;
    };
    // The flags don't share one rule. A stored 1 is false for holding the device and for loading
    // into the bin or viewer, but true for closed captions and for stopping on a dropped capture
    // frame. Text that is no number reads as 0 and does not fall back to the default: "ten" gives
    // a preroll of 0 rather than 3, and "abc" turns off stopping on capture although its default
    // is on.
    const Case cases[] = {
        {"prefs/hold_device_in_background", 2, "holdDeviceInBackground", true},
        {"prefs/hold_device_in_background", 1, "holdDeviceInBackground", false},   // only 2 counts
        {"prefs/enable_closed_captioning", 1, "enableClosedCaptioning", true},
        {"prefs/enable_closed_captioning", 2, "enableClosedCaptioning", true},
        {"prefs/enable_closed_captioning", "yes", "enableClosedCaptioning", false},   // text reads 0
        {"prefs/load_clip_into_bin_after_capture", 0, "loadClipIntoBinAfterCapture", false},
        {"prefs/load_clip_into_bin_after_capture", 1, "loadClipIntoBinAfterCapture", false},
        {"prefs/load_clip_into_viewer_after_capture", 2, "loadClipIntoViewerAfterCapture", true},
        {"prefs/load_clip_into_viewer_after_capture", 1, "loadClipIntoViewerAfterCapture", false},
        {"prefs/stop_on_capture_dropped_frame", 0, "stopOnCaptureDroppedFrame", false},
        {"prefs/stop_on_capture_dropped_frame", 1, "stopOnCaptureDroppedFrame", true},
        {"prefs/stop_on_capture_dropped_frame", "abc", "stopOnCaptureDroppedFrame", false},
        {"prefs/stop_on_playback_dropped_frame", 2, "stopOnPlaybackDroppedFrame", true},
        {"prefs/capture_path", "/srv/media/in", "capturePath", QString("/srv/media/in")},
        {"prefs/import_path", "/srv/import", "importPath", QString("/srv/import")},
        {"viewer/draw_desktop", 0, "viewerDrawDesktop", false},
        {"viewer/draw_desktop_cc", 0, "viewerDrawDesktopCC", false},
        {"viewer/timecode_source", 1, "viewerTimecodeSource", 1},
        {"viewer/canvas_rate_mode", 3, "viewerCanvasRate", 3},
        {"viewer/canvas_rate_mode", 9, "viewerCanvasRate", 9},   // the stored int, unclamped
        {"prefs/deck_preroll_sec", 7, "deckPrerollSeconds", 7},
        {"prefs/deck_preroll_sec", "ten", "deckPrerollSeconds", 0},
        {"prefs/deck_capture_offset", 1.5, "deckCaptureOffset", 1.5},
        {"prefs/deck_output_offset", -2.5, "deckOutputOffset", -2.5},
        {"prefs/deck_output_offset", "far", "deckOutputOffset", 0.0},
        {"prefs/scripting_enable_key", 1, "scriptingEnabled", true},
        {"prefs/scripting_port_key", 9090, "scriptingPort", 9090},
        {"prefs/scripting_port_key", "9091", "scriptingPort", 9091},
        {"prefs/scripting_port_key", "http", "scriptingPort", 0},   // text that is no number: port 0
    };
    for (const Case& c : cases) {
        // Repeated per case because several cases read the same getter in quick succession:
        // stopOnCaptureDroppedFrame is asked for 0, then 1, then "abc" without a wait. The results
        // are right only if the 333 ms caches are also cleared between cases, by fresh() or by
        // put().
        prefstest::fresh();
        put(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(callGetter(c.getter), c.expected) << c.key << " = " << c.value.toString().toStdString();
    }
}

TEST_F(PreferencesCatalogue, CachedGettersReadAgainOnlyAfter333Milliseconds)
{
    put("prefs/stop_on_capture_dropped_frame", 0);
    put("prefs/stop_on_playback_dropped_frame", 0);
    put("viewer/timecode_source", 0);
    QElapsedTimer sinceRead;   // started before the reads: never shorter than the caches' age
    sinceRead.start();
    // These first reads load the three caches with the values put above, giving the later reads
    // something old to hold on to.
    EXPECT_FALSE(UvoPreferences::stopOnCaptureDroppedFrame());
    EXPECT_FALSE(UvoPreferences::stopOnPlaybackDroppedFrame());
    EXPECT_EQ(UvoPreferences::viewerTimecodeSource(), 0);
    {
        // Written through a plain QSettings and not put(), because the test needs the caches to go
        // on holding the old values. The new values differ from the old for each getter, so a
        // fresh read can't be mistaken for a cached one.
        QSettings s;   // written behind the caches' back
        s.setValue("prefs/stop_on_capture_dropped_frame", 2);
        s.setValue("prefs/stop_on_playback_dropped_frame", 2);
        s.setValue("viewer/timecode_source", 1);
    }
    // Moments later the cached values still stand. A loaded machine may
    // take longer than the caches' 333 ms to get here; the rule itself is
    // checked without a clock below.
    const bool cachedByNow = UvoPreferences::stopOnCaptureDroppedFrame() == false &&
                             UvoPreferences::stopOnPlaybackDroppedFrame() == false &&
                             UvoPreferences::viewerTimecodeSource() == 0;
    // The time is taken after the cached reads, so a result under 333 ms proves that those reads
    // also happened within the limit. Taken before them, a pause in between could make a correct
    // re-read look like a failure.
    if (sinceRead.elapsed() < 333) {
        EXPECT_TRUE(cachedByNow);
    }
    // Makes the next read go to the settings whatever the age of the cache, so the test needs no
    // sleep.
    UvoPreferences::dropCaches();
    EXPECT_TRUE(UvoPreferences::stopOnCaptureDroppedFrame());
    EXPECT_TRUE(UvoPreferences::stopOnPlaybackDroppedFrame());
    EXPECT_EQ(UvoPreferences::viewerTimecodeSource(), 1);
}

// The routines themselves, with the last-read time placed by hand so the
// test does not depend on how fast the machine is.
TEST_F(PreferencesCatalogue, CachedReadAgeRule)
{
    // Three different numbers show where an answer came from: 5 is stored, 42 is in the cache and
    // 3 is the default passed in.
    put("prefs/deck_preroll_sec", 5);
    const uint64_t now = ZAVTime::GetSystemMilliseconds();
    int cachedInt = 42;
    uint64_t last = now + 1000;   // "read in the future": age wraps, so it is re-read
    // The key passed is the one from the string table, while put() above used the settings key it
    // stands for. The last argument is the age limit in milliseconds.
    EXPECT_EQ(UvoPreferences::readCachedInt(cachedInt, "prefs_deck_preroll_sec", last, 3, 333), 5);
    EXPECT_GE(last, now);
    // Set again because the cache is passed by reference and the read before has replaced the 42
    // with 5.
    cachedInt = 42;
    last = ZAVTime::GetSystemMilliseconds();   // fresh: kept
    EXPECT_EQ(UvoPreferences::readCachedInt(cachedInt, "prefs_deck_preroll_sec", last, 3, 333), 42);
    // An age of about 1000 ms is past the limit of 333, so the stored 5 replaces the cached 42,
    // both in the result and in the variable.
    last = ZAVTime::GetSystemMilliseconds() - 1000;   // old: read again
    EXPECT_EQ(UvoPreferences::readCachedInt(cachedInt, "prefs_deck_preroll_sec", last, 3, 333), 5);
    EXPECT_EQ(cachedInt, 5);

    bool cachedBool = false;
    last = ZAVTime::GetSystemMilliseconds() - 1000;
    // Nothing is stored under this key in this test, so the true is the default and not the cached
    // false.
    EXPECT_TRUE(UvoPreferences::readCachedBool(cachedBool, "prefs_stop_on_capture_dropped_frame_key", last, true, 333));
    cachedBool = false;
    // With a fresh time the cached false stands, although a new read would give true as it did
    // just above.
    last = ZAVTime::GetSystemMilliseconds();
    EXPECT_FALSE(
        UvoPreferences::readCachedBool(cachedBool, "prefs_stop_on_capture_dropped_frame_key", last, true, 333));
}

TEST_F(PreferencesCatalogue, GroupedKey)
{
    // Spaces are dropped from the group wherever they stand, inside as well as at the ends. A
    // group left empty adds no slash, so "   " with "name" gives "name" and not "/name". A slash
    // already in the key is kept, which makes " a b " with "k/x" into "ab/k/x".
    const std::tuple<QString, QString, QString> cases[] = {
        {"my group", "name", "mygroup/name"},
        {"   ", "name", "name"},
        {"", "name", "name"},
        {" a b ", "k/x", "ab/k/x"},
    };
    for (const auto& [group, key, want] : cases)
        EXPECT_EQ(UvoPreferences::groupedKey(group, key), want) << group.toStdString();
}

// Reading and writing every preference leaves the string table as it was:
// lookups never add keys.
TEST_F(PreferencesCatalogue, LookupsLeaveTheStringTableAlone)
{
    // Compared by size because a lookup that inserts a missing key, as operator[] does on Qt's
    // maps, returns a plausible value and shows only as growth of the table.
    const int before = gAppStrings.size();
    for (int r = 0; r < PreferenceCatalogue::rowCount(); ++r) {
        const PreferenceId id = PreferenceCatalogue::rows()[r].id;
        // Writes back the value just read, so the reading and writing paths both run for the row
        // without needing a valid sample value for it.
        PreferenceCatalogue::write(id, PreferenceCatalogue::read(id));
    }
    // The getters are run too because they look up keys on their own path, as the cached readers
    // do with their string table keys.
    for (const GetterCase& g : getters())
        g.get();
    EXPECT_EQ(gAppStrings.size(), before);
    EXPECT_FALSE(QSettings().contains(QString()));
}

}  // namespace
