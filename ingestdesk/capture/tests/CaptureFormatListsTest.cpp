// The file-type and codec lists: on this machine's parser registry and codec
// collection (checked against an enumeration of the same records written
// independently here), and on hand-made feature records for the grouping,
// headers, raster filter and toolkit exclusions.
#include "CaptureTestSettings.h"

#include "ingestdesk/capture/CaptureFormatLists.h"
#include "ingestdesk/capture/CodecTables.h"
#include "ingestdesk/capture/PreferredToolkits.h"
#include "ingestdesk/capture/UvoPreferences.h"
#include "media/core/RynFourcc.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/formats/movie/MovieFileFactories.h"
#include "media/formats/stills/StillFileFactories.h"
#include "media/formats/avi/AviFileFactories.h"
#include "media/processing/codecs/RynPack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace {

// Flattens a menu to strings and puts headers in square brackets, so that one list comparison
// checks texts, order and which rows are headers.
QStringList texts(const QList<CodecMenuEntry>& entries)
{
    QStringList out;
    for (const CodecMenuEntry& e : entries)
        out << (e.header ? QStringLiteral("[%1]").arg(e.text) : e.text);
    return out;
}

// Reads one row of a path-typed column as text. RynPath also carries plain strings here, such as
// codec names and families, so this serves for those columns too.
QString path(RynData& d, int key, unsigned row)
{
    RynPath p;
    d.QueryTypePathN(key, &p, row);
    return QString::fromStdString(p.GetUtf8());
}

// Runs against the real parser registry. The factories are installed once for the whole suite,
// while each test gets its own fixture object and so its own freshly queried registry.
struct Registry : ::testing::Test {
    static void SetUpTestSuite()
    {
        InstallMovieFileFactories();
        InstallStillFileFactories();
        InstallAviFileFactories();
    }
    RynDataMediaFeatures registry;
    void SetUp() override
    {
        capturetest::freshSettings();
        RynClip clip;
        // Zero is the success code. A fatal failure in SetUp() keeps the test body from running on
        // an unfilled record.
        ASSERT_EQ(clip.Query(&registry), 0);
    }
    // Finds the toolkit row of a parser module by a linear search, or -1 when it is not
    // registered. Callers assert that the row is not negative before they pass it on, since -1
    // gives an empty codec list.
    int rowOf(const QString& module)
    {
        for (unsigned i = 0; i < unsigned(registry.Get64(RynDataMediaFeatures::kToolkitCount)); ++i)
            if (path(registry, RynDataMediaFeatures::kToolkitParser, i) == module)
                return int(i);
        return -1;
    }
};

TEST_F(Registry, FileTypesAreTheOfferedWritableModules)
{
    const QList<QVariantMap> items = buildFileTypeItems(registry, false);
    QStringList types;
    for (const QVariantMap& m : items)
        types << m.value("type").toString();
    EXPECT_EQ(types, (QStringList{"BMP File", "DPX File", "MOV File", "Targa File"}));
    for (const QVariantMap& m : items) {
        // "toolkit" is a row number in the registry, so it must lead back to the module named in
        // the same item.
        const int row = m.value("toolkit").toInt();
        EXPECT_EQ(path(registry, RynDataMediaFeatures::kToolkitParser, unsigned(row)),
                  m.value("toolkit_name").toString());
        // Of the four types offered, only the movie module is not a sequence of files.
        const bool seq = m.value("toolkit_name").toString() != QLatin1String("RynFileMov");
        EXPECT_EQ(m.value("is_seq").toBool(), seq);
    }
    EXPECT_EQ(items[0].value("ext").toString(), QStringLiteral("bmp"));
    EXPECT_EQ(items[1].value("ext").toString(), QStringLiteral("dpx"));
    EXPECT_EQ(items[2].value("ext").toString(), QStringLiteral("mov"));
    EXPECT_EQ(items[3].value("ext").toString(), QStringLiteral("tga"));

    // The flag adds the DNG type and leaves the others in order. It lands between MOV and Targa,
    // which fits its long label "Pelor DNG File" and not the short one.
    const QList<QVariantMap> withDng = buildFileTypeItems(registry, true);
    QStringList dngTypes;
    for (const QVariantMap& m : withDng)
        dngTypes << shortFileTypeLabel(m.value("type").toString());
    EXPECT_EQ(dngTypes, (QStringList{"BMP", "DPX", "MOV", "DNG", "Targa"}));

    // The cases in turn: -1 picks the MOV row, a valid row is kept, 4 lies just past the four
    // items and falls back to row 0, and an empty list has nothing to choose.
    EXPECT_EQ(chooseFileTypeIndex(items, -1), 2);   // MOV
    EXPECT_EQ(chooseFileTypeIndex(items, 1), 1);
    EXPECT_EQ(chooseFileTypeIndex(items, 4), 0);
    EXPECT_EQ(chooseFileTypeIndex({}, -1), -1);
}

