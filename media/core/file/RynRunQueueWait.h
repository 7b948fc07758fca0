// How long the calling thread has waited for a processor: the time it was
// ready to run while others held every processor it may use (Linux tells it
// in /proc/thread-self/schedstat). Taken out of a step's wall time it leaves
// what the step itself cost: its work and its waits for the disk, not the
// machine's load.
#pragma once

class RynRunQueueWait {
public:
    // Seconds the calling thread has waited on a run queue since it started;
    // negative when the kernel does not tell.
    static double ThreadSeconds();
};
