// Press, move and release reports and the highlight states of the audio
// meters and their pair controls.
#include "ingestdesk/viewer/UvoAudioSwitch.h"

#include <QMouseEvent>

UvoAudioSwitch::UvoAudioSwitch(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and plain hovering would
    // go unreported.
    setMouseTracking(true);
}

void UvoAudioSwitch::setMeterOn(bool on)
{
    m_on = on;
    update();
}

void UvoAudioSwitch::setPressedHighlight(bool on)
{
    m_pressed = on;
    update();
}

void UvoAudioSwitch::setHoverHighlight(bool on)
{
    m_hover = on;
    update();
}

void UvoAudioSwitch::mousePressEvent(QMouseEvent *)
{
    m_inside = true;
    emit mouseDown(m_on);
    update();
}

void UvoAudioSwitch::mouseMoveEvent(QMouseEvent *event)
{
    bool inside = rect().contains(event->pos());
    // Only a crossing of the edge is reported, so moves within the switch emit nothing.
    if (inside != m_inside) {
        m_inside = inside;
        emit mouseMove(inside);
    }
    update();
}

void UvoAudioSwitch::leaveEvent(QEvent *)
{
    if (m_inside) {
        m_inside = false;
        emit mouseMove(false);
        update();
    }
}

void UvoAudioSwitch::mouseReleaseEvent(QMouseEvent *)
{
    // The report needs the old m_inside; clearing it afterwards lets the next move over the switch
    // report entry again.
    emit mouseUp(m_inside);
    m_inside = false;
    update();
}
