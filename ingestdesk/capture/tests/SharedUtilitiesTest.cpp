// The shared utilities: rate texts and rates, time-code text to frames,
// separators and time-code sources, genres, fourcc texts, path conversions,
// the deck preference table and the records filled from preferences.
#include "CaptureTestSettings.h"

#include "base/common/ZAVTimeCode.h"
#include "ingestdesk/capture/FrameworkRecordFill.h"
#include "ingestdesk/capture/MediaNameCodes.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/RateConversions.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "media/core/RynPath.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataDevice.h"
#include "media/core/data/RynDataProtocolSetting.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Starts a test with empty settings and empty caches, so the order of the tests does not matter.
struct SharedUtilities : ::testing::Test {
    void SetUp() override
    {
        capturetest::freshSettings();
        UvoPreferences::dropCaches();
    }
    // Leaves the preference caches alone, so a value put in the middle of a test must be seen by
    // the code under test without a call to dropCaches().
    void put(const QString& key, const QVariant& value)
    {
        QSettings s;
        s.setValue(key, value);
        s.sync();
    }
};

// The id stands for the time base the text selects. The last two rows are the fallback: "30" lacks
// the decimals of "30.00" and, like empty text, gives id 10, the same as "29.97".
TEST_F(SharedUtilities, RateTexts)
{
    const struct {
        const char* text;
        int id;
        bool fractional;
    } cases[] = {{"14.98", 1, true},    {"15.00", 2, false},  {"23.98", 7, true},   {"24.00", 8, false},
                 {"25.00", 9, false},   {"29.97", 10, true},  {"30.00", 11, false}, {"47.95", 12, true},
                 {"48.00", 13, false},  {"50.00", 14, false}, {"59.94", 15, true},  {"60.00", 16, false},
                 {"100.00", 17, false}, {"119.88", 18, true}, {"120.00", 19, false}, {"30", 10, true},
                 {"", 10, true}};
    for (const auto& c : cases) {
        // Begins as the opposite of the expected flag, so a call that leaves it untouched fails.
        bool fractional = !c.fractional;
        const ZAVTimeBase tb = timeBaseFromRateText(QString::fromLatin1(c.text), &fractional);
        EXPECT_EQ(tb.GetFrameRateId(), c.id) << c.text;
        EXPECT_EQ(fractional, c.fractional) << c.text;
    }
}

// A rate is scale divided by duration: 60000 / 1001 is about 59.94. A rate of 59.9400999 is still
// near enough to count as 59.94, while 59.9 is not and falls back to 30000 / 1001, as 0 does.
TEST_F(SharedUtilities, RatesWithinTolerance)
{
    const struct {
        double rate;
        int64_t scale, duration;
    } cases[] = {{120, 120000, 1000}, {119.88, 120000, 1001}, {60, 60000, 1000},   {59.94, 60000, 1001},
                 {59.9400999, 60000, 1001}, {59.9, 30000, 1001}, {50, 50000, 1000}, {48, 48000, 1000},
                 {47.95, 48000, 1001}, {30, 30000, 1000},    {29.97, 30000, 1001}, {25, 25000, 1000},
                 {24, 24000, 1000},   {23.98, 24000, 1001},  {19, 19000, 1000},   {18.98, 19000, 1001},
                 {18, 18000, 1000},   {17.98, 18000, 1001},  {15, 15000, 1000},   {14.98, 15000, 1001},
                 {0, 30000, 1001}};
    for (const auto& c : cases) {
        const ZAVTimeBase tb = timeBaseFromRate(c.rate);
        EXPECT_EQ(tb.GetFrameTimeScale(), c.scale) << c.rate;
        EXPECT_EQ(tb.GetFrameDuration(), c.duration) << c.rate;
    }
}

// Frames counted independently: drop frame skips frames 0 and 1 of every
// minute except each tenth.
uint32_t dropFrameCount(int h, int m, int s, int f)
{
    const int minutes = h * 60 + m;
    // For 00:10:00;00 this gives 18000 - 2 * (10 - 1) = 17982, and for 01:00:00;00 it gives 108000
    // - 2 * (60 - 6) = 107892.
    return uint32_t((minutes * 60 + s) * 30 + f - 2 * (minutes - minutes / 10));
}

