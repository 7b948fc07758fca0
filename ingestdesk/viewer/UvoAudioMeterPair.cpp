// Stereo pairing control of two audio meters: draws "+" while paired and
// reports presses, moves and releases to the channel row.
#include "ingestdesk/viewer/UvoAudioMeterPair.h"

#include "ingestdesk/viewer/UvoAudioMeter.h"

#include <QPainter>

UvoAudioMeterPair::UvoAudioMeterPair(int pairIndex, QWidget *parent)
    : UvoAudioSwitch(parent), m_index(pairIndex)
{
}

void UvoAudioMeterPair::setPaired(bool paired)
{
    m_paired = paired;
    m_text = paired ? QStringLiteral("+") : QStringLiteral(" ");
    update();
}

void UvoAudioMeterPair::setPairingShown(bool shown)
{
    m_shown = shown;
    update();
}

void UvoAudioMeterPair::paintEvent(QPaintEvent *)
{
    if (!m_shown || m_text.isEmpty())
        return;
    QPainter p(this);
    // As small as the numbers it stands between (6 points beside two digits).
    QFont f = font();
    f.setPointSize(UvoAudioMeter::numberFont(font(), 2 * m_index + 1).pointSize());
    p.setFont(f);
    if (m_textHeight < 0)
        m_textHeight = QFontMetrics(f).height();
    QColor c = hasPressedHighlight() ? QColor(255, 215, 8)
               : hasHoverHighlight() ? QColor(221, 186, 7)
               : isMeterOn()         ? QColor(206, 206, 206)
                                     : QColor(98, 98, 98);
    p.setPen(c);
    p.drawText(QRect(0, 0, width(), m_textHeight), Qt::AlignCenter, m_text);
}
