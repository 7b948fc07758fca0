// Time-code and frame-count entry: text forms, loose-entry normalisation,
// limits, and mouse jogging (the pointer is sent back to where the drag began
// when the display lets a program move it, so a drag can go on indefinitely).
#include "widgets/UvoTimeCodeEdit.h"

#include "base/common/ZAVTimeCode.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QRegExp>
#include <QRegExpValidator>
#include <QScreen>

#include <string>

namespace {

// Keeps one frame number, m_value, and shows it as text in the current display mode. A finished
// entry is normalised, parsed to frames, clamped, stored and written back in full form, while a
// sideways drag parses the shown text, steps it by one frame and announces the step. Storing a
// value and showing it are separate: setFrameValue changes only the number, and refreshText must
// follow for the field to show it. Parsing and display both depend on the time base and drop-frame
// flag, so those have to be set before either.
const char kTimeCodePattern[] = "([0-9]{1,8})([\\.;:]{1}[0-9]{0,7}){0,3}";
// Allows the field's own output, seven columns of number, a space and an F, which is exactly the
// nine characters installValidator permits.
const char kFrameCountPattern[] = "[\\ ]*[0-9]{0,7}[\\ ]*[Ff]*";

QString stripFrameCount(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('F'));
    text.remove(QLatin1Char('f'));
    return text;
}

}  // namespace

UvoTimeCodeEdit::UvoTimeCodeEdit(QWidget *parent) : QLineEdit(parent)
{
    // Done directly because setDisplayMode(0) would return at once: 0 is already the initial mode.
    installValidator(0);
    updatePlaceholder();
    connect(this, &QLineEdit::editingFinished, this, &UvoTimeCodeEdit::editingTimeCodeFinished);
    setContextMenuPolicy(Qt::PreventContextMenu);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        m_jogArea = screen->geometry();
        m_jogArea.setLeft(20);
        // Pulled in from the right edge so that the pointer leaves the area, and can be sent back,
        // before the screen edge stops it.
        m_jogArea.setRight(m_jogArea.right() - 20);
    }
}

// True on X11 only, where Qt names its platform plugin "xcb".
bool UvoTimeCodeEdit::canWarpPointer()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void UvoTimeCodeEdit::installValidator(int mode)
{
    QValidator *old = const_cast<QValidator *>(validator());
    // The field lets go of the old validator before it is deleted. setValidator does not delete
    // it, so without this each mode change would leave one more child behind until the field is
    // destroyed.
    setValidator(nullptr);
    delete old;
    if (mode == 1) {
        setValidator(new QRegExpValidator(QRegExp(QLatin1String(kFrameCountPattern), Qt::CaseSensitive), this));
        setMaxLength(9);
    } else {
        setValidator(new QRegExpValidator(QRegExp(QLatin1String(kTimeCodePattern), Qt::CaseSensitive), this));
        setMaxLength(11);
    }
}

void UvoTimeCodeEdit::setFrameValue(int value)
{
    m_value = clampFrame(value);
}

// A limit of -1 means no limit. The minimum is applied last and wins if the two cross: with
// maximum 10 and minimum 20, every value becomes 20.
int UvoTimeCodeEdit::clampFrame(int value) const
{
    if (m_maximum != -1 && value > m_maximum)
        value = m_maximum;
    if (m_minimum != -1 && value < m_minimum)
        value = m_minimum;
    return value;
}

QString UvoTimeCodeEdit::textForValue(int value) const
{
    if (m_displayMode == 1)
        return QString::asprintf("%7d F", value);
    // The base library's text wraps at 24 hours; the field shows the hours
    // in full (a jog may reach 24:59:59:29).
    const int perHour = framesPerHour();
    // Hours are split off and written separately. At 30 frames a second without drop-frame an hour
    // is 108000 frames, so 2699999 leaves 107999, shown as 00:59:59:29, and the leading 00 is
    // replaced by 24. Drop-frame works too, since its hours are all equally long.
    const int v = qMax(0, value);
    std::string text;
    ZAVTimeCode(static_cast<uint32_t>(perHour > 0 ? v % perHour : v)).QueryString(text, m_timeBase, m_dropFrame);
    QString out = QString::fromStdString(text);
    if (perHour > 0 && out.size() >= 2)
        out.replace(0, 2, QString::asprintf("%02d", v / perHour));
    return out;
}

