// The edit-list readers: fixture lists of every dialect read through the
// batch module and compared with golden dumps, the event cap, the rate and
// clip-name rules, the batch module's format list, failures, and bounded
// random mutation of every reader.
#include "FormatTestSupport.h"
#include "media/core/RynDataEdl.h"
#include "media/core/data/RynDataEdlFeatures.h"
#include "media/formats/edl/EdlText.h"
#include "media/formats/edl/RynBatch.h"
#include "media/formats/edl/RynEdlAle.h"
#include "media/formats/edl/RynEdlFcp.h"
#include "media/formats/edl/RynEdlFlex.h"
#include "media/formats/edl/RynEdlGvg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

using fmttest::TempFolder;

// Each golden dump lies beside its fixture under the same name with ".golden" added.
const std::string kFixtures = std::string(ZAV_TEST_DIR) + "/fixtures/edl/";

// Every header field and every set event key, one per line.
std::string Dump(RynDataEdl& edl)
{
    std::string out;
    const int64_t headers = EdlCount(edl, RynDataEdl::kPairs);
    for (int64_t h = 0; h < headers; ++h)
        out += "H [" + EdlGetText(edl, RynDataEdl::kPairName, unsigned(h)) + "]=[" +
               EdlGetText(edl, RynDataEdl::kPairValue, unsigned(h)) + "]\n";
    const int64_t events = EdlCount(edl, RynDataEdl::kEvents);
    // The dump labels each value with its key number, so renumbering the keys changes every golden
    // file. The numeric keys 13, 16 and 19 are left out here and read as integers below.
    static const int kText[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 17, 18};
    static const int kNum[] = {13, 16, 19};
    for (int64_t e = 0; e < events; ++e) {
        out += "E" + std::to_string(e) + "\n";
        for (int k : kText) {
            const std::string t = EdlGetText(edl, k, unsigned(e));
            if (!t.empty())
                out += "  " + std::to_string(k) + " [" + t + "]\n";
        }
        for (int k : kNum) {
            int64_t v = 0;
            // A value of zero is skipped like a missing one, so the golden dumps cannot tell the
            // two apart.
            if (edl.QueryType64N(k, &v, unsigned(e)) == 0 && v != 0)
                out += "  " + std::to_string(k) + " " + std::to_string(v) + "\n";
        }
    }
    return out;
}

// Takes one file through a fresh batch module in the order open, set file, read, close, and
// answers the code of the read.
int ReadThroughBatch(const std::string& path, RynDataEdl* edl)
{
    RynBatch batch;
    // The ASSERT macros return without a value, which a function answering int cannot do, so the
    // checks here are EXPECT.
    EXPECT_EQ(batch.Open(), 0);
    RynDataFile f = fmttest::FileData(path, false, true);
    EXPECT_EQ(batch.Set(&f), 0);
    // The code is kept so that the module is closed after a failed read as well.
    const int r = batch.Read(edl);
    batch.Close();
    return r;
}

class EdlGolden : public ::testing::TestWithParam<const char*> {};

TEST_P(EdlGolden, FixtureReadsToItsGoldenDump)
{
    const std::string name = GetParam();
    RynDataEdl edl;
    ASSERT_EQ(ReadThroughBatch(kFixtures + name, &edl), 0);
    const std::string dump = Dump(edl);
    const std::string goldenPath = kFixtures + name + ".golden";
    // With this variable set, to any value, the golden file is rewritten first and the comparison
    // below then reads back the new text. Such a run records the dumps instead of checking them,
    // so look at the changed files before keeping them.
    if (std::getenv("ZAV_UPDATE_GOLDEN"))
        fmttest::WriteAll(goldenPath, dump);
    EXPECT_EQ(dump, fmttest::ReadAll(goldenPath));
}

INSTANTIATE_TEST_SUITE_P(Dialects, EdlGolden,
                         ::testing::Values("cmx3600.edl", "gvg.edl", "log.ale", "telecine.flx", "batch.fcp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain a dot, so "cmx3600.edl" becomes
                             // "cmx3600_edl".
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '.')
                                     c = '_';
                             return s;
                         });

