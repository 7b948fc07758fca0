// Level meter of one audio channel: dB to scale mapping, falling bar, peak
// hold and the mouse reports the channel row turns into on/off switching.
#include "ingestdesk/viewer/UvoAudioMeter.h"

#include "base/common/ZAVTime.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Scale value of each whole dB from -59 to 0.
const int kScale[60] = {
    0,  1,  2,  3,  4,  4,  5,  6,  7,  8,  9,  10, 11, 13, 15,
    16, 18, 19, 21, 23, 24, 26, 27, 29, 30, 31, 33, 35, 37, 38,
    39, 41, 43, 44, 46, 47, 49, 51, 53, 55, 58, 60, 62, 65, 67,
    69, 71, 73, 75, 78, 80, 82, 84, 86, 88, 91, 93, 95, 97, 100,
};

// 52 segments of 3 pixels make a full bar of 156 pixels.
const int kSegments = 52;
const int kSegmentHeight = 3;
const int kBarTop = 3;
// Time for a fall over the full scale; a shorter fall takes its share of it.
const int64_t kDecayMs = 1500;
const int64_t kPeakHoldMs = 2000;
const int64_t kTimeoutMs = 50;

UvoAudioMeter::Clock g_clock = nullptr;

// Silence for anything that is not a number; otherwise clamped to -59..0.
float clampDb(float dB)
{
    // NaN fails every comparison, so without its own test it would pass both limits and reach the
    // integer conversion in scaleForDb.
    if (std::isnan(dB) || dB < -59.0f)
        return -59.0f;
    if (dB > 0.0f)
        return 0.0f;
    return dB;
}

}  // namespace

int64_t UvoAudioMeter::now()
{
    return g_clock ? g_clock() : static_cast<int64_t>(ZAVTime::GetSystemMilliseconds());
}

// One clock serves all meters. Those already built keep the times they took from the previous one.
void UvoAudioMeter::setClock(Clock clock)
{
    g_clock = clock;
}

QFont UvoAudioMeter::numberFont(const QFont &base, int channel)
{
    QFont f = base;
    // The pair decides, so "9+10" reads in one size.
    const bool twoDigits = (channel | 1) + 1 >= 10;
    f.setPointSize(twoDigits ? 6 : 7);
    if (twoDigits)
        f.setStretch(80);
    return f;
}

int UvoAudioMeter::scaleForDb(float dB)
{
    // The clamped sum lies in 0 to 59 and the cast drops the fraction, so -20.5 dB uses index 38,
    // the same as -21 dB, and reads 53.
    int index = static_cast<int>(clampDb(dB) + 59.0f);
    return kScale[qBound(0, index, 59)];
}

int UvoAudioMeter::litHeight(float scaleValue)
{
    // Rounds to the nearest segment: 53 gives 27.56, hence 28 segments or 84 pixels, and 1 already
    // lights one segment.
    double segments = std::floor(scaleValue / 100.0 * kSegments + 0.5);
    return qBound(0, static_cast<int>(segments), kSegments) * kSegmentHeight;
}

// Members are initialised in the order the class declares them, so m_lastDecay must stay declared
// before m_lastPeakReset, which copies it.
UvoAudioMeter::UvoAudioMeter(int channel, QWidget *parent)
    : UvoAudioSwitch(parent),
      m_channel(channel),
      m_label(QString::number(channel + 1)),
      m_lastDecay(now()),
      m_lastPeakReset(m_lastDecay),
      m_enabledOn(QStringLiteral(":/resources/media/audiometers-enabled-on.png")),
      m_enabledOff(QStringLiteral(":/resources/media/audiometers-enabled-off.png")),
      m_disabledOn(QStringLiteral(":/resources/media/audiometers-disabled-on.png")),
      m_disabledOff(QStringLiteral(":/resources/media/audiometers-disabled-off.png")),
      m_offline(QStringLiteral(":/resources/media/audiometers-offline.png"))
{
}

void UvoAudioMeter::setLevel(float dB)
{
    if (!m_online)
        return;
    m_level = clampDb(dB);
    m_target = static_cast<float>(scaleForDb(m_level));
    // Both steps share one reading of the clock, so bar and peak agree on the time.
    int64_t t = now();
    decayStep(t);
    peakHoldStep(t);
}

void UvoAudioMeter::decayStep(int64_t time)
{
    if (m_target != m_displayed) {
        // A clock that went backwards gives no fall (and never a rise).
        double elapsed = static_cast<double>(qMax<int64_t>(0, time - m_lastDecay));
        // The most the bar may drop in this step: 50 ms allows about 3.3 of the 100 scale units. A
        // rise, or a remainder within that amount, lands exactly on the target, which also ends
        // the repaints.
        float fall = static_cast<float>(elapsed / kDecayMs * (m_maximum - m_minimum));
        if (m_displayed > m_target && m_displayed - m_target > fall)
            m_displayed -= fall;
        else
            m_displayed = m_target;
        repaintBar();
    }
    // Updated even when the bar stands still; otherwise a long steady level would count as fall
    // time and the next drop would be instant.
    m_lastDecay = time;
}

