/*
 * Checks the path type mostly by round trip: a test builds a path from UTF-8 text, runs one
 * operation, then turns the result back into UTF-8 and compares it with the expected text. Many
 * tests walk a table of cases and print the input path on failure, so a broken row can be found
 * without a debugger. The helpers give each call fresh path objects, which matters because some
 * operations append to their outputs while others replace them. The last tests repeat the work
 * with non-ASCII and malformed text, two of them under the C locale, to show that conversion does
 * not lean on the process locale.
 */
#include "media/core/RynPath.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// GetNarrow cuts its output to the size it is given, so text of 8192 bytes or more would come back
// shortened and could mislead a comparison.
std::string Narrow(const RynPath& p)
{
    char buffer[8192];
    p.GetNarrow(buffer, sizeof buffer);
    return buffer;
}

// Takes the extension out as UTF-16 and back in through SetUtf16. The buffer starts uninitialised,
// so the cases without an extension depend on GetExtension writing an empty string.
std::string Ext(const char* path)
{
    char16_t wide[RynPath::kWorkSize];
    RynPath(path).GetExtension(wide);
    RynPath e;
    e.SetUtf16(wide);
    return Narrow(e);
}

struct SplitResult {
    std::string folder, name, ext;
};

// The three outputs must start empty, because Split adds to what they already hold.
SplitResult SplitOf(const char* path)
{
    RynPath f, n, e;
    RynPath(path).Split(&f, &n, &e);
    return {Narrow(f), Narrow(n), Narrow(e)};
}

// Runs a test body under the C locale, whatever the process had.
struct CLocale {
    // A null locale argument only queries the current setting. The returned text belongs to the C
    // library and a later setlocale may overwrite it, so it is copied into a string before the
    // switch to "C".
    CLocale() : saved(setlocale(LC_ALL, nullptr)) { setlocale(LC_ALL, "C"); }
    ~CLocale() { setlocale(LC_ALL, saved.c_str()); }
    std::string saved;
};

} // namespace

TEST(RynPath, Extensions)
{
    // The extension is whatever follows the last dot, even when a separator comes later:
    // "C:\a.b\file" gives "b\file". Split treats the same path differently and finds no extension
    // there.
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {
        {"archive.tar.gz", "gz"}, {"noext", ""}, {"name.", ""}, {"C:\\a.b\\file", "b\\file"},
        {"/media/clip.MOV", "MOV"}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ext(c.path), c.ext) << c.path;
    // Four bytes hold "mov" and its terminator exactly. "mpeg" needs five, and the call then fails
    // and empties the buffer instead of handing back "mpe".
    char narrow[4];
    EXPECT_TRUE(RynPath("a.mov").GetExtensionNarrow(narrow, 4));
    EXPECT_STREQ(narrow, "mov");
    EXPECT_FALSE(RynPath("a.mpeg").GetExtensionNarrow(narrow, 4));
    EXPECT_STREQ(narrow, "");
    // The same output is used twice on purpose: the second call must wipe "dpx", so this method
    // replaces its output, unlike Split.
    RynPath e;
    RynPath("clip.dpx").GetExtensionPath(&e);
    EXPECT_TRUE(e.EqualsNarrow("dpx"));
    RynPath("clip").GetExtensionPath(&e);
    EXPECT_TRUE(e.IsEmpty());
}

TEST(RynPath, ExtensionComparisonsIgnoreCase)
{
    EXPECT_TRUE(RynPath("a.MOV").IsSameExtension(RynPath("b.mov")));
    // Two paths without an extension count as having the same one.
    EXPECT_TRUE(RynPath("a").IsSameExtension(RynPath("b")));
    EXPECT_FALSE(RynPath("a.mov").IsSameExtension(RynPath("b.mxf")));
    EXPECT_TRUE(RynPath("a.MOV").HasExtension(RynPath("mov")));
    // The argument is a bare extension. With a leading dot it no longer matches.
    EXPECT_FALSE(RynPath("a.MOV").HasExtension(RynPath(".mov")));
    EXPECT_FALSE(RynPath("a.MOV").HasExtension(RynPath(std::string(5000, 'm').c_str())));
}

