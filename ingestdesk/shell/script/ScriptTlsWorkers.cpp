#include "ingestdesk/shell/script/ScriptTlsWorkers.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

// How long the program's exit waits for the handshake steps under way (each
// takes milliseconds).
constexpr int kExitWaitMs = 5000;

std::atomic<bool> g_exiting{false};

QThreadPool *pool();

// OpenSSL frees its locks and tables at exit; a step still inside it then
// crashes the program on its way out. The steps not begun are dropped and
// those under way finished first. Registered after OpenSSL's own exit
// handler (the pool starts with the first handshake, after the server's
// context), so it runs before it.
void finishStepsAtExit()
{
    g_exiting = true;
    QThreadPool *p = pool();
    p->clear();
    // Not waitForDone: that also ends the idle threads, and OpenSSL's state
    // of a thread that ends then is what a leak check finds unreachable.
    QElapsedTimer waited;
    waited.start();
    while (p->activeThreadCount() > 0 && waited.elapsed() < kExitWaitMs)
        QThread::msleep(1);
}

QThreadPool *pool()
{
    // Never destroyed: the exit handler above ends its work instead.
    static QThreadPool *const workers = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(ScriptTlsWorkers::threads());
        p->setExpiryTimeout(-1);
        std::atexit(finishStepsAtExit);
        return p;
    }();
    return workers;
}

} // namespace

int ScriptTlsWorkers::threads()
{
    // Half the processors (the GUI thread and the program's own threads
    // keep the rest), at least one, at most four.
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

void ScriptTlsWorkers::run(std::function<void()> step)
{
    if (g_exiting)
        return;
    pool()->start(std::move(step));
}
