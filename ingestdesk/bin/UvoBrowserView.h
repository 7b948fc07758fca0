// The bin's tree view over the sort and filter proxy: keyboard moves (arrow
// keys and h/j/k/l, 0 and $ for the first and last column), dragging a clip's
// path out, dropping files in, the item context menu, removal of items and
// the application of media-probe results to items.
#pragma once

#include <QModelIndexList>
#include <QPoint>
#include <QTreeView>
#include <QVariantMap>

class UvoBrowserItem;
class UvoBrowserModel;
class ZavBrowserHeaderView;
class ZavMenu;

class UvoBrowserView : public QTreeView
{
    Q_OBJECT
public:
    explicit UvoBrowserView(QWidget *parent = nullptr);

    // Tree operations the bin window reaches the model through.
    int addItemsWithPaths(UvoBrowserItem *parentItem, const QStringList &paths, int counter, bool selectRow);
    void addBinItems(const QVariantList &items);
    void binItemMaps(UvoBrowserItem *parentItem, QVariantList &out) const;
    UvoBrowserItem *itemForPath(const QString &path) const;
    UvoBrowserItem *itemForId(const QString &id) const;
    void probeItem(const QString &id, const QString &path, bool selectRow);
    void leafPaths(UvoBrowserItem *parentItem, QStringList &out) const;
    void leafItems(UvoBrowserItem *parentItem, QList<UvoBrowserItem *> &out) const;
    void clear();
    void updateViewport();

    UvoBrowserItem *currentItem() const;
    QModelIndexList selectedSourceIndexes() const;
    bool selectItemWithPath(const QString &path);
    UvoBrowserModel *sourceModel() const;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const;
    void scrollToFirstColumn();
    void scrollToLastColumn();

    ZavMenu *contextMenu() const { return m_contextMenu; }
    ZavBrowserHeaderView *browserHeader() const;
    // Fills the context menu for a position in viewport co-ordinates; false
    // when the position lies on no item (then no menu is shown).
    bool fillContextMenu(const QPoint &viewportPosition);
    // Applies the dropped files of a drop's data; returns whether any file was unsupported.
    bool addDroppedUrls(const QList<QUrl> &urls);

    // Writes a probe result into an item (the rules of refreshInfoAtPath
    // without the repaint and selection); false when nothing was applied.
    static bool applyProbeResult(UvoBrowserItem *item, const QString &path, const QVariantMap &info);

signals:
    void selectedItemChanged(UvoBrowserItem *selectedItem);
    // A probe result was applied to the current item.
    void currentItemRefreshed(UvoBrowserItem *item);
    void clickedItem(UvoBrowserItem *item);
    void doubleClickedItem(UvoBrowserItem *item);
    void loadGUISettings();
    void saveGUISettings();
    void itemRemoved(QString filePath);
    void itemDropped(QString filePath);
    void removeSelected();

public slots:
    void setCurrentIndex(const QModelIndex &index);
    void refreshInfoAtPath(QString itemId, QString path, bool selectRow, QVariantMap info);
    void loadPersistantGUISettings();
    void savePersistantGUISettings();
    void removeItems(QModelIndexList &itemList);
    void handleColumnClick(int column);
    void doubleClickedCustom(const QModelIndex &index);

protected slots:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    UvoBrowserItem *itemOfProxyIndex(const QModelIndex &proxyIndex) const;

    QPoint m_pressPosition;
    ZavMenu *m_contextMenu;
};
