// The bin's item model: the tree of UvoBrowserItem under a root that holds
// the column titles, shown by Qt's views through the bin's sort and filter
// proxy. Items are added by path (files, and folders with their contents),
// from bin-file maps, and filled in by the media probe, whose results go to
// the info receiver (the bin's tree view) on the GUI thread.
#pragma once

#include "ingestdesk/bin/UvoBrowserItem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QStringList>

class UvoBrowserModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Folder levels below the first that adding by path descends at most;
    // together with the set of folders already listed it keeps links that
    // lead back up the tree from running on.
    static constexpr int MaxFolderDepth = 32;

    explicit UvoBrowserModel(QObject *infoReceiver, bool probeNewItems = true, QObject *parent = nullptr);
    ~UvoBrowserModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    int addItemsWithPaths(const QModelIndex &parent, const QStringList &paths, int counter, bool selectRow);
    void addBinItems(const QModelIndex &parent, const QVariantList &items);
    void probeItem(const QString &itemId, const QString &path, bool selectRow);

    UvoBrowserItem *findItem(UvoBrowserItem *start, int position, const QVariant &value) const;
    QModelIndex findIndex(UvoBrowserItem *start, int position, const QVariant &value) const;
    QModelIndex persistentIndexForItem(UvoBrowserItem *item) const;
    UvoBrowserItem *itemFromIndex(const QModelIndex &index) const;
    UvoBrowserItem *rootItem() const { return m_root; }
    void clear();
    // Takes the item of an index out of the tree (Qt's row removal around it)
    // and destroys it; returns its path, or an empty text for an invalid index.
    QString removeItem(const QModelIndex &index);

    // Whether any item of the tree has this path (what adding by path checks).
    bool containsPath(const QString &path) const { return m_pathCounts.value(path) > 0; }
    // An item's path (position 0) changed from one text to another.
    void itemPathChanged(const QString &oldPath, const QString &newPath);

    void setProbeNewItems(bool on) { m_probeNewItems = on; }
    bool probeNewItems() const { return m_probeNewItems; }

    // The status of a file added by path until its probe reports.
    static QString probingStatus() { return QStringLiteral("Probing"); }

    // The name shown for a sequence: the frame number before the extension removed.
    static QString sequenceDisplayName(const QString &name);

private:
    int addPaths(UvoBrowserItem *parentItem, const QStringList &paths, int counter, bool selectRow, int depth,
                 QSet<QString> &listedFolders);
    void appendItem(UvoBrowserItem *parentItem, UvoBrowserItem *item);
    void addMaps(UvoBrowserItem *parentItem, const QVariantList &items);
    QModelIndex indexForItem(UvoBrowserItem *item) const;
    void countPaths(UvoBrowserItem *item, int delta);

    QObject *m_infoReceiver;
    UvoBrowserItem *m_root;
    bool m_probeNewItems;
    // How many items hold each path: adding thousands of files by path
    // checks each against the whole tree, which a walk would make quadratic.
    QHash<QString, int> m_pathCounts;
};
