// The wheel rule shared by the spin boxes and the combo box: a wheel event only
// counts when its position lies inside the widget; outside it is swallowed so
// that it neither changes the value nor scrolls the surrounding area.
#pragma once

#include <QRect>
#include <QWheelEvent>
#include <QWidget>

namespace ZavWheel {

// True when the base class should handle the event; otherwise the event has
// been accepted and must be dropped.
inline bool inside(const QWidget *widget, QWheelEvent *event)
{
    if (widget->rect().contains(event->position().toPoint()))
        return true;
    event->accept();
    return false;
}

}  // namespace ZavWheel
