#include "ingestdesk/shell/script/ScriptTlsWorkers.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

QThreadPool *pool()
{
    // Never destroyed: a step still running at exit is not waited for.
    static QThreadPool *const workers = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(ScriptTlsWorkers::threads());
        p->setExpiryTimeout(-1);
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
    pool()->start(std::move(step));
}
