// Clip naming, counters and frame-number fields. The regular expressions
// are the system's own rules; names are compared case-sensitively.
#include "ingestdesk/capture/CaptureNaming.h"

#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/UvoCaptureSettings.h"
#include "media/core/ZAVVideoFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <climits>

QString captureSettingKey(const QString& name)
{
    return QStringLiteral("capture/") + name;
}

// With a sequence folder the file name is not looked at: a single entry, even a hidden one, counts
// as an existing target, while an empty or absent folder does not.
bool captureTargetExists(const QString& folder, const QString& sequenceFolder, const QString& fileName)
{
    if (!sequenceFolder.isEmpty()) {
        const QDir dir(sequenceFolder);
        if (!dir.exists())
            return false;
        // The entries besides "." and "..".
        return !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    }
    if (fileName.isEmpty())
        return false;
    return QFileInfo::exists(QDir(folder).filePath(fileName));
}

QString insertFrameNumberField(const QString& fileName)
{
    // Matches from a dot to the end with no digit in between. "clip.dpx" becomes
    // "clip00000000.dpx", "v1.2.dpx" is split at its last dot, and "clip.mp4" stays unchanged
    // because its extension holds a digit.
    static const QRegularExpression extension(QStringLiteral("\\.[\\D]+$"));
    const QRegularExpressionMatch m = extension.match(fileName);
    if (!m.hasMatch())
        return fileName;
    QString out = fileName;
    out.insert(m.capturedStart(), QStringLiteral("00000000"));
    return out;
}

QString removeFrameNumber(const QString& fileName)
{
    // The lookahead only tests for the extension, so the dot and what follows stay in the name.
    // The whole digit run goes, including digits that belonged to the name: "take7.dpx" becomes
    // "take.dpx".
    static const QRegularExpression digits(QStringLiteral("(\\d*)(?=\\.[\\D]+$)"));
    QString out = fileName;
    out.remove(digits);
    return out;
}

bool isImageSequenceFileName(const QString& fileName)
{
    static const QRegularExpression seq(QStringLiteral("(\\.dpx+$)|(\\.bmp+$)|(\\.tga+$)|(\\.png+$)"));
    return seq.match(fileName).hasMatch();
}

// Parts may come in any order; a missing part or an unreadable number gives 0. Null output
// pointers are skipped, so a caller can ask for just the values it needs.
void parseCaptureCodecFlag(const UvoCaptureSettings& settings, RynRect* aspect, int64_t* x, int64_t* y,
                           int64_t* xprime, int64_t* yprime)
{
    int64_t values[4] = {0, 0, 0, 0};
    static const char* const prefixes[4] = {"x=", "y=", "xprime=", "yprime="};
    const QStringList parts = settings.videoCodecFlag.split(QLatin1Char(';'));
    for (const QString& part : parts) {
        for (int i = 0; i < 4; ++i) {
            const QString prefix = QString::fromLatin1(prefixes[i]);
            // The prefixes cannot be mistaken for each other: "xprime=1920" does not contain "x=",
            // because a p follows the x.
            if (part.contains(prefix)) {
                QString rest = part;
                rest.remove(prefix);
                values[i] = rest.toLongLong();
                break;
            }
        }
    }
    int num = 1, den = 1;
    // The range is checked before the casts below, which would otherwise cut larger values down to
    // 32 bits. When the size does not fit or no aspect is found, the aspect is 1 by 1.
    const bool rasterFits = values[0] > 0 && values[0] <= INT32_MAX && values[1] > 0 && values[1] <= INT32_MAX;
    if (!rasterFits ||
        !ZAVVideoFormat::GetPixelAspect(static_cast<int32_t>(values[0]), static_cast<int32_t>(values[1]), &num, &den, 0)) {
        num = 1;
        den = 1;
    }
    if (aspect)
        aspect->Set(0, 0, num, den);
    if (x)
        *x = values[0];
    if (y)
        *y = values[1];
    if (xprime)
        *xprime = values[2];
    if (yprime)
        *yprime = values[3];
}

// ASCII letters are tested by code range, characters above 127 by their Unicode class.
bool isLetterChar(QChar c)
{
    const uint code = c.unicode();
    if ((code >= 65 && code <= 90) || (code >= 97 && code <= 122))
        return true;
    return code > 127 && c.isLetter();
}

