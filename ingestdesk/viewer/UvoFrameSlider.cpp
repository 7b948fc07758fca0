// Timeline slider: mark and playhead geometry, painting over the standard
// slider, and mouse handling that previews a dragged mark's frame and returns
// to the playhead afterwards. Transport keys go to the parent.
#include "ingestdesk/viewer/UvoFrameSlider.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

// The four pictures that paintEvent() lays over the standard slider; images() hands out the one
// shared set.
struct TimelineImages {
    QPixmap in, out, handle, area;
};

// Loaded once for the whole process, on the first paint.
const TimelineImages &images()
{
    // A function-local static is built at the first call. A file-level one would be built before
    // main(), when no QGuiApplication exists yet, and QPixmap needs one.
    static const TimelineImages i{
        QPixmap(QStringLiteral(":/zavapp/media/slate/timeline-inpoint.png")),
        QPixmap(QStringLiteral(":/zavapp/media/slate/timeline-outpoint.png")),
        QPixmap(QStringLiteral(":/zavapp/media/slate/timeline-handle.png")),
        QPixmap(QStringLiteral(":/zavapp/media/slate/timeline-active-area.png")),
    };
    return i;
}

}  // namespace

UvoFrameSlider::UvoFrameSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setStyleSheet(QStringLiteral("UvoFrameSlider {margin-left:8px;margin-right:8px;}"));
    setTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

// Pixels the position can travel. A contents rectangle 527 wide gives 526 - 11 - 15 = 500. In a
// very narrow widget the result is negative, so both callers clamp it to 0.
int UvoFrameSlider::span() const
{
    const QRect cr = contentsRect();
    return cr.right() - cr.left() - m_markWidth - 15;
}

// Maps a frame to a pixel offset within span(), without the left margin: in a range of 0 to 1000
// over 500 pixels, frame 250 gives 125. The inverse, valueAtPosition(), must use the same span.
int UvoFrameSlider::positionOf(int value) const
{
    return QStyle::sliderPositionFromValue(minimum(), maximum(), value, qMax(0, span()), false);
}

QRect UvoFrameSlider::inMarkRect() const
{
    const QRect cr = contentsRect();
    // With a mark width of 11 this is the position - 5 + 8, so a mark at position 125 covers x 128
    // to 138.
    const int left = positionOf(m_inPoint) - m_markWidth / 2 + 8;
    return QRect(QPoint(left, 8), QPoint(left + m_markWidth - 1, (cr.bottom() - cr.top()) - 8));
}

QRect UvoFrameSlider::outMarkRect() const
{
    // The extra mark width puts the out mark to the right of the in mark even when both stand on
    // one frame: 128 to 138 and 139 to 149. Neither then covers the other, and both can be
    // grabbed.
    return inMarkRect().translated(positionOf(m_outPoint) - positionOf(m_inPoint) + m_markWidth, 0);
}

int UvoFrameSlider::valueAtPosition(int x) const
{
    // With the current widths this is x - 18, so x = 118 gives 100, which is frame 200 in a range
    // of 0 to 1000 over 500 pixels.
    int p = x - m_markWidth - m_handleWidth / 2 + 1;
    const int s = qMax(0, span());
    // Anything less than a mark width from the start snaps to the first frame, which makes that
    // frame easy to hit.
    if (p < m_markWidth)
        p = 0;
    if (p > s)
        p = s;
    return QStyle::sliderValueFromPosition(minimum(), maximum(), p, s, false);
}

// Hides the base slot, which is not virtual: a call through a QSlider pointer skips the mark
// handling below. Negative marks are filled in only when the value really changes.
void UvoFrameSlider::setValue(int val)
{
    if (val == value())
        return;
    QSlider::setValue(val);
    if (m_inPoint < 0)
        m_inPoint = 0;
    if (m_outPoint < 0)
        m_outPoint = maximum();
}

void UvoFrameSlider::setValueSparingly(int val)
{
    // While the user holds the playhead, values from elsewhere are dropped so that it does not
    // jump away from the pointer. Dragging a mark does not block them.
    if (m_draggingPlayhead)
        return;
    setValue(val);
}

void UvoFrameSlider::setMarks(int in, int out)
{
    const int lo = minimum(), hi = maximum();
    // -1 stands for an unset mark, which then falls on that end of the range.
    if (in == -1)
        in = lo;
    if (out == -1)
        out = hi;
    // The out mark is clamped first because it is the upper limit for the in mark. In a range of 0
    // to 100, in 80 and out 50 become 50 and 50.
    out = qBound(lo, out, hi);
    in = qBound(lo, in, out);
    m_inPoint = in;
    m_outPoint = out;
    update();
}

void UvoFrameSlider::setRangeAndMarks(int mediaIn, int mediaOut, int markIn, int markOut)
{
    const int lo = qMax(0, mediaIn);
    const int hi = qMax(lo, mediaOut);
    // The range must be set before the marks, since setMarks() clamps to it. Media limits of -1
    // and -1 become the range 0 to 0.
    setRange(lo, hi);
    setMarks(markIn, markOut);
}

void UvoFrameSlider::setHandleVisible(bool visible)
{
    m_handleShown = visible;
    update();
}

void UvoFrameSlider::setMarksVisible(bool visible)
{
    m_marksShown = visible;
    update();
}

