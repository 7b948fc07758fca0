// Codec, toolkit and playback-override preferences: the pack of preferred
// codecs handed to the codec collection (a scripted pack node and the real
// collection over the stand-in codec libraries), the override text formats
// and the slots an editor for them drives.
#include "PreferencesTestApp.h"

#include "ingestdesk/capture/PreferredToolkits.h"
#include "ingestdesk/capture/PathConversions.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "media/core/RynBase.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynPath.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataPack.h"
#include "media/processing/codecs/RynPack.h"
#include "widgets/ZavComboBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using prefstest::put;

// Follows a codec choice from its settings key to the pack node: applyPreferredCodecs() asks the
// node which codecs it has, matches the stored names against them and sets a pack of codec number
// and fourcc rows. Tests use either a scripted node that records the pack or the real RynPack. The
// node is shared state in UvoPreferences, so a test sets it before applying, and TearDown clears
// it. The remaining tests cover the text and number formats of the playback overrides and the
// slots that store them.
class PreferencesCodecs : public ::testing::Test {
protected:
    void SetUp() override { prefstest::fresh(); }
    // The nodes are local variables of the test bodies and are gone by now, so the pointer must
    // not be left for the next test. Done here and not at the end of a test, because a failed
    // ASSERT returns early.
    void TearDown() override { UvoPreferences::setCodecPackNode(nullptr); }
};

// A pack node that reports scripted capability rows and keeps what is set.
class ScriptedPackNode : public RynBase {
public:
    // One capability row. In direction the value 2 marks decoding and 1 encoding; index is the
    // number expected in the pack's kCodec column when this row is chosen, and name is matched
    // against the stored preference.
    struct Row {
        int64_t direction;
        int64_t index;
        const char* name;
    };
    std::vector<Row> rows;
    // The pack from the latest Set(), kept so that a test can read it after applyPreferredCodecs()
    // has returned.
    RynDataPack received;
    // Tells an empty pack that was delivered from no delivery at all, since received looks empty
    // in both cases.
    int sets = 0;

    int Query(RynData* data) override
    {
        // Other data types, and null, get a nonzero result, which the callers in this file treat
        // as failure.
        if (!data || !data->IsName("RynDataCodecFeatures"))
            return 3;
        auto* features = static_cast<RynDataCodecFeatures*>(data);
        // The three columns of a scripted row go in under the same row number, so the order of
        // rows is the order the preferences see. PackRowsFromDecodingRowsOnly depends on that for
        // its "first row wins" case.
        for (unsigned i = 0; i < rows.size(); ++i) {
            features->SetType64N(RynDataCodecFeatures::kDirection, rows[i].direction, i);
            features->SetType64N(RynDataCodecFeatures::kPosition, rows[i].index, i);
            RynPath name(rows[i].name);
            features->SetTypePathN(RynDataCodecFeatures::kFamily, &name, i);
        }
        return 0;
    }
    int Set(RynData* data) override
    {
        if (!data || !data->IsName("RynDataPack"))
            return 3;
        ++sets;
        // Starts from an empty pack so that rows of an earlier, longer one can't remain.
        // EditorSlotsStoreTheReadFormats goes from one row to none and would notice.
        received = RynDataPack();
        return received.Copy(data, &received);
    }
};

// Turns a pack into plain pairs of codec number and fourcc, which googletest can compare and
// std::sort can order.
std::vector<std::pair<int64_t, uint32_t>> packRows(RynDataPack& pack)
{
    std::vector<std::pair<int64_t, uint32_t>> out;
    for (unsigned r = 0;; ++r) {
        int64_t codec = 0, code = 0;
        // The end of the rows is found by the first codec query that fails, so no row count is
        // needed, and an empty pack gives an empty list.
        if (pack.QueryType64N(RynDataPack::kCodec, &codec, r) != 0)
            break;
        pack.QueryType64N(RynDataPack::kCode, &code, r);
        out.emplace_back(codec, uint32_t(code));
    }
    return out;
}

TEST_F(PreferencesCodecs, NoPreferredCodecKeysSetAnEmptyPack)
{
    ScriptedPackNode node;
    node.rows = {{2, 0, "cineform"}};
    UvoPreferences::setCodecPackNode(&node);
    UvoPreferences::applyPreferredCodecs();
    // The count is the real check: an empty pack must still be sent, because that is what clears a
    // list the collection already holds.
    EXPECT_EQ(node.sets, 1);
    EXPECT_TRUE(packRows(node.received).empty());
}

