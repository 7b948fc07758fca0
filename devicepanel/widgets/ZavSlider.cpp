// Press flags, the right-click signal and the painted tick marks.
#include "devicepanel/widgets/ZavSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// Tracks the left button in a flag between press and release, turns a right press into a signal
// and hands both events on to QSlider. Painting lets QSlider draw first and then adds tick marks
// on top, for horizontal sliders with ticks and a positive interval.
ZavSlider::ZavSlider(QWidget* parent) : QSlider(parent)
{
}

ZavSlider::ZavSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
}

void ZavSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mLeftButtonPressed = true;
    else if (event->button() == Qt::RightButton)
        emit rightClick();
    QSlider::mousePressEvent(event);
}

void ZavSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mLeftButtonPressed = false;
    QSlider::mouseReleaseEvent(event);
}

void ZavSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    const int interval = tickInterval();
    if (tickPosition() == QSlider::NoTicks || orientation() != Qt::Horizontal || interval <= 0)
        return;
    // For a range of 0 to 100, an interval of 10 and a width of 200, x is 10 and the spacing 21:
    // ticks fall at 7, 28 and so on to 175, and the last is pinned at 192.
    const double x = double(maximum() - minimum()) / interval;
    const int n = int(x);
    if (n <= 0)
        return;
    const QRect r = rect();
    const int spacing = int(std::floor((r.right() - r.left() + 1) / x)) + 1;
    QColor colour = isEnabled() ? QColor(55, 60, 64, 255) : QColor(27, 32, 36, 100);
    QPainter painter(this);
    painter.setPen(colour);
    for (int i = 0; i < n; ++i) {
        const int p = i == n - 1 ? r.right() - r.left() - 7 : 7 + i * spacing;
        painter.drawLine(p, r.bottom() - 10, p, r.bottom() - 5);
    }
}
