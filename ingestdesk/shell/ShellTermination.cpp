// Termination signals onto the GUI thread, and the exit handler that
// finishes the takes first (see the header).
#include "ingestdesk/shell/ShellTermination.h"

#include "ingestdesk/engines/state/UvoTeardown.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written by the signal handler, read on the GUI thread.
int gSignalPipe[2] = {-1, -1};

void onTerminationSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds signals the GUI thread has yet to read.
    if (::write(gSignalPipe[1], &number, 1) < 0) {
    }
    errno = saved;
}

void finishTakesAtExit(int status, void *)
{
    // Returned from main: everything is finished and closed already.
    if (!UvoTeardown::pending())
        return;
    std::fprintf(stderr, "ingestdesk: ending (exit status %d) while captures or playout run: finishing them first\n",
                 status);
    UvoTeardown::finishAll();
    std::fprintf(stderr, "ingestdesk: every take is finished and every engine stopped; ending\n");
    std::fflush(nullptr);
    // What remains would be torn down under threads of other libraries.
    _exit(status);
}

} // namespace

ShellTermination::ShellTermination(QObject *parent) : QObject(parent)
{
    if (gSignalPipe[0] >= 0 || ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "ingestdesk: termination signals are not caught: %s\n",
                     gSignalPipe[0] >= 0 ? "already caught" : std::strerror(errno));
        return;
    }
    m_notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShellTermination::readSignals);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted calls of the engines' threads go on.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

ShellTermination::~ShellTermination()
{
    if (!m_notifier)
        return;
    for (int s : kSignals)
        std::signal(s, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
}

void ShellTermination::readSignals()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(gSignalPipe[0], numbers, sizeof numbers);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit received(numbers[i]);
    }
}

void ShellTermination::finishBeforeExit()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (on_exit(finishTakesAtExit, nullptr) != 0)
        std::fprintf(stderr, "ingestdesk: no exit handler: a take may be left unfinished if the program is ended "
                             "under it\n");
}

QString ShellTermination::signalName(int signalNumber)
{
    const char *abbreviation = sigabbrev_np(signalNumber);
    return abbreviation ? QStringLiteral("SIG%1").arg(QLatin1String(abbreviation))
                        : QStringLiteral("signal %1").arg(signalNumber);
}