TEST_F(SharedUtilities, TimecodeTextToFrames)
{
    // Whole rates simply multiply: 3600 seconds at 25 are 90000 frames, and below, 10 seconds at
    // 24 plus 12 frames are 252.
    EXPECT_EQ(frameFromTimecodeText(QStringLiteral("01:00:00:00"), 25), 90000u);
    EXPECT_EQ(frameFromTimecodeText(QStringLiteral("00:00:10:12"), 24), 252u);
    EXPECT_EQ(frameFromTimecodeText(QStringLiteral("01:00:00;00"), 29.97), dropFrameCount(1, 0, 0, 0));
    // The first label after the skipped ones: 1800 + 2 - 2 = 1800, the frame that follows
    // 00:00:59;29.
    EXPECT_EQ(frameFromTimecodeText(QStringLiteral("00:01:00;02"), 29.97), dropFrameCount(0, 1, 0, 2));
    EXPECT_EQ(frameFromTimecodeText(QStringLiteral("00:10:00;00"), 29.97), dropFrameCount(0, 10, 0, 0));
    // The separator decides the counting, not the rate alone: with a colon nothing is skipped and
    // a second counts 30 frames, so 60 * 30 = 1800.
    EXPECT_EQ(frameFromTimecodeText(QStringLiteral("00:01:00:00"), 29.97), 1800u);   // non-drop text
}

TEST_F(SharedUtilities, SeparatorsAndSources)
{
    // Colons are kept even when a semicolon is asked for, whereas the semicolons and dots below do
    // give way to the requested separator.
    EXPECT_EQ(replaceFrameSeparator(QStringLiteral("01:00:00:00"), QStringLiteral(";")), QStringLiteral("01:00:00:00"));
    EXPECT_EQ(replaceFrameSeparator(QStringLiteral("01:00:00;00"), QStringLiteral(":")), QStringLiteral("01:00:00:00"));
    EXPECT_EQ(replaceFrameSeparator(QStringLiteral("01.00.00.00"), QStringLiteral(";")), QStringLiteral("01;00;00;00"));
    // No source is stored yet, so these five results come from the two arguments and the default
    // preference.
    EXPECT_EQ(resolveTimecodeSource(0, true), 1);
    EXPECT_EQ(resolveTimecodeSource(0, false), 0);
    EXPECT_EQ(resolveTimecodeSource(2, false), 3);
    EXPECT_EQ(resolveTimecodeSource(2, true), 1);
    EXPECT_EQ(resolveTimecodeSource(1, true), 0);
    // The same arguments gave 1 above; a stored source of 1 turns the answer to 0, so the
    // preference is read at the time of the call.
    put("prefs/deck_timecode_source", 1);
    EXPECT_EQ(resolveTimecodeSource(0, true), 0);
}

TEST_F(SharedUtilities, NamesAndCodes)
{
    const char* names[] = {"Video", "Audio-Video", "Audio", "EDL", "Still Image", "Unknown"};
    // The index in the table is the genre code, checked in both directions. Code 5, "Unknown", is
    // also the answer for codes outside the table and for names that do not match.
    for (int g = 0; g < 6; ++g) {
        EXPECT_EQ(clipGenreName(g), QString::fromLatin1(names[g]));
        EXPECT_EQ(clipGenreFromName(QString::fromLatin1(names[g])), g);
    }
    EXPECT_EQ(clipGenreName(9), QStringLiteral("Unknown"));
    EXPECT_EQ(clipGenreName(-1), QStringLiteral("Unknown"));
    // Names are compared with their case: "video" is not "Video".
    EXPECT_EQ(clipGenreFromName(QStringLiteral("video")), 5);
    // Modes 1 and 2 give the interlaced suffix, the other two tested give the progressive one.
    EXPECT_EQ(scanModeSuffix(1), QStringLiteral("i"));
    EXPECT_EQ(scanModeSuffix(2), QStringLiteral("i"));
    EXPECT_EQ(scanModeSuffix(0), QStringLiteral("p"));
    EXPECT_EQ(scanModeSuffix(3), QStringLiteral("p"));
    // The first character lands in the highest byte: '2' is 0x32, 'v' 0x76, 'u' 0x75 and 'y' 0x79.
    // Characters after the fourth are ignored, and a text shorter than four gives 0.
    EXPECT_EQ(fourccFromText(QStringLiteral("2vuy")), 0x32767579u);
    EXPECT_EQ(fourccFromText(QStringLiteral("v210extra")), 0x76323130u);
    EXPECT_EQ(fourccFromText(QStringLiteral("yuv")), 0u);
    // One character outside Latin-1 followed by three letters: it still takes its place, as a zero
    // byte. The literal is split because "abc" would otherwise be read as more hex digits of the
    // last escape.
    EXPECT_EQ(fourccFromText(QString::fromUtf8("\xe4\xb8\xad" "abc")), 0x00616263u);
}

