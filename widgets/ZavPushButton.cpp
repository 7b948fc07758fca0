// The widget set's push button. Sheets draw some buttons as small images inside
// a larger box; the hit test ignores that so the whole box answers clicks.
#include "widgets/ZavPushButton.h"

ZavPushButton::ZavPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

ZavPushButton::ZavPushButton(QWidget *parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

bool ZavPushButton::hitButton(const QPoint &pos) const
{
    return QRect(0, 0, width(), height()).contains(pos);
}
