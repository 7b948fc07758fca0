// Planning and carrying out the deletion of a bin item's media.
#include "ingestdesk/bin/BinMediaDeletion.h"

#include "ingestdesk/bin/UvoBinStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace BinMediaDeletion {
namespace {

// Deletion works in two stages: plan() only reads the disk and lists what would go, and execute()
// then removes that list and, for a sequence, the folder if nothing else is left in it. Removing a
// whole folder tree is a separate path that does not use a plan. Both paths ask
// isProtectedFolder() before they remove a folder, and it compares canonical paths so that a link
// or a relative spelling of a protected folder is still recognised.
QString canonicalFolder(const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist; the cleaned absolute path then
    // stands in, so such folders can still be compared.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : canonical;
}

bool isRegularFile(const QFileInfo &info)
{
    // exists() follows links and is false for a dangling one, so links are accepted before it is
    // asked.
    return info.isSymLink() || (info.exists() && info.isFile());
}

} // namespace

bool isProtectedFolder(const QString &folder)
{
    // An empty path would otherwise resolve to the current directory.
    if (folder.isEmpty())
        return true;
    const QString target = canonicalFolder(folder);
    QStringList roots = {QStringLiteral("/"), QDir::homePath()};
    const QString capture =
        QSettings().value(UvoBinStrings::text("prefs_capture_path_key")).toString();
    if (!capture.isEmpty())
        roots.append(QDir::fromNativeSeparators(capture));
    for (const QString &root : roots)
        if (canonicalFolder(root) == target)
            return true;
    return false;
}

Plan plan(const QString &path, bool isSequence)
{
    Plan result;
    const QFileInfo info(path);
    if (!isSequence) {
        // The caption side files a capture writes beside the clip go with it.
        QStringList candidates;
        if (!info.suffix().isEmpty()) {
            // The stem keeps its dot: "clip.mov" less the three letters of its suffix is "clip.",
            // which gives "clip.mcc" and "clip.scc".
            const QString stem = path.left(path.size() - info.suffix().size());
            candidates << stem + QStringLiteral("mcc") << stem + QStringLiteral("scc");
        }
        candidates << path;
        // The contains() test matters when the item is itself a caption file: for "clip.mcc" the
        // path appears twice among the candidates.
        for (const QString &candidate : candidates)
            if (isRegularFile(QFileInfo(candidate)) && !result.files.contains(candidate))
                result.files.append(candidate);
        return result;
    }
    // Frame names: base, a run of digits, extension; the frame the item names
    // tells which base and extension belong to the sequence.
    static const QRegularExpression frameName(QStringLiteral("^(.*?)(\\d+)\\.([^.]+)$"));
    // "shot_0012.dpx" splits into "shot_", "0012" and "dpx". Digits earlier in the name stay in
    // the base, as the last run must touch the dot: "a1b002.dpx" has the base "a1b". A name
    // without such digits leaves the plan empty.
    const QRegularExpressionMatch match = frameName.match(info.fileName());
    if (!match.hasMatch())
        return result;
    // Escaping makes characters such as "(" or "+" in the base match literally, and the
    // two-argument arg() fills both places in one pass, so a "%2" inside the base is not replaced.
    const QRegularExpression sameSequence(QStringLiteral("^%1\\d+\\.%2$")
                                              .arg(QRegularExpression::escape(match.captured(1)),
                                                   QRegularExpression::escape(match.captured(3))));
    const QDir folder = info.absoluteDir();
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        if (sameSequence.match(entry.fileName()).hasMatch())
            result.files.append(entry.filePath());
    }
    result.folder = folder.absolutePath();
    return result;
}

bool execute(const Plan &plan)
{
    bool ok = true;
    // A file that had already gone before its turn is no failure; only one that still exists is.
    for (const QString &file : plan.files)
        if (!QFile::remove(file) && QFileInfo::exists(file))
            ok = false;
    if (!plan.folder.isEmpty() && !isProtectedFolder(plan.folder)) {
        QDir folder(plan.folder);
        // Hidden and system entries count as content here, so a folder holding only a dot file
        // stays.
        if (folder.isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            QDir().rmdir(plan.folder);
    }
    return ok;
}

bool removeFolderRecursively(const QString &path)
{
    // The link test comes first because isDir() follows links: a link to a folder must lose only
    // the link, not the target's contents.
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path);
    if (!info.isDir())
        return true;
    if (isProtectedFolder(path))
        return false;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::DirsFirst);
    // Each nested folder goes through the same checks, so a protected folder deeper down stops the
    // removal. The first failure ends the walk, and entries removed before it stay removed.
    for (const QFileInfo &entry : entries) {
        const bool removed = (entry.isDir() && !entry.isSymLink()) ? removeFolderRecursively(entry.absoluteFilePath())
                                                                   : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }
    return QDir().rmdir(path);
}

} // namespace BinMediaDeletion
