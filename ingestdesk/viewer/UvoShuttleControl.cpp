// Deck shuttle slider: value / 8 is the shuttle speed; tick marks at the
// speed factors 2, 4, 8 and 16 either way and at stop.
#include "ingestdesk/viewer/UvoShuttleControl.h"

#include <QMouseEvent>
#include <QPainter>

// Turns slider movement into speedChanged through QSlider's own valueChanged, so a drag and the
// return to 0 on release leave by the same path. A release while the value is already 0 emits
// nothing, because setValue reports changes only. Painting lets QSlider draw itself first and then
// puts the ticks over it.
UvoShuttleControl::UvoShuttleControl(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal {background-color: transparent;} "
                                 "QSlider::sub-page:horizontal:disabled {background-color: rgb(7,7,7);}"));
    setRange(-128, 128);
    setMinimumWidth(256);
    setMaximumWidth(256);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QSlider::valueChanged, this, &UvoShuttleControl::notifyOfSpeedChange);
}

void UvoShuttleControl::notifyOfSpeedChange(int value)
{
    emit speedChanged(static_cast<float>(value / 8.0));
}

double UvoShuttleControl::tickPosition(int t, int contentsWidth)
{
    const double half = contentsWidth / 2.0;
    // The ticks are shifted inwards from both ends: a width of 256 gives x = 6 for -128, 118 for
    // -16, 128 for 0, 137 for 16 and 249 for 128.
    if (t < 0)
        return (t + 128) / 128.0 * half + 6;
    if (t == 0)
        return half;
    return t / 128.0 * half + half - 7;
}

void UvoShuttleControl::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    QPainter p(this);
    const QRect cr = contentsRect();
    p.setPen(isEnabled() ? QColor(187, 187, 187, 255) : QColor(27, 32, 36, 100));
    static const int ticks[] = {-128, -64, -32, -16, 0, 16, 32, 64, 128};
    for (int t : ticks) {
        const double x = tickPosition(t, cr.right() - cr.left() + 1);
        p.drawLine(QPointF(x, cr.bottom() - 10), QPointF(x, cr.bottom() - 5));
    }
}

void UvoShuttleControl::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        setValue(0);
}