TEST(EdlReader, EventsAndHeaderFieldsStopAt1024)
{
    TempFolder tmp;
    // The list goes past the cap twice, with 1100 heading fields and 1100 data rows, because the
    // two are counted apart.
    std::string ale = "Heading\n";
    for (int i = 0; i < 1100; ++i)
        ale += "TAPE\tT" + std::to_string(i) + "\n";
    ale += "Column\nTape\tStart\nData\n";
    for (int i = 0; i < 1100; ++i)
        ale += "R" + std::to_string(i) + "\t01:00:00:00\n";
    fmttest::WriteAll(tmp.path + "/big.ale", ale);
    RynDataEdl edl;
    ASSERT_EQ(ReadThroughBatch(tmp.path + "/big.ale", &edl), 0);
    EXPECT_EQ(EdlCount(edl, RynDataEdl::kEvents), 1024);
    EXPECT_EQ(EdlCount(edl, RynDataEdl::kPairs), 1024);
    // Index 1023 holding R1023 shows that the first 1024 rows are kept in order and the later ones
    // dropped.
    EXPECT_EQ(EdlGetText(edl, RynDataEdl::kReel, 1023), "R1023");
    // The list has neither a name column nor scene and take, so the clip is named by its event
    // index, counted from 0.
    EXPECT_EQ(EdlGetText(edl, RynDataEdl::kClipName, 1023), "1023");

    std::string fcp = "Name\n";
    for (int i = 0; i < 1030; ++i)
        fcp += "c" + std::to_string(i) + "\n";
    fmttest::WriteAll(tmp.path + "/big.fcp", fcp);
    RynDataEdl edl2;
    ASSERT_EQ(ReadThroughBatch(tmp.path + "/big.fcp", &edl2), 0);
    EXPECT_EQ(EdlCount(edl2, RynDataEdl::kEvents), 1024);
}

