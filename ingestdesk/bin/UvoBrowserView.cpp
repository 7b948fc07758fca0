// The bin's tree view: keys, drag and drop, context menu, removal, selection
// by path and the application of probe results.
#include "ingestdesk/bin/UvoBrowserView.h"

#include "ingestdesk/bin/BinMediaSupport.h"
#include "ingestdesk/bin/UvoBinStrings.h"
#include "ingestdesk/bin/UvoBrowserColumn.h"
#include "ingestdesk/bin/UvoBrowserModel.h"
#include "ingestdesk/bin/ZavBrowserHeaderView.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "widgets/ZavMenu.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QUrl>

#include <algorithm>

// Turns keys, clicks, drops and menu requests into changes of the bin's tree or into signals. Qt
// hands the view proxy indexes while the model works with its own, so indexes are mapped on the
// way in and on the way back. Without a source model of the bin's type the tree operations do
// nothing. Removal by key is only signalled; removeItems does the work when called. Probe results
// arrive in refreshInfoAtPath, which finds the item by id, writes its values and has the model
// move its path count.
UvoBrowserView::UvoBrowserView(QWidget *parent)
    : QTreeView(parent), m_contextMenu(new ZavMenu(this))
{
    setAcceptDrops(true);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    // Made inside the view: under the application's style sheet a header
    // moved into it would be restyled with all it holds.
    auto *header = new ZavBrowserHeaderView(Qt::Horizontal, this);
    setHeader(header);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &UvoBrowserView::handleColumnClick);
    connect(this, &QAbstractItemView::doubleClicked, this, &UvoBrowserView::doubleClickedCustom);
    connect(this, &UvoBrowserView::loadGUISettings, header, &ZavBrowserHeaderView::loadPersistantGUISettings);
    connect(this, &UvoBrowserView::saveGUISettings, header, &ZavBrowserHeaderView::savePersistantGUISettings);
    // Emitted after the connections, or the header would miss the request to load its settings.
    emit loadGUISettings();
}

ZavBrowserHeaderView *UvoBrowserView::browserHeader() const
{
    return qobject_cast<ZavBrowserHeaderView *>(header());
}

UvoBrowserModel *UvoBrowserView::sourceModel() const
{
    // Works with the proxy or with the bin's model set directly. Any other model gives null, which
    // callers have to check.
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(model());
    return proxy ? qobject_cast<UvoBrowserModel *>(proxy->sourceModel()) : qobject_cast<UvoBrowserModel *>(model());
}

QModelIndex UvoBrowserView::mapToSource(const QModelIndex &proxyIndex) const
{
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(model());
    // Without a proxy the view's indexes are already the source's; without a model there is
    // nothing to point at.
    if (!proxy)
        return model() ? proxyIndex : QModelIndex();
    return proxy->mapToSource(proxyIndex);
}

QModelIndex UvoBrowserView::mapFromSource(const QModelIndex &sourceIndex) const
{
    auto *proxy = qobject_cast<QSortFilterProxyModel *>(model());
    if (!proxy)
        return model() ? sourceIndex : QModelIndex();
    // Invalid for a row the filter hides, so a valid source index does not promise a visible row.
    return proxy->mapFromSource(sourceIndex);
}

UvoBrowserItem *UvoBrowserView::itemOfProxyIndex(const QModelIndex &proxyIndex) const
{
    UvoBrowserModel *source = sourceModel();
    if (!source || !proxyIndex.isValid())
        return nullptr;
    return source->itemFromIndex(mapToSource(proxyIndex));
}

// --- tree operations -------------------------------------------------------

int UvoBrowserView::addItemsWithPaths(UvoBrowserItem *parentItem, const QStringList &paths, int counter,
                                      bool selectRow)
{
    UvoBrowserModel *source = sourceModel();
    // The counter comes back unchanged, as if no path had been given.
    if (!source)
        return counter;
    // A null item or the root gives the invalid index, which adds at the top level.
    return source->addItemsWithPaths(source->persistentIndexForItem(parentItem), paths, counter, selectRow);
}