// The codecs the list must hold for a movie, worked out here from the raw
// records: every fitting encoder row of the collection, the parser's own
// formats and the allowed container formats.
TEST_F(Registry, MovieCodecsAreWhatTheCollectionAndParserOffer)
{
    // The stand-in codec libraries built beside the processing tests.
    setenv("ZAV_LIBRARY_DIR", (std::string(ZAV_BINARY_DIR) + "/media/processing").c_str(), 1);
    // The library folder is put into the environment before the pack is created and opened, so the
    // setting is there when the pack looks for it.
    RynPack pack;
    pack.Open();
    RynDataCodecFeatures codecs;
    pack.Query(&codecs);
    const int mov = rowOf(QStringLiteral("RynFileMov"));
    ASSERT_GE(mov, 0);
    const CodecRaster raster{1920, 1080, 0};
    const QList<CodecMenuEntry> entries = buildCodecMenuEntries(registry, mov, codecs, raster);

    // Entry text -> the fourccs offered under it (a text names one entry).
    std::map<QString, std::set<uint32_t>> expected;
    // Gives the general description of a fourcc, used as the entry text where a record has no
    // display name of its own.
    auto description = [](uint32_t code) {
        char text[256] = {};
        RynFourcc(code).GetDescription(text);
        return QString::fromUtf8(text);
    };
    // Becomes true when the movie parser has a "CONT" row, which stands for any codec of the
    // collection. Its other rows are formats of its own and are expected under their own names.
    bool any = false;
    for (unsigned v = 0; v < unsigned(registry.Get64(RynDataMediaFeatures::kVideoCount)); ++v) {
        if (path(registry, RynDataMediaFeatures::kVideoParser, v) != QLatin1String("RynFileMov"))
            continue;
        int64_t code = 0;
        registry.QueryType64N(RynDataMediaFeatures::kVideoCode, &code, v);
        if (uint32_t(code) == RynFourcc::Code("CONT"))
            any = true;
        else
            expected[path(registry, RynDataMediaFeatures::kVideoCodeName, v)].insert(uint32_t(code));
    }
    // Without that row the codec rows counted below would not belong in the menu, and the
    // expectation would be wrong.
    ASSERT_TRUE(any);
    for (unsigned r = 0; r < unsigned(codecs.Get64(RynDataCodecFeatures::kRows)); ++r) {
        // Declared inside the loop so that no value carries over from the previous row. A size or
        // field order left at 0 counts as no restriction in the test below.
        int64_t dir = 0, out = 0, x = 0, y = 0, xp = 0, yp = 0, field = 0;
        codecs.QueryType64N(RynDataCodecFeatures::kDirection, &dir, r);
        codecs.QueryType64N(RynDataCodecFeatures::kOutputCode, &out, r);
        codecs.QueryType64N(RynDataCodecFeatures::kMaxWidth, &x, r);
        codecs.QueryType64N(RynDataCodecFeatures::kMaxHeight, &y, r);
        codecs.QueryType64N(RynDataCodecFeatures::kDisplayWidth, &xp, r);
        codecs.QueryType64N(RynDataCodecFeatures::kDisplayHeight, &yp, r);
        codecs.QueryType64N(RynDataCodecFeatures::kFieldOrder, &field, r);
        // A display size, when given, takes precedence over the maximum size: with 0 and 1920 the
        // width is 1920.
        const int64_t w = xp ? xp : x, h = yp ? yp : y;
        const QString family = path(codecs, RynDataCodecFeatures::kFamily, r);
        // Keeps encoders (direction 1) whose size is open or exactly 1920 by 1080 and whose field
        // order is 3 or 0. The "avi" family is left out for movies, and the allow table has the
        // last word.
        if (dir == 1 && (w == 0 || w == 1920) && (h == 0 || h == 1080) && (field == 3 || field == 0) &&
            family != QLatin1String("avi") && isCodecAllowed(uint32_t(out), family)) {
            const QString name = path(codecs, RynDataCodecFeatures::kDisplayName, r);
            expected[name.isEmpty() ? description(uint32_t(out)) : name].insert(uint32_t(out));
        }
    }
    // The container's own formats belong to no codec family, so they are checked with "*" as the
    // family.
    for (int i = 0; i < RynFourcc::CountForContainer(1, "mov"); ++i) {
        const uint32_t code = RynFourcc::GetForContainer(1, "mov", i);
        if (isCodecAllowed(code, QStringLiteral("*")))
            expected[description(code)].insert(code);
    }
    // Comparing two sets of texts catches missing entries as well as surplus ones. Headers are
    // skipped, as they carry no codec.
    std::set<QString> listedTexts, expectedTexts;
    // Copied before the entries are checked, because expected[e.text] below inserts an empty set
    // for an unknown text and would otherwise hide a surplus entry.
    for (const auto& e : expected)
        expectedTexts.insert(e.first);
    for (const CodecMenuEntry& e : entries) {
        if (e.header)
            continue;
        listedTexts.insert(e.text);
        EXPECT_EQ(expected[e.text].count(e.data.value("format").toUInt()), 1u) << e.text.toStdString();
    }
    EXPECT_EQ(listedTexts, expectedTexts) << texts(entries).join(" | ").toStdString();
    // Setting this environment variable prints the list for reading by eye; it does not affect the
    // result.
    if (getenv("CAPTURE_SHOW_LISTS"))
        fprintf(stderr, "%s\n", texts(entries).join(" | ").toStdString().c_str());
    EXPECT_TRUE(texts(entries).contains(QStringLiteral("[- Built In -]")));
    // The stand-ins encode DNxHD, DV and CineForm; those at this raster are listed.
    EXPECT_GE(pack.KeptCount(), 3u);
    EXPECT_TRUE(texts(entries).contains(QStringLiteral("[- Avid DNX -]"))) << texts(entries).join(" | ").toStdString();
    EXPECT_TRUE(texts(entries).contains(QStringLiteral("[- Cineform -]"))) << texts(entries).join(" | ").toStdString();
    EXPECT_TRUE(texts(entries).contains(QStringLiteral("8 bit YCbCr"))) << texts(entries).join(" | ").toStdString();
    // With neither text given and the number 0, the choice falls on "8 bit YCbCr"; the index is
    // checked before the entry's text is compared.
    EXPECT_GE(chooseCodecEntry(entries, QString(), QString(), 0), 0);
    EXPECT_EQ(entries[chooseCodecEntry(entries, QString(), QString(), 0)].text, QStringLiteral("8 bit YCbCr"));
}