TEST(EdlReader, RateTextsMatchExactlyFirstThenNearest)
{
    RynEdlAle ale;
    // Id 0 means no rate was found. "23.976" and "23.98" share id 7, yet "24.5" gives 0, so the
    // nearest rate is taken only when it is close enough. "1e999" is too large for a double and
    // must give 0 as well.
    const struct {
        const char* text;
        int id;
    } cases[] = {{"24", 8},  {"23.976", 7}, {"23.98", 7}, {"25", 9},  {"29.97", 10}, {"30", 11}, {"59.94", 15},
                 {"60", 16}, {"50", 14},    {"120", 19},  {"24.5", 0}, {"abc", 0},    {"", 0},    {"1e999", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ale.RateIndexFromText(c.text), c.id) << c.text;
    EXPECT_EQ(ale.RateIndexFromText(nullptr), 0);
}

TEST(EdlReader, AudioRateAndTimeBaseTexts)
{
    RynEdlGvg gvg;
    ZAVAudioBase audio;
    // "44kHz" has to come out as 44100, not 44000, while a bare "96" means 96000. The same object
    // is used for both calls, so each must overwrite the rate.
    gvg.EdlAudioRateFromText("44kHz", &audio);
    EXPECT_EQ(audio.GetSampleRate(), 44100);
    gvg.EdlAudioRateFromText("96", &audio);
    EXPECT_EQ(audio.GetSampleRate(), 96000);
    ZAVTimeBase tb;
    // The time base is a fraction of scale over duration: 29.97 becomes 30000/1001, but 23.976
    // becomes 23976/1000 and not 24000/1001.
    gvg.EdlTimeBaseFromText("29.97", &tb);
    EXPECT_EQ(tb.GetFrameTimeScale(), 30000);
    EXPECT_EQ(tb.GetFrameDuration(), 1001);
    gvg.EdlTimeBaseFromText("23.976", &tb);
    EXPECT_EQ(tb.GetFrameTimeScale(), 23976);
    EXPECT_EQ(tb.GetFrameDuration(), 1000);
}

TEST(EdlReader, ChannelFieldsInBothModes)
{
    // Bit 0 of the mask is video and bit n is audio channel n. With aCount set, As without a
    // number are counted, so "AA/V" is 1 + 2 + 4 = 7; without it they give nothing and only the
    // video bit is left. Digits after an A name channels, so "A12" is 2 + 4 = 6, and in "12A34"
    // only 3 and 4 count, 8 + 16 = 24. The long run of As stops at channel 8, which gives 510.
    const struct {
        const char* field;
        bool aCount;
        int64_t mask;
    } cases[] = {{"AA/V", true, 7}, {"AA/V", false, 1}, {"A12", false, 6}, {"V", false, 1},
                 {"B", false, 0},    {"A", true, 2},     {"AAAAAAAAAA", true, 510}, {"12A34", false, 24},
                 // A numbered channel under a frame-code line is that channel.
                 {"A2", true, 4},    {"A2/V", true, 5},  {"A3", true, 8},  {"A2", false, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(RynEdlGvg::TrackMask(c.field, c.aCount), c.mask) << c.field << " " << c.aCount;
}

// A CMX3600 list with its frame-code line, as edit systems write it: the
// event on channel A2 is on channel 2.
TEST(EdlReader, NumberedAudioChannelUnderFrameCodeLine)
{
    const std::string text = "TITLE: AUDIO\r\nFCM: NON-DROP FRAME\r\n\r\n"
                             "001  TAPE01   A     C        01:00:00:00 01:00:05:00 00:59:00:00 00:59:05:00\r\n"
                             "002  TAPE01   A2    C        01:00:00:00 01:00:05:00 00:59:05:00 00:59:10:00\r\n"
                             "003  TAPE01   AA/V  C        01:00:00:00 01:00:05:00 00:59:10:00 00:59:15:00\r\n";
    RynEdlGvg gvg;
    ASSERT_EQ(gvg.ParseText(text.data(), text.size()), 0);
    // "A" is channel 1 (2), "A2" is channel 2 alone (4), and "AA/V" is video with channels 1 and 2
    // (1 + 2 + 4).
    const int64_t expected[] = {2, 4, 7};
    for (unsigned n = 0; n < 3; ++n) {
        // Starting at -1, which no expected mask equals, makes an event without a track value
        // fail.
        int64_t mask = -1;
        gvg.Edl().QueryType64N(RynDataEdl::kTracks, &mask, n);
        EXPECT_EQ(mask, expected[n]) << n;
    }
}

TEST(EdlReader, ClipNamesAreMadeSafeForFileNames)
{
    // Slashes, backslashes, colons and control characters each become an underscore. A path part
    // of only one or two dots also loses its last dot to an underscore, so "../" turns into ".__"
    // and cannot climb out of a folder, while the dot in "clip.mov" stays.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"my clip.mov", "my clip.mov"},
                 {"../../etc/passwd", ".__.__etc_passwd"},
                 {"a\\b:c", "a_b_c"},
                 {"tab\there\x01", "tab_here_"},
                 {"..", "._"},
                 {".", "_"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(EdlText::SafeClipName(c.in), c.out) << c.in;
    const std::string longName(500, 'x');
    EXPECT_EQ(EdlText::SafeClipName(longName).size(), EdlText::kMaxClipName);
    // The two-byte character would begin at the last allowed byte and end past the limit. It must
    // be dropped whole, leaving a name one byte short of the limit, because half of it would be
    // invalid UTF-8.
    std::string utf8(EdlText::kMaxClipName - 1, 'y');
    utf8 += "\xc3\xa9";  // a two-byte character across the limit
    EXPECT_EQ(EdlText::SafeClipName(utf8), std::string(EdlText::kMaxClipName - 1, 'y'));
}

// An ALE as a logging tool writes it (made here by Python: the heading,
// tab-separated columns with Name first, CRLF line ends): each clip takes
// the name of its Name column; a clip whose name is empty is named from
// scene and take, else numbered, as before.
TEST(EdlReader, AleNameColumnNamesTheClip)
{
    TempFolder tmp;
    const std::string program = tmp.path + "/ale.py";
    // The script opens its output with newline='' so that Python writes the CRLF line ends exactly
    // as joined.
    fmttest::WriteAll(program, R"(import sys
rows = [('first clip', 'VA1A2', '10:00:00:00', '10:00:05:00', '12', '3'),
        ('df clip', 'V', '01:00:00;02', '01:00:02;00', '', ''),
        ('', 'A1', '02:00:00:00', '02:00:01:00', '7', 'B'),
        ('', 'V', '03:00:00:00', '03:00:01:00', '', '')]
lines = ['Heading', 'FIELD_DELIM\tTABS', 'VIDEO_FORMAT\t1080', 'FPS\t29.97', '',
         'Column', 'Name\tTracks\tStart\tEnd\tScene\tTake', '', 'Data']
lines += ['\t'.join(r) for r in rows]
open(sys.argv[1], 'w', newline='').write('\r\n'.join(lines) + '\r\n')
)");
    int status = 0;
    const std::string out =
        zavtest::RunShell(std::string(ZAV_PYTHON) + " '" + program + "' '" + tmp.path + "/log.ale' 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    RynDataEdl edl;
    ASSERT_EQ(ReadThroughBatch(tmp.path + "/log.ale", &edl), 0);
    ASSERT_EQ(EdlCount(edl, RynDataEdl::kEvents), 4);
    // The third row has no name but has scene 7 and take B, which gives "7_B". The fourth has none
    // of these and takes its index, 3.
    const char* names[] = {"first clip", "df clip", "7_B", "3"};
    for (unsigned n = 0; n < 4; ++n)
        EXPECT_EQ(EdlGetText(edl, RynDataEdl::kClipName, n), names[n]) << n;
    EXPECT_EQ(EdlGetText(edl, RynDataEdl::kScene, 0), "12");
    EXPECT_EQ(EdlGetText(edl, RynDataEdl::kTake, 0), "3");
    // The semicolon of the drop-frame time code must survive in the stored text.
    EXPECT_EQ(EdlGetText(edl, RynDataEdl::kSourceIn, 1), "01:00:00;02");
}

TEST(EdlReader, BatchListsEveryFormatRowWithItsModule)
{
    RynBatch batch;
    ASSERT_EQ(batch.Open(), 0);
    RynDataEdlFeatures rows;
    ASSERT_EQ(batch.Query(&rows), 0);
    int64_t count = 0;
    rows.QueryType64(RynDataEdlFeatures::kRows, &count);
    ASSERT_EQ(count, 5);
    // The row counts within a module and the module number picks the reader. The two edl rows are
    // therefore rows 0 and 1 of module 1, while the other formats are each row 0 of their own
    // module.
    const struct {
        const char* ext;
        const char* description;
        int64_t row, module;
    } expect[] = {{"ale", "Avid Log Exchange", 0, 0},
                  {"edl", "GVG EDL", 0, 1},
                  {"edl", "CMX3600 EDL", 1, 1},
                  {"flx", "Film Log EDL Exchange", 0, 2},
                  {"fcp", "FCP Batch Capture", 0, 3}};
    for (unsigned i = 0; i < 5; ++i) {
        RynPath ext, description;
        rows.QueryTypePathN(RynDataEdlFeatures::kExtension, &ext, i);
        rows.QueryTypePathN(RynDataEdlFeatures::kDescription, &description, i);
        // Zero is a valid row and module number, so -1 is the start value that shows a missing
        // one.
        int64_t row = -1, module = -1;
        rows.QueryType64N(RynDataEdlFeatures::kValue3, &row, i);
        rows.QueryType64N(RynDataEdlFeatures::kValue4, &module, i);
        EXPECT_TRUE(ext.EqualsNarrow(expect[i].ext)) << i;
        EXPECT_TRUE(description.EqualsNarrow(expect[i].description)) << i;
        EXPECT_EQ(row, expect[i].row);
        EXPECT_EQ(module, expect[i].module);
    }
}

TEST(EdlReader, FailuresLeaveTheCallersListAlone)
{
    TempFolder tmp;
    // The text is a usable event line, so the answer 3 comes from the file extension alone. The
    // empty and the missing file have a known extension and answer 5.
    fmttest::WriteAll(tmp.path + "/log.txt", "001 R V C 01:00:00:00\n");
    fmttest::WriteAll(tmp.path + "/Empty.EDL", "");
    fmttest::WriteAll(tmp.path + "/Reel1.EDL", "001  R1  V  C  01:00:00:00\n");
    RynDataEdl edl;
    // The marker must outlast all three failed reads below, which share this list, and the read
    // that succeeds then replaces it with R1.
    EdlSetText(edl, RynDataEdl::kReel, "keep", 0);
    EXPECT_EQ(ReadThroughBatch(tmp.path + "/log.txt", &edl), 3);
    EXPECT_EQ(ReadThroughBatch(tmp.path + "/Empty.EDL", &edl), 5);
    EXPECT_EQ(ReadThroughBatch(tmp.path + "/missing.edl", &edl), 5);
    EXPECT_EQ(EdlGetText(edl, RynDataEdl::kReel, 0), "keep");
    // The extension is in capitals here, so this also shows that it is matched without regard to
    // case.
    ASSERT_EQ(ReadThroughBatch(tmp.path + "/Reel1.EDL", &edl), 0);
    EXPECT_EQ(EdlGetText(edl, RynDataEdl::kReel, 0), "R1");
    // The name comes from the event number as written, with its leading zeros.
    EXPECT_EQ(EdlGetText(edl, RynDataEdl::kClipName, 0), "001");
    int64_t noRange = 0;
    edl.QueryType64N(RynDataEdl::kIncomplete, &noRange, 0);
    EXPECT_EQ(noRange, 1);  // a start without end or duration
}

TEST(EdlReader, WritingAnEditListAnswers3)
{
    TempFolder tmp;
    const std::string path = tmp.path + "/out.edl";
    RynDataEdl edl;
    EdlSetText(edl, RynDataEdl::kReel, "R", 0);
    RynBatch batch;
    batch.Open();
    RynDataFile f = fmttest::FileData(path, true, false);
    batch.Set(&f);
    EXPECT_EQ(batch.Write(&edl), 3);
    // Each reader is also asked directly, so the refusal does not hang on the batch module alone.
    std::unique_ptr<RynEdl> modules[] = {std::make_unique<RynEdlAle>(), std::make_unique<RynEdlGvg>(),
                                         std::make_unique<RynEdlFlex>(), std::make_unique<RynEdlFcp>()};
    for (auto& m : modules)
        EXPECT_EQ(m->Write(&edl), 3);
    EXPECT_EQ(fmttest::ReadAll(path), "");
}

TEST(EdlReader, RandomMutationNeverCrashes)
{
    const char* files[] = {"cmx3600.edl", "gvg.edl", "log.ale", "telecine.flx", "batch.fcp"};
    // The fixed seed repeats the same mutations on every run, so a failure can be reproduced.
    std::mt19937 rng(99);
    // The index picks both the fixture and, in the switch below, the reader that parses it, so the
    // two orders must be kept in step. The first two fixtures share one reader.
    for (int which = 0; which < 5; ++which) {
        const std::string base = fmttest::ReadAll(kFixtures + files[which]);
        ASSERT_FALSE(base.empty());
        for (int i = 0; i < 1500; ++i) {
            std::string s = base;
            const int edits = 1 + static_cast<int>(rng() % 8);
            // The loop stops at an empty text, where the modulo by its size would divide by zero.
            for (int e = 0; e < edits && !s.empty(); ++e) {
                const size_t at = rng() % s.size();
                switch (rng() % 4) {
                case 0: s[at] = static_cast<char>(rng()); break;
                // The erase length may reach past the end of the text; erase then stops at the
                // end.
                case 1: s.erase(at, 1 + rng() % 16); break;
                // The twelve characters are separators, line ends and symbols that the list
                // formats give a meaning to, so the mutations reach more of the parsing than
                // random bytes would. The modulo must match their number.
                case 2: s.insert(at, 1, "\t \r\n:;AV1*#0"[rng() % 12]); break;
                default: s.resize(at); break;
                }
            }
            // A new reader for each text keeps one mutation from affecting the next.
            std::unique_ptr<RynEdl> m;
            switch (which) {
            case 0:
            case 1: m = std::make_unique<RynEdlGvg>(); break;
            case 2: m = std::make_unique<RynEdlAle>(); break;
            case 3: m = std::make_unique<RynEdlFlex>(); break;
            default: m = std::make_unique<RynEdlFcp>(); break;
            }
            // ParseText must answer 0 however damaged the text is, even when it was cut down to
            // nothing.
            ASSERT_EQ(m->ParseText(s.data(), s.size()), 0);
            // Naming runs on the damaged list too, since it works from whatever scene, take and
            // name texts the parser left there.
            m->FillMissingNames(&m->Edl());
            ASSERT_LE(EdlCount(m->Edl(), RynDataEdl::kEvents), 1024);
        }
    }
}

} // namespace
