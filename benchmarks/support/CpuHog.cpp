#include "CpuHog.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One busy process: vfork and a shell's busy loop. A fork would share the
// benchmark's memory copy-on-write, and every page the benchmark writes after
// it (a frame pool, a ring) would cost a page fault, even after an exec.
pid_t SpawnBusyShell()
{
    const pid_t pid = vfork();
    if (pid == 0) {
        // Die with the benchmark even if it is killed before Stop().
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

}  // namespace

CpuHog::CpuHog(int processes)
{
    if (processes <= 0)
        processes = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = SpawnBusyShell();
        if (pid > 0)
            pids_.push_back(pid);
    }
}

CpuHog::~CpuHog() { Stop(); }

void CpuHog::Stop()
{
    for (pid_t pid : pids_)
        kill(pid, SIGKILL);
    for (pid_t pid : pids_)
        waitpid(pid, nullptr, 0);
    pids_.clear();
}
