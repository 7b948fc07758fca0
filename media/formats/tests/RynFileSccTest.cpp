// The SCC side file: bursts as the capture writes them (filler handling,
// 64-word lines, drop-frame text, the burst still open at close), the
// reader's answers per frame under the clip's time base, malformed text,
// ffmpeg reading our files and our reader reading ffmpeg's, and bounded
// random mutation of the parser.
#include "FormatTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataMedia.h"
#include "media/formats/captions/RynFileScc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <sstream>

namespace {

using fmttest::TempFolder;

// Frames no line of the file covers must read back as this whole constant. A filler stored inside
// a line comes back as 0x8080 instead, so the tests below can tell the two cases apart.
constexpr uint32_t kFiller = RynFileScc::kFiller;

// Odd parity in bit 7: the seven data bits are counted, and the top bit is set when that count is
// even. 'A' (0x41, two ones) becomes 0xC1, while 'W' (0x57, five ones) stays 0x57.
uint8_t Parity(uint8_t c)
{
    c &= 0x7F;
    return (__builtin_popcount(c) % 2 == 0) ? static_cast<uint8_t>(c | 0x80) : c;
}

// A caption word of field 1 (field 2 empty) from two 7-bit bytes.
uint32_t Word(uint8_t a, uint8_t b)
{
    // The first character sits in the low byte and the second above it. Word('A', 'B') is
    // 0x8080C2C1, which the file shows as "c1c2". The upper half is two zero bytes with their
    // parity bit set, the empty pair of field 2.
    return 0x80800000u | Parity(a) | (static_cast<uint32_t>(Parity(b)) << 8);
}

// The rate is a fraction, so 30000 and 1001 mean 29.97 fps. Both file helpers call this before
// Open, so that the rate is known when time codes are written or parsed.
void SetRate(RynLib& m, int64_t scale, int64_t duration)
{
    RynDataMedia media;
    media.SetTypeTimeBase(RynDataMedia::kFrameRate, ZAVTimeBase(scale, duration));
    m.Set(&media);
}

// Writes frames 0..count-1 (word of the map, else the filler) and closes.
void WriteScc(const std::string& path, const std::map<int64_t, uint32_t>& words, int64_t count, int64_t scale,
              int64_t duration, int64_t origin = 0)
{
    auto io = fmttest::OpenIo(path, true);
    // A failed ASSERT leaves just this helper. The calling test goes on, with the failure already
    // recorded.
    ASSERT_TRUE(io);
    RynFileScc scc;
    fmttest::Attach(scc, *io, path, true);
    SetRate(scc, scale, duration);
    ASSERT_EQ(scc.Open(), 0);
    for (int64_t f = 0; f < count; ++f) {
        RynDataAncillary a;
        // kValue6 carries the running frame and kValue2 the time code origin, which stays the same
        // for the whole file. Frame 0 with origin 90000 at 25 fps is therefore labelled
        // 01:00:00:00.
        a.SetType64(RynDataAncillary::kValue6, f);
        a.SetType64(RynDataAncillary::kValue2, origin);
        auto it = words.find(f);
        // Frames without a caption are still written, as fillers. The writer needs them to see
        // where a burst ends and how long a gap inside it is.
        a.SetType64(RynDataAncillary::kCaptionBytes, it == words.end() ? kFiller : it->second);
        ASSERT_EQ(scc.Write(&a), 0);
    }
    // Close belongs to the writing, not just to the tidying up: a burst that reaches the last
    // frame gets its line here.
    ASSERT_EQ(scc.Close(), 0);
}

// Opens the file for reading under the rate; the Open answer.
int OpenScc(RynFileScc& scc, RynIoFile& io, const std::string& path, int64_t scale, int64_t duration)
{
    // The answer of Open is returned rather than asserted, because the malformed-file test expects
    // 21 from it. The caller keeps io in scope for as long as it reads.
    fmttest::Attach(scc, io, path, false);
    SetRate(scc, scale, duration);
    return scc.Open();
}

// Asks for the caption word at time t. The position goes into kValue2, the field that holds the
// origin when writing. EXPECT is used since ASSERT cannot appear in a function that returns a
// value.
uint32_t ReadAt(RynFileScc& scc, int64_t t)
{
    RynDataAncillary a;
    a.SetType64(RynDataAncillary::kValue2, t);
    EXPECT_EQ(scc.Read(&a), 0);
    int64_t w = 0;
    a.QueryType64(RynDataAncillary::kCaptionBytes, &w);
    return static_cast<uint32_t>(w);
}

// Blank lines are dropped, so index 0 is the header and index 1 the first caption line, however
// many empty lines stand between them.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    std::string line;
    while (std::getline(s, line))
        if (!line.empty())
            out.push_back(line);
    return out;
}

