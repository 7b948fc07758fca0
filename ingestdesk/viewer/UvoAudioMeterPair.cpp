// Stereo pairing control of two audio meters: draws "+" while paired and
// reports presses, moves and releases to the channel row.
#include "ingestdesk/viewer/UvoAudioMeterPair.h"

#include <QMouseEvent>
#include <QPainter>

UvoAudioMeterPair::UvoAudioMeterPair(int pairIndex, QWidget *parent)
    : QWidget(parent), m_index(pairIndex)
{
    setMouseTracking(true);
}

void UvoAudioMeterPair::setPaired(bool paired)
{
    m_paired = paired;
    m_text = paired ? QStringLiteral("+") : QStringLiteral(" ");
    update();
}

void UvoAudioMeterPair::setMeterOn(bool on)
{
    m_on = on;
    update();
}

void UvoAudioMeterPair::setPairingShown(bool shown)
{
    m_shown = shown;
    update();
}

void UvoAudioMeterPair::setPressedHighlight(bool on)
{
    m_pressed = on;
    update();
}

void UvoAudioMeterPair::setHoverHighlight(bool on)
{
    m_hover = on;
    update();
}

void UvoAudioMeterPair::mousePressEvent(QMouseEvent *)
{
    m_inside = true;
    emit mouseDown(m_on);
    update();
}

void UvoAudioMeterPair::mouseMoveEvent(QMouseEvent *event)
{
    bool inside = rect().contains(event->pos());
    if (inside != m_inside) {
        m_inside = inside;
        emit mouseMove(inside);
    }
    update();
}

void UvoAudioMeterPair::leaveEvent(QEvent *)
{
    if (m_inside) {
        m_inside = false;
        emit mouseMove(false);
        update();
    }
}

void UvoAudioMeterPair::mouseReleaseEvent(QMouseEvent *)
{
    emit mouseUp(m_inside);
    m_inside = false;
    update();
}

void UvoAudioMeterPair::paintEvent(QPaintEvent *)
{
    if (!m_shown || m_text.isEmpty())
        return;
    QPainter p(this);
    QFont f = font();
    f.setPointSize(7);
    p.setFont(f);
    if (m_textHeight < 0)
        m_textHeight = QFontMetrics(f).height();
    QColor c = m_pressed ? QColor(255, 215, 8)
               : m_hover ? QColor(221, 186, 7)
               : m_on    ? QColor(206, 206, 206)
                         : QColor(98, 98, 98);
    p.setPen(c);
    p.drawText(QRect(0, 0, width(), m_textHeight), Qt::AlignCenter, m_text);
}
