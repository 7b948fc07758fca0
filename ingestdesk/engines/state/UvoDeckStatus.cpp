// The deck-status poller's loop. Results leave only through signals; the
// receivers either take them through queued connections or store them in
// atomics (as the transport and dashboard do).
#include "ingestdesk/engines/state/UvoDeckStatus.h"

#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "ingestdesk/engines/state/UvoViewerState.h"
#include "media/core/RynDataControl.h"
#include "media/core/data/RynDataProtocolStatus.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QTimer>

// Polls the deck in doWork, which runs until requestStop sets the flag both sides reach under
// m_mutex. start clears that flag before it emits started, so a stopped poller can be started
// again. Each turn may read the status, then the position while the deck is online, and sends both
// out as signals. finished is emitted on both ways out of doWork, even when the stop came before
// the first turn.
UvoDeckStatus::UvoDeckStatus(UvoViewerState* state) : QObject(nullptr), m_state(state) {}

void UvoDeckStatus::start()
{
    {
        QMutexLocker hold(&m_mutex);
        m_stop = false;
    }
    emit started();
}

void UvoDeckStatus::requestStop()
{
    QMutexLocker hold(&m_mutex);
    m_stop = true;
}

bool UvoDeckStatus::stopRequested()
{
    QMutexLocker hold(&m_mutex);
    return m_stop;
}

void UvoDeckStatus::doWork()
{
    if (stopRequested()) {
        emit finished();
        return;
    }
    int64_t turn = 0;
    int64_t lastOffset = -1;
    for (;;) {
        // turn starts at 0, so the status is asked for at once and then on turns 4, 8 and so on,
        // about every 200 ms. Captures hold back this part alone; the position below is still
        // read.
        if (!UvoDataSingleton::isCapturing() && !UvoDataSingleton::isDeckCaptureActive() && turn % 4 == 0) {
            RynDataControl status(RynDataControl::kCommand, RynDataControl::kStatus);
            const int r = m_state->Read(&status);
            const int code = r == kRynNotSupported ? 3 : int(status.Get64(RynDataControl::kMode));
            const QString text = r == kRynNotSupported
                                     ? QString()
                                     : QString::fromStdString(status.GetPath(RynDataControl::kPath).GetUtf8());
            emit statusUpdated(text, code);
        }
        if (m_state->vtrOnline.load()) {
            RynDataProtocolStatus protocol;
            m_state->Query(&protocol);
            ZAVTimeBase deckRate;
            protocol.QueryTypeTimeBase(RynDataProtocolStatus::kDeckRate, &deckRate);
            RynDataControl position(RynDataControl::kCommand, RynDataControl::kTell);
            position.SetTimeBase(RynDataControl::kTimeBase, &deckRate);
            position.SetType64(RynDataControl::kSpeed, 0);
            // A failed read sends the last value again, already doubled where that applied, or -1
            // if no read has worked yet.
            int64_t offset = lastOffset;
            if (m_state->Read(&position) == 0) {
                // The low 32 bits are taken as signed: 0xFFFFFFFF becomes -1.
                offset = int64_t(int32_t(position.Get64(RynDataControl::kArgument)));
                const int64_t deckFps =
                    deckRate.GetFrameDuration() ? deckRate.GetFrameTimeScale() / deckRate.GetFrameDuration() : 0;
                // Whole division makes 30000/1001 count as 29 and 60000/1001 as 59. With a 29 deck
                // and a 59 mode, deck frame 100 becomes 200 in the mode's frames.
                if (deckFps <= 30 && m_state->currentModeRate() >= 31)
                    offset *= 2;
            }
            emit offsetUpdated(offset);
            lastOffset = offset;
        }
        // The wait runs a local event loop, so events queued for this thread are still handled
        // during the 50 ms.
        QEventLoop wait;
        QTimer::singleShot(50, &wait, &QEventLoop::quit);
        wait.exec();
        ++turn;
        if (stopRequested())
            break;
    }
    emit finished();
}