TEST_F(SharedUtilities, PathConversions)
{
    // The two conversions differ on empty text: here it stays empty even with a trailing separator
    // requested, while toForwardSlashes() turns it into "/".
    EXPECT_EQ(toNativeSeparators(QString(), true), QString());
    EXPECT_EQ(toNativeSeparators(QStringLiteral("/media"), true), QStringLiteral("/media/"));
    EXPECT_EQ(toNativeSeparators(QStringLiteral("/media/"), true), QStringLiteral("/media/"));
    EXPECT_EQ(toNativeSeparators(QStringLiteral("/media"), false), QStringLiteral("/media"));
    EXPECT_EQ(toForwardSlashes(QString(), true), QStringLiteral("/"));
    EXPECT_EQ(toForwardSlashes(QStringLiteral("a\\b\\c"), false), QStringLiteral("a/b/c"));
    EXPECT_EQ(toForwardSlashes(QStringLiteral("a\\b"), true), QStringLiteral("a/b/"));
    // The root folder already ends in a slash, so a second one must not be added.
    EXPECT_EQ(currentFolderUrl(), QStringLiteral("file://") + QDir::currentPath() +
                                      (QDir::currentPath().endsWith(QLatin1Char('/')) ? "" : "/"));
    EXPECT_TRUE(currentFolderUrl().startsWith(QStringLiteral("file:///")));

    // Characters of two and three UTF-8 bytes show whether the round trip keeps the encoding.
    const QString text = QString::fromUtf8("/media/\xc3\xa9t\xc3\xa9/clip \xe4\xb8\xad.mov");
    RynPath* path = rynPathFromQString(text);
    EXPECT_EQ(qStringFromRynPath(*path), text);
    assignRynPathFromQString(QStringLiteral("/x"), path);
    EXPECT_EQ(qStringFromRynPath(*path), QStringLiteral("/x"));
    // rynPathFromQString() hands over a new object that the caller deletes; assigning to it reuses
    // that object.
    delete path;

    // Six bytes hold five characters and the terminator, so "abcdefgh" is cut to "abcde". A null
    // source gives an empty string.
    char buffer[6];
    EXPECT_STREQ(copyStringBounded(buffer, sizeof buffer, "abc"), "abc");
    EXPECT_STREQ(copyStringBounded(buffer, sizeof buffer, "abcdefgh"), "abcde");
    EXPECT_STREQ(copyStringBounded(buffer, sizeof buffer, nullptr), "");
}

TEST_F(SharedUtilities, DeckPreferenceRows)
{
    // Starts at 25 frames so that the 30000 / 1001 expected below can only come from the call.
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

    // Rows 4 and 3 differ in the drop-frame answer. The return value is the rate id, not the row:
    // row 4 gives 10 and row 2 gives 9.
    put("prefs/deck_timebase", 4);
    EXPECT_EQ(UvoPreferences::deckTimebase(&tb), 10);
    EXPECT_TRUE(UvoPreferences::deckTimebaseIsDropFrame());
    put("prefs/deck_timebase", 3);
    EXPECT_FALSE(UvoPreferences::deckTimebaseIsDropFrame());
    put("prefs/deck_timebase", 2);
    EXPECT_EQ(UvoPreferences::deckTimebase(&tb), 9);
    EXPECT_EQ(tb.GetFrameTimeScale(), 25000);
    put("prefs/deck_timebase", 9);   // outside the table: the time base stays
    // Uses a rate that is not the default, so writing the default for an unknown row would show.
    ZAVTimeBase keep(24000, 1000);
    EXPECT_EQ(UvoPreferences::deckTimebase(&keep), 0);
    EXPECT_EQ(keep.GetFrameTimeScale(), 24000);

    put("prefs/deck_timecode_type", 2);
    EXPECT_EQ(UvoPreferences::deckTimecodeType(), 2);
    for (int bad : {5, -1}) {
        put("prefs/deck_timecode_type", bad);
        EXPECT_EQ(UvoPreferences::deckTimecodeType(), 0);
    }
    // A stored source of 2 is not passed on; it reads back as 0.
    put("prefs/deck_timecode_source", 2);
    EXPECT_EQ(UvoPreferences::deckTimecodeSource(), 0);
    // Spaces are taken out of the group name, and an empty group adds no slash in front of the
    // key.
    EXPECT_EQ(UvoPreferences::groupedKey(QStringLiteral("my group"), QStringLiteral("k")), QStringLiteral("mygroup/k"));
    EXPECT_EQ(UvoPreferences::groupedKey(QString(), QStringLiteral("k")), QStringLiteral("k"));
}

