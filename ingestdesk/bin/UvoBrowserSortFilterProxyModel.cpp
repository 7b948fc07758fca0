// Row filter of the bin's proxy.
#include "ingestdesk/bin/UvoBrowserSortFilterProxyModel.h"

// Checks for rows below the source row before any text, so a folder without children is tested by
// its columns like a file.
bool UvoBrowserSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *model = sourceModel();
    if (!model)
        return false;
    const QModelIndex first = model->index(sourceRow, 0, sourceParent);
    if (model->rowCount(first) > 0)
        return true;
    const QRegExp expression = filterRegExp();
    const int columns = model->columnCount(first);
    for (int column = 0; column < columns; ++column) {
        // The display role gives the text as shown, so a sequence is searched without its frame
        // number.
        const QString text = model->data(model->index(sourceRow, column, sourceParent), Qt::DisplayRole).toString();
        if (text.contains(expression))
            return true;
    }
    return false;
}