TEST_F(Registry, DpxListsItsOwnFormatsWithoutHeaders)
{
    // Left empty on purpose: whatever the DPX list contains must then come from the parser's own
    // rows.
    RynDataCodecFeatures codecs;
    const int dpx = rowOf(QStringLiteral("RynFileDpx"));
    ASSERT_GE(dpx, 0);
    const QList<CodecMenuEntry> entries = buildCodecMenuEntries(registry, dpx, codecs, CodecRaster{1920, 1080, 0});
    ASSERT_FALSE(entries.isEmpty());
    std::set<uint32_t> expected, listed;
    for (unsigned v = 0; v < unsigned(registry.Get64(RynDataMediaFeatures::kVideoCount)); ++v) {
        int64_t code = 0;
        registry.QueryType64N(RynDataMediaFeatures::kVideoCode, &code, v);
        if (path(registry, RynDataMediaFeatures::kVideoParser, v) == QLatin1String("RynFileDpx"))
            expected.insert(uint32_t(code));
    }
    for (const CodecMenuEntry& e : entries) {
        EXPECT_FALSE(e.header) << e.text.toStdString();
        listed.insert(e.data.value("format").toUInt());
        // -1 marks an entry that has no codec of the collection behind it, and such an entry has
        // an empty flag text.
        EXPECT_EQ(e.data.value("codec_num").toInt(), -1);
        EXPECT_TRUE(e.data.value("flag").toString().isEmpty());
    }
    EXPECT_EQ(listed, expected);
    // Row -1, the answer of rowOf() for an unknown module, gives an empty list.
    EXPECT_TRUE(buildCodecMenuEntries(registry, -1, codecs, CodecRaster{}).isEmpty());
}

