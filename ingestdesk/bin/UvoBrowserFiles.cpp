// The bin window's files: new, open and save of bin files (a JSON array of
// items, written atomically), the last bin remembered in the settings, media
// import and the items other parts of the program hand to the bin.
#include "ingestdesk/bin/UvoBrowser.h"

#include "ingestdesk/bin/BinDialogs.h"
#include "ingestdesk/bin/BinMediaSupport.h"
#include "ingestdesk/bin/UvoBinStrings.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserItem.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/UvoBrowserView.h"
#include "ingestdesk/engines/state/UvoWrittenFiles.h"
#include "ingestdesk/json/Json.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace {

// The folder of the last import, for this run only.
QString &lastImportFolder()
{
    // Handed out by reference, so importFiles can assign the new folder through the same function
    // that reads it.
    static QString folder;
    return folder;
}

QString settingsKey(const char *key)
{
    // The argument is a key of the string table, and the text found there is the name the setting
    // is stored under.
    return UvoBinStrings::text(key);
}

// Bin files are JSON, whatever their extension once suggested.
QString binFileFilter()
{
    return QCoreApplication::translate("UvoBrowser", "Bin files (*.uvbin)");
}

} // namespace

QString UvoBrowser::lastBinFile() const
{
    // The result need not be a real file: it is empty before any bin was remembered and "Untitled"
    // after newBin. saveBin relies on both being relative paths.
    return QSettings().value(settingsKey("prefs_last_bin_file"), QString()).toString();
}

QString UvoBrowser::lastBinDir() const
{
    QSettings settings;
    const QString stored = settings.value(settingsKey("prefs_last_bin_dir"), QString()).toString();
    // An unset folder is an empty string, which counts as relative, so it takes the fallbacks too:
    // first the import folder, then the user's documents folder.
    if (QDir::isRelativePath(stored)) {
        const QString import = settings.value(settingsKey("prefs_import_path_key"), QString()).toString();
        if (!import.isEmpty())
            return import;
        return QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
    }
    return QDir(stored).absolutePath();
}

void UvoBrowser::rememberLastBin(const QString &path)
{
    QSettings settings;
    settings.setValue(settingsKey("prefs_last_bin_file"), path);
    // A bare name such as "Untitled" has no folder of its own. Skipping it here keeps the previous
    // folder, so the next file dialog still starts where the last real bin was.
    if (!QDir::isRelativePath(path))
        settings.setValue(settingsKey("prefs_last_bin_dir"), QFileInfo(path).absolutePath());
}

void UvoBrowser::setBinLabel(const QString &path)
{
    // Only the part before the first dot is shown, so /bins/day1.uvbin appears as "day1".
    const QString name = QFileInfo(path).baseName();
    m_binNameLabel->setText(name.isEmpty() ? QStringLiteral("Untitled") : name);
}

QString UvoBrowser::binName() const
{
    // The label is the only place the bin's name is kept, so changing its text also changes the
    // name that saveBinAs suggests.
    return m_binNameLabel->text();
}

void UvoBrowser::newBin()
{
    // A bin whose save was cancelled or failed stays open.
    if (!saveBin())
        return;
    m_view->clear();
    // The relative name detaches the new bin from the file just saved. Without it the next saveBin
    // would write the new, empty bin over that file.
    rememberLastBin(QStringLiteral("Untitled"));
    m_binNameLabel->setText(QStringLiteral("Untitled"));
}

void UvoBrowser::openBin()
{
    const QString file = BinDialogs::openFile(this, tr("Open Bin File"), lastBinDir(), binFileFilter());
    if (file.isEmpty())
        return;
    QString error;
    if (!loadBinFile(file, true, &error)) {
        BinDialogs::inform(this, QMessageBox::Warning, UvoBinStrings::applicationName(),
                           tr("The bin file \"%1\" could not be opened: %2").arg(file, error));
        return;
    }
    // Remembered only after a successful load, since saveBin writes to the remembered file: after
    // a failed open the old bin must keep its own target.
    rememberLastBin(file);
}

