// The combo box keeps the check state of its rows in step with the current
// index; the delegate draws the mark from it.
#include "widgets/ZavComboBox.h"

#include "widgets/ZavComboBoxItemDelegate.h"
#include "widgets/ZavComboBoxModel.h"
#include "widgets/ZavWheel.h"

#include <QIcon>
#include <QListView>
#include <QStandardItem>

ZavComboBox::ZavComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_model(new ZavComboBoxModel(this))
{
    setModel(m_model);
    setView(new QListView(this));
    // Has to follow setView: the delegate is installed on the current view, and a view set later
    // would bring its own.
    setItemDelegate(new ZavComboBoxItemDelegate(this));
    setMaxVisibleItems(100);
    setFocusPolicy(Qt::NoFocus);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, &ZavComboBox::indexHasChanged);
}

ZavComboBox::~ZavComboBox()
{
    // Emptied while this is still a ZavComboBox, so the index change it causes finds m_model
    // alive; the model is a child object and is deleted later.
    clear();
}

void ZavComboBox::insertSeparator(int index)
{
    insertItem(index, QIcon(), QString(), QVariant(kSeparatorData));
}

void ZavComboBox::addSeparator()
{
    // insertItem limits the index to count(): with three rows, 4 is passed and the separator
    // becomes row 3.
    insertSeparator(count() + 1);
}

QList<int> ZavComboBox::indexesOfData(const QVariant &data) const
{
    QList<int> found;
    for (int row = 0; row < count(); ++row)
        if (itemData(row) == data)
            found.append(row);
    return found;
}

void ZavComboBox::enableItemsWithData(const QVariant &data, bool enabled, bool all)
{
    const QList<int> found = indexesOfData(data);
    for (int row : found) {
        // Flags of 0 make the row neither enabled nor selectable. Without all, only the lowest
        // matching row changes.
        if (row < count())
            m_model->setRowFlags(row, enabled ? ZavComboBoxModel::kDefaultRowFlags : 0);
        if (!all)
            break;
    }
}

void ZavComboBox::indexHasChanged(int index)
{
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (QStandardItem *item = m_model->item(row)) {
            // Dropping the checkable flag leaves the stored check state behind, and the delegate
            // reads that state, so it is reset as well.
            item->setCheckable(false);
            item->setCheckState(Qt::Unchecked);
        }
    }
    // With -1 there is no current row, and the loop has already removed the old mark.
    if (index >= 0 && index < rows) {
        if (QStandardItem *item = m_model->item(index)) {
            item->setCheckable(true);
            item->setCheckState(Qt::Checked);
        }
    }
}

void ZavComboBox::wheelEvent(QWheelEvent *event)
{
    if (ZavWheel::inside(this, event))
        QComboBox::wheelEvent(event);
}