// Adds one and pads with zeros to the old width: "007" becomes "008", and "99" grows to "100".
// Returns false and leaves the text alone when it is null, empty, not a number or outside 32 bits.
// The sum is made in 64 bits, so 2147483647 still counts up without overflow.
bool incrementDigitText(QString* digits)
{
    if (!digits)
        return false;
    bool ok = false;
    const qlonglong value = digits->toLongLong(&ok, 10);
    // Only a run that reads as a 32-bit number counts.
    if (!ok || value > INT_MAX || value < INT_MIN)
        return false;
    *digits = QString::number(value + 1, 10).rightJustified(digits->size(), QLatin1Char('0'));
    return true;
}

namespace {

// The next letter of the same case; wraps after z and Z.
QChar nextLetter(QChar c, bool* wrapped)
{
    const ushort u = c.unicode();
    *wrapped = (u == 'z' || u == 'Z');
    if (u == 'z')
        return QLatin1Char('a');
    if (u == 'Z')
        return QLatin1Char('A');
    return QChar(static_cast<ushort>(u + 1));
}

}  // namespace

// The first rule that fits decides: empty gives "1", trailing digits count up ("A7" to "A8"),
// digits with one letter step the letter ("12a" to "12b"), a lone ASCII letter moves on ("z" to
// "a"), and other text gets a "1" ("ab" to "ab1"). A number too large to count comes back
// unchanged.
QString bumpCounterText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("1");

    static const QRegularExpression trailingDigits(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch digits = trailingDigits.match(text);
    if (digits.hasMatch()) {
        QString run = digits.captured(1);
        if (!incrementDigitText(&run))
            return text;
        QString out = text;
        out.replace(digits.capturedStart(1), digits.capturedLength(1), run);
        return out;
    }

    static const QRegularExpression digitsLetter(QStringLiteral("^(\\d+)([a-zA-Z]{1})$"));
    const QRegularExpressionMatch dl = digitsLetter.match(trimmed);
    if (dl.hasMatch()) {
        QString number = dl.captured(1);
        bool wrapped = false;
        const QChar letter = nextLetter(dl.captured(2).at(0), &wrapped);
        // The number moves only when the letter wraps, so "09Z" becomes "10A".
        if (wrapped && !incrementDigitText(&number))
            return text;
        return number + letter;
    }

    // isLetterChar also accepts letters above 127; the upper bound keeps them out, because
    // nextLetter just adds one to the character code.
    if (trimmed.size() == 1 && isLetterChar(trimmed.at(0)) && trimmed.at(0).unicode() >= 1 &&
        trimmed.at(0).unicode() <= 127) {
        bool wrapped = false;
        return QString(nextLetter(trimmed.at(0), &wrapped));
    }
    return text + QStringLiteral("1");
}

// Joins the enabled parts with underscores, then adds extension and path. "clip", reel "R1" and
// take "03" give "clip_R1_03". The override counts only while useFileName is set.
QString buildClipName(const ClipNameParts& p, bool withExtension, bool withCapturePath, const QString* nameOverride)
{
    // Takes a copy, so spaces are ignored when testing for emptiness but kept in the name.
    auto withoutSpaces = [](QString s) { return s.remove(QLatin1Char(' ')); };

    QString base = p.useFileName ? p.fileName : QString();
    if (nameOverride)
        base = *nameOverride;
    QString result;
    if (p.useFileName)
        result += base;
    const struct {
        bool use;
        const QString& text;
    } components[] = {{p.useReel, p.reelName}, {p.useScene, p.sceneName}, {p.useTake, p.takeName}};
    for (const auto& c : components) {
        if (!c.use || withoutSpaces(c.text).isEmpty())
            continue;
        if (!withoutSpaces(result).isEmpty())
            result += QLatin1Char('_');
        result += c.text;
    }
    static const QRegularExpression trailingDigits(QStringLiteral("(\\d+)$"));
    // Keeps a frame number put in front of the extension apart from the name's own digits:
    // "clip_R1_03_" leads to "clip_R1_03_00000000.dpx".
    if (p.isSequence && trailingDigits.match(result).hasMatch())
        result += QLatin1Char('_');
    // Must come before the extension is added, as the result would no longer be empty afterwards.
    if (withoutSpaces(result).isEmpty())
        result.prepend(appString(QStringLiteral("capture_default_file_name")));
    if (withExtension)
        result += QLatin1Char('.') + p.fileExtension;
    if (withCapturePath)
        result.prepend(p.capturePath);
    return result;
}

// Two dots in a row are refused anywhere, so "a..b" fails too. Both slash kinds are refused on
// every platform. The length counts UTF-16 units: 200 pass, 201 do not.
bool isConfinedFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxScriptedNameLength)
        return false;
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}
