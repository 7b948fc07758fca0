// How the program ends when it is told to from outside, or when something
// ends it under its own feet, without losing the take being captured.
//
// SIGTERM, SIGHUP and SIGINT: the handler only writes the signal's number
// into a pipe (all a signal handler may safely do); a socket notifier on the
// GUI thread reads it and hands it on, and the main window ends the program
// as a quit does, the capture stopped and its file finished first.
//
// exit() called while the engines run (Qt's X11 plug-in calls exit(1) when
// the connection to the display breaks, from its event processing on the
// GUI thread; Xlib's I/O error handler does the same): finishBeforeExit
// registers a handler that runs at exit, finishes every take and joins every
// engine thread (UvoTeardown), then ends the process with the status exit()
// was given, without running the rest of the exit handlers and destructors
// under threads of other libraries. A program that returns from main has
// finished everything already, and its exit goes on as usual.
#pragma once

#include <QObject>

class QSocketNotifier;

class ShellTermination : public QObject
{
    Q_OBJECT
public:
    // Catches SIGTERM, SIGHUP and SIGINT for this object's life (one per
    // process); the defaults come back when it goes.
    explicit ShellTermination(QObject *parent = nullptr);
    ~ShellTermination() override;

    // Installs the exit handler (once per process).
    static void finishBeforeExit();

    // "SIGTERM" for 15, and so on.
    static QString signalName(int signalNumber);

signals:
    // On the GUI thread, once per signal received.
    void received(int signalNumber);

private:
    void readSignals();

    QSocketNotifier *m_notifier = nullptr;
};