// Hand-made records: one movie parser taking any codec, one AVI parser.
struct Made : ::testing::Test {
    // The records are filled by hand through the add functions, row by row, so the results do not
    // depend on the codecs of the machine. Row 0 is the movie parser and row 1 the AVI parser; the
    // tests pass these numbers to buildCodecMenuEntries().
    RynDataMediaFeatures reg;
    RynDataCodecFeatures codecs;
    unsigned codecRows = 0;
    void SetUp() override
    {
        capturetest::freshSettings();
        addExtension(0, "RynFileMov", "mov", "MOV File Parser", 0x1 | 0x4);
        addExtension(1, "RynFileAvi", "avi", "AVI File Parser", 0x1 | 0x4);
        addToolkit(0, "RynFileMov");
        addToolkit(1, "RynFileAvi");
        // Both parsers have a "CONT" row and so accept codecs from the collection; the movie
        // parser also has one format of its own, "10 bit YCbCr".
        addVideo(0, "RynFileMov", RynFourcc::Code("CONT"), "any");
        addVideo(1, "RynFileMov", RynFourcc::Code("v210"), "10 bit YCbCr");
        addVideo(2, "RynFileAvi", RynFourcc::Code("CONT"), "any");
    }
    void addExtension(unsigned r, const char* module, const char* ext, const char* desc, int64_t flags)
    {
        // The setters take addresses, so the strings need named objects instead of temporaries.
        RynPath m(module), e(ext), d(desc);
        reg.SetTypePathN(RynDataMediaFeatures::kExtParser, &m, r);
        reg.SetTypePathN(RynDataMediaFeatures::kExtension, &e, r);
        reg.SetTypePathN(RynDataMediaFeatures::kExtDescription, &d, r);
        reg.SetType64N(RynDataMediaFeatures::kExtFlags, flags, r);
    }
    void addToolkit(unsigned r, const char* module)
    {
        RynPath m(module);
        reg.SetTypePathN(RynDataMediaFeatures::kToolkitParser, &m, r);
    }
    void addVideo(unsigned r, const char* module, uint32_t code, const char* name)
    {
        RynPath m(module), n(name);
        reg.SetTypePathN(RynDataMediaFeatures::kVideoParser, &m, r);
        reg.SetType64N(RynDataMediaFeatures::kVideoCode, code, r);
        reg.SetTypePathN(RynDataMediaFeatures::kVideoCodeName, &n, r);
    }
    // Appends one codec record. The defaults describe an encoder (direction 1) with field order 3,
    // which passes the field filter; a test overrides them to make a row that must be refused.
    void addCodec(const char* family, const char* name, uint32_t out, int w, int h, int dir = 1, int interlace = 3)
    {
        const unsigned r = codecRows++;
        RynPath f(family), n(name);
        codecs.SetType64N(RynDataCodecFeatures::kInputCode, RynFourcc::Code("2vuy"), r);
        codecs.SetType64N(RynDataCodecFeatures::kOutputCode, out, r);
        codecs.SetType64N(RynDataCodecFeatures::kMaxWidth, w, r);
        codecs.SetType64N(RynDataCodecFeatures::kMaxHeight, h, r);
        codecs.SetType64N(RynDataCodecFeatures::kFieldOrder, interlace, r);
        codecs.SetTypePathN(RynDataCodecFeatures::kDisplayName, &n, r);
        codecs.SetType64N(RynDataCodecFeatures::kDirection, dir, r);
        codecs.SetType64N(RynDataCodecFeatures::kAboutBox, 1, r);
        // Two different numbers, so that a test can tell which column ends up in "c_passback_num"
        // (7) and which in "a_passback_num" (9).
        codecs.SetType64N(RynDataCodecFeatures::kValue12, 7, r);
        codecs.SetType64N(RynDataCodecFeatures::kValue13, 9, r);
        // Offset by 100 so that a codec's position cannot be mistaken for its row: the second
        // codec added has row 1 and position 101.
        codecs.SetType64N(RynDataCodecFeatures::kPosition, int64_t(r) + 100, r);
        codecs.SetTypePathN(RynDataCodecFeatures::kFamily, &f, r);
    }
};