// The joining separator follows the folder's style: a backslash after "D:\media", a slash after
// "/tmp". None is added when the folder already ends in one or is empty. Both overloads must agree
// on all rows.
TEST(RynPath, PrependDirectory)
{
    struct Case {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"D:\\media", "D:\\media\\clip.mov"},
        {"/tmp/", "/tmp/clip.mov"},
        {"/tmp", "/tmp/clip.mov"},
        {"D:\\media\\", "D:\\media\\clip.mov"},
        {"", "clip.mov"},
    };
    for (const Case& c : cases) {
        RynPath p("clip.mov");
        p.PrependDirectoryNarrow(c.folder);
        EXPECT_EQ(Narrow(p), c.expected) << c.folder;
        RynPath q("clip.mov");
        q.PrependDirectory(RynPath(c.folder));
        EXPECT_EQ(Narrow(q), c.expected) << c.folder;
    }
}

// An empty extension still leaves the dot, so "clip.mov" becomes "clip.".
TEST(RynPath, SetExtension)
{
    struct Case {
        const char* path;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"clip.mov", "mxf", "clip.mxf"}, {"clip", "mxf", "clip.mxf"}, {"clip.mov", "", "clip."},
    };
    for (const Case& c : cases) {
        RynPath p(c.path);
        p.SetExtensionNarrow(c.ext);
        EXPECT_EQ(Narrow(p), c.expected) << c.path;
    }
    RynPath p("clip.mov");
    p.SetExtension(u"scc");
    EXPECT_EQ(Narrow(p), "clip.scc");
    // An extension too long to fit leaves the path as the previous step left it, not cut or half
    // changed.
    p.SetExtensionNarrow(std::string(5000, 'x').c_str());
    EXPECT_EQ(Narrow(p), "clip.scc");
}

// The number is the run of digits that ends the name, before any extension. The answer tells
// whether there is a name at all, not whether digits were found: "shot.dpx" is true with 0 and 0,
// ".dpx" is false. Digits in folders do not count.
TEST(RynPath, SequenceNumbers)
{
    struct Case {
        const char* path;
        bool answer;
        int number, digits;
    } cases[] = {
        {"shot_0042.dpx", true, 42, 4}, {"0042.dpx", true, 42, 4}, {"shot.dpx", true, 0, 0},
        {"7.dpx", true, 7, 1}, {".dpx", false, 0, 0}, {"", false, 0, 0}, {"frame12", true, 12, 2},
        {"/seq/a1/b_000123.tif", true, 123, 6},
    };
    for (const Case& c : cases) {
        // Starting from -1 proves that both outputs are written as 0 even when the answer is
        // false.
        int number = -1, digits = -1;
        EXPECT_EQ(RynPath(c.path).GetSequenceNumber(&number, &digits), c.answer) << c.path;
        EXPECT_EQ(number, c.number) << c.path;
        EXPECT_EQ(digits, c.digits) << c.path;
    }
}

// A number that needs more digits than the width is refused and the path stays unchanged: 1000
// does not fit in 3. A width of 11 is accepted and 12 is refused. With replace set, number 0 and
// width 0 strip the old digits, turning "a0.dpx" into "a.dpx". A path with no name before its dot
// gets the number at its very end, as in ".dpx03".
TEST(RynPath, SetSequenceNumber)
{
    struct Case {
        const char* path;
        int number, digits;
        bool replace;
        bool answer;
        const char* expected;
    } cases[] = {
        {"shot_0042.dpx", 43, 4, true, true, "shot_0043.dpx"},
        {"shot.dpx", 7, 3, false, true, "shot007.dpx"},
        {"shot.dpx", 1000, 3, false, false, "shot.dpx"},
        {"shot.dpx", 5, 12, false, false, "shot.dpx"},
        {"shot.dpx", 5, 0, false, true, "shot.dpx"},
        {"shot12", 9, 2, true, true, "shot09"},
        {".dpx", 3, 2, false, true, ".dpx03"},
        {"a0.dpx", 0, 0, true, true, "a.dpx"},
        {"a0.dpx", 10, 0, true, false, "a0.dpx"},
        {"/x/y_99.tif", 99999, 11, true, true, "/x/y_00000099999.tif"},
    };
    for (const Case& c : cases) {
        RynPath p(c.path);
        EXPECT_EQ(p.SetSequenceNumber(c.number, c.digits, c.replace), c.answer) << c.path;
        EXPECT_EQ(Narrow(p), c.expected) << c.path;
    }
}

