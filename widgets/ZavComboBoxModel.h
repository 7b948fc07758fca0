// The combo box's model: row flags come from its own per-row table, so rows
// can be disabled (section headers, unavailable choices) independently of the
// items they hold.
#pragma once

#include <QStandardItemModel>
#include <QVector>

class ZavComboBoxModel : public QStandardItemModel
{
    Q_OBJECT
public:
    // Selectable and enabled (33).
    static constexpr int kDefaultRowFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

    explicit ZavComboBoxModel(QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    virtual void setRowFlags(int row, int flags);
    int rowFlagsCount() const { return m_rowFlags.size(); }

private:
    QVector<int> m_rowFlags;
};