TEST_F(Made, GroupsHeadersAndOrder)
{
    // CineForm is added before Avid but must come after it in the menu, so the order of groups is
    // shown not to follow the order of rows.
    addCodec("cineform", "CineForm HD", RynFourcc::Code("CFHD"), 0, 0);
    addCodec("Avid DNX", "DNxHD 1080i", RynFourcc::Code("AVdn"), 1920, 1080);
    addCodec("Avid DNX", "DNxHD 720p", RynFourcc::Code("AVdn"), 1280, 720);       // wrong raster
    addCodec("mainconcept", "DV decoder", RynFourcc::Code("dvh5"), 0, 0, 2);        // a decoder
    addCodec("avi", "VFW thing", RynFourcc::Code("2vuy"), 0, 0);                   // not for movies
    addCodec("quicktime", "QT thing", RynFourcc::Code("avc1"), 0, 0);             // not allowed
    addCodec("cineform", "CineForm HD", RynFourcc::Code("CFHD"), 0, 0);            // same text twice
    addCodec("mainconcept", "DV interlaced", RynFourcc::Code("dvh6"), 0, 0, 1, 2); // wrong field mode
    // The same raster as before but with a third value of 1, under which field order 3 fits and 2
    // does not.
    const QList<CodecMenuEntry> e = buildCodecMenuEntries(reg, 0, codecs, CodecRaster{1920, 1080, 1});
    const QStringList t = texts(e);
    // Fatal if the list is too short, because t[5] and e[1] are read below.
    ASSERT_GE(t.size(), 6) << t.join(" | ").toStdString();
    // "CineForm HD" was added twice but is followed directly by the next text, so equal texts are
    // merged. The parser's own "10 bit YCbCr" stands after the codec groups without a header of
    // its own.
    EXPECT_EQ(t.mid(0, 5), (QStringList{"[- Avid DNX -]", "DNxHD 1080i", "[- Cineform -]", "CineForm HD", "10 bit YCbCr"}))
        << t.join(" | ").toStdString();
    EXPECT_EQ(t[5], QStringLiteral("[- Built In -]"));
    EXPECT_FALSE(t.contains(QStringLiteral("DNxHD 720p")));
    EXPECT_FALSE(t.contains(QStringLiteral("VFW thing")));
    EXPECT_FALSE(t.contains(QStringLiteral("QT thing")));
    EXPECT_FALSE(t.contains(QStringLiteral("DV decoder")));
    EXPECT_FALSE(t.contains(QStringLiteral("DV interlaced")));
    // Entry 1, after the Avid header, is the codec added second.
    const CodecMenuEntry& dnx = e[1];
    EXPECT_EQ(dnx.data.value("format").toUInt(), RynFourcc::Code("AVdn"));
    EXPECT_EQ(dnx.data.value("codec_num").toInt(), 101);
    EXPECT_EQ(dnx.data.value("a_passback_num").toInt(), 9);
    EXPECT_EQ(dnx.data.value("c_passback_num").toInt(), 7);
    EXPECT_TRUE(dnx.data.value("about_avail").toBool());
    EXPECT_FALSE(dnx.data.value("config_avail").toBool());
    // The prime values are 0 because addCodec() sets no display size; x and y come from the
    // maximum size.
    EXPECT_EQ(dnx.data.value("flag").toString(), QStringLiteral("x=1920;y=1080;xprime=0;yprime=0"));
    // The built-in group holds only allowed uncompressed formats.
    for (int i = 6; i < e.size(); ++i) {
        EXPECT_TRUE(isCodecAllowed(e[i].data.value("format").toUInt(), QStringLiteral("*"))) << e[i].text.toStdString();
        // As in the DPX list, built-in formats have no codec of the collection behind them.
        EXPECT_EQ(e[i].data.value("codec_num").toInt(), -1);
    }
}