// A word takes five characters, its separator and four digits, and the TAB counts as the first
// separator. A line of 36 characters with the TAB at 11 gives (36 - 11) / 5 = 5 words. A line
// without a TAB, such as the header, gives 0.
int CountWords(const std::string& line)
{
    const size_t tab = line.find('\t');
    return tab == std::string::npos ? 0 : static_cast<int>((line.size() - tab) / 5);
}

TEST(RynFileScc, BurstOfThirtyOneWordsIsOneLineWithoutTrailingFillers)
{
    TempFolder tmp;
    const std::string path = tmp.path + "/a.scc";
    std::map<int64_t, uint32_t> w;
    // Frames 100 to 130 inclusive make 31 words. The second letter changes with the frame: 100 %
    // 26 is 22, so the first word is 'A' and 'W'.
    for (int f = 100; f <= 130; ++f)
        w[f] = Word('A', static_cast<uint8_t>('A' + f % 26));
    WriteScc(path, w, 200, 30000, 1001);
    const std::string text = fmttest::ReadAll(path);
    ASSERT_EQ(text.substr(0, 20), "Scenarist_SCC V1.0\n\n");
    auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 12), "00:00:03;10\t");  // frame 100 in drop-frame time code
    EXPECT_EQ(CountWords(lines[1]), 31);
    // Frames 131 to 199 were handed over as fillers. Had the writer kept the tail of the burst,
    // they would show up here as 8080.
    EXPECT_EQ(lines[1].find("8080"), std::string::npos);
    EXPECT_EQ(lines[1].substr(12, 4), "c157");  // 'A' and 'W' with parity, first byte first
}

