// The deck-status poller: on a thread of its own it asks the viewer state
// for the deck's status (every fourth turn, and never while a capture runs)
// and, while the deck is online, for its position, and hands both on as
// signals. One turn every 50 ms; requestStop ends the loop within a turn.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <cstdint>

class UvoViewerState;

class UvoDeckStatus : public QObject {
    Q_OBJECT
public:
    explicit UvoDeckStatus(UvoViewerState* state);

    void start();
    void requestStop();

signals:
    void offsetUpdated(int64_t value);
    void statusUpdated(QString text, int status);
    void started();
    void finished();

public slots:
    void doWork();

private:
    bool stopRequested();

    UvoViewerState* m_state;
    bool m_stop = false;
    QMutex m_mutex;
};