// Found by parsing one hour with the current settings, so it follows the time base and drop-frame
// flag. Callers test for a positive result before dividing by it.
int UvoTimeCodeEdit::framesPerHour() const
{
    return timeCodeFramesOf(m_dropFrame ? QStringLiteral("01:00:00;00") : QStringLiteral("01:00:00:00"));
}

// Unchanged text is not set again, so no textChanged is sent for it. When silent, the earlier
// blocking state is restored rather than cleared, which keeps a caller's own blockSignals in
// force.
void UvoTimeCodeEdit::refreshText(bool silent)
{
    const QString t = textForValue(m_value);
    if (t == text())
        return;
    const bool was = silent ? blockSignals(true) : signalsBlocked();
    setText(t);
    if (silent)
        blockSignals(was);
}

void UvoTimeCodeEdit::setDisplayMode(int mode, bool silent)
{
    if (mode == m_displayMode)
        return;
    // The new length limit may cut the old text short. That does no harm, because the text is
    // rebuilt from m_value below, once m_displayMode holds the new mode.
    installValidator(mode);
    m_displayMode = mode;
    refreshText(silent);
    updatePlaceholder();
    update();
}

void UvoTimeCodeEdit::updatePlaceholder()
{
    if (m_displayMode == 1)
        setPlaceholderText(QStringLiteral("0 F"));
    else
        setPlaceholderText(m_dropFrame ? QStringLiteral("00:00:00;00") : QStringLiteral("00:00:00:00"));
}

// Empty or unreadable text counts as 0 frames.
int UvoTimeCodeEdit::frameCountOf(const QString &text) const
{
    bool ok = false;
    int n = stripFrameCount(text).toInt(&ok);
    return ok ? n : 0;
}

int UvoTimeCodeEdit::timeCodeFramesOf(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    return static_cast<int>(ZAVTimeCode(utf8.constData(), m_timeBase, m_dropFrame, true).GetFrame());
}

int UvoTimeCodeEdit::framesFromText(const QString &text) const
{
    return m_displayMode == 1 ? frameCountOf(text) : timeCodeFramesOf(text);
}

QString UvoTimeCodeEdit::normalisedTimeCode(const QString &entry) const
{
    QString t = entry;
    // Eight bare digits are split into pairs, so "01020304" becomes "01:02:03:04". Inserting from
    // the right keeps the earlier positions valid.
    if (t.size() == 8 && QRegExp(QStringLiteral("[0-9]{8}")).indexIn(t) != -1) {
        t.insert(6, QLatin1Char(':'));
        t.insert(4, QLatin1Char(':'));
        t.insert(2, QLatin1Char(':'));
    }
    t.replace(QLatin1Char(' '), QLatin1Char(':'));
    t.replace(QLatin1Char(';'), QLatin1Char(':'));
    t.replace(QLatin1Char('.'), QLatin1Char(':'));
    QStringList parts = t.split(QLatin1Char(':'));
    // Empty parts become "00" and single digits gain a zero: "1:::5" becomes "01:00:00:05". Longer
    // parts are kept as typed.
    for (QString &p : parts) {
        if (p.isEmpty())
            p = QStringLiteral("00");
        else if (p.size() == 1)
            p.prepend(QLatin1Char('0'));
    }
    const QString s = m_dropFrame ? QStringLiteral(";") : QStringLiteral(":");
    switch (parts.size()) {
    case 1: return parts[0];
    case 2: return parts[0] + s + parts[1];
    case 3: return parts[0] + QLatin1Char(':') + parts[1] + s + parts[2];
    case 4: return parts[0] + QLatin1Char(':') + parts[1] + QLatin1Char(':') + parts[2] + s + parts[3];
    default: return QString();
    }
}

