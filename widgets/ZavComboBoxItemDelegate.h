// Paints the combo box's rows: separators as a line, disabled "- Name -" rows
// as centred section headers, and the current row with the style's check mark.
#pragma once

#include <QStyledItemDelegate>

class ZavComboBoxItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ZavComboBoxItemDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