// The same two rows are offered to both parsers with opposite results: AVI takes the "avi" family
// and refuses "quicktime", the movie parser does the reverse.
TEST_F(Made, AviTakesVfwButNoQuickTime)
{
    // Both families are outside the allow table, so allow a fourcc every row may carry.
    addCodec("avi", "VFW 2vuy", RynFourcc::Code("2vuy"), 0, 0);
    addCodec("quicktime", "QT 2vuy", RynFourcc::Code("2vuy"), 0, 0);
    const QStringList avi = texts(buildCodecMenuEntries(reg, 1, codecs, CodecRaster{1920, 1080, 0}));
    EXPECT_TRUE(avi.contains(QStringLiteral("[- VFW -]"))) << avi.join(" | ").toStdString();
    EXPECT_TRUE(avi.contains(QStringLiteral("VFW 2vuy")));
    EXPECT_FALSE(avi.contains(QStringLiteral("QT 2vuy")));
    const QStringList mov = texts(buildCodecMenuEntries(reg, 0, codecs, CodecRaster{1920, 1080, 0}));
    EXPECT_FALSE(mov.contains(QStringLiteral("VFW 2vuy")));
    EXPECT_TRUE(mov.contains(QStringLiteral("QT 2vuy")));
}

// Shows the order of fallbacks: the first text, then the second, then a default picked by the
// number, then the first entry that is no header.
TEST_F(Made, ChoosingTheCodecEntry)
{
    QList<CodecMenuEntry> e;
    for (const char* t : {"[h]", "8 bit BGRA", "10 bit BE RGB", "8 bit YCbCr", "ProRes"}) {
        CodecMenuEntry x;
        x.text = QString::fromLatin1(t);
        // A leading bracket in this test's texts marks the header, which must never be chosen.
        x.header = t[0] == '[';
        e << x;
    }
    EXPECT_EQ(chooseCodecEntry(e, "ProRes", "8 bit BGRA", 8), 4);
    EXPECT_EQ(chooseCodecEntry(e, "gone", "8 bit BGRA", 8), 1);
    // Neither text is in the list, so the number decides: 8 gives "10 bit BE RGB", 3 gives "8 bit
    // BGRA" and 0 gives "8 bit YCbCr".
    EXPECT_EQ(chooseCodecEntry(e, "", "not-found", 8), 2);
    EXPECT_EQ(chooseCodecEntry(e, "", "not-found", 3), 1);
    EXPECT_EQ(chooseCodecEntry(e, "", "not-found", 0), 3);
    // Takes away "8 bit YCbCr", so the default for 0 is no longer in the list.
    e.removeAt(3);
    EXPECT_EQ(chooseCodecEntry(e, "", "not-found", 0), 1);   // first codec after the header
    // A list with nothing but a header has no codec to choose.
    EXPECT_EQ(chooseCodecEntry({e[0]}, "", "", 0), -1);
}

TEST(CodecTables, FourccTables)
{
    const struct {
        const char* code;
        int multiplier, formatIndex, pixel8, pixel10;
    } cases[] = {
        {"C050", 2, 39, 31, 31}, {"c120", 2, 31, 32, 32}, {"C023", 1, 37, 31, 31}, {"c029", 1, 27, 31, 31},
        {"C119", 2, 43, 32, 32}, {"2vuy", 1, 0, 2, 2},    {"BGRA", 1, 0, 4, 4},    {"apch", 1, 0, 2, 1},
        {"ap4h", 1, 0, 4, 8},    {"R10k", 1, 0, 8, 8},    {"v210", 1, 0, 1, 1},    {"avc1", 1, 0, 0, 0},
    };
    // Card pixel format 2 is 8-bit 4:2:2, 1 is 10-bit 4:2:2.
    for (const auto& c : cases) {
        // Code() is given a reference to an array of five characters, four and the closing zero,
        // while the table holds only a pointer. The cast is valid only because every code in the
        // table is exactly four characters long.
        const uint32_t code = RynFourcc::Code(*reinterpret_cast<const char(*)[5]>(c.code));
        EXPECT_EQ(codecRateMultiplier(code), c.multiplier) << c.code;
        EXPECT_EQ(rateCodecFormatIndex(code), c.formatIndex) << c.code;
        // The same codec is asked with 2 and with 1. Some follow the card's depth, as "apch" does
        // with 2 and 1, others keep one format, as "v210" does with 1 in both cases.
        EXPECT_EQ(hwPixelFormatForCodec(code, 2), c.pixel8) << c.code;
        EXPECT_EQ(hwPixelFormatForCodec(code, 1), c.pixel10) << c.code;
    }
    EXPECT_TRUE(isCodecAllowed(RynFourcc::Code("AVdn"), QStringLiteral("Avid DNX")));
    // Some formats are allowed whatever the family is called, while "avc1" is refused for
    // "quicktime".
    EXPECT_TRUE(isCodecAllowed(RynFourcc::Code("v210"), QStringLiteral("anything")));
    EXPECT_FALSE(isCodecAllowed(RynFourcc::Code("avc1"), QStringLiteral("quicktime")));
    EXPECT_EQ(shortCodecLabel(QStringLiteral("8 bit YCbCr")), QStringLiteral("8b YCbCr"));
    // The trailing blank is part of the expected label.
    EXPECT_EQ(shortCodecLabel(QStringLiteral("AVID DNxHD 1080i60 Encoder")), QStringLiteral("DNxHD "));
    EXPECT_EQ(shortCodecLabel(QStringLiteral("10 bit Uncompressed")), QStringLiteral("10b YCbCr"));
    const struct {
        const char* type;
        const char* label;
    } labels[] = {{"MOV File", "MOV"}, {"BMP File", "BMP"}, {"DPX File", "DPX"}, {"Targa File", "Targa"},
                  {"Pelor DNG File", "DNG"}};
    for (const auto& l : labels)
        EXPECT_EQ(shortFileTypeLabel(QString::fromLatin1(l.type)), QString::fromLatin1(l.label));
    EXPECT_EQ(defaultCodecTextForPixelFormat(31), QStringLiteral("UHD 10 bit 24"));
    // A pixel format without an entry of its own, here 77, falls back to "8 bit YCbCr".
    EXPECT_EQ(defaultCodecTextForPixelFormat(77), QStringLiteral("8 bit YCbCr"));
}

