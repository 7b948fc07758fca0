// The viewer's keyboard: one table of keys to transport actions, and the
// held-key record that lets J and L step single frames while K is down.
#include "ingestdesk/viewer/UvoViewer.h"

#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "ingestdesk/viewer/UvoTransport.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

// Zero and Key_unknown name no particular key, so recording them would let unrelated keys share
// one entry in m_heldKeys.
bool recordable(int key)
{
    return key != 0 && key != Qt::Key_unknown;
}

} // namespace

// The switch acts first and the key is recorded as held afterwards, so an action sees the keys
// that went down before this one. Keys with a case here stay accepted, even when their condition
// fails.
void UvoViewer::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    UvoTransport *t = m_transport;
    switch (key) {
    case Qt::Key_Space: t->playPause(); break;
    case Qt::Key_D: t->clearInPoint(); break;
    case Qt::Key_F: t->clearOutPoint(); break;
    case Qt::Key_G: t->clearInOutPoint(); break;
    case Qt::Key_I: shift ? t->gotoInPoint() : t->markInPoint(); break;
    case Qt::Key_O: shift ? t->gotoOutPoint() : t->markOutPoint(); break;
    case Qt::Key_J:
        // With K down, which has already paused the transport, J moves one frame back; without K
        // it calls back().
        if (isKeyHeld(Qt::Key_K))
            t->stepFrame(-1);
        else
            t->back();
        break;
    case Qt::Key_K: t->pause(); break;
    case Qt::Key_L:
        if (isKeyHeld(Qt::Key_K))
            t->stepFrame(1);
        else
            t->forward();
        break;
    case Qt::Key_Up: t->stepFrame(-1); break;
    case Qt::Key_Down: t->stepFrame(1); break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = key == Qt::Key_Left;
        if (shift) {
            t->play();
            // Zeroed between play() and back() or forward(), so neither starts with a shuttle
            // speed left from before.
            m_viewerState->shuttleSpeedValue = 0;
            left ? t->back() : t->forward();
        } else {
            t->stepFrame(left ? -1 : 1);
        }
        break;
    }
    case Qt::Key_Home: t->gotoFrame(0); break;
    case Qt::Key_End: t->gotoFrame(t->outPoint()); break;
    // Held at frame 0: from frame 4, 4 - 10 = -6 becomes 0. Page Down sets no upper limit here.
    case Qt::Key_PageUp: t->gotoFrame(std::max(t->currentFrame() - 10, 0)); break;
    case Qt::Key_PageDown: t->gotoFrame(std::max(t->currentFrame() + 10, 0)); break;
    case Qt::Key_R:
        if (ctrl && !UvoDataSingleton::isCapturing() && mode() == UvoViewerState::kCapture)
            t->crashRecord();
        break;
    case Qt::Key_Escape: stop(QString()); break;
    default: QWidget::keyPressEvent(event); break;
    }
    if (recordable(key))
        m_heldKeys.insert(key, true);
}

// The entry is set to false, not removed; isKeyHeld() answers the same for both.
void UvoViewer::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event);
    const int key = event->key();
    if (recordable(key))
        m_heldKeys.insert(key, false);
}
