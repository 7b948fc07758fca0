// The bin's item model: tree access for Qt's views, adding by path and from
// bin-file maps, searches, and starting the media probe of an item.
#include "ingestdesk/bin/UvoBrowserModel.h"

#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserInfoRunnable.h"
#include "ingestdesk/bin/UvoBrowserView.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUuid>

namespace {

// Serves a tree of items to Qt's views: an index carries its item's pointer, and the root itself
// appears as the invalid index. Adding by path and adding from maps both end in appendItem, which
// announces the row to Qt and counts its path; clear and removeItem undo both. The path counts
// have to follow insertions, removals and path changes, because adding by path trusts them to skip
// what is already there. A file added by path gets a fresh id and a probe on the global thread
// pool, and the view finds the item again by that id when the result arrives.
QList<QVariant> padded(QList<QVariant> data)
{
    // A new folder brings 3 values and gets nulls for the rest. Without them a later setData
    // beyond position 2 would be ignored and the value lost.
    while (data.size() < UvoBrowserColumns::ItemPositions)
        data.append(QVariant());
    return data;
}

const char *iconName(UVO::BrowserFileGenre genre)
{
    static const char *const names[] = {"video", "audio-video", "audio", "edl", "still-image", "unknown"};
    const int g = int(genre);
    // A genre outside 0 to 5 would read past the table, so it falls back to entry 5, "unknown".
    return names[g >= 0 && g <= 5 ? g : 5];
}

QIcon genreIcon(UVO::BrowserFileGenre genre, bool offline)
{
    // One cache for all models, keyed by file name, since data() asks for an icon on each repaint.
    // Genre value 1, offline, gives ":/zavapp/media/slate/audio-video-offline.png".
    static QHash<QString, QIcon> icons;
    const QString file = QStringLiteral(":/zavapp/media/slate/%1%2.png")
                             .arg(QLatin1String(iconName(genre)), offline ? QStringLiteral("-offline") : QString());
    auto it = icons.find(file);
    if (it == icons.end())
        it = icons.insert(file, QIcon(file));
    return it.value();
}

} // namespace

UvoBrowserModel::UvoBrowserModel(QObject *infoReceiver, bool probeNewItems, QObject *parent)
    : QAbstractItemModel(parent), m_infoReceiver(infoReceiver), m_probeNewItems(probeNewItems)
{
    // The root has no path in front, so column c's title sits at position c, while an item keeps
    // column c at c + 1.
    QList<QVariant> titles;
    for (int c = 0; c < UvoBrowserColumns::Count; ++c)
        titles.append(UvoBrowserColumns::column(c).translatedTitle());
    m_root = new UvoBrowserItem(titles);
}

UvoBrowserModel::~UvoBrowserModel()
{
    delete m_root;
}

QModelIndex UvoBrowserModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so a view asking beyond the
    // tree gets an invalid index.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    UvoBrowserItem *parentItem = parent.isValid() ? itemFromIndex(parent) : m_root;
    UvoBrowserItem *child = parentItem ? parentItem->child(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex UvoBrowserModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    UvoBrowserItem *item = static_cast<UvoBrowserItem *>(index.internalPointer());
    UvoBrowserItem *parentItem = item ? item->parent() : nullptr;
    // Top-level items report no parent, because the root is never given an index of its own.
    if (!parentItem || parentItem == m_root)
        return QModelIndex();
    // Parents are always given as column 0, the one column under which rowCount reports children.
    return createIndex(parentItem->row(), 0, parentItem);
}

int UvoBrowserModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    UvoBrowserItem *item = parent.isValid() ? itemFromIndex(parent) : m_root;
    return item ? item->childCount() : 0;
}

int UvoBrowserModel::columnCount(const QModelIndex &parent) const
{
    UvoBrowserItem *item = parent.isValid() ? itemFromIndex(parent) : m_root;
    return item ? item->columnCount() : m_root->columnCount();
}

QString UvoBrowserModel::sequenceDisplayName(const QString &name)
{
    // Matches digits directly before a dot that has no further digit up to the end: "shot0001.dpx"
    // becomes "shot.dpx". With a digit in the extension, as in "a01.jp2", nothing matches and the
    // name stays whole.
    static const QRegularExpression frameNumber(QStringLiteral("(\\d*)(?=\\.[\\D]+$)"));
    QString shown = name;
    return shown.replace(frameNumber, QString());
}

QVariant UvoBrowserModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    UvoBrowserItem *item = itemFromIndex(index);
    if (!item)
        return QVariant();
    using namespace UvoBrowserColumns;
    if (role == Qt::DisplayRole) {
        if (index.column() == Name && item->text(position(Sequence)) == QLatin1String("Yes"))
            return sequenceDisplayName(item->text(position(Name)));
        // Position 0 is the path, which is no column, hence the shift by one.
        return item->data(index.column() + 1);
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        UVO::BrowserFileGenre genre = genreFromText(item->text(position(Genre)));
        const bool offline = item->text(position(Online)) == QLatin1String("No");
        // A file that could not be read gets the unknown icon whatever its genre; the offline form
        // still applies.
        if (item->text(position(Status)) == QLatin1String("Read error"))
            genre = UVO::Unknown;
        return genreIcon(genre, offline);
    }
    return QVariant();
}

