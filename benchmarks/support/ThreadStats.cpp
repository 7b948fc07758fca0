/*
 * Reads per-thread figures for the current process from /proc/self/task and adds them up under
 * each thread's name. A caller takes one snapshot before a run and one after with
 * ThreadStatsByName, subtracts them with ThreadStatsSince and can total a family of names with
 * CpuOfPrefix. SchedulingOf walks the same task list, while LoadAverage1 reads a machine-wide
 * figure. Nothing is kept between calls, so a thread that ends before a snapshot is absent from
 * it.
 */
#include "ThreadStats.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// The fields of /proc/<pid>/task/<tid>/stat after the name (field 3 on).
std::vector<std::string> StatFields(const std::string& task)
{
    std::ifstream in(task + "/stat");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> fields;
    // A thread name may itself hold spaces or ')', so splitting starts after the last ')'. In "12
    // (a b) S 1" the first element is "S", which puts field N of the line at index N - 3.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return fields;
    std::istringstream rest(line.substr(close + 2));
    std::string f;
    while (rest >> f)
        fields.push_back(f);
    return fields;
}

double VoluntarySwitches(const std::string& task)
{
    std::ifstream in(task + "/status");
    // Matched at the start of the line, because "nonvoluntary_ctxt_switches:" contains the same
    // text.
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::atof(line.c_str() + key.size());
    return 0;
}

std::string NameOf(const std::string& task)
{
    std::ifstream in(task + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

template <typename F>
void ForEachTask(F f)
{
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            f(std::string("/proc/self/task/") + e->d_name);
    closedir(d);
}

}  // namespace

std::map<std::string, ThreadStats> ThreadStatsByName()
{
    std::map<std::string, ThreadStats> out;
    const double tick = double(sysconf(_SC_CLK_TCK));
    ForEachTask([&](const std::string& task) {
        // A thread that exits during the walk gives no fields and is skipped before its name can
        // create an entry. The highest index read is 15 - 3 = 12, hence at least 13 elements.
        const std::vector<std::string> f = StatFields(task);
        // Fields 10 (minflt), 14 (utime), 15 (stime), counted from 3.
        if (f.size() < 13)
            return;
        ThreadStats& s = out[NameOf(task)];
        s.minorFaults += std::atof(f[10 - 3].c_str());
        // Both times are in clock ticks: at 100 ticks per second, 250 user and 50 system ticks add
        // 3 seconds.
        s.cpuSeconds += (std::atof(f[14 - 3].c_str()) + std::atof(f[15 - 3].c_str())) / tick;
        s.waits += VoluntarySwitches(task);
    });
    return out;
}

std::map<std::string, ThreadStats> ThreadStatsSince(const std::map<std::string, ThreadStats>& before,
                                                    const std::map<std::string, ThreadStats>& after)
{
    std::map<std::string, ThreadStats> out;
    // A name found only in `after` keeps its full totals; one found only in `before` is dropped.
    for (const auto& kv : after) {
        ThreadStats d = kv.second;
        auto it = before.find(kv.first);
        if (it != before.end()) {
            d.cpuSeconds -= it->second.cpuSeconds;
            d.minorFaults -= it->second.minorFaults;
            d.waits -= it->second.waits;
        }
        out[kv.first] = d;
    }
    return out;
}

double CpuOfPrefix(const std::map<std::string, ThreadStats>& stats, const std::string& prefix)
{
    double sum = 0;
    for (const auto& kv : stats)
        if (kv.first.compare(0, prefix.size(), prefix) == 0)
            sum += kv.second.cpuSeconds;
    return sum;
}

std::string SchedulingOf(const std::string& name)
{
    std::string out;
    ForEachTask([&](const std::string& task) {
        // ForEachTask cannot be stopped early, so a filled `out` marks the thread as found and
        // later tasks return at once.
        if (!out.empty() || NameOf(task) != name)
            return;
        const std::vector<std::string> f = StatFields(task);
        // Fields 19 (nice), 40 (rt_priority), 41 (policy).
        if (f.size() < 39)
            return;
        const int nice = std::atoi(f[19 - 3].c_str()), priority = std::atoi(f[40 - 3].c_str()),
                  policy = std::atoi(f[41 - 3].c_str());
        // On Linux policy 1 is SCHED_FIFO and 2 is SCHED_RR; every other policy is described by
        // its nice value alone.
        if (policy == 1)
            out = "SCHED_FIFO " + std::to_string(priority);
        else if (policy == 2)
            out = "SCHED_RR " + std::to_string(priority);
        else if (nice != 0)
            out = "nice " + std::to_string(nice);
        else
            out = "normal";
    });
    return out;
}

double LoadAverage1()
{
    std::ifstream in("/proc/loadavg");
    double v = 0;
    in >> v;
    return v;
}