void UvoTimeCodeEdit::editingTimeCodeFinished()
{
    int n;
    if (m_displayMode == 1) {
        n = frameCountOf(text());
        if (m_maximum != -1 && n > m_maximum)
            n = m_maximum;
        if (n < 0)
            n = 0;
        if (m_minimum != -1 && n < m_minimum)
            n = m_minimum;
    } else {
        n = clampFrame(timeCodeFramesOf(normalisedTimeCode(text())));
    }
    // Stored first, because refreshText builds the text from it. A textChanged follows only if the
    // tidied text differs from what was typed.
    m_value = n;
    refreshText(false);
}

void UvoTimeCodeEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit editingStarted();
}

void UvoTimeCodeEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The press point is where the pointer returns to; the last point is what each move is
        // measured from. Both are global, as QCursor::setPos needs.
        m_pressPoint = m_lastPoint = event->globalPos();
        setCursor(Qt::SizeHorCursor);
    }
    QLineEdit::mousePressEvent(event);
}

void UvoTimeCodeEdit::mouseMoveEvent(QMouseEvent *event)
{
    if (!isEnabled() || !m_jogEnabled) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(Qt::ArrowCursor);
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    setCursor(Qt::BlankCursor);
    const int x = event->globalPos().x();
    // Moves of one pixel are ignored without updating the last point, so slow movement adds up:
    // from 100, a move to 101 does nothing and 102 makes a step. Each accepted event is one frame,
    // however far the pointer went.
    if (qAbs(x - m_lastPoint.x()) <= 1)
        return;

    int c;
    int delta;
    if (m_lastPoint.x() < x) {
        if (m_displayMode == 1) {
            c = frameCountOf(text()) + 1;
            if (m_maximum != -1 && c > m_maximum)
                c = m_maximum;
            delta = 1;
        } else {
            const int t = timeCodeFramesOf(text());
            const int perHour = framesPerHour();
            // Stops at the last frame of hour 24. At 108000 frames an hour, t = 2699999 would
            // reach 25 hours, so it stays and no step is announced.
            if (perHour > 0 && (t + 1) / perHour >= 25) {
                c = t;
                delta = 0;
            } else {
                c = t + 1;
                delta = 1;
            }
            if (m_maximum != -1 && c > m_maximum)
                c = m_maximum;
        }
    } else {
        if (m_displayMode == 1) {
            // At 0 the count stays at 0 and delta is 0, so no signal is sent.
            const int d = frameCountOf(text()) - 1;
            c = qMax(0, d);
            delta = d >= 0 ? -1 : 0;
        } else {
            const int t = timeCodeFramesOf(text());
            c = t > 0 ? t - 1 : t;
            delta = t > 0 ? -1 : 0;
        }
    }
    setFrameValue(c);
    refreshText(false);
    m_lastPoint = event->globalPos();
    // Where the display cannot move the pointer, the drag simply goes on
    // from wherever the pointer is.
    if (!m_jogArea.contains(m_lastPoint) && canWarpPointer()) {
        // Set before the pointer is moved, so the move event caused by the jump measures no
        // distance and is not taken for a step.
        m_lastPoint = m_pressPoint;
        QCursor::setPos(m_pressPoint);
    }
    // Sent after the value and text are updated, so a receiver reading frameValue sees the new
    // one.
    if (delta != 0)
        emit adjustedFramesBy(delta);
}

void UvoTimeCodeEdit::mouseReleaseEvent(QMouseEvent *event)
{
    setCursor(Qt::ArrowCursor);
    if (event->button() == Qt::LeftButton && canWarpPointer())
        QCursor::setPos(m_pressPoint);
    // An editable field sends textChanged on every release, even when the text is the same, so
    // listeners get the final text after a drag.
    if (!isReadOnly())
        emit textChanged(text());
    QLineEdit::mouseReleaseEvent(event);
}
