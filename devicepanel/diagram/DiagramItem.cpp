// Icons per state, the press state machine with its shrunken hit area, and
// painting.
#include "devicepanel/diagram/DiagramItem.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {
QPoint Rounded(const QPointF& p)
{
    // Adding 0.5 before floor rounds halves upwards, also below zero: 3.5 becomes 4 and -0.5
    // becomes 0.
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}
} // namespace

DiagramItem::DiagramItem(QWidget* parent) : QWidget(parent)
{
    show();
}

DiagramItem::~DiagramItem()
{
    // Labels may be children of the pane instead of this item, so they are deleted explicitly; Qt
    // unregisters a deleted child from its parent, which rules out a second delete.
    for (QLabel* label : labels)
        delete label;
    for (QIcon*& icon : icons) {
        delete icon;
        icon = nullptr;
    }
}

void DiagramItem::SetPixmap(const QPixmap& pixmap, int s)
{
    if (s < 0 || s >= kIconStates) {
        qDebug() << "DiagramItem::SetPixmap - bad item state";
        return;
    }
    delete icons[s];
    // One size serves all states, and the last picture set decides it.
    iconSize = pixmap.size();
    icons[s] = new QIcon(pixmap);
}

int DiagramItem::GetState() const
{
    if (state < 0)
        return 0;
    // States above 3 share slot 3, and an empty slot falls back to slot 0, so state 3 on an item
    // with three pictures draws the first.
    const int s = state > 3 ? 3 : state;
    return icons[s] ? s : 0;
}

void DiagramItem::SetLabel(int key, QLabel* label)
{
    auto it = labels.find(key);
    // The item owns its labels, so a replaced one is deleted, but setting the same label again
    // must not destroy it.
    if (it != labels.end() && it.value() != label)
        delete it.value();
    labels.insert(key, label);
}

void DiagramItem::ShowWithLabels(bool visible)
{
    setVisible(visible);
    for (QLabel* label : labels)
        if (label)
            label->setVisible(visible);
}

QPixmap DiagramItem::CurrentPixmap() const
{
    const QIcon* icon = icons[GetState()];
    return icon ? icon->pixmap(iconSize, QIcon::Mode(iconMode), QIcon::Off) : QPixmap();
}

bool DiagramItem::HitTest(const QPoint& point) const
{
    if (!icons[GetState()])
        return false;
    // A 7-pixel border does not react: a 40 x 40 icon accepts 7 to 32 on both axes.
    return CurrentPixmap().rect().adjusted(7, 7, -7, -7).contains(point);
}

void DiagramItem::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (!HitTest(Rounded(event->localPos())))
        return;
    pressed = true;
    inside = true;
    iconMode = QIcon::Selected;
    QWidget::update();
}

void DiagramItem::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed)
        return;
    // Dragging off the icon cancels the click and dragging back restores it; a repaint is
    // requested only when the look changes.
    inside = HitTest(Rounded(event->localPos()));
    const int wanted = inside ? QIcon::Selected : QIcon::Normal;
    if (wanted != iconMode) {
        iconMode = wanted;
        QWidget::update();
    }
}

void DiagramItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressed && inside) {
        emit Clicked();
        event->accept();
    }
    pressed = false;
    inside = false;
    iconMode = QIcon::Normal;
    QWidget::update();
}

void DiagramItem::contextMenuEvent(QContextMenuEvent* event)
{
    emit ContextMenuClicked(event, this);
    // Dropping the press keeps a release that follows the menu from counting as a click.
    pressed = false;
    iconMode = QIcon::Normal;
    QWidget::update();
}

void DiagramItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (icons[GetState()])
        painter.drawPixmap(0, 0, CurrentPixmap());
}
