// The second of the three numbers in the thread's schedstat (time on a
// processor, time waiting on a run queue, timeslices), in nanoseconds.
#include "media/core/file/RynRunQueueWait.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

double RynRunQueueWait::ThreadSeconds()
{
    constexpr double kSecondsPerNanosecond = 1e-9;
    // Opened at each call (a few times a snapshot): a descriptor kept open
    // would, in a forked child, still tell of its parent's thread.
    const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[96];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return -1;
    text[got] = '\0';
    unsigned long long running = 0, waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2)
        return -1;
    return static_cast<double>(waiting) * kSecondsPerNanosecond;
}