void UvoFrameSlider::setInPoint(int frame)
{
    // Taken as given, without a check against the range or the other mark; the next paint that
    // shows marks clamps it to the range.
    m_inPoint = frame;
    update();
}

void UvoFrameSlider::setOutPoint(int frame)
{
    m_outPoint = frame;
    update();
}

void UvoFrameSlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    const TimelineImages &img = images();
    QPainter p(this);
    const QRect cr = contentsRect();
    const int markY = (cr.height() - img.in.height()) / 2 + 1;
    const int areaY = (cr.height() - img.area.height()) / 2;

    if (m_marksShown) {
        // A range of 0 to 0 has nothing to mark. The return leaves out the playhead image as well.
        if (minimum() == 0 && maximum() == 0)
            return;
        // The clamped marks are written back to the members, so painting can change what inPoint()
        // and outPoint() return.
        m_inPoint = qBound(minimum(), m_inPoint, maximum());
        m_outPoint = qBound(minimum(), m_outPoint, maximum());
        const QRect in = inMarkRect(), out = outMarkRect();
        const int areaLeft = in.right() + 1, areaRight = out.left() - 1;
        if (areaRight >= areaLeft)
            p.drawPixmap(QRect(areaLeft, areaY, areaRight - areaLeft + 1, img.area.height()), img.area);
        p.drawPixmap(in.left(), markY, img.in);
        p.drawPixmap(out.left(), markY, img.out);
    }
    if (m_handleShown) {
        // During a mark drag the playhead image stays at the frame it had before, even if the
        // slider's value follows the preview; -1 means no mark is being dragged.
        int v = m_valueBeforeDrag != -1 ? m_valueBeforeDrag : value();
        v = qBound(minimum(), v, maximum());
        p.drawPixmap(positionOf(v) + 7, -2, img.handle);
    }
}

void UvoFrameSlider::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    // The base handler is not called, so the slider's own dragging never starts. The marks are
    // tested before the playhead, and pressing one stores the value that the release returns to.
    if (inMarkRect().contains(pos)) {
        m_draggingIn = true;
        m_valueBeforeDrag = value();
    } else if (outMarkRect().contains(pos)) {
        m_draggingOut = true;
        m_valueBeforeDrag = value();
    } else {
        m_draggingPlayhead = true;
        emit sliderPressed();
        const int v = valueAtPosition(pos.x());
        if (v != value()) {
            setValue(v);
            update();
            emit jumpedToFrame(v);
        }
    }
}

void UvoFrameSlider::dragTo(int x)
{
    int v = valueAtPosition(x);
    if (m_draggingIn) {
        if (v != m_inPoint) {
            // Each mark stops at the other one, which keeps in <= out throughout a drag.
            v = qMin(v, m_outPoint);
            m_inPoint = v;
            update();
            // True says the drag is still going on; mouseReleaseEvent() sends the final frame with
            // false.
            emit inPointChanged(v, true);
            emit jumpedToFrame(v);
        }
    } else if (m_draggingOut) {
        if (v != m_outPoint) {
            v = qMax(v, m_inPoint);
            m_outPoint = v;
            update();
            emit outPointChanged(v, true);
            emit jumpedToFrame(v);
        }
    } else if (m_draggingPlayhead) {
        if (v != value()) {
            setValue(v);
            update();
            emit jumpedToFrame(v);
        }
    }
}

void UvoFrameSlider::mouseMoveEvent(QMouseEvent *event)
{
    dragTo(event->pos().x());
}

void UvoFrameSlider::mouseReleaseEvent(QMouseEvent *event)
{
    // The last pointer position is applied first, so the mark reported below is the final one.
    dragTo(event->pos().x());
    if (m_draggingIn || m_draggingOut) {
        const int before = m_valueBeforeDrag;
        setValue(before);
        update();
        if (m_draggingIn)
            emit inPointChanged(m_inPoint, false);
        else
            emit outPointChanged(m_outPoint, false);
        // Sent before m_valueBeforeDrag is reset, so a receiver can still ask valueBeforeDrag().
        emit jumpedToFrame(before);
        m_valueBeforeDrag = -1;
    }
    emit sliderReleased();
    // The flags fall only after sliderReleased, so setValueSparingly() still ignores values set by
    // its receivers after a playhead drag.
    m_draggingPlayhead = m_draggingIn = m_draggingOut = false;
}

bool UvoFrameSlider::isViewerKey(int key)
{
    switch (key) {
    case Qt::Key_Space: case Qt::Key_Escape: case Qt::Key_I: case Qt::Key_J: case Qt::Key_K:
    case Qt::Key_L: case Qt::Key_O: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_Left:
    case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

void UvoFrameSlider::keyPressEvent(QKeyEvent *event)
{
    // Keys outside the list keep the slider's own behaviour. The listed ones, arrows and paging
    // among them, would otherwise move the slider, so they go straight to the parent.
    if (!isViewerKey(event->key())) {
        QSlider::keyPressEvent(event);
        return;
    }
    if (QWidget *p = parentWidget())
        QCoreApplication::sendEvent(p, event);
    else
        event->ignore();
}

void UvoFrameSlider::keyReleaseEvent(QKeyEvent *event)
{
    if (!isViewerKey(event->key())) {
        QSlider::keyReleaseEvent(event);
        return;
    }
    if (QWidget *p = parentWidget())
        QCoreApplication::sendEvent(p, event);
    else
        event->ignore();
}