TEST_F(PreferencesCodecs, PackRowsFromDecodingRowsOnly)
{
    ScriptedPackNode node;
    // With the preferences stored below, "mainconcept" resolves to index 1 and "cineform" to 3,
    // not 5. "encoderonly" matches just an encoding row and so yields nothing.
    node.rows = {
        {1, 4, "encoderonly"},   // an encoding row names no decoder
        {2, 3, "cineform"},
        {2, 5, "cineform"},      // the first row with a name wins
        {2, 1, "mainconcept"},
    };
    UvoPreferences::setCodecPackNode(&node);
    // The end of the key is the fourcc itself, with its case kept, so CFHD and avc1 are written as
    // they appear in the code.
    put("prefs/preferred_codec_for_avc1", "mainconcept");
    put("prefs/preferred_codec_for_CFHD", "cineform");
    put("prefs/preferred_codec_for_dvsd", "encoderonly");
    put("prefs/preferred_codec_for_mp4v", "");
    put("prefs/preferred_codec_for_ab", "cineform");   // too short for a fourcc
    UvoPreferences::applyPreferredCodecs();
    auto rows = packRows(node.received);
    // Sorted because the order of rows in the pack is not part of what is tested. Pairs sort by
    // codec number first, which puts {1, avc1} before {3, CFHD}.
    std::sort(rows.begin(), rows.end());
    const std::vector<std::pair<int64_t, uint32_t>> expected = {
        {1, 0x61766331u},   // "avc1", most significant byte first
        {3, RynFourcc::Code("CFHD")},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(UvoPreferences::preferredCodecFor(0x61766331u), QStringLiteral("mainconcept"));
    EXPECT_EQ(UvoPreferences::preferredCodecFor(RynFourcc::Code("xxxx")), QString());
}

// Before the codec collection exists (early in start-up) there is no one to
// tell; the user's choice must survive to reach the collection once it does.
TEST_F(PreferencesCodecs, WithoutAPackNodeTheChoiceWaitsForTheCollection)
{
    put("prefs/preferred_codec_for_avc1", "mainconcept");
    UvoPreferences::applyPreferredCodecs();
    // Read after applying, so this fails if applying without a node were to erase the stored
    // choice.
    EXPECT_EQ(UvoPreferences::preferredCodecFor(0x61766331u), QStringLiteral("mainconcept"));

    ScriptedPackNode node;
    node.rows = {{2, 4, "mainconcept"}};
    UvoPreferences::setCodecPackNode(&node);
    // Applied a second time, now with a node: the stored name finds decoding row 4, which gives
    // the pair {4, avc1}.
    UvoPreferences::applyPreferredCodecs();
    const std::vector<std::pair<int64_t, uint32_t>> expected = {{4, 0x61766331u}};
    EXPECT_EQ(packRows(node.received), expected);
}

// The real codec collection over the stand-in codec libraries: a decoder it
// reports becomes the preferred codec row the collection keeps.
TEST_F(PreferencesCodecs, RealCollectionKeepsThePreferredRow)
{
    // Set before the pack is opened. The last argument replaces a value already in the
    // environment, and the change lasts for the rest of the process.
    setenv("ZAV_LIBRARY_DIR", (std::string(ZAV_BINARY_DIR) + "/media/processing").c_str(), 1);
    RynPack pack;
    pack.Open();
    RynDataCodecFeatures features;
    pack.Query(&features);
    int64_t count = 0;
    features.QueryType64(RynDataCodecFeatures::kRows, &count);
    QString name;
    int64_t index = -1;
    // Takes the first decoding row that has a name. As the first row with a name wins, its index
    // is also the one the preference must resolve to.
    for (unsigned r = 0; r < unsigned(count) && name.isEmpty(); ++r) {
        int64_t direction = 0;
        features.QueryType64N(RynDataCodecFeatures::kDirection, &direction, r);
        RynPath family;
        features.QueryTypePathN(RynDataCodecFeatures::kFamily, &family, r);
        // A bit test, so a row that both encodes and decodes, with direction 3, is accepted as
        // well.
        if ((direction & 2) && !qStringFromRynPath(family).isEmpty()) {
            name = qStringFromRynPath(family);
            features.QueryType64N(RynDataCodecFeatures::kPosition, &index, r);
        }
    }
    // Stops here if no codec was found; otherwise the rest would run with an empty name and the
    // index -1.
    ASSERT_FALSE(name.isEmpty()) << "no decoding codec in the collection";

    UvoPreferences::setCodecPackNode(&pack);
    put("prefs/preferred_codec_for_avc1", name);
    UvoPreferences::applyPreferredCodecs();
    RynDataPack kept;
    ASSERT_EQ(pack.Query(&kept), 0);
    const std::vector<std::pair<int64_t, uint32_t>> one = {{index, 0x61766331u}};
    // The list is read back from the collection itself, so this covers the whole way from the
    // stored name to the row it keeps.
    EXPECT_EQ(packRows(kept), one);

    // A name the collection does not report gives no row, and the empty pack
    // replaces the previous list.
    put("prefs/preferred_codec_for_avc1", "nosuchcodec");
    UvoPreferences::applyPreferredCodecs();
    RynDataPack after;
    pack.Query(&after);
    EXPECT_TRUE(packRows(after).empty());
    pack.Close();
}

TEST_F(PreferencesCodecs, OverrideTexts)
{
    struct Case {
        const char* text;
        bool set;
        int first, second;
    };
    // A timebase needs exactly two positive numbers around one slash. "25" and "1/2/3" have the
    // wrong number of parts, "25/0" has a zero, "/1001" lacks the first number, and a minus sign
    // on either side is refused.
    const Case timebases[] = {
        {"30000/1001", true, 30000, 1001}, {"25/0", false, 0, 0},   {"25", false, 0, 0},
        {"1/2/3", false, 0, 0},            {"", false, 0, 0},       {"/1001", false, 0, 0},
        {"abc/5", false, 0, 0},            {"-25/1", false, 0, 0},  {"24000/-1001", false, 0, 0},
    };
    for (const Case& c : timebases) {
        prefstest::fresh();
        put("prefs/playback_override_timebase", c.text);
        // -7 is a marker no case can produce. A refused text must leave both outputs untouched, so
        // callers may preload them with their own values.
        int64_t scale = -7, duration = -7;
        EXPECT_EQ(UvoPreferences::playbackOverrideTimebase(&scale, &duration), c.set) << c.text;
        EXPECT_EQ(scale, c.set ? c.first : -7) << c.text;
        EXPECT_EQ(duration, c.set ? c.second : -7) << c.text;
    }
    // The aspect follows the same pattern with a colon. "16/9" is refused because of its
    // separator, though both numbers are fine.
    const Case aspects[] = {
        {"16:9", true, 16, 9}, {"16:0", false, 0, 0}, {"4:3:1", false, 0, 0}, {"", false, 0, 0},
        {"x:9", false, 0, 0},  {"16/9", false, 0, 0},
    };
    for (const Case& c : aspects) {
        prefstest::fresh();
        put("prefs/playback_override_aspect", c.text);
        int x = -7, y = -7;
        EXPECT_EQ(UvoPreferences::playbackOverrideAspect(&x, &y), c.set) << c.text;
        EXPECT_EQ(x, c.set ? c.first : -7) << c.text;
        EXPECT_EQ(y, c.set ? c.second : -7) << c.text;
    }
}

TEST_F(PreferencesCodecs, OverrideNumbers)
{
    struct Case {
        const char* key;
        QVariant stored;
        bool set;
        int value;
    };
    // Only -1 means "not set". Other values outside the range count as set and read as the top
    // value: 7 and also -5 give 3 for the interlace, and 5 gives 1 for the field order.
    const Case cases[] = {
        {"prefs/playback_override_interlace", 2, true, 2},   {"prefs/playback_override_interlace", 0, true, 0},
        {"prefs/playback_override_interlace", 7, true, 3},   {"prefs/playback_override_interlace", -5, true, 3},
        {"prefs/playback_override_interlace", -1, false, 0},
        {"prefs/playback_override_bottom_to_top", 0, true, 0},
        {"prefs/playback_override_bottom_to_top", 1, true, 1},
        {"prefs/playback_override_bottom_to_top", 5, true, 1},
        {"prefs/playback_override_bottom_to_top", -1, false, 0},
    };
    for (const Case& c : cases) {
        prefstest::fresh();
        put(QString::fromLatin1(c.key), c.stored);
        // Stays at -99 when the override is not set, which shows that the getter leaves the output
        // alone.
        int value = -99;
        // The two getters have the same signature, so the ending of the key decides which one
        // reads the case.
        const bool interlace = QString::fromLatin1(c.key).endsWith(QLatin1String("interlace"));
        const bool set = interlace ? UvoPreferences::playbackOverrideInterlace(&value)
                                   : UvoPreferences::playbackOverrideBottomToTop(&value);
        EXPECT_EQ(set, c.set) << c.key << " " << c.stored.toInt();
        EXPECT_EQ(value, c.set ? c.value : -99) << c.key << " " << c.stored.toInt();
    }
}

// The editor slots store the formats the getters read back.
TEST_F(PreferencesCodecs, EditorSlotsStoreTheReadFormats)
{
    // Comes first because Qt widgets can't be created before the application object exists.
    prefstest::app();
    UvoPreferences* dialog = UvoPreferences::instance(nullptr);
    ScriptedPackNode node;
    node.rows = {{2, 6, "cineform"}};
    UvoPreferences::setCodecPackNode(&node);

    ZavComboBox codec;
    // Both rows carry the same fourcc as item data: the data says which codec setting is edited,
    // and the row's text is the name to store.
    codec.addItem(QStringLiteral("None"), int(RynFourcc::Code("CFHD")));
    codec.addItem(QStringLiteral("cineform"), int(RynFourcc::Code("CFHD")));
    // Connected after the items are added, because adding the first item to an empty combo box
    // already changes its index from -1 to 0. Connected earlier, that would call the slot and
    // upset the count of node.sets.
    QObject::connect(&codec, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog,
                     &UvoPreferences::preferredCodecChanged);
    codec.setCurrentIndex(1);
    EXPECT_EQ(UvoPreferences::preferredCodecFor(RynFourcc::Code("CFHD")), QStringLiteral("cineform"));
    // The slot stores the choice and applies it at once, so the node has its pack without a
    // separate call.
    EXPECT_EQ(node.sets, 1);
    const std::vector<std::pair<int64_t, uint32_t>> one = {{6, RynFourcc::Code("CFHD")}};
    EXPECT_EQ(packRows(node.received), one);
    codec.setCurrentIndex(0);   // row 0: no preference
    EXPECT_EQ(UvoPreferences::preferredCodecFor(RynFourcc::Code("CFHD")), QString());
    EXPECT_TRUE(packRows(node.received).empty());

    ZavComboBox toolkit;
    // The item data names the file class the choice is for, and the row's text is the toolkit
    // stored for it.
    toolkit.addItem(QStringLiteral("Default"), QStringLiteral("RynFileMov"));
    toolkit.addItem(QStringLiteral("ffmpeg"), QStringLiteral("RynFileMov"));
    QObject::connect(&toolkit, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog,
                     &UvoPreferences::preferredToolkitChanged);
    toolkit.setCurrentIndex(1);
    EXPECT_EQ(preferredToolkitFor(QStringLiteral("RynFileMov")), QStringLiteral("ffmpeg"));

    ZavComboBox rate;
    rate.addItem(QStringLiteral("off"), QVariantMap{});
    // The slot joins num and den into "30000/1001", the form playbackOverrideTimebase() takes
    // apart again: num comes back as the scale.
    rate.addItem(QStringLiteral("29.97"), QVariantMap{{"num", 30000}, {"den", 1001}});
    QObject::connect(&rate, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog,
                     &UvoPreferences::playbackTimebaseChanged);
    rate.setCurrentIndex(1);
    EXPECT_EQ(prefstest::stored("prefs/playback_override_timebase").toString(), QStringLiteral("30000/1001"));
    int64_t scale = 0, duration = 0;
    EXPECT_TRUE(UvoPreferences::playbackOverrideTimebase(&scale, &duration));
    EXPECT_EQ(scale, 30000);

    ZavComboBox aspect;
    aspect.addItem(QStringLiteral("off"), QVariantMap{});
    // Stored as "16:9" from x and y in the map, not from the row's label, which just happens to
    // read the same.
    aspect.addItem(QStringLiteral("16:9"), QVariantMap{{"x", 16}, {"y", 9}});
    QObject::connect(&aspect, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog,
                     &UvoPreferences::playbackAspectChanged);
    aspect.setCurrentIndex(1);
    EXPECT_EQ(prefstest::stored("prefs/playback_override_aspect").toString(), QStringLiteral("16:9"));

    ZavComboBox order;
    // The item data is the stored number itself, with -1 for "off" as in OverrideNumbers.
    order.addItem(QStringLiteral("off"), -1);
    order.addItem(QStringLiteral("bottom first"), 1);
    QObject::connect(&order, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog,
                     &UvoPreferences::playbackBottomToTopChanged);
    order.setCurrentIndex(1);
    EXPECT_EQ(prefstest::stored("prefs/playback_override_bottom_to_top").toInt(), 1);

    ZavComboBox fields;
    fields.addItem(QStringLiteral("off"), -1);
    fields.addItem(QStringLiteral("upper"), 2);
    QObject::connect(&fields, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog,
                     &UvoPreferences::playbackInterlaceChanged);
    fields.setCurrentIndex(1);
    int interlace = 0;
    EXPECT_TRUE(UvoPreferences::playbackOverrideInterlace(&interlace));
    EXPECT_EQ(interlace, 2);

    // Called without a sending combo box, the slots change nothing.
    prefstest::fresh();
    dialog->preferredCodecChanged(1);
    dialog->playbackAspectChanged(1);
    EXPECT_FALSE(prefstest::has("prefs/playback_override_aspect"));
    // Two packs were set by the combo box, one for row 1 and one for the return to row 0. A third
    // would mean that the direct call had applied the preferences.
    EXPECT_EQ(node.sets, 2);
    // Deleted while the node is still alive; Qt drops the connections from the combo boxes
    // together with the dialog.
    delete dialog;
}

}  // namespace
