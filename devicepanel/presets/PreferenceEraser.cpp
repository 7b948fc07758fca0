// Builds and carries out the preference erase plan.
#include "devicepanel/presets/PreferenceEraser.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/persistence/ZAVPersistence.h"

namespace {

// The last component of a folder must equal one of these exactly, upper and lower case included,
// so "zav" or "Zav2" is refused.
const char* const kExpectedNames[] = {"Zav", "Zav Stavel"};

QString Clean(const QString& path)
{
    QString p = QDir::cleanPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

bool Under(const QString& path, const QString& root)
{
    // The slash added to the root makes the match stop at a component boundary: with the root
    // /home/u/data, /home/u/data2/Zav is refused, and so is the root itself. An empty root has to
    // fail first, because a bare slash would match all absolute paths.
    const QString r = Clean(root);
    return !r.isEmpty() && r != QLatin1String("/") && path.startsWith(r + QLatin1Char('/'));
}

// The checks every folder passes before anything is removed.
bool AcceptableFolder(const QString& path)
{
    // These tests work on the text alone, so callers pass the path through Clean first; a trailing
    // slash would also leave the name taken below empty.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QLatin1String("/../")) ||
        path.endsWith(QLatin1String("/..")))
        return false;
    const QString name = path.section(QLatin1Char('/'), -1);
    bool expected = false;
    for (const char* e : kExpectedNames)
        expected = expected || name == QLatin1String(e);
    if (!expected)
        return false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return Under(path, data) || Under(path, config);
}

// Called by nftw in ErasePreferenceFolder. FTW_DP marks a directory whose contents were already
// visited, so rmdir can succeed. Returning 0 after a failure keeps the walk going and removes as
// much as possible; the entry left behind shows up in the caller's last lstat.
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    // Depth first and physical: a link is removed as a link.
    const int rc = (type == FTW_DP) ? ::rmdir(path) : ::unlink(path);
    if (rc != 0)
        std::fprintf(stderr, "Could not remove %s\n", path);
    return 0;
}

} // namespace

PreferenceErasePlan PlanPreferenceErase()
{
    PreferenceErasePlan plan;
    const QString data = Clean(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    auto add = [&plan](const QString& folder) {
        const QString p = Clean(folder);
        // A folder that passes but is already listed is dropped without a message; the second test
        // keeps the message for refused folders.
        if (AcceptableFolder(p) && !plan.folders.contains(p))
            plan.folders << p;
        else if (!AcceptableFolder(p))
            qDebug().noquote() << "Not erasing" << p << "(outside the user's data folders)";
    };
    add(QString::fromStdString(ZAVPersistence::GetStorageFolder(false)));
    if (!data.isEmpty()) {
        add(data + QStringLiteral("/Zav"));
        add(data + QStringLiteral("/Zav Stavel"));
    }
    plan.settingsApps << QStringLiteral("stillexport8be") << QStringLiteral("Zav Tools")
                      << QStringLiteral("Device Panel") << QStringLiteral("Stavel") << QStringLiteral("deckserial");
    return plan;
}

bool ErasePreferenceFolder(const QString& path)
{
    qDebug().noquote() << "Erasing" << path;
    // The path is checked again here, because this function can be called with a folder that did
    // not come from a plan.
    const QString p = Clean(path);
    if (!AcceptableFolder(p)) {
        qDebug() << "Could not delete all preferences";
        return false;
    }
    const QByteArray native = QFile::encodeName(p);
    struct stat st;
    // lstat looks at a link itself and not at its target. A folder that does not exist counts as
    // erased; other errors count as failure.
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) {
        // A link (or file) where the folder should be: only it goes.
        ::unlink(native.constData());
    } else {
        ::nftw(native.constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    }
    // Success is judged by whether the path still exists, not by the results of unlink or nftw.
    if (::lstat(native.constData(), &st) == 0) {
        qDebug() << "Could not delete all preferences";
        return false;
    }
    return true;
}

bool EraseAllPreferences(const PreferenceErasePlan& plan)
{
    qDebug() << "Erasing preferences";
    // Settings still on their way to the disk are written first, so none of
    // them comes back after the folders are gone.
    ZAVPersistence::FlushDeferred();
    bool ok = true;
    // The call stands left of && so that one failed folder does not stop the later ones from being
    // erased.
    for (const QString& folder : plan.folders)
        ok = ErasePreferenceFolder(folder) && ok;
    for (const QString& app : plan.settingsApps) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zav"), app);
        settings.clear();
        settings.sync();
    }
    return ok;
}
