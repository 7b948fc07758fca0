// Sidebar element: open/closed geometry, the checked choice and the close
// requests that keep at most one element open.
#include "benchtool/gui/SidebarElement.h"

#include "benchtool/gui/SettingsDialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

// Shows a header above a list and switches between a closed height of one row and an open height
// fitted to the rows. A press on the element leads to expand(), which reports sig_opened;
// slot_close() takes such an id and collapses any element but the one that opened. A change of the
// current row runs slot_itemChanged(), which reports the choice, moves the check mark and asks for
// a collapse through sig_close. The settings element opens a dialog instead of its list.
SidebarElement::SidebarElement(const QPixmap &header, elementId id, QWidget *parent)
    : QWidget(parent), m_id(id)
{
    setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // 59 is the 38 pixel header plus one row of 21; the maximum of 134 is the header plus the
    // tallest list of 96.
    setMinimumHeight(59);
    setMaximumHeight(134);
    setMaximumWidth(200);

    m_header = new QWidget(this);
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setFixedSize(200, 38);
    auto *h = new QHBoxLayout(m_header);
    h->setContentsMargins(0, 0, 0, 0);
    m_image = new QLabel(m_header);
    m_image->setFixedSize(115, 24);
    m_image->setPixmap(header);
    m_arrow = new QLabel(m_header);
    m_arrow->setFixedSize(24, 24);
    h->addSpacing(15);
    h->addWidget(m_image);
    h->addStretch();
    h->addWidget(m_arrow);
    h->addSpacing(15);

    m_list = new QListWidget(this);
    m_list->setFixedWidth(200);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list is as high as its rows: a horizontal scroll bar would cover
    // the row a long folder's path is on. Long texts are elided instead
    // (the whole text is the row's tool tip).
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget{background-image: url(:/zavapp/media/slate/background.png);border-image: "
        "url(:/zavapp/media/slate/background.png);}"
        "QListWidget::indicator:unchecked{image:none;}"
        "QListWidget::indicator:checked{image: url(:/zavapp/media/slate/checkmark.png); padding-left: 5px;}"
        "QListWidget::item{background-image: url(:/zavapp/media/slate/background.png);border:transparent;height:21px;}"
        "QListWidget{show-decoration-selected: 0; padding-left:10px;}"
        "QListWidget::drop-down{background-image: url(:/zavapp/media/slate/background.png);\t}"));

    auto *v = new QVBoxLayout(this);
    v->setAlignment(Qt::AlignTop);
    v->setSpacing(0);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_header, 0, Qt::AlignTop);
    v->addWidget(m_list, 0, Qt::AlignTop);

    connect(m_list, &QListWidget::currentItemChanged, this, &SidebarElement::slot_itemChanged);
    // Queued, so the element collapses from the event loop, after the list has finished handling
    // the click or key that changed its current row.
    connect(this, &SidebarElement::sig_close, this, &SidebarElement::collapse, Qt::QueuedConnection);
}

QSize SidebarElement::sizeHint() const
{
    return QSize(200, m_open ? 38 + openListHeight() : 59);
}

int SidebarElement::openListHeight() const
{
    // Four rows at most (96 pixels); a shorter list shows no empty rows.
    int rows = 0;
    // Rows hidden by hideItem() do not count towards the height.
    for (int row = 0; row < m_list->count(); ++row)
        rows += m_list->item(row)->isHidden() ? 0 : 1;
    // An empty list reports -1 for row 0, hence the lower bound. The height of row 0 stands for
    // that of all rows.
    const int rowHeight = std::max(m_list->sizeHintForRow(0), 1);
    // With rows of 21 pixels and a frame of 1, three rows give 65; five would give 107 and are cut
    // to 96, and no rows still give 21.
    return std::clamp(rows * rowHeight + 2 * m_list->frameWidth(), 21, 96);
}

QSize SidebarElement::minimumSizeHint() const
{
    return sizeHint();
}

void SidebarElement::collapse()
{
    // Set before updateGeometry(), because sizeHint() depends on it.
    m_open = false;
    updateGeometry();
    m_arrow->setPixmap(benchImage(m_id == elSettings ? ":/media/arrow_right" : ":/media/arrow_down"));
    m_list->resize(200, 21);
    setMaximumHeight(59);
    resize(200, 59);
    m_list->move(0, 38);
    // The closed list is one row high, so the current item must be scrolled to the top to be the
    // row that is seen.
    if (m_list->currentItem())
        m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::PositionAtTop);
    // Makes the scroll bar invisible beside the single row; expand() removes this style again.
    m_list->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar{background-color:transparent;}QScrollBar::handle{background-color:transparent;border:0;}"));
}

