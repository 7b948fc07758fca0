// Naming rules as tables: counters, frame-number fields, sequence names,
// clip names from file name, reel, scene and take, and the confinement of
// scripted names to the capture folder.
#include "CaptureTestSettings.h"

#include "ingestdesk/capture/CaptureNaming.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Rows stay plain char text; the counter test decodes them as UTF-8 and the frame-field tests as
// Latin-1.
struct TextCase {
    const char* in;
    const char* out;
};

TEST(CaptureNaming, CountersAdvanceByTheirRule)
{
    // A trailing digit run steps and keeps its zeros: "0099" gives "0100". A letter after digits
    // carries into them, so "12z" becomes "13a", while a lone "z" wraps to "a" and a word such as
    // "Cam" gets "1" appended. The run must fit a signed 32-bit int before the step, though the
    // result need not: "x2147483647" still advances, "99999999999" comes back unchanged. The e
    // acute literal is split before "1" because that digit would otherwise be read as part of the
    // hex escape.
    const TextCase cases[] = {
        {"", "1"},          {"   ", "1"},        {"9", "10"},         {"take07", "take08"}, {"0099", "0100"},
        {"009", "010"},     {"99", "100"},       {"12a", "12b"},      {"12z", "13a"},       {"9z", "10a"},
        {"9Z", "10A"},      {"a", "b"},          {"z", "a"},          {"Z", "A"},           {"Cam", "Cam1"},
        {"3 ", "3 1"},      {" 7a ", "7b"},      {"\xc3\xa9", "\xc3\xa9" "1"}, {"A001", "A002"},
        {"99999999999", "99999999999"},          {"x2147483647", "x2147483648"}, {"x2147483646", "x2147483647"},
        {"-", "-1"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(bumpCounterText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << "input '" << c.in << "'";
}

TEST(CaptureNaming, DigitTextKeepsItsWidthOrFails)
{
    // On failure the text must come back untouched, so the out column repeats the input in the
    // false rows. 2147483648 is one past the largest signed 32-bit value and is refused.
    const struct {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {{"009", true, "010"}, {"99", true, "100"}, {"0", true, "1"}, {"2147483648", false, "2147483648"},
                 {"", false, ""},       {"12x", false, "12x"}};
    for (const auto& c : cases) {
        // The function edits its argument in place, so each row needs its own string.
        QString d = QString::fromLatin1(c.in);
        EXPECT_EQ(incrementDigitText(&d), c.ok) << c.in;
        EXPECT_EQ(d, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(CaptureNaming, LetterCharacters)
{
    EXPECT_TRUE(isLetterChar(QLatin1Char('A')));
    EXPECT_TRUE(isLetterChar(QLatin1Char('z')));
    // '[' lies between 'Z' and 'a' in ASCII, so a single range check from 'A' to 'z' would wrongly
    // accept it.
    EXPECT_FALSE(isLetterChar(QLatin1Char('[')));
    EXPECT_FALSE(isLetterChar(QLatin1Char('5')));
    EXPECT_TRUE(isLetterChar(QChar(0x00E9)));    // e acute
    // This code point sits among the accented Latin-1 letters, so a plain range test over them
    // would let it through.
    EXPECT_FALSE(isLetterChar(QChar(0x00D7)));   // multiplication sign
}

TEST(CaptureNaming, FrameNumberFields)
{
    // Eight zeros go in before the first dot, not the last: "a.b.tga" becomes "a00000000.b.tga". A
    // name without a dot stays as it is, and "v1.2" shows that a dot alone is not enough to get a
    // field.
    const TextCase insert[] = {
        {"shot12_.dpx", "shot12_00000000.dpx"}, {"clip.mov", "clip00000000.mov"}, {"noext", "noext"},
        {"a.b.tga", "a00000000.b.tga"},         {"v1.2", "v1.2"},                  {"", ""},
    };
    for (const TextCase& c : insert)
        EXPECT_EQ(insertFrameNumberField(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    // The digit run just before the extension goes whatever its width, eight or six here, and the
    // underscore in front of it stays. Digits at the end of a name without an extension are kept.
    const TextCase remove[] = {
        {"clip_00000042.dpx", "clip_.dpx"}, {"clip.dpx", "clip.dpx"}, {"take01_000123.png", "take01_.png"},
        {"noext123", "noext123"},
    };
    for (const TextCase& c : remove)
        EXPECT_EQ(removeFrameNumber(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    // Matching is case-sensitive and needs the dot, so "a.DPX" and "dpx" are refused. Text after a
    // known extension does not spoil the match: "a.dpxx" still counts.
    const struct {
        const char* name;
        bool seq;
    } seq[] = {{"a.dpx", true}, {"a.bmp", true}, {"a.tga", true}, {"a.png", true}, {"a.DPX", false},
               {"a.mov", false}, {"a.dpxx", true}, {"dpx", false}};
    for (const auto& c : seq)
        EXPECT_EQ(isImageSequenceFileName(QString::fromLatin1(c.name)), c.seq) << c.name;
}

// Each name part is paired with its switch, and a part that is switched off must leave no trace
// even when its text is filled in.
struct ClipCase {
    const char* file;
    bool useFile;
    const char* reel;
    bool useReel;
    const char* scene;
    bool useScene;
    const char* take;
    bool useTake;
    // Sets isSequence and also picks the extension, "dpx" when true and "mov" when false, so
    // withExt has to agree with it.
    bool seq;
    const char* plain;      // no extension, no path
    const char* withExt;    // with ".ext"
};

TEST(CaptureNaming, ClipNamesFromTheirParts)
{
    // Used parts are joined by underscores; an empty or blank one adds no separator, so "  " with
    // reel "R" gives "  R". If nothing is left, the name is "untitled". The sequence rows that end
    // in a digit get a closing underscore, which keeps a later frame number apart: "shot12"
    // becomes "shot12_", while "name" stays bare.
    const ClipCase cases[] = {
        {"Interview", true, "A001", true, "", false, "03", true, false, "Interview_A001_03", "Interview_A001_03.mov"},
        {"Interview", true, "A001", true, "", false, "03", true, true, "Interview_A001_03_", "Interview_A001_03_.dpx"},
        {"x", false, "r", false, "s", false, "t", false, false, "untitled", "untitled.mov"},
        {"", false, "   ", true, "", false, "", false, false, "untitled", "untitled.mov"},
        {"shot12", true, "", false, "", false, "01", false, true, "shot12_", "shot12_.dpx"},
        {"shot12", true, "", false, "", false, "01", true, true, "shot12_01_", "shot12_01_.dpx"},
        {"untitled", true, "", true, "", false, "01", true, false, "untitled_01", "untitled_01.mov"},
        {"", true, "A 1", true, "Sc 2", true, "", true, false, "A 1_Sc 2", "A 1_Sc 2.mov"},
        {"  ", true, "R", true, "", false, "", false, false, "  R", "  R.mov"},
        {"name", true, "", false, "", false, "", false, true, "name", "name.dpx"},
    };
    for (const ClipCase& c : cases) {
        ClipNameParts p;
        p.fileName = QString::fromLatin1(c.file);
        p.useFileName = c.useFile;
        p.reelName = QString::fromLatin1(c.reel);
        p.useReel = c.useReel;
        p.sceneName = QString::fromLatin1(c.scene);
        p.useScene = c.useScene;
        p.takeName = QString::fromLatin1(c.take);
        p.useTake = c.useTake;
        p.isSequence = c.seq;
        p.fileExtension = QString::fromLatin1(c.seq ? "dpx" : "mov");
        p.capturePath = QStringLiteral("/media/capture/");
        // The two flags add the extension and the folder in turn, so a failure shows which layer
        // broke.
        EXPECT_EQ(buildClipName(p, false, false), QString::fromLatin1(c.plain)) << c.plain;
        EXPECT_EQ(buildClipName(p, true, false), QString::fromLatin1(c.withExt)) << c.plain;
        EXPECT_EQ(buildClipName(p, true, true), QStringLiteral("/media/capture/") + QString::fromLatin1(c.withExt));
    }
}

TEST(CaptureNaming, NameOverrideStandsForTheFileName)
{
    // useFileName is left at its default, and the first expectation holds only if that default is
    // on. The take text is filled but switched off, so it must not appear.
    ClipNameParts p;
    p.fileName = QStringLiteral("typed");
    p.takeName = QStringLiteral("01");
    p.useTake = false;
    p.fileExtension = QStringLiteral("mov");
    const QString over = QStringLiteral("clip_");
    EXPECT_EQ(buildClipName(p, true, false, &over), QStringLiteral("clip_.mov"));
    p.useFileName = false;   // an unused file name ignores the override too
    EXPECT_EQ(buildClipName(p, true, false, &over), QStringLiteral("untitled.mov"));
}

TEST(CaptureNaming, ScriptedNamesStayInsideTheFolder)
{
    // Two dots are refused anywhere, even inside "x..y", and both slash kinds are refused on every
    // platform. Control characters fail too, including 0x7f, which lies above the printable ASCII
    // range. The length limit is inclusive: exactly kMaxScriptedNameLength characters pass, one
    // more fails. The name is a QString here because some rows are built from a character and a
    // count.
    const struct {
        QString name;
        bool ok;
    } cases[] = {
        {QStringLiteral("clip"), true},
        {QStringLiteral("clip 2 (final)"), true},
        {QStringLiteral(""), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../etc"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("/abs"), false},
        {QStringLiteral("x..y"), false},
        {QStringLiteral("tab\there"), false},
        {QStringLiteral("nl\n"), false},
        {QString(QChar(0x7f)), false},
        {QString(kMaxScriptedNameLength, QLatin1Char('a')), true},
        {QString(kMaxScriptedNameLength + 1, QLatin1Char('a')), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isConfinedFileName(c.name), c.ok) << c.name.toStdString();
}

TEST(CaptureNaming, TargetExistsForFilesAndNonEmptySequenceFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QTemporaryDir gives its path without a trailing separator, and the file names below are
    // appended directly.
    const QString folder = dir.path() + QLatin1Char('/');
    // An empty second argument selects the single-file check; a sequence folder there switches to
    // looking at that folder's contents.
    EXPECT_FALSE(captureTargetExists(folder, QString(), QStringLiteral("clip.mov")));
    QFile f(folder + QStringLiteral("clip.mov"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The file has zero bytes, so existence alone counts, not size.
    EXPECT_TRUE(captureTargetExists(folder, QString(), QStringLiteral("clip.mov")));
    EXPECT_FALSE(captureTargetExists(folder + QStringLiteral("missing/"), QString(), QStringLiteral("clip.mov")));

    const QString seq = folder + QStringLiteral("seq_/");
    EXPECT_FALSE(captureTargetExists(folder, seq, QStringLiteral("seq_.dpx")));   // absent folder
    ASSERT_TRUE(QDir().mkpath(seq));
    EXPECT_FALSE(captureTargetExists(folder, seq, QStringLiteral("seq_.dpx")));   // empty folder
    // The frame's name differs from the "seq_.dpx" passed in, so an exact match on that name
    // cannot be what makes the target exist.
    QFile frame(seq + QStringLiteral("seq_00000000.dpx"));
    ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
    frame.close();
    EXPECT_TRUE(captureTargetExists(folder, seq, QStringLiteral("seq_.dpx")));
}

// Random texts through every text rule: no crash, and the results keep
// their promises (counters never shrink a name, confined names have no
// separator).
TEST(CaptureNaming, RandomTextsKeepTheRules)
{
    // The fixed seed makes a failing text come back on the next run.
    std::mt19937 rng(38);
    const char16_t alphabet[] = u"0123456789aZz ._/\\-\t\x00e9\x4e2d";
    // The bound drops two: one for the literal's terminating zero and one because the distribution
    // includes its upper end. With 22 characters plus the terminator, the last index is 21.
    std::uniform_int_distribution<int> len(0, 24), pick(0, int(sizeof alphabet / sizeof alphabet[0]) - 2);
    for (int i = 0; i < 3000; ++i) {
        QString s;
        const int n = len(rng);
        for (int k = 0; k < n; ++k)
            s += QChar(static_cast<ushort>(alphabet[pick(rng)]));
        const QString bumped = bumpCounterText(s);
        // The comparison uses the trimmed length because outer spaces may be dropped: " 7a " has
        // four characters and becomes "7b". Blank input still has to give at least the one
        // character of "1".
        EXPECT_GE(bumped.size(), s.trimmed().isEmpty() ? 1 : s.trimmed().size());
        // The results of these two calls are dropped on purpose; they only have to return for any
        // input.
        insertFrameNumberField(s);
        removeFrameNumber(s);
        // The check runs one way: accepted names must be free of separators and double dots, but a
        // refused name proves nothing here.
        if (isConfinedFileName(s)) {
            EXPECT_FALSE(s.contains(QLatin1Char('/')) || s.contains(QLatin1Char('\\')) || s.contains(QLatin1String("..")));
        }
    }
}

}  // namespace