// A clip that only remembers: Set() copies the caller's record into stored and Query() copies it
// back out, so the test can read exactly what the configuration wrote.
struct ClipNode : RynBase {
    RynDataClip stored;
    int Query(RynData* data) override { return data->Copy(&stored, data); }
    int Set(RynData* data) override { return stored.Copy(data, &stored); }
};

TEST(PreferredToolkits, KeysAndClipConfiguration)
{
    capturetest::freshSettings();
    EXPECT_EQ(preferredToolkitKey(QStringLiteral("RynFileMov")), QStringLiteral("prefs/preferred_toolkit_for_RynFileMov"));
    EXPECT_EQ(preferredCodecKey(RynFourcc::Code("AVdn")), QStringLiteral("prefs/preferred_codec_for_AVdn"));
    {
        // The inner block ends the QSettings object before the values are read back, and its
        // destructor writes out pending changes.
        QSettings s;
        s.setValue("prefs/preferred_toolkit_for_RynFileMov", "Avid DNX");
        s.setValue("prefs/preferred_toolkit_for_RynFileAvi", "avi");
        s.setValue("prefs/preferred_codec_for_AVdn", "DNxHD");
        s.setValue("prefs/enable_closed_captioning", 1);
    }
    EXPECT_EQ(preferredToolkitFor(QStringLiteral("RynFileMov")), QStringLiteral("Avid DNX"));
    // No preference was stored for this module, so the answer is empty.
    EXPECT_EQ(preferredToolkitFor(QStringLiteral("RynFileTga")), QString());
    EXPECT_EQ(UvoPreferences::preferredCodecFor(RynFourcc::Code("AVdn")), QStringLiteral("DNxHD"));
    ClipNode node;
    forwardConfigureClipFromPreferences(&node);
    EXPECT_EQ(node.stored.Get64(RynDataClip::kAncillaryUsed), 1);
    // Fatal on a mismatch, since the loop below reads exactly two rows.
    ASSERT_EQ(node.stored.Get64(RynDataClip::kPreferenceRows), 2);
    // Collected into a map so that the order in which the two rows were written does not matter.
    QMap<QString, QString> rows;
    for (unsigned i = 0; i < 2; ++i)
        rows.insert(path(node.stored, RynDataClip::kPreferredExtension, i),
                    path(node.stored, RynDataClip::kPreferredParser, i));
    EXPECT_EQ(rows.value("RynFileMov"), QStringLiteral("Avid DNX"));
    EXPECT_EQ(rows.value("RynFileAvi"), QStringLiteral("avi"));
    // A null clip must be tolerated; the check is simply that the call returns.
    configureClipFromPreferences(nullptr);
}

}  // namespace