// Checks, reads and parses the file before it touches the view, so on failure the open bin and its
// label are unchanged. It does not remember the path in the settings; that is left to the caller.
// errorText may be null.
bool UvoBrowser::loadBinFile(const QString &path, bool clear, QString *errorText)
{
    auto fail = [errorText](const QString &why) {
        if (errorText)
            *errorText = why;
        return false;
    };
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return fail(tr("the file does not exist"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QString parseError;
    const QVariant value = Json::parse(file.readAll(), &parseError);
    if (value.isNull()) {
        qDebug().noquote() << QStringLiteral("Failed to parse bin file: \"%1\"").arg(parseError);
        return fail(tr("it is not readable JSON (%1)").arg(parseError));
    }
    if (value.type() != QVariant::List)
        return fail(tr("it does not hold a list of bin items"));
    if (clear)
        m_view->clear();
    setBinLabel(path);
    addBinItems(value.toList());
    return true;
}

// True means the caller may go on, either because the bin was written or because there was nothing
// to write. False means that the save failed or the user cancelled the dialog.
bool UvoBrowser::saveBin()
{
    const QString file = lastBinFile();
    if (QFileInfo(file).isFile()) {
        QString error;
        if (saveBinFile(file, &error))
            return true;
        BinDialogs::inform(this, QMessageBox::Warning, UvoBinStrings::applicationName(),
                           tr("The bin could not be saved to \"%1\": %2").arg(file, error));
        return false;
    }
    // An empty bin that never had a file needs no dialog. If the remembered path is absolute but
    // its file is gone, the dialog appears even for an empty bin.
    if (QDir::isRelativePath(file) && binItems().isEmpty())
        return true;
    return saveBinAs();
}

bool UvoBrowser::saveBinAs()
{
    // The dialog suggests a bin file's name (the bin's own, or "Untitled"),
    // not the start folder's name; a name without the extension gets it.
    const QString stem = binName().trimmed().isEmpty() ? QStringLiteral("Untitled") : binName().trimmed();
    const QString suggested = QDir(lastBinDir()).filePath(stem + QStringLiteral(".uvbin"));
    QString name = BinDialogs::saveFile(this, tr("Save Bin File"), suggested, binFileFilter());
    if (name.isEmpty())
        return false;
    // Any extension the user typed is kept; only a name with none at all is extended, so "day1"
    // becomes "day1.uvbin".
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".uvbin");
    QString error;
    if (saveBinFile(name, &error))
        return true;
    BinDialogs::inform(this, QMessageBox::Warning, UvoBinStrings::applicationName(),
                       tr("The bin could not be saved to \"%1\": %2").arg(name, error));
    return false;
}

// The single place where a bin is written. The label and the remembered path change only after the
// commit, so a failed save leaves both pointing at the previous bin.
bool UvoBrowser::saveBinFile(const QString &path, QString *errorText)
{
    auto fail = [errorText](const QString &why) {
        if (errorText)
            *errorText = why;
        return false;
    };
    if (path.isEmpty())
        return fail(tr("no file name"));
    const QFileInfo info(path);
    // Creates all missing parent folders, and also succeeds when the folder is already there.
    if (!QDir().mkpath(info.absolutePath()))
        return fail(tr("the folder %1 cannot be made").arg(info.absolutePath()));
    const QByteArray text = Json::serialize(binItemMaps());
    // Written beside the old file and swapped in, so a failed save never
    // leaves a half-written bin behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(text) != text.size()) {
        // The reason is taken first because cancelWriting sets an error of its own, which would
        // hide why the write came up short.
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    // Until this call the target file is untouched. Errors that show up only when the data is
    // flushed or the file is renamed are reported here, so the result must be checked.
    if (!file.commit())
        return fail(file.errorString());
    setBinLabel(path);
    rememberLastBin(path);
    return true;
}

QStringList UvoBrowser::binItems() const
{
    QStringList paths;
    m_view->leafPaths(nullptr, paths);
    return paths;
}

QVariantList UvoBrowser::binItemMaps() const
{
    QVariantList maps;
    m_view->binItemMaps(nullptr, maps);
    return maps;
}

void UvoBrowser::importFiles()
{
    QString folder = lastImportFolder();
    if (folder.isEmpty())
        folder = QSettings().value(settingsKey("prefs_import_path_key"), QString()).toString();
    const QStringList chosen = BinDialogs::openFiles(
        this, tr("Add Files To %1").arg(UvoBinStrings::text("browser")), folder, tr("All Files (*.*)"));
    if (chosen.isEmpty())
        return;
    QStringList collected;
    bool unsupported = false;
    for (const QString &file : chosen) {
        // The first chosen file sets the folder for the next import, even if that file turns out
        // to be unsupported. The path is canonical, so symbolic links are resolved.
        if (file == chosen.first())
            lastImportFolder() = QFileInfo(file).canonicalPath();
        QFileInfo info(file);
        if (isSupportedMediaFile(info))
            collected.append(file);
        else
            unsupported = true;
    }
    if (!collected.isEmpty())
        addItemsWithPaths(&collected);
    // One message covers all rejected files, and it comes after the supported ones were added: of
    // three files with one unsupported, two are in the bin when the warning appears.
    if (unsupported)
        BinDialogs::inform(QApplication::activeWindow(), QMessageBox::Warning, UvoBinStrings::applicationName(),
                           tr("One or more selected files were not added because file-type(s) are unsupported."));
}

void UvoBrowser::addItemsWithPaths(const QStringList *paths)
{
    if (!paths)
        return;
    // All items are added before the first signal goes out, so a slot of itemAdded already finds
    // the complete set in the bin.
    m_view->addItemsWithPaths(nullptr, *paths, 0, false);
    for (const QString &path : *paths)
        if (!path.isEmpty())
            emit itemAdded(path);
}

void UvoBrowser::addBinItems(QVariantList items)
{
    m_view->addBinItems(items);
    // The signal goes out for each path the view now holds, earlier items included, so receivers
    // see known paths again. The list is a copy, which lets a slot change the bin during the loop.
    const QStringList paths = binItems();
    for (const QString &path : paths)
        emit itemAdded(path);
}

// Turns a map with one value per column key into the positional list the view takes: the path at
// 0, then column c at c + 1, 25 entries in all.
void UvoBrowser::addBinItems(QVariantMap map)
{
    QVariantList columns;
    columns.append(map.value(QStringLiteral("file_path")).toString());
    // A key missing from the map still appends an invalid value. Skipping it would shift all later
    // columns by one place.
    for (int id = 0; id < UvoBrowserColumns::Count; ++id)
        columns.append(map.value(QLatin1String(UvoBrowserColumns::column(id).key)));
    QVariantMap item;
    item.insert(QStringLiteral("column_data"), columns);
    addBinItems(QVariantList{item});
}

void UvoBrowser::addItemWithMap(QVariantMap map)
{
    const QString path = map.value(QStringLiteral("file_path")).toString();
    const QString id = map.value(QStringLiteral("id")).toString();
    // Keyed by id, so handing over the same item again adds no second row; it is only probed or
    // selected again.
    if (!m_view->itemForId(id))
        addBinItems(map);
    // A missing file has nothing to probe, so its row is just selected. The path is watched in
    // both cases.
    if (QFileInfo::exists(path))
        m_view->probeItem(id, path, true);
    else
        m_view->selectItemWithPath(path);
    watchItem(path);
}

// The row appears and is selected at once, with the values the map brings. If the file is still
// being written, the probe is left to writtenFileClosed.
void UvoBrowser::handleLoggedClip(QVariantMap map)
{
    addBinItems(map);
    const QString path = map.value(QStringLiteral("file_path")).toString();
    m_view->selectItemWithPath(path);
    // A file still being captured is read when it has been closed.
    if (QFileInfo::exists(path) && !UvoWrittenFiles::instance()->isBeingWritten(path))
        m_view->probeItem(map.value(QStringLiteral("id")).toString(), path, false);
}

void UvoBrowser::writtenFileClosed(QString path)
{
    using namespace UvoBrowserColumns;
    QList<UvoBrowserItem *> items;
    m_view->leafItems(nullptr, items);
    // Item paths are cleaned before the comparison but the argument is not, so it must arrive in
    // the form cleanPath gives. Each item with this path is probed, as one file may be in the bin
    // more than once.
    for (UvoBrowserItem *item : items)
        if (QDir::cleanPath(item->text(PathPosition)) == path)
            m_view->probeItem(item->text(position(Id)), item->text(PathPosition), false);
}
