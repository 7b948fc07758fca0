#include "CpuHog.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

CpuHog::CpuHog(int processes)
{
    if (processes <= 0)
        processes = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Die with the benchmark even if it is killed before Stop().
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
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
