// Progress ring: dots from the top clockwise, cleared only by angle 0.
#include "benchtool/gui/Overlay.h"

#include <QFontMetrics>
#include <QPainter>

// Draws a ring of dots that grows with an angle, with a number in its middle. setAngle paints just
// the newly reached degrees into m_ring and leaves the older dots there; paintEvent copies that
// image and draws the number picked by shownValue on top. The constructor ends with setAngle(0),
// since the pixmap's pixels are undefined until the first fill. numberLayout alone decides font
// and position, so paintEvent and numberRect agree on where the number stands.
Overlay::Overlay(const QColor &colour, QWidget *parent) : ZQWidget(parent), m_ring(310, 310), m_colour(colour)
{
    setFixedSize(310, 310);
    setStyleSheet(QStringLiteral("QWidget{background:none;}"));
    setAngle(0);
}

void Overlay::setAngle(int angle)
{
    m_angle = angle;
    if (angle == 0) {
        m_lastAngle = 0;
        m_ring.fill(Qt::transparent);
    }
    QPainter p(&m_ring);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QBrush(m_colour, Qt::SolidPattern));
    p.setPen(QPen(m_colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QRect dot(QPoint(m_centre.x() - 15, m_centre.y() - 144), QPoint(m_centre.x() + 14, m_centre.y() - 115));
    // Turns the painter about the ring's centre instead of its origin. The turns add up, so after
    // rotateBy(m_lastAngle) each rotateBy(1) moves the dot one degree on: going from 3 to 5 draws
    // it at 4 and 5.
    auto rotateBy = [&](int degrees) {
        p.translate(m_centre);
        p.rotate(degrees);
        p.translate(-m_centre);
    };
    if (angle == 0) {
        p.drawEllipse(dot);
    } else if (angle > m_lastAngle) {
        rotateBy(m_lastAngle);
        for (int a = m_lastAngle; a < angle; ++a) {
            rotateBy(1);
            p.drawEllipse(dot);
        }
        m_lastAngle = angle;
    }
    p.end();
    update();
}

void Overlay::setValues(int framesPerSecond, int megabytesPerSecond)
{
    m_fps = framesPerSecond;
    m_mbps = megabytesPerSecond;
    update();
}

int Overlay::numberOffset(int value)
{
    if (value >= 1000)
        return 95;
    if (value >= 100)
        return 70;
    if (value >= 10)
        return 47;
    return 25;
}

namespace {

// Whether every corner of a rectangle lies inside a circle.
bool insideCircle(const QRect &r, const QPoint &centre, int radius)
{
    for (const QPoint &corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const QPoint d = corner - centre;
        // Squares are compared, so no root is needed; a corner exactly on the circle counts as
        // inside.
        if (d.x() * d.x() + d.y() * d.y() > radius * radius)
            return false;
    }
    return true;
}

} // namespace

void Overlay::numberLayout(int value, QFont *font, QPoint *baseline) const
{
    const QString text = QString::number(value);
    QFont f(QStringLiteral("Helvetica [Cronyx]"));
    f.setPointSize(66);
    QPoint at(m_centre.x() - numberOffset(value), m_centre.y() + 15);
    QRect ink = QFontMetrics(f).tightBoundingRect(text).translated(at);
    // Four or more digits in 66 points are wider than the ring's inside:
    // smaller type, centred, instead of digits cut by the ring.
    for (int size = 64; !insideCircle(ink, m_centre, kInnerRadius) && size >= 8; size -= 2) {
        f.setPointSize(size);
        const QRect r = QFontMetrics(f).tightBoundingRect(text);
        // Subtracting r.left() removes the gap between the pen position and the first ink, so the
        // ink itself is centred: ink 200 wide with left 6 gets its baseline start at 155 - 100 - 6
        // = 49.
        at = QPoint(m_centre.x() - r.width() / 2 - r.left(), m_centre.y() + 15);
        ink = r.translated(at);
    }
    *font = f;
    *baseline = at;
}

QRect Overlay::numberRect(int value) const
{
    QFont font;
    QPoint at;
    numberLayout(value, &font, &at);
    return QFontMetrics(font).tightBoundingRect(QString::number(value)).translated(at);
}

void Overlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(rect(), m_ring);
    const int value = shownValue();
    QFont font;
    QPoint at;
    numberLayout(value, &font, &at);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(at, QString::number(value));
}
