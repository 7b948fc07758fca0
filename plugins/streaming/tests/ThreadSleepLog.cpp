/*
 * Puts its own nanosleep, clock_nanosleep, usleep and sleep in front of the C library's, notes the
 * requested time in the calling thread's open log and passes the call on unchanged. Open logs form
 * a stack per thread through t_log, and only the innermost one counts. They must therefore close
 * in reverse order, on the thread that opened them.
 */
#include "plugins/streaming/tests/ThreadSleepLog.h"

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace {

thread_local wchost::ThreadSleepLog* t_log = nullptr;

constexpr int64_t kNsPerSecond = 1000000000;

void Note(int64_t ns) {
    if (t_log && ns > 0) t_log->Add(ns);
}

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * kNsPerSecond + t.tv_nsec; }

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace wchost {

ThreadSleepLog::ThreadSleepLog() : m_outer(t_log) { t_log = this; }

ThreadSleepLog::~ThreadSleepLog() { t_log = m_outer; }

void ThreadSleepLog::Add(int64_t ns) {
    m_totalNs += ns;
    m_longestNs = std::max(m_longestNs, ns);
    ++m_calls;
}

}  // namespace wchost

// The library's usleep and sleep reach its nanosleep without passing here,
// so each call is counted once.
extern "C" int nanosleep(const timespec* request, timespec* remaining) {
    static const auto next = Next<int (*)(const timespec*, timespec*)>("nanosleep");
    if (request) Note(Ns(*request));
    return next(request, remaining);
}

extern "C" int clock_nanosleep(clockid_t clock, int flags, const timespec* request, timespec* remaining) {
    static const auto next = Next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
    if (request && t_log) {
        timespec now{};
        // An absolute deadline counts as the time left until it; one already past gives a negative
        // figure, which Note drops.
        if (!(flags & TIMER_ABSTIME))
            Note(Ns(*request));
        else if (clock_gettime(clock, &now) == 0)
            Note(Ns(*request) - Ns(now));
    }
    return next(clock, flags, request, remaining);
}

extern "C" int usleep(useconds_t microseconds) {
    static const auto next = Next<int (*)(useconds_t)>("usleep");
    Note(static_cast<int64_t>(microseconds) * 1000);
    return next(microseconds);
}

extern "C" unsigned int sleep(unsigned int seconds) {
    static const auto next = Next<unsigned int (*)(unsigned int)>("sleep");
    Note(static_cast<int64_t>(seconds) * kNsPerSecond);
    return next(seconds);
}
