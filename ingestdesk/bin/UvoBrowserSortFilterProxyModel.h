// The bin's sort and filter proxy: a folder with children always passes the
// filter, any other row passes when one of its columns matches the search.
#pragma once

#include <QSortFilterProxyModel>

class UvoBrowserSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};
