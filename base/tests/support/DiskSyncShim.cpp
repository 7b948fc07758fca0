// A slow disk for tests: fdatasync and fsync wait ZAV_SYNC_DELAY_US
// microseconds before they sync, as on a busy disk (only for the files whose
// path holds ZAV_SYNC_DELAY_MATCH, when that is set), and each call is
// counted in the file ZAV_SYNC_LOG ("main" or "other" for the thread that
// made it, the thread id, the file synced, the time of day in seconds).
// Without the variables both calls are the system's own. Linked into a test
// program, or preloaded (LD_PRELOAD) into a program a test starts.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using SyncFn = int (*)(int);

SyncFn Next(const char* name) {
    return reinterpret_cast<SyncFn>(dlsym(RTLD_NEXT, name));
}

// The path of the file behind a descriptor ("" when unknown).
void Target(int fd, char* target, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, size - 1);
    target[n > 0 ? n : 0] = '\0';
}

void Wait(const char* target) {
    const char* v = std::getenv("ZAV_SYNC_DELAY_US");
    const long us = v ? std::atol(v) : 0;
    if (us <= 0) return;
    const char* only = std::getenv("ZAV_SYNC_DELAY_MATCH");
    if (only && *only && !std::strstr(target, only)) return;
    timespec t{us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0) {
    }
}

void Log(const char* target) {
    const char* path = std::getenv("ZAV_SYNC_LOG");
    if (!path || !*path) return;
    const long tid = syscall(SYS_gettid);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char line[700];
    const int len = std::snprintf(line, sizeof line, "%s %ld %s %lld.%03ld\n", tid == getpid() ? "main" : "other", tid,
                                  target, static_cast<long long>(now.tv_sec), now.tv_nsec / 1000000);
    // One write of a whole line with O_APPEND: lines of threads and
    // processes never mix.
    const int out = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out < 0) return;
    if (len > 0) (void)!write(out, line, size_t(len < int(sizeof line) ? len : int(sizeof line) - 1));
    close(out);
}

}  // namespace

extern "C" int fdatasync(int fd) {
    static const SyncFn next = Next("fdatasync");
    char target[512];
    Target(fd, target, sizeof target);
    Log(target);
    Wait(target);
    return next ? next(fd) : int(syscall(SYS_fdatasync, fd));
}

extern "C" int fsync(int fd) {
    static const SyncFn next = Next("fsync");
    char target[512];
    Target(fd, target, sizeof target);
    Log(target);
    Wait(target);
    return next ? next(fd) : int(syscall(SYS_fsync, fd));
}