TEST(RynFileScc, FillersInsideABurstAreKeptAndReadBackInPlace)
{
    TempFolder tmp;
    const std::string path = tmp.path + "/b.scc";
    // Three frames without a caption, 11 to 13, separate the two words. That gap is too short to
    // end the burst, so one line has to carry both.
    std::map<int64_t, uint32_t> w = {{10, Word('H', 'I')}, {14, Word('Y', 'O')}};
    WriteScc(path, w, 40, 25, 1);
    auto lines = Lines(fmttest::ReadAll(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "00:00:00:10\tc849 8080 8080 8080 d94f");
    auto io = fmttest::OpenIo(path, false);
    RynFileScc scc;
    ASSERT_EQ(OpenScc(scc, *io, path, 25, 1), 0);
    // The text holds field 1 alone, so the expected word is cut to its lower 16 bits before
    // comparing.
    EXPECT_EQ(ReadAt(scc, 10), Word('H', 'I') & 0xFFFF);
    EXPECT_EQ(ReadAt(scc, 12), 0x8080u);
    EXPECT_EQ(ReadAt(scc, 14), Word('Y', 'O') & 0xFFFF);
    // Frames 15 and 9 lie directly after and before the line, which covers 10 to 14. Together with
    // the negative time they check that both bounds answer the filler and not a neighbouring word.
    EXPECT_EQ(ReadAt(scc, 15), kFiller);
    EXPECT_EQ(ReadAt(scc, 9), kFiller);
    EXPECT_EQ(ReadAt(scc, -1), kFiller);
    EXPECT_EQ(scc.Close(), 0);
    // Closing a second time is harmless but is answered with 1, so callers can tell that nothing
    // was open.
    EXPECT_EQ(scc.Close(), 1);
}

TEST(RynFileScc, SeventyWordsGiveLinesOfSixtyFourAndSix)
{
    TempFolder tmp;
    const std::string path = tmp.path + "/c.scc";
    std::map<int64_t, uint32_t> w;
    // The 70 words have no gap between them, so the line length limit alone must cause the split.
    // The first line takes frames 5 to 68 and the second starts at 69, which is 2 seconds and 19
    // frames.
    for (int f = 0; f < 70; ++f)
        w[5 + f] = Word('X', 'Y');
    WriteScc(path, w, 100, 25, 1);
    auto lines = Lines(fmttest::ReadAll(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 12), "00:00:00:05\t");
    EXPECT_EQ(CountWords(lines[1]), 64);
    EXPECT_EQ(lines[2].substr(0, 12), "00:00:02:19\t");  // frame 69 at 25 fps
    EXPECT_EQ(CountWords(lines[2]), 6);
}

TEST(RynFileScc, BurstStillOpenAtCloseIsWritten)
{
    TempFolder tmp;
    const std::string path = tmp.path + "/d.scc";
    // The last of the 50 frames carries a word, so no filler follows that could end the burst.
    // Frame 47 is 1 second and 22 frames at 25 fps, and the one-frame gap at 48 stays in the line
    // as 8080.
    std::map<int64_t, uint32_t> w = {{47, Word('O', 'K')}, {49, Word('!', ' ')}};
    WriteScc(path, w, 50, 25, 1);
    auto lines = Lines(fmttest::ReadAll(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "00:00:01:22\t4fcb 8080 a120");
}

TEST(RynFileScc, TimeCodeOriginIsAddedAndRateDecidesTheSeparator)
{
    TempFolder tmp;
    const std::string p1 = tmp.path + "/e.scc", p2 = tmp.path + "/f.scc";
    WriteScc(p1, {{0, Word('A', 'B')}}, 10, 25, 1, 90000);  // one hour at 25 fps
    EXPECT_EQ(Lines(fmttest::ReadAll(p1)).at(1), "01:00:00:00\tc1c2");
    WriteScc(p2, {{0, Word('A', 'B')}}, 10, 60000, 1001, 0);
    // Just the separator is looked at: 59.94 fps must give drop-frame time code, as 29.97 does.
    // With at(), a missing second line fails the test by an exception instead of reading past the
    // vector.
    EXPECT_NE(Lines(fmttest::ReadAll(p2)).at(1).find(';'), std::string::npos);
}

TEST(RynFileScc, ReaderUsesTheClipTimeBaseAndAcceptsCrLf)
{
    RynFileScc scc;
    const std::string text = "Scenarist_SCC V1.0\r\n\r\n00:00:04:00\t9420 9420\r\n\r\n00:00:10:00\tC1C2\r\n";
    // ParseText works on plain memory, without an attached file or a call to Open. The rate comes
    // in as an argument, since SCC time codes do not state it.
    ASSERT_EQ(scc.ParseText(reinterpret_cast<const uint8_t*>(text.data()), text.size(), ZAVTimeBase(25, 1)), 0);
    ASSERT_EQ(scc.Runs().size(), 2u);
    EXPECT_EQ(scc.Runs()[0].start, 100);
    // The end is exclusive: 4 seconds at 25 fps is frame 100, and two words reach up to 102. The
    // text "9420" becomes 0x2094 because its first byte belongs in the low half.
    EXPECT_EQ(scc.Runs()[0].end, 102);
    EXPECT_EQ(scc.Runs()[0].words[0], 0x2094u);
    EXPECT_EQ(scc.Runs()[1].start, 250);
    // The same file under 29.97 drop frame.
    const std::string df = "Scenarist_SCC V1.0\n\n00:01:00;02\t9420\n";
    ASSERT_EQ(scc.ParseText(reinterpret_cast<const uint8_t*>(df.data()), df.size(), ZAVTimeBase(30000, 1001)), 0);
    // The same object is parsed again, and its runs must now be those of the new text. Drop-frame
    // 00:01:00;02 counts 60 x 30 + 2 = 1802, less the two numbers skipped at the minute, so 1800.
    EXPECT_EQ(scc.Runs()[0].start, 1800);
}

TEST(RynFileScc, MalformedTextIsRefused)
{
    const char* cases[] = {
        "Scenarist_SCC V1.0",                          // nothing after the header
        "Scenarist_SCC V2.0\n\n00:00:00:00\t9420\n",   // wrong header
        "Scenarist_SCC V1.0\n\n00:00:00\t9420\n",      // short time code
        "Scenarist_SCC V1.0\n\n00:00:00:00 9420\n",    // no TAB
        "Scenarist_SCC V1.0\n\n00:00:00:00\t94z0\n",   // not hexadecimal
        "Scenarist_SCC V1.0\n\n00:00:00:00\t9420",     // cut at the end
        "Scenarist_SCC V1.0\n\n00:00:00:00\t942\n",    // three digits
        "Scenarist_SCC V1.0\n\n00:00:00:00\t9420\nX",  // no line break before the next line
    };
    // One reader goes through the whole list, so a refused text must not change how the next one
    // is judged.
    RynFileScc scc;
    for (const char* c : cases)
        EXPECT_EQ(scc.ParseText(reinterpret_cast<const uint8_t*>(c), strlen(c), ZAVTimeBase(25, 1)), 21) << c;
}

TEST(RynFileScc, OpenOfAMalformedFileAnswers21)
{
    TempFolder tmp;
    const std::string path = tmp.path + "/bad.scc";
    fmttest::WriteAll(path, "Scenarist_SCC V1.0\n\n00:00:00:00\tgggg\n");
    auto io = fmttest::OpenIo(path, false);
    RynFileScc scc;
    // The parser's answer for bad text must come out of Open unchanged, so a caller sees the same
    // 21 either way.
    EXPECT_EQ(OpenScc(scc, *io, path, 25, 1), 21);
    RynDataMedia notAncillary;
    // An object of the wrong class is answered with 3, even on a module whose Open has just
    // failed.
    EXPECT_EQ(scc.Write(&notAncillary), 3);
}

TEST(RynFileScc, RandomMutationNeverCrashes)
{
    // The base text mixes both line endings, both separators, both letter cases and a double
    // blank, so small edits reach many branches of the parser.
    const std::string base = "Scenarist_SCC V1.0\r\n\r\n00:00:04;00\t9420 9420 c845 4c4c\r\n\r\n00:00:10:00\tC1C2  8080\n\n";
    // The seed is fixed and the standard defines this generator's output, so a failing round comes
    // back on the next run.
    std::mt19937 rng(1234);
    RynFileScc scc;
    for (int i = 0; i < 20000; ++i) {
        std::string s = base;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // The modulo needs a text that is not empty. Cutting at position 0 or erasing the last
            // characters can empty it, which is why "S" is put back after such an edit.
            const size_t at = rng() % s.size();
            switch (rng() % 4) {
            case 0: s[at] = static_cast<char>(rng()); break;
            case 1: s.erase(at, 1 + rng() % 4); break;
            case 2: s.insert(at, 1, "0:;\t\r\n 9aF"[rng() % 10]); break;
            default: s.resize(at); break;
            }
            if (s.empty())
                s = "S";
        }
        const int r = scc.ParseText(reinterpret_cast<const uint8_t*>(s.data()), s.size(), ZAVTimeBase(30000, 1001));
        ASSERT_TRUE(r == 0 || r == 21);
        // This must hold after a refused text too: whatever runs are left have one word per frame
        // between start and end. A lookup by frame minus start would otherwise leave the vector.
        for (const auto& run : scc.Runs())
            ASSERT_EQ(run.end - run.start, static_cast<int64_t>(run.words.size()));
    }
}

// A pop-on caption "HELLO" shown at frame 36 and erased at frame 90.
std::map<int64_t, uint32_t> HelloCaption()
{
    std::map<int64_t, uint32_t> w;
    // Control pairs are sent twice, as is usual in CEA-608, where a decoder ignores the repeat.
    // HELLO has five letters, so the last pair is filled up with a zero byte. Nine words from
    // frame 28 end at 36.
    const uint32_t seq[] = {Word(0x14, 0x20), Word(0x14, 0x20), Word(0x14, 0x60), Word(0x14, 0x60),
                            Word('H', 'E'),   Word('L', 'L'),   Word('O', 0),     Word(0x14, 0x2F),
                            Word(0x14, 0x2F)};
    for (int i = 0; i < 9; ++i)
        w[28 + i] = seq[i];
    w[90] = Word(0x14, 0x2C);
    w[91] = Word(0x14, 0x2C);
    return w;
}

TEST(RynFileScc, FfmpegDecodesOurFileWithTheRightTextAndTimes)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    TempFolder tmp;
    const std::string path = tmp.path + "/ours.scc", srt = tmp.path + "/x.srt";
    WriteScc(path, HelloCaption(), 120, 30000, 1001);
    int status = 0;
    zavtest::RunShell("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + path + "' '" + srt + "' 2>&1", &status);
    ASSERT_EQ(status, 0);
    const std::string out = fmttest::ReadAll(srt);
    EXPECT_NE(out.find("HELLO"), std::string::npos) << out;
    // ffmpeg times the caption from its line (frame 28, 0.934 s) to the
    // erase line (frame 90, 3.003 s) at 29.97 fps.
    EXPECT_NE(out.find("00:00:00,9"), std::string::npos) << out;
    // The times are compared to the first decimal, which leaves room for rounding: 28 x 1001 /
    // 30000 is 0.934 and 90 x 1001 / 30000 is 3.003.
    EXPECT_NE(out.find("--> 00:00:03,0"), std::string::npos) << out;
}

TEST(RynFileScc, WeReadFfmpegsSccOutput)
{
    ZAV_NEED_TOOLS("ffmpeg", "ffprobe");
    TempFolder tmp;
    const std::string ours = tmp.path + "/ours.scc", theirs = tmp.path + "/theirs.scc";
    const auto words = HelloCaption();
    WriteScc(ours, words, 120, 30000, 1001);
    int status = 0;
    // With "copy" ffmpeg passes the caption bytes on without decoding them, so differences found
    // below come from how the two sides write and read the file.
    zavtest::RunShell("ffmpeg -nostdin -hide_banner -loglevel error -y -i '" + ours + "' -c:s copy '" + theirs + "' 2>&1",
                      &status);
    ASSERT_EQ(status, 0);
    auto io = fmttest::OpenIo(theirs, false);
    ASSERT_TRUE(io);
    RynFileScc scc;
    ASSERT_EQ(OpenScc(scc, *io, theirs, 30000, 1001), 0) << fmttest::ReadAll(theirs);
    // Frames with a caption are the ones compared. How ffmpeg treats the frames in between is left
    // open.
    for (const auto& kv : words)
        EXPECT_EQ(ReadAt(scc, kv.first), kv.second & 0xFFFF) << "frame " << kv.first << "\n" << fmttest::ReadAll(theirs);
}

} // namespace