void UvoBrowserView::addBinItems(const QVariantList &items)
{
    if (UvoBrowserModel *source = sourceModel())
        source->addBinItems(QModelIndex(), items);
}

void UvoBrowserView::binItemMaps(UvoBrowserItem *parentItem, QVariantList &out) const
{
    // Null means the whole tree. The recursion passes real items, so this applies to the outer
    // call.
    if (!parentItem) {
        UvoBrowserModel *source = sourceModel();
        if (!source)
            return;
        parentItem = source->rootItem();
    }
    for (UvoBrowserItem *child : parentItem->children()) {
        QVariantList columns;
        for (int p = 0; p < UvoBrowserColumns::Count; ++p)
            columns.append(child->data(p));
        QVariantMap map;
        map.insert(QStringLiteral("column_data"), columns);
        // Leaves get no "child_list"; the model's addMaps reads a missing one as empty, so the map
        // loads back the same way.
        if (child->childCount() > 0) {
            QVariantList children;
            binItemMaps(child, children);
            map.insert(QStringLiteral("child_list"), children);
        }
        out.append(map);
    }
}

UvoBrowserItem *UvoBrowserView::itemForPath(const QString &path) const
{
    UvoBrowserModel *source = sourceModel();
    if (path.isEmpty() || !source)
        return nullptr;
    // When several items share the path, the first in tree order is returned.
    return source->findItem(source->rootItem(), UvoBrowserColumns::PathPosition, path);
}

UvoBrowserItem *UvoBrowserView::itemForId(const QString &id) const
{
    UvoBrowserModel *source = sourceModel();
    return source ? source->findItem(source->rootItem(), UvoBrowserColumns::position(UvoBrowserColumns::Id), id)
                  : nullptr;
}

void UvoBrowserView::probeItem(const QString &id, const QString &path, bool selectRow)
{
    if (UvoBrowserModel *source = sourceModel())
        source->probeItem(id, path, selectRow);
}

void UvoBrowserView::leafItems(UvoBrowserItem *parentItem, QList<UvoBrowserItem *> &out) const
{
    if (!parentItem) {
        UvoBrowserModel *source = sourceModel();
        if (!source)
            return;
        parentItem = source->rootItem();
    }
    for (UvoBrowserItem *child : parentItem->children()) {
        // A leaf is whatever has no children, so an empty folder is listed among the files.
        if (child->childCount() == 0)
            out.append(child);
        else
            leafItems(child, out);
    }
}

void UvoBrowserView::leafPaths(UvoBrowserItem *parentItem, QStringList &out) const
{
    QList<UvoBrowserItem *> items;
    // Paths come in tree order, and one held by two leaves appears twice.
    leafItems(parentItem, items);
    for (UvoBrowserItem *item : items)
        out.append(item->text(UvoBrowserColumns::PathPosition));
}

void UvoBrowserView::clear()
{
    if (UvoBrowserModel *source = sourceModel())
        source->clear();
}

void UvoBrowserView::updateViewport()
{
    // Items change their values without a dataChanged signal, so this repaint is what brings them
    // on screen.
    viewport()->update();
}

// --- selection -------------------------------------------------------------

UvoBrowserItem *UvoBrowserView::currentItem() const
{
    return itemOfProxyIndex(currentIndex());
}

QModelIndexList UvoBrowserView::selectedSourceIndexes() const
{
    QModelIndexList result;
    if (!selectionModel())
        return result;
    // One index for each selected row, at column 0, rather than one for each cell.
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    for (const QModelIndex &index : rows)
        result.append(mapToSource(index));
    // Index order compares rows first, so rows of different folders mix: row 0 of one folder comes
    // before row 1 of another. removeItems sorts again by depth for this reason.
    std::sort(result.begin(), result.end());
    return result;
}