void SidebarElement::expand()
{
    m_open = true;
    updateGeometry();
    m_arrow->setPixmap(benchImage(":/media/arrow_right"));
    const int listHeight = openListHeight();
    m_list->resize(200, listHeight);
    // The limit must be raised before the resize, since resize() is bounded by the maximum height
    // and collapse() left that at 59.
    setMaximumHeight(38 + listHeight);
    resize(200, 38 + listHeight);
    m_list->move(0, 38);
    m_list->verticalScrollBar()->setStyleSheet(QString());
    emit sig_opened(m_id);
}

void SidebarElement::mousePressEvent(QMouseEvent *event)
{
    // This element never opens its list on a press. exec() blocks until the dialog closes, and its
    // result is not needed because the dialog saves its own changes.
    if (m_id == elSettings) {
        qDebug() << "Settings";
        SettingsDialog dialog(this);
        dialog.exec();
        return;
    }
    if (m_open) {
        // Once open, only a press on the header closes the element. Both the position and the
        // header's geometry are in this widget's coordinates.
        if (m_header->geometry().contains(event->pos()))
            collapse();
        return;
    }
    expand();
}

void SidebarElement::addItem(const QString &text, const QVariant &value)
{
    insertItem(m_list->count(), text, value);
}

void SidebarElement::insertItem(int row, const QString &text, const QVariant &value)
{
    auto *item = new QListWidgetItem;
    item->setData(Qt::DisplayRole, text);
    item->setData(Qt::ToolTipRole, text);
    item->setData(Qt::UserRole, value);
    // Setting a state, even unchecked, is what gives the row a check indicator.
    item->setCheckState(Qt::Unchecked);
    // Row -1 becomes 0, and row 9 in a list of four becomes 4. The list owns the item from here
    // on.
    m_list->insertItem(std::min(std::max(row, 0), m_list->count()), item);
}

QListWidgetItem *SidebarElement::findItem(const QVariant &value) const
{
    // The first match wins, so of several rows with equal values only the topmost can be selected,
    // hidden or shown.
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->data(Qt::UserRole) == value)
            return m_list->item(row);
    return nullptr;
}

void SidebarElement::selectItem(const QVariant &value)
{
    qDebug() << "select item" << value;
    QListWidgetItem *item = findItem(value);
    if (!item) {
        qDebug() << "not selected";
        return;
    }
    item->setCheckState(Qt::Checked);
    m_list->setCurrentItem(item);
    // Also reports an item that was already current, for which the list sends no change. When the
    // current row does change, slot_itemChanged() has reported it too, so receivers must accept
    // the same choice twice.
    emit sig_itemSelected(item, m_id);
    qDebug() << "selected";
}

void SidebarElement::hideItem(const QVariant &value)
{
    if (QListWidgetItem *item = findItem(value)) {
        // Only the mark and the visibility change. The list's current item stays, so choosing
        // another one is up to the caller, and showItem() does not bring the mark back.
        item->setCheckState(Qt::Unchecked);
        item->setHidden(true);
    }
}

void SidebarElement::showItem(const QVariant &value)
{
    if (QListWidgetItem *item = findItem(value))
        item->setHidden(false);
}

QVariant SidebarElement::itemData(int row) const
{
    // A row outside the list yields a null item and so an invalid QVariant.
    QListWidgetItem *item = m_list->item(row);
    return item ? item->data(Qt::UserRole) : QVariant();
}

void SidebarElement::clearItems()
{
    // Clearing would otherwise signal a change to no current item, which slot_itemChanged() would
    // pass on as a choice and a close request. The earlier blocking state is restored, so a
    // caller's own block survives.
    const bool old = m_list->blockSignals(true);
    m_list->clear();
    m_list->blockSignals(old);
}

void SidebarElement::slot_close(elementId initiator)
{
    if (initiator != m_id)
        collapse();
}

void SidebarElement::slot_itemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    // Sent before the check marks move, so receivers should use the item passed and not its check
    // state. The item is null when the list no longer has a current row.
    emit sig_itemSelected(current, m_id);
    if (previous)
        previous->setCheckState(Qt::Unchecked);
    if (current)
        current->setCheckState(Qt::Checked);
    emit sig_close();
}
