// The deck choice tables against their published rows, and the deck getters
// for every stored row, the default and rows outside the tables.
#include "PreferencesTestApp.h"

#include "base/common/ZAVTimeBase.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "ingestdesk/capture/preferences/DeckPreferenceTables.h"

#include <gtest/gtest.h>

namespace {

using prefstest::put;

// Every test starts from prefstest::fresh(). EmptySettingsMatchTheDeck stores nothing itself and
// depends on this reset to see the defaults.
class PreferencesDeck : public ::testing::Test {
protected:
    void SetUp() override { prefstest::fresh(); }
};

// What one time base row must hold. The row number is both the index into kTimebases and the value
// stored under prefs/deck_timebase. Scale divided by duration gives frames per second, so 30000 /
// 1001 is about 29.97.
struct TimebaseCase {
    int row;
    const char* label;
    int64_t scale, duration;
    int rateId;
    bool dropFrame;
};

// Rows 3 and 4 share scale, duration and rate id 10, so only the drop-frame flag tells them apart.
// Row 6 has rate id 0 but still carries a real time base, 30000/1001.
const TimebaseCase kTimebaseCases[] = {
    {0, "Base 23.98", 24000, 1001, 7, false},     {1, "Base 24", 24000, 1000, 8, false},
    {2, "Base 25", 25000, 1000, 9, false},        {3, "Base 29.97 NDF", 30000, 1001, 10, false},
    {4, "Base 29.97 DF", 30000, 1001, 10, true},  {5, "Base 30", 30000, 1000, 11, false},
    {6, "Match Deck", 30000, 1001, 0, false},
};

TEST_F(PreferencesDeck, TablesHoldThePublishedRows)
{
    // This has to stop the test: the loop below indexes the table up to row 6, and a shorter table
    // would be read past its end.
    ASSERT_EQ(DeckPreferenceTables::kTimebaseRows, 7);
    for (const TimebaseCase& c : kTimebaseCases) {
        const DeckTimebaseRow& row = DeckPreferenceTables::kTimebases[c.row];
        EXPECT_STREQ(row.label, c.label);
        EXPECT_EQ(row.timeScale, c.scale);
        EXPECT_EQ(row.frameDuration, c.duration);
        EXPECT_EQ(row.rateId, c.rateId);
        EXPECT_EQ(row.dropFrame, c.dropFrame);
    }
    const char* types[] = {"LTC", "VITC", "LTC + VITC"};
    ASSERT_EQ(DeckPreferenceTables::kTimecodeTypeRows, 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_STREQ(DeckPreferenceTables::kTimecodeTypes[r].label, types[r]);
        EXPECT_EQ(DeckPreferenceTables::kTimecodeTypes[r].value, r);
    }
    ASSERT_EQ(DeckPreferenceTables::kTimecodeSourceRows, 2);
    EXPECT_STREQ(DeckPreferenceTables::kTimecodeSources[0].label, "Deck");
    EXPECT_STREQ(DeckPreferenceTables::kTimecodeSources[1].label, "Device Panel Setting");
    EXPECT_EQ(DeckPreferenceTables::kTimecodeSources[1].value, 1);
}

TEST_F(PreferencesDeck, EveryTimebaseRowSetsTheTimeBase)
{
    for (const TimebaseCase& c : kTimebaseCases) {
        put("prefs/deck_timebase", c.row);
        // No row holds 60000/1000, so a getter that left the time base alone would fail here for
        // every row.
        ZAVTimeBase tb(60000, 1000);
        EXPECT_EQ(UvoPreferences::deckTimebase(&tb), c.rateId) << c.label;
        EXPECT_EQ(tb.GetFrameTimeScale(), c.scale) << c.label;
        EXPECT_EQ(tb.GetFrameDuration(), c.duration) << c.label;
        EXPECT_EQ(UvoPreferences::deckRateCode(), c.rateId) << c.label;
        EXPECT_EQ(UvoPreferences::deckTimebaseIsDropFrame(), c.dropFrame) << c.label;
    }
}

TEST_F(PreferencesDeck, EmptySettingsMatchTheDeck)
{
    // The starting 25000/1000 differs from the expected 30000/1001, which proves that the default
    // row fills the time base even though the returned id is 0.
    ZAVTimeBase tb(25000, 1000);
    EXPECT_EQ(UvoPreferences::deckTimebase(&tb), 0);
    EXPECT_EQ(tb.GetFrameTimeScale(), 30000);
    EXPECT_EQ(tb.GetFrameDuration(), 1001);
    EXPECT_FALSE(UvoPreferences::deckTimebaseIsDropFrame());
    EXPECT_EQ(UvoPreferences::deckTimecodeType(), 0);
    EXPECT_EQ(UvoPreferences::deckTimecodeSource(), 0);
    EXPECT_EQ(UvoPreferences::deckPrerollSeconds(), 3);
    EXPECT_EQ(UvoPreferences::deckCaptureOffset(), 0.0);
    EXPECT_EQ(UvoPreferences::deckOutputOffset(), 0.0);
    EXPECT_EQ(UvoPreferences::deckTimebase(nullptr), 0);   // no time base to fill: only the id
}

TEST_F(PreferencesDeck, RowsOutsideTheTables)
{
    // Expected type, source and rate id; a time base outside the table is
    // left as the caller passed it (24000/1000 here).
    struct Case {
        const char* key;
        QVariant value;
        int type, source, rateId;
        bool timeBaseKept;
    };
    // Each case stores one key, so the other columns show defaults. Rate id 0 alone is ambiguous:
    // "Match Deck" returns it after setting 30000/1001, and a row outside the table returns it
    // without touching the time base. The last column separates the two.
    const Case cases[] = {
        {"prefs/deck_timecode_type", 2, 2, 0, 0, false},
        {"prefs/deck_timecode_type", 5, 0, 0, 0, false},
        {"prefs/deck_timecode_type", -1, 0, 0, 0, false},
        {"prefs/deck_timecode_source", 1, 0, 1, 0, false},
        {"prefs/deck_timecode_source", 2, 0, 0, 0, false},
        {"prefs/deck_timecode_source", "deck", 0, 0, 0, false},
        {"prefs/deck_timebase", 9, 0, 0, 0, true},
        {"prefs/deck_timebase", -3, 0, 0, 0, true},
        {"prefs/deck_timebase", "fast", 0, 0, 7, false},   // text reads as row 0
    };
    for (const Case& c : cases) {
        // Without this reset, type 2 from the first case would still be stored when the source
        // cases run.
        prefstest::fresh();
        put(QString::fromLatin1(c.key), c.value);
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        ZAVTimeBase tb(24000, 1000);
        EXPECT_EQ(UvoPreferences::deckTimebase(&tb), c.rateId);
        // Scale and duration must both be compared: "fast" reads as row 0, which sets 24000/1001,
        // so only the duration shows that the time base was changed.
        EXPECT_EQ(tb.GetFrameTimeScale() == 24000 && tb.GetFrameDuration() == 1000, c.timeBaseKept);
        EXPECT_EQ(UvoPreferences::deckTimecodeType(), c.type);
        EXPECT_EQ(UvoPreferences::deckTimecodeSource(), c.source);
        // Only row 4 is drop frame, and no case selects it.
        EXPECT_FALSE(UvoPreferences::deckTimebaseIsDropFrame());
    }
}

}  // namespace