QVariant UvoBrowserModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // No shift by one here, as the root's titles start at position 0.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_root->data(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft);
    return QVariant();
}

Qt::ItemFlags UvoBrowserModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the empty area below the rows, the one place where the model
    // itself allows a drop.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

UvoBrowserItem *UvoBrowserModel::itemFromIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    UvoBrowserItem *item = static_cast<UvoBrowserItem *>(index.internalPointer());
    // A valid index without a pointer counts as the root, so code that removes items has to rule
    // out m_root, as removeItem does.
    return item ? item : m_root;
}

QModelIndex UvoBrowserModel::indexForItem(UvoBrowserItem *item) const
{
    // The root and detached items have no index. For the root this is what beginInsertRows and
    // beginRemoveRows need to mean the top level.
    if (!item || item == m_root || !item->parent())
        return QModelIndex();
    const int row = item->row();
    return row < 0 ? QModelIndex() : createIndex(row, 0, item);
}

QModelIndex UvoBrowserModel::persistentIndexForItem(UvoBrowserItem *item) const
{
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex &index : persistent)
        if (index.internalPointer() == item)
            return index;
    // An item nobody holds a persistent index to is still a place to add below.
    return indexForItem(item);
}

UvoBrowserItem *UvoBrowserModel::findItem(UvoBrowserItem *start, int position, const QVariant &value) const
{
    if (!start)
        return nullptr;
    // Goes depth first, testing a child before what lies below it, so the first match in tree
    // order wins. The start item itself is not tested.
    for (UvoBrowserItem *child : start->children()) {
        if (child->data(position) == value)
            return child;
        if (UvoBrowserItem *found = findItem(child, position, value))
            return found;
    }
    return nullptr;
}

QModelIndex UvoBrowserModel::findIndex(UvoBrowserItem *start, int position, const QVariant &value) const
{
    UvoBrowserItem *found = findItem(start, position, value);
    return found ? createIndex(found->row(), 0, found) : QModelIndex();
}

void UvoBrowserModel::appendItem(UvoBrowserItem *parentItem, UvoBrowserItem *item)
{
    // The new row is the child count before the append: with 3 children it is row 3. Qt has to
    // hear of it before the list changes.
    const int row = parentItem->childCount();
    beginInsertRows(indexForItem(parentItem), row, row);
    parentItem->appendChild(item);
    // Counts the item with all below it, so children already counted through appendItem must not
    // hang on it yet. addPaths and addMaps append the parent first and its children afterwards.
    countPaths(item, +1);
    endInsertRows();
}

void UvoBrowserModel::countPaths(UvoBrowserItem *item, int delta)
{
    const QString path = item->text(UvoBrowserColumns::PathPosition);
    // Counts rather than a plain set, since two items can share a path: removing one takes 2 to 1
    // and containsPath stays true. At 0 the entry goes, so the hash does not grow with old paths.
    const int count = m_pathCounts.value(path) + delta;
    if (count > 0)
        m_pathCounts.insert(path, count);
    else
        m_pathCounts.remove(path);
    for (UvoBrowserItem *child : item->children())
        countPaths(child, delta);
}

void UvoBrowserModel::itemPathChanged(const QString &oldPath, const QString &newPath)
{
    if (oldPath == newPath)
        return;
    // Moves a single count from the old path to the new one; other items with the old path keep
    // theirs. Call it once for each item changed.
    const int count = m_pathCounts.value(oldPath) - 1;
    if (count > 0)
        m_pathCounts.insert(oldPath, count);
    else
        m_pathCounts.remove(oldPath);
    m_pathCounts.insert(newPath, m_pathCounts.value(newPath) + 1);
}

int UvoBrowserModel::addItemsWithPaths(const QModelIndex &parent, const QStringList &paths, int counter,
                                       bool selectRow)
{
    UvoBrowserItem *parentItem = parent.isValid() ? itemFromIndex(parent) : m_root;
    // The set lives for one call, so a later add can list the same real folder again under another
    // path.
    QSet<QString> listedFolders;
    return addPaths(parentItem, paths, counter, selectRow, 0, listedFolders);
}