void UvoAudioMeter::peakHoldStep(int64_t time)
{
    float candidate = qMax(m_target, m_peak);
    // Within the 2000 ms window the peak can only rise. The window runs from the last reset, not
    // the last rise, and the first step after it takes the current target, even a lower one.
    if (time - m_lastPeakReset > kPeakHoldMs) {
        if (m_target != m_peak) {
            m_peak = m_target;
            repaintBar();
        }
        m_lastPeakReset = time;
    } else if (candidate != m_peak) {
        m_peak = candidate;
        repaintBar();
    }
}

void UvoAudioMeter::decayTimeout()
{
    if (!m_online)
        return;
    int64_t t = now();
    // setLevel also moves m_lastDecay, so levels arriving less than 50 ms apart keep this from
    // acting. Once they stop, the target drops to the minimum and the bar falls.
    if (t < m_lastDecay || t - m_lastDecay < kTimeoutMs)
        return;
    m_target = m_minimum;
    decayStep(t);
    peakHoldStep(t);
}

void UvoAudioMeter::repaintBar()
{
    // Down to the bar's last row, which sits kBarTop below the widget's top.
    update(0, 0, width(), kBarTop + m_enabledOn.height());
}

void UvoAudioMeter::setOnline(bool online)
{
    m_online = online;
    // Clearing all three lets the bar start empty when the meter comes back online; setLevel
    // ignores levels until then.
    if (!online)
        m_target = m_displayed = m_peak = m_minimum;
    update();
}

void UvoAudioMeter::setPaired(bool paired)
{
    m_paired = paired;
    update();
}

void UvoAudioMeter::setPairHighlight(bool on)
{
    m_pairHighlight = on;
    update();
}

void UvoAudioMeter::mousePressEvent(QMouseEvent *event)
{
    // Stored before the base handler reports the press, because the row reads them to choose its
    // range.
    m_modifiers = event->modifiers();
    UvoAudioSwitch::mousePressEvent(event);
}

void UvoAudioMeter::mouseReleaseEvent(QMouseEvent *event)
{
    UvoAudioSwitch::mouseReleaseEvent(event);
    // Cleared after the base handler, as the row still needs them while it handles the release.
    m_modifiers = Qt::NoModifier;
}

void UvoAudioMeter::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect exposed = event->rect();
    if (m_online && (hasPressedHighlight() || hasHoverHighlight())) {
        QColor fill = hasPressedHighlight() ? QColor(74, 74, 74) : QColor(54, 54, 54);
        QRect area = rect();
        // On a 174-pixel meter this leaves rows 160 to 173, the strip around the number.
        if (m_pairHighlight)
            area.setTop(height() - 14);
        p.fillRect(area, fill);
    }

    const int x = (width() - m_barWidth) / 2;
    const int imageHeight = m_enabledOn.height();
    if (m_online) {
        const QPixmap &lit = isMeterOn() ? m_enabledOn : m_disabledOn;
        const QPixmap &unlit = isMeterOn() ? m_enabledOff : m_disabledOff;
        const int l = litHeight(m_displayed - m_minimum);
        // The unlit image supplies the rows above the lit height and the lit image those below.
        // Source and target rows match, so the segments stay aligned.
        if (imageHeight - l > 0)
            p.drawPixmap(x, kBarTop, unlit, 0, 0, unlit.width(), imageHeight - l);
        if (l >= 1)
            p.drawPixmap(x, kBarTop + imageHeight - l, lit, 0, imageHeight - l, lit.width(), l);
        const int peak = litHeight(m_peak - m_minimum);
        // A peak inside the lit bar needs no drawing. Above it, one segment is cut from the lit
        // image at the peak's own height.
        if (peak > l) {
            QRect segment(x, kBarTop + imageHeight - peak, m_barWidth, kSegmentHeight);
            if (exposed.intersects(segment))
                p.drawPixmap(x, kBarTop + imageHeight - peak, lit, 0, imageHeight - peak, lit.width(),
                             kSegmentHeight);
        }
    } else {
        p.drawPixmap(x, kBarTop, m_offline);
    }

    if (m_online && !m_label.isEmpty()) {
        const QFont f = numberFont(font(), m_channel);
        p.setFont(f);
        // -1 marks a height not measured yet; the first online paint fills it in.
        if (m_labelHeight < 0)
            m_labelHeight = QFontMetrics(f).height();
        QRect labelRect(0, imageHeight + 5, width(), m_labelHeight);
        // A bar repaint ends at row imageHeight + 2, above the label's first row, so a falling bar
        // does not redraw the text.
        if (exposed.intersects(labelRect)) {
            QColor c = hasPressedHighlight() ? QColor(255, 215, 8)
                       : (hasHoverHighlight() || m_pairHighlight) ? QColor(221, 186, 7)
                       : isMeterOn() ? QColor(206, 206, 206)
                              : QColor(98, 98, 98);
            p.setPen(c);
            p.drawText(labelRect, Qt::AlignCenter, m_label);
        }
    }
}
