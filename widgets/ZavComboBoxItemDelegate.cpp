// Row painting of the combo box. The check mark comes from the application
// style, so the slate image appears wherever a row is current.
#include "widgets/ZavComboBoxItemDelegate.h"

#include "widgets/ZavComboBox.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

ZavComboBoxItemDelegate::ZavComboBoxItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Draws the whole row itself without calling the base class, so an item's icon or background brush
// does not appear. A row is tried as a separator first, then as a header, and is otherwise drawn
// as an ordinary entry.
void ZavComboBoxItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    if (!model)
        return;
    const bool enabled = model->flags(index).testFlag(Qt::ItemIsEnabled);
    const QString text = index.data(Qt::DisplayRole).toString();
    // Both conditions count: "- Audio -" is a header only while its row flags lack ItemIsEnabled,
    // and an enabled row with that text is drawn as a normal choice.
    const bool header = !enabled && text.startsWith(QLatin1Char('-')) && text.endsWith(QLatin1Char('-'));
    // A row without a check state yields 0, which is Unchecked, so it gets no mark.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const bool separator = index.data(Qt::UserRole) == QVariant(ZavComboBox::kSeparatorData);
    const QRect r = option.rect;

    painter->save();
    if (separator) {
        painter->setPen(QColor(55, 60, 64));
        const int y = (r.top() + r.bottom()) / 2;
        painter->drawLine(r.left(), y, r.right(), y);
    } else if (header) {
        painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
        painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    } else {
        QColor textColor;
        // Selection alone does not highlight a row; the pointer must be over it too.
        if (option.state.testFlag(QStyle::State_Selected) && option.state.testFlag(QStyle::State_MouseOver)) {
            painter->fillRect(r, option.palette.highlight());
            textColor = option.palette.color(QPalette::HighlightedText);
        } else {
            textColor = enabled ? option.palette.color(QPalette::Text)
                                : option.palette.color(QPalette::Disabled, QPalette::Text);
        }
        if (checked) {
            QStyleOption mark;
            // The 20 here and the 22 below are painter coordinates, not offsets from r. For a row
            // starting at x 0 the mark fills columns 0 to 20 and the text begins at 22.
            mark.rect = QRect(r.topLeft(), QPoint(20, r.bottom()));
            mark.state = option.state | QStyle::State_On;
            mark.palette = option.palette;
            // Gives the mark the same colour as the row's text, highlighted or not.
            mark.palette.setColor(QPalette::Active, QPalette::Text, textColor);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorMenuCheckMark, &mark, painter, nullptr);
        }
        painter->setPen(textColor);
        painter->drawText(QRect(QPoint(22, r.top()), QPoint(r.right(), r.bottom())),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    painter->restore();
}