bool UvoBrowserView::selectItemWithPath(const QString &path)
{
    UvoBrowserModel *source = sourceModel();
    if (path.isEmpty() || !source || !selectionModel())
        return false;
    const QModelIndex proxyIndex =
        mapFromSource(source->findIndex(source->rootItem(), UvoBrowserColumns::PathPosition, path));
    // Reached both for an unknown path and for a row the filter hides; either way the old
    // selection goes.
    if (!proxyIndex.isValid()) {
        selectionModel()->clearSelection();
        return false;
    }
    selectionModel()->select(proxyIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // select() alone leaves the current index where it was; this moves it too, which sends
    // selectedItemChanged through currentChanged.
    selectionModel()->setCurrentIndex(proxyIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Also opens collapsed folders above the row.
    scrollTo(proxyIndex);
    return true;
}

void UvoBrowserView::setCurrentIndex(const QModelIndex &index)
{
    QTreeView::setCurrentIndex(index);
}

void UvoBrowserView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (current == previous)
        return;
    // The item is null when the current index turns invalid, as when the last row goes, so
    // receivers have to allow for it.
    emit selectedItemChanged(itemOfProxyIndex(current));
}

void UvoBrowserView::doubleClickedCustom(const QModelIndex &index)
{
    setCurrentIndex(index);
    // Return and Enter come here as well with the current index; with none, the signal carries a
    // null item.
    emit doubleClickedItem(itemOfProxyIndex(index));
}

void UvoBrowserView::handleColumnClick(int column)
{
    // Takes the order from the header's indicator, so the arrow and the rows agree.
    sortByColumn(column, header()->sortIndicatorOrder());
}

void UvoBrowserView::loadPersistantGUISettings()
{
    emit loadGUISettings();
}

void UvoBrowserView::savePersistantGUISettings()
{
    emit saveGUISettings();
}

void UvoBrowserView::scrollToFirstColumn()
{
    UvoBrowserItem *item = currentItem();
    UvoBrowserModel *source = sourceModel();
    if (!item || !source)
        return;
    // item->row() counts in the source, so the index is built there and then mapped; sorting may
    // have put the row elsewhere in the proxy.
    scrollTo(mapFromSource(source->index(item->row(), 0, source->parent(mapToSource(currentIndex())))));
}

void UvoBrowserView::scrollToLastColumn()
{
    UvoBrowserItem *item = currentItem();
    UvoBrowserModel *source = sourceModel();
    if (!item || !source)
        return;
    // The values are the path and the columns, and columns count from 0: with 25 values the last
    // column is 23.
    const int column = item->columnCount() - 2;
    if (column < 0)
        return;
    scrollTo(mapFromSource(source->index(item->row(), column, source->parent(mapToSource(currentIndex())))));
}

// --- removal ---------------------------------------------------------------

void UvoBrowserView::removeItems(QModelIndexList &itemList)
{
    UvoBrowserModel *source = sourceModel();
    if (!source)
        return;
    // Parents before their children (index order alone compares item
    // addresses across levels): persistent indexes follow the rows as earlier
    // ones go, and turn invalid when an item went with its parent.
    auto depth = [](QModelIndex index) {
        // Top-level rows have depth 0, the files in a top-level folder depth 1.
        int levels = 0;
        for (; index.parent().isValid(); index = index.parent())
            ++levels;
        return levels;
    };
    // Sorts the caller's own list, whose plain indexes are stale once the rows are gone.
    std::sort(itemList.begin(), itemList.end(), [&](const QModelIndex &a, const QModelIndex &b) {
        const int da = depth(a), db = depth(b);
        return da != db ? da < db : a < b;
    });
    // All are made persistent before the first removal, since each removal shifts the rows after
    // it.
    QList<QPersistentModelIndex> persistent;
    for (const QModelIndex &index : itemList)
        persistent.append(QPersistentModelIndex(index));
    for (const QPersistentModelIndex &index : persistent) {
        // With a folder and a file inside it both selected, the folder goes first and the file's
        // index is skipped here. itemRemoved is then sent for the folder alone.
        if (!index.isValid())
            continue;
        const QString path = source->removeItem(index);
        emit itemRemoved(path);
    }
    // Selects the row that Qt made current after the removals, so the selection does not stay
    // empty while rows remain.
    if (selectionModel())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// --- probe results ---------------------------------------------------------

bool UvoBrowserView::applyProbeResult(UvoBrowserItem *item, const QString &path, const QVariantMap &info)
{
    using namespace UvoBrowserColumns;
    // A null item is normal here: it may have been removed while its probe ran.
    if (!item || path.isEmpty() || info.isEmpty())
        return false;
    if (info.value(QStringLiteral("online")).toString() == QLatin1String("Yes")) {
        for (int id = 0; id < Count; ++id) {
            const QString key = QLatin1String(column(id).key);
            // A column without a key has no counterpart in the probe's map and keeps its value.
            if (key.isEmpty())
                continue;
            const QString value = info.value(key).toString();
            // An empty result does not wipe what the item already shows.
            if (value.isEmpty())
                continue;
            // Marks the user set survive a new probe.
            if ((id == MarkIn || id == MarkOut || id == MarkDuration) && !item->text(position(id)).isEmpty())
                continue;
            item->setData(position(id), value);
        }
    } else {
        // Anything but "Yes" counts as offline. The other columns keep what an earlier probe or
        // the bin file gave them.
        item->setData(position(Online), QStringLiteral("No"));
    }
    // Set in both cases, so an item follows its file to a new path even when that is offline.
    item->setData(PathPosition, path);
    return true;
}

void UvoBrowserView::refreshInfoAtPath(QString itemId, QString path, bool selectRow, QVariantMap info)
{
    if (path.isEmpty() || info.isEmpty())
        return;
    UvoBrowserItem *item = itemForId(itemId);
    // Read before applyProbeResult overwrites it; the path counts need both texts.
    const QString oldPath = item ? item->text(UvoBrowserColumns::PathPosition) : QString();
    if (!applyProbeResult(item, path, info))
        return;
    // The item was found through the source model, so the model is there. Without this call
    // containsPath would go on answering for the old path.
    sourceModel()->itemPathChanged(oldPath, path);
    updateViewport();
    if (selectRow)
        selectItemWithPath(path);
    // Selecting the row above may just have made this item current, so the check comes after it.
    if (item && item == currentItem())
        emit currentItemRefreshed(item);
}

// --- keys ------------------------------------------------------------------

void UvoBrowserView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // H, J, K and L act as the arrow keys; 0 means the key is none of them.
    int arrow = 0;
    switch (key) {
    case Qt::Key_H: arrow = Qt::Key_Left; break;
    case Qt::Key_J: arrow = Qt::Key_Down; break;
    case Qt::Key_K: arrow = Qt::Key_Up; break;
    case Qt::Key_L: arrow = Qt::Key_Right; break;
    default: break;
    }
    if (arrow) {
        // The arrow event carries no modifiers, whatever is held together with the letter.
        QKeyEvent move(QEvent::KeyPress, arrow, Qt::NoModifier);
        QTreeView::keyPressEvent(&move);
        event->accept();
        QTreeView::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_0:
        scrollToFirstColumn();
        event->accept();
        return;
    case Qt::Key_Dollar:
        scrollToLastColumn();
        event->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Only asks for the removal; nothing is taken out of the tree here.
        emit removeSelected();
        event->accept();
        QTreeView::keyPressEvent(event);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        doubleClickedCustom(currentIndex());
        event->accept();
        QTreeView::keyPressEvent(event);
        return;
    case Qt::Key_Home:
        // Scrolls without moving the current item.
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        event->accept();
        return;
    case Qt::Key_End:
        // Rows may still wait for their layout, and the scroll bar's maximum would then stop short
        // of the last one.
        executeDelayedItemsLayout();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Goes past QTreeView to the scroll area, so a page key scrolls and leaves the current
        // item alone.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

// --- mouse, drag and drop --------------------------------------------------

void UvoBrowserView::mousePressEvent(QMouseEvent *event)
{
    // Kept for mouseMoveEvent, which measures the drag distance from here and takes the item that
    // was under the press.
    m_pressPosition = event->pos();
    QTreeView::mousePressEvent(event);
}

void UvoBrowserView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A small slip of the hand during a click does not start a drag.
    if ((event->pos() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Looks at the press position, as the pointer may be over another row by now.
    UvoBrowserItem *item = itemOfProxyIndex(indexAt(m_pressPosition));
    if (!item)
        return;
    const QString path = item->text(UvoBrowserColumns::PathPosition);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // The path travels as plain text, not as a URL, so dropping it back on the bin finds no URLs
    // and adds nothing.
    mime->setText(path);
    drag->setMimeData(mime);
    QImage thumbnail;
    UvoDataSingleton::instance()->thumbnailForPath(path, &thumbnail);
    drag->setPixmap(QPixmap::fromImage(thumbnail));
    // Blocks until the drop or its cancelling. Qt disposes of the drag object, which owns the mime
    // data.
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

void UvoBrowserView::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void UvoBrowserView::dragMoveEvent(QDragMoveEvent *event)
{
    // Accepted over rows too, where the model's flags would refuse; dropEvent adds at the top
    // level wherever the pointer is.
    event->acceptProposedAction();
}

void UvoBrowserView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

bool UvoBrowserView::addDroppedUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    bool unsupported = false;
    for (const QUrl &url : urls) {
        QFileInfo info(url.toLocalFile());
        if (isSupportedMediaFile(info)) {
            paths.append(info.filePath());
            // Sent before the files are in the tree, so a receiver cannot look the item up yet.
            emit itemDropped(info.filePath());
        } else {
            unsupported = true;
        }
    }
    // One call for all files, at the top level with the counter at 0. Each probe selects its row
    // when it reports, so the last to finish keeps the selection.
    if (!paths.isEmpty())
        if (UvoBrowserModel *source = sourceModel())
            source->addItemsWithPaths(QModelIndex(), paths, 0, true);
    // True if even one file was refused; the supported ones have been added all the same.
    return unsupported;
}

void UvoBrowserView::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData() ? event->mimeData()->urls() : QList<QUrl>();
    // The supported files are added before the warning opens, and the message box holds up the
    // rest until it is closed.
    if (addDroppedUrls(urls))
        QMessageBox::warning(QApplication::activeWindow(), UvoBinStrings::applicationName(),
                             tr("One or more dropped files were not added because file-type(s) are unsupported."),
                             QMessageBox::Ok);
    event->acceptProposedAction();
}

// --- context menu ----------------------------------------------------------

bool UvoBrowserView::fillContextMenu(const QPoint &viewportPosition)
{
    // The one menu is reused, so entries of the last request go first, even when no item is hit.
    m_contextMenu->clearItems();
    UvoBrowserItem *item = itemOfProxyIndex(indexAt(viewportPosition));
    if (!item)
        return false;
    const QString path = item->text(UvoBrowserColumns::PathPosition);
    // Asks the disk, so a folder that no longer exists is worded as a file.
    const bool folder = QFileInfo(path).isDir();
    // Each action carries a map with a single entry: the key names the command and the value is
    // its argument, such as "show_file_browser" with the path. Commands without an argument get a
    // null value.
    auto entry = [this](const QString &text, const char *key, const QVariant &value) {
        QVariantMap data;
        data.insert(QLatin1String(key), value);
        QAction *action = m_contextMenu->addItem(text, data);
        action->setCheckable(false);
    };
    entry(tr("Reveal %1 in ").arg(folder ? tr("folder") : tr("file")) +
              UvoBinStrings::text("system_file_browser_name"),
          "show_file_browser", path);
    m_contextMenu->addSeparator();
    entry(tr("Delete Bin Item"), "delete_bin_item", QVariant());
    entry(tr("Delete Media..."), "delete_bin_media", QVariant());
    m_contextMenu->addSeparator();
    entry(tr("Batch Capture..."), "batch_capture_browser", QVariant());
    return true;
}

void UvoBrowserView::contextMenuEvent(QContextMenuEvent *event)
{
    // The row is looked up in viewport coordinates, while the popup wants global ones.
    if (fillContextMenu(viewport()->mapFromGlobal(event->globalPos())) && !m_contextMenu->isEmpty())
        m_contextMenu->popup(event->globalPos());
}