int UvoBrowserModel::addPaths(UvoBrowserItem *parentItem, const QStringList &paths, int counter, bool selectRow,
                              int depth, QSet<QString> &listedFolders)
{
    using namespace UvoBrowserColumns;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        // Looks at the whole tree, including items added earlier in this call. A folder already
        // there is skipped with its contents, so files new in it are not picked up. The text is
        // compared, so another spelling of the path counts as new.
        if (containsPath(info.filePath()))
            continue;
        if (info.isDir()) {
            // fileName() is empty for a root or a path ending in a slash; the full path then
            // serves as the name.
            UvoBrowserItem *folder = new UvoBrowserItem(
                padded({info.filePath(), info.fileName().isEmpty() ? info.filePath() : info.fileName(),
                        QStringLiteral("folder")}));
            appendItem(parentItem, folder);
            // Each real folder is listed once per add, however many links lead to it.
            const QString canonical = info.canonicalFilePath();
            const bool fresh = !canonical.isEmpty() && !listedFolders.contains(canonical);
            // The counter limits how many folders are opened: each listed folder raises it by one
            // after its contents, each file lowers it by one. From 0, five empty folders bring it
            // to 5, and a sixth is added without being listed.
            if (counter < 5 && depth < MaxFolderDepth && fresh) {
                // Noted before descending, so a link inside the folder that leads back to it finds
                // it already listed.
                listedFolders.insert(canonical);
                QStringList entries;
                const QFileInfoList list = QDir(info.filePath())
                                               .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Drives,
                                                              QDir::Unsorted);
                for (const QFileInfo &entry : list)
                    entries.append(QDir::toNativeSeparators(entry.filePath()));
                counter = addPaths(folder, entries, counter, selectRow, depth + 1, listedFolders);
                ++counter;
            }
            continue;
        }
        const QString id = QUuid::createUuid().toString();
        QList<QVariant> data = padded({info.filePath(), info.fileName(), id});
        // The row shows at once; its probe fills it in (and the status) later.
        if (m_probeNewItems)
            data[position(Status)] = probingStatus();
        // The item goes in before its probe starts, as the result is matched to it by id.
        appendItem(parentItem, new UvoBrowserItem(data));
        if (m_probeNewItems)
            probeItem(id, info.filePath(), selectRow);
        --counter;
    }
    return counter;
}

void UvoBrowserModel::addBinItems(const QModelIndex &parent, const QVariantList &items)
{
    addMaps(parent.isValid() ? itemFromIndex(parent) : m_root, items);
}

void UvoBrowserModel::addMaps(UvoBrowserItem *parentItem, const QVariantList &items)
{
    for (const QVariant &element : items) {
        if (element.type() != QVariant::Map)
            continue;
        const QVariantMap map = element.toMap();
        QList<QVariant> data = map.value(QStringLiteral("column_data")).toList();
        // An entry without column data is dropped along with its children.
        if (data.isEmpty())
            continue;
        // Whatever JSON value a cell holds is kept as text; null stays an empty cell.
        for (QVariant &cell : data)
            if (!cell.isNull() && cell.type() != QVariant::String)
                cell = cell.toString();
        // Paths are not checked against the tree here, so a bin file may bring the same path
        // twice.
        UvoBrowserItem *item = new UvoBrowserItem(padded(data));
        // The parent goes in before its children, so their rows are announced below a row Qt
        // already knows.
        appendItem(parentItem, item);
        const QVariantList children = map.value(QStringLiteral("child_list")).toList();
        if (!children.isEmpty())
            addMaps(item, children);
        // Position 2 is the id and 0 the path. The saved values show until the probe reports;
        // folders are turned away in probeItem.
        if (m_probeNewItems)
            probeItem(item->text(2), item->text(0), false);
    }
}

void UvoBrowserModel::probeItem(const QString &itemId, const QString &path, bool selectRow)
{
    // The disk decides, not the item: a path that no longer exists is no folder and is still
    // probed.
    if (QFileInfo(path).isDir())
        return;
    auto *probe = new UvoBrowserInfoRunnable(itemId, path, selectRow);
    // Connected before the start, or a quick probe could report before anyone listens. With a
    // receiver of another type the probe runs unheard.
    if (auto *view = qobject_cast<UvoBrowserView *>(m_infoReceiver))
        connect(probe, &UvoBrowserInfoRunnable::refreshInfoAtPath, view, &UvoBrowserView::refreshInfoAtPath,
                Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
    QThreadPool::globalInstance()->start(probe, 0);
}

void UvoBrowserModel::clear()
{
    while (m_root->childCount() > 0) {
        beginRemoveRows(QModelIndex(), 0, 0);
        UvoBrowserItem *item = m_root->takeChild(0);
        // The counts are read from the item and its children, so they go down before the delete.
        countPaths(item, -1);
        delete item;
        endRemoveRows();
    }
}

QString UvoBrowserModel::removeItem(const QModelIndex &index)
{
    UvoBrowserItem *item = itemFromIndex(index);
    if (!item || item == m_root || !item->parent())
        return QString();
    UvoBrowserItem *parentItem = item->parent();
    const int row = item->row();
    if (row < 0)
        return QString();
    // Copied now, because the item is gone by the time the path is returned.
    const QString path = item->text(UvoBrowserColumns::PathPosition);
    beginRemoveRows(indexForItem(parentItem), row, row);
    UvoBrowserItem *taken = parentItem->takeChild(row);
    // Covers the whole subtree, which the delete below destroys with the item.
    countPaths(taken, -1);
    delete taken;
    endRemoveRows();
    return path;
}