TEST_F(SharedUtilities, DeckSettingsRecordFromPreferences)
{
    put("prefs/deck_timebase", 4);
    put("prefs/deck_timecode_type", 1);
    put("prefs/deck_timecode_source", 1);
    RynDataProtocolSetting settings;
    RynDataDevice device;
    const int format = 10;
    ASSERT_EQ(device.SetType64(RynDataDevice::kVideoFormat, format), 0);
    // Set against the expected answer, to prove that the call writes it.
    bool unknown = true;
    fillDeckSettingsFromPreferences(&settings, &device, &unknown);
    EXPECT_FALSE(unknown);
    ZAVTimeBase deck, video;
    ASSERT_EQ(settings.QueryTypeTimeBase(RynDataProtocolSetting::kDeckRate, &deck), 0);
    EXPECT_EQ(deck.GetFrameTimeScale(), 30000);
    EXPECT_EQ(deck.GetFrameDuration(), 1001);
    EXPECT_EQ(settings.Get64(RynDataProtocolSetting::kDeckFlag), 1);
    EXPECT_EQ(settings.Get64(RynDataProtocolSetting::kAskDeck), 0);
    EXPECT_EQ(settings.Get64(RynDataProtocolSetting::kValue5), 1);
    EXPECT_EQ(settings.Get64(RynDataProtocolSetting::kValue6), 1);
    ASSERT_EQ(settings.QueryTypeTimeBase(RynDataProtocolSetting::kVideoRate, &video), 0);
    // The video rate follows the device's format, separately from the deck rate, which comes from
    // the preferences.
    EXPECT_EQ(video.GetFrameTimeScale(), ZAVVideoFormat(format).GetTimeBase().GetFrameTimeScale());
    EXPECT_EQ(video.GetFrameDuration(), ZAVVideoFormat(format).GetTimeBase().GetFrameDuration());

    put("prefs/deck_timebase", 6);   // match the deck
    // The device may be null. Row 6 names no rate of its own, so the call reports it as unknown
    // and sets the ask flag in the record, which is reused from above.
    fillDeckSettingsFromPreferences(&settings, nullptr, &unknown);
    EXPECT_TRUE(unknown);
    EXPECT_EQ(settings.Get64(RynDataProtocolSetting::kAskDeck), 1);
}

// A node that keeps the clip record it is given, as a clip does.
class ClipNode : public RynBase {
public:
    RynDataClip stored;
    // Counts the writes, so a test can tell "nothing to override" from "written with the same
    // values".
    int sets = 0;
    int Query(RynData* data) override { return data->Copy(&stored, data); }
    int Set(RynData* data) override
    {
        ++sets;
        // Copy() takes the source first and the destination second; Query() above goes the other
        // way.
        return stored.Copy(data, &stored);
    }
};

TEST_F(SharedUtilities, PlaybackOverridesOnlyWhenSet)
{
    ClipNode node;
    applyPlaybackOverrides(&node);
    // With no override stored the node is not written to at all. The null node below only has to
    // be survived.
    EXPECT_EQ(node.sets, 0);
    applyPlaybackOverrides(nullptr);

    // A stored 0 still counts as an override: what matters is that the key exists, not its value.
    put("prefs/playback_override_bottom_to_top", 0);
    put("prefs/playback_override_timebase", "25000/1000");
    put("prefs/playback_override_aspect", "16:15");
    applyPlaybackOverrides(&node);
    ASSERT_EQ(node.sets, 1);
    // The mask has a bit for each override: 1 for bottom to top, 2 for the time base, 4 for
    // interlace and 8 for the aspect, so these three give 11.
    EXPECT_EQ(node.stored.Get64(RynDataClip::kOverrides), 1 + 2 + 8);
    EXPECT_EQ(node.stored.Get64(RynDataClip::kBottomUp), 0);
    ZAVTimeBase rate;
    ASSERT_EQ(node.stored.QueryTypeTimeBase(RynDataClip::kFrameRate, &rate), 0);
    EXPECT_EQ(rate.GetFrameTimeScale(), 25000);
    RynRect aspect;
    ASSERT_EQ(node.stored.QueryTypeRect(RynDataClip::kPixelAspect, &aspect), 0);
    // The aspect travels as a rectangle with its origin at zero: "16:15" becomes 16 and 15 in the
    // last two places.
    EXPECT_EQ(aspect, RynRect(0, 0, 16, 15));

    put("prefs/playback_override_interlace", 2);
    put("prefs/playback_override_timebase", "garbage");
    applyPlaybackOverrides(&node);
    // Text that is no rate drops the time base from the mask, although the node still holds bit 2
    // from the first call; interlace joins, which makes 13.
    EXPECT_EQ(node.stored.Get64(RynDataClip::kOverrides), 1 + 4 + 8);
    EXPECT_EQ(node.stored.Get64(RynDataClip::kFieldMode), 2);
}

}  // namespace