// The folder ends at the last separator of either kind and loses that separator, so "/root.dpx"
// yields an empty folder, the same as a bare "root.dpx" would. The extension comes without its
// dot, and a dot inside a folder name is not taken for one.
TEST(RynPath, Split)
{
    struct Case {
        const char* path;
        SplitResult parts;
    } cases[] = {
        {"C:\\clips\\shot_0042.dpx", {"C:\\clips", "shot_0042", "dpx"}},
        {"C:\\a.b\\file", {"C:\\a.b", "file", ""}},
        {"file", {"", "file", ""}},
        {"dir/file.ext", {"dir", "file", "ext"}},
        {"/srv/media\\mixed/clip.mov", {"/srv/media\\mixed", "clip", "mov"}},
        {"/root.dpx", {"", "root", "dpx"}},
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SplitResult r = SplitOf(c.path);
        EXPECT_EQ(r.folder, c.parts.folder) << c.path;
        EXPECT_EQ(r.name, c.parts.name) << c.path;
        EXPECT_EQ(r.ext, c.parts.ext) << c.path;
    }
    // Split appends: it never clears what the outputs held.
    RynPath f("pre:"), n, e;
    RynPath("dir/file.ext").Split(&f, &n, &e);
    EXPECT_EQ(Narrow(f), "pre:dir");
}

// The separator before the name must survive as it was, including the lone slash of "/shot12.tif",
// for which Split reports an empty folder. A path without an extension gains a trailing dot.
TEST(RynPath, RemoveSequenceNumberKeepsTheOwnSeparator)
{
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:\\clips\\shot_0042.dpx", "C:\\clips\\shot_.dpx"},
        {"/media/seq/shot_0042.dpx", "/media/seq/shot_.dpx"},
        {"shot_0042.dpx", "shot_.dpx"},
        {"/shot12.tif", "/shot.tif"},
        {"/media/seq/shot_0042", "/media/seq/shot_."},
    };
    for (const Case& c : cases) {
        RynPath p(c.path);
        p.RemoveSequenceNumber();
        EXPECT_EQ(Narrow(p), c.expected) << c.path;
    }
}

TEST(RynPath, TextOperations)
{
    RynPath p("my clip 1");
    p.ReplaceSpaces();
    EXPECT_EQ(Narrow(p), "my_clip_1");
    // Room for the terminator is taken from the size, so four bytes carry three characters.
    char small[4];
    RynPath("abcdef").GetNarrow(small, 4);
    EXPECT_STREQ(small, "abc");
    char back[32];
    RynPath("/a/b/c").GetNarrowBackslash(back, sizeof back);
    EXPECT_STREQ(back, "\\a\\b\\c");
    RynPath q("/x/clip.mov");
    EXPECT_TRUE(q.ContainsChar(u'/'));
    EXPECT_FALSE(q.ContainsChar(u'\\'));
    EXPECT_TRUE(q.Contains(u"clip"));
    EXPECT_TRUE(q.ContainsNarrow("x/c"));
    EXPECT_FALSE(q.ContainsNarrow("Clip"));
    EXPECT_TRUE(q.EqualsNarrow("/x/clip.mov"));
    EXPECT_FALSE(q.EqualsNarrow("/X/clip.mov"));
    EXPECT_EQ(q.GetLength(), 11u);
    RynPath r(q);
    EXPECT_TRUE(r == q);
    r.Append(RynPath("2"));
    EXPECT_TRUE(r != q);
    r.Prepend(u"<");
    r.PrependNarrow(">");
    EXPECT_EQ(Narrow(r), "><" "/x/clip.mov2");
    // Source and target are the same object here: 14 units must become exactly 28, so the append
    // must not chase its own growing end.
    r.Append(r);
    EXPECT_EQ(r.GetLength(), 28u);
    r.Clear();
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(r.IsNotEmpty());
    // FindLastDot has three outcomes: empty text leaves the index alone, text without a dot sets
    // it to 0, and a dot gives its position. An index of 0 therefore does not mean a dot was
    // found; the return value has to be checked.
    unsigned index = 99;
    EXPECT_FALSE(FindLastDot(u"", &index));
    EXPECT_EQ(index, 99u);
    EXPECT_FALSE(FindLastDot(u"abc", &index));
    EXPECT_EQ(index, 0u);
    EXPECT_TRUE(FindLastDot(u"a.b.c", &index));
    EXPECT_EQ(index, 3u);
}

