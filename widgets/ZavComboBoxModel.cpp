// Row flags of the combo box model; rows past the table take the default.
#include "widgets/ZavComboBoxModel.h"

ZavComboBoxModel::ZavComboBoxModel(QObject *parent)
    : QStandardItemModel(parent)
{
}

Qt::ItemFlags ZavComboBoxModel::flags(const QModelIndex &index) const
{
    const int row = index.row();
    if (row >= 0 && row < m_rowFlags.size())
        return Qt::ItemFlags(m_rowFlags.at(row));
    return Qt::ItemFlags(kDefaultRowFlags);
}

void ZavComboBoxModel::setRowFlags(int row, int flags)
{
    while (row >= m_rowFlags.size())
        m_rowFlags.append(kDefaultRowFlags);
    if (row < 0)
        return;
    m_rowFlags[row] = flags;
    if (row < rowCount()) {
        const QModelIndex changed = index(row, 0);
        emit dataChanged(changed, changed);
    }
}