TEST(RynPath, WideTextIsStoredAs16Bit)
{
    RynPath p;
    // Where wchar_t has 32 bits, as on Linux, the emoji is one wide character and has to be split
    // into a surrogate pair. The length is 4 for the word, 1 for the space, 2 for the pair and 4
    // for ".mov".
    p.SetWide(L"caf\u00e9 \U0001F3AC.mov");
    // The clapper board lies outside the 16-bit plane: two code units.
    EXPECT_EQ(p.GetLength(), 11u);
    EXPECT_EQ(Narrow(p), "caf\xC3\xA9 \xF0\x9F\x8E\xAC.mov");
    RynPath q;
    q.SetUtf16(p.GetUtf16());
    EXPECT_TRUE(p == q);
}

TEST(RynPath, NonAsciiNamesAreUtf8UnderTheCLocale)
{
    CLocale c;
    // The literal is broken before the "e" because a hex escape takes in every hex digit that
    // follows it. The length below counts UTF-16 units, not bytes: 5 + 3 + 1 + 6 + 5 + 4 = 24.
    const char* name = "/tmp/\xC3\xA9t\xC3\xA9/Stra\xC3\x9F" "e_0007.dpx";   // été/Straße_0007.dpx
    RynPath p(name);
    EXPECT_EQ(p.GetLength(), 24u);
    EXPECT_EQ(Narrow(p), name);
    int number = 0, digits = 0;
    EXPECT_TRUE(p.GetSequenceNumber(&number, &digits));
    EXPECT_EQ(number, 7);
    SplitResult parts = SplitOf(name);
    EXPECT_EQ(parts.folder, "/tmp/\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(parts.name, "Stra\xC3\x9F" "e_0007");
    p.RemoveSequenceNumber();
    EXPECT_EQ(Narrow(p), "/tmp/\xC3\xA9t\xC3\xA9/Stra\xC3\x9F" "e_.dpx");
    // A cut never splits a character.
    char small[8];
    // Seven bytes are usable after the terminator. Three two-byte letters take six, and the
    // seventh byte stays unused because it would hold half a letter.
    RynPath("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9").GetNarrow(small, 8);
    EXPECT_STREQ(small, "\xC3\xA9\xC3\xA9\xC3\xA9");
    // Case folding must cover letters beyond ASCII, even in the C locale.
    EXPECT_TRUE(RynPath("x.\xC3\x89XR").HasExtension(RynPath("\xC3\x89xr")));
}

TEST(RynPath, NonAsciiNameOpensTheSameFile)
{
    CLocale c;
    // The process id keeps parallel runs out of each other's folder.
    std::string dir = std::string(ZAV_TEST_OUT) + "/path-" + std::to_string(getpid()) + "-\xE6\x98\xA0\xE5\x83\x8F";
    RynPath p(dir.c_str());
    p.Append(RynPath("/cl\xC3\xADp.txt"));
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the stream, so the file is complete on disk before it is opened
        // again by its converted name.
        std::ofstream out(dir + "/cl\xC3\xADp.txt");
        out << "x";
    }
    char buffer[1024];
    p.GetNarrow(buffer, sizeof buffer);
    FILE* f = fopen(buffer, "r");
    // This has to stop the test, since fclose on a null stream is undefined.
    ASSERT_NE(f, nullptr) << buffer;
    fclose(f);
    std::filesystem::remove_all(dir);
}

TEST(RynPath, MalformedUtf8BecomesReplacementCharacters)
{
    // 0xFF can never occur in UTF-8, and 0xC3 is a lead byte with nothing after it. Each becomes
    // one replacement character, which gives four units.
    RynPath p("a\xFF" "b\xC3");
    EXPECT_EQ(p.GetLength(), 4u);
    EXPECT_EQ(Narrow(p), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(RynPath, PrintWritesUtf8)
{
    testing::internal::CaptureStdout();
    RynPath("caf\xC3\xA9").Print(true);
    RynPath("x").Print(false);
    // Print's flag decides whether a newline follows. The flush pushes buffered text into the
    // capture before it is read.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "caf\xC3\xA9\nx");
}
