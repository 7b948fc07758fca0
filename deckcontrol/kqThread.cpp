// Threads over pthreads, with exit codes and handles that can be closed while
// the thread still runs.
#include "deckcontrol/kqThread.h"

#include "deckcontrol/kqLog.h"

#include <atomic>
#include <cerrno>
#include <limits.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <unistd.h>

namespace {

// Runs threads whose handle is the address of a heap record listed in a registry. The record has
// two references, the handle's and the thread's, and is deleted by whichever of kqOSCloseHandle
// and the thread's end comes later. Functions that take a handle look it up in the registry first,
// so an unlisted one is refused instead of dereferenced. A pthread is joined or detached at most
// once, which joined records under joinLock.
struct ThreadRecord {
    pthread_t tid{};
    kqThreadProc proc = nullptr;
    void* argument = nullptr;
    std::atomic<bool> running{true};
    std::atomic<uint32_t> exitCode{KQ_STILL_ACTIVE};
    std::atomic<int> refs{2}; // the handle and the thread
    std::atomic<int32_t> priority{0};
    std::mutex joinLock;
    bool joined = false;
};

std::mutex gRegistryLock;
std::set<ThreadRecord*>& registry()
{
    // Never deleted, so threads still running at process exit can use it after static destructors
    // have run.
    static auto* r = new std::set<ThreadRecord*>;
    return *r;
}
std::atomic<uint32_t> gNextId{1};
thread_local ThreadRecord* tCurrent = nullptr;

void release(ThreadRecord* r)
{
    if (r->refs.fetch_sub(1) == 1)
        delete r;
}

// Compares the address only. The result holds no reference, so the handle must stay open while it
// is used.
ThreadRecord* lookup(kqHandle h)
{
    std::lock_guard<std::mutex> g(gRegistryLock);
    auto* r = reinterpret_cast<ThreadRecord*>(h);
    return registry().count(r) ? r : nullptr;
}

// Ends the thread's share of the record; also runs when kqThreadEnd unwinds.
struct ThreadExit {
    ThreadRecord* r;
    ~ThreadExit()
    {
        // Cleared before release, which may delete the record.
        r->running.store(false);
        release(r);
    }
};

void* threadMain(void* p)
{
    auto* r = static_cast<ThreadRecord*>(p);
    tCurrent = r;
    // Set up before proc runs, so both a plain return and pthread_exit reach its destructor. The
    // exit code is stored before running turns false, so a reader that sees the thread ended gets
    // its final code.
    ThreadExit exit{r};
    uint32_t code = r->proc(r->argument);
    r->exitCode.store(code);
    return nullptr;
}

} // namespace

const char* kqThreadErrorText(int error)
{
    switch (error) {
    case EAGAIN: return "\nCreate Thread Error - Too many threads";
    case EINVAL: return "\nCreate Thread Error - Invalid Argument or stack size";
    case EACCES: return "\nCreate Thread Error - Insufficentt resources";
    case ENOMEM: return "\nCreate Thread Error - ENOMEM";
    default: return "\nCreate Thread Error - Unknown Error";
    }
}

kqHandle kqThread(void* /*security*/, uint32_t stackSize, kqThreadProc start, void* argument,
                  uint32_t /*creationFlags*/, uint32_t* threadId, const char* /*name*/)
{
    // Stays in force when start is null, so that case is logged as an invalid argument.
    int error = EINVAL;
    if (start) {
        auto* r = new ThreadRecord;
        r->proc = start;
        r->argument = argument;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        error = 0;
        if (stackSize != 0)
            error = pthread_attr_setstacksize(&attr, stackSize < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stackSize);
        {
            // Held across pthread_create so that no lookup finds the record before tid is written.
            std::lock_guard<std::mutex> g(gRegistryLock);
            if (error == 0) {
                registry().insert(r);
                error = pthread_create(&r->tid, &attr, threadMain, r);
                if (error != 0)
                    registry().erase(r);
            }
        }
        pthread_attr_destroy(&attr);
        if (error == 0) {
            if (threadId)
                *threadId = gNextId.fetch_add(1);
            return reinterpret_cast<kqHandle>(r);
        }
        // No thread started, so its reference was never taken up and the record can be deleted
        // directly.
        delete r;
    }
    kqLogCode(0xC0000000u, nullptr, 0, "ERROR(kqThread): %s\n", kqThreadErrorText(error));
    return -1;
}

void kqThreadEnd(uint32_t exitCode)
{
    if (tCurrent)
        tCurrent->exitCode.store(exitCode);
    pthread_exit(nullptr);
}

int32_t kqThreadGetExitCode(kqHandle thread, uint32_t* code, const char* /*name*/)
{
    ThreadRecord* r = lookup(thread);
    if (!r)
        return 0;
    if (code) {
        *code = 0;
        *code = r->running.load() ? KQ_STILL_ACTIVE : r->exitCode.load();
    }
    return 1;
}

int32_t kqThreadGetPriority(kqHandle thread)
{
    ThreadRecord* r = lookup(thread);
    return r ? r->priority.load() : 0x7FFFFFFF;
}

int32_t kqThreadSetPriority(kqHandle thread, int32_t priority)
{
    ThreadRecord* r = lookup(thread);
    if (!r)
        return 0;
    // Scheduling classes need privileges here; the level is kept so that
    // callers that raise and restore it read back what they set.
    r->priority.store(priority);
    return 1;
}

int32_t kqThreadTerminate(kqHandle thread, uint32_t /*exitCode*/, const char* /*name*/)
{
    ThreadRecord* r = lookup(thread);
    if (!r)
        return 0;
    // A thread that has already ended answers with its own exit code; its join is left to
    // kqOSCloseHandle.
    if (!r->running.load())
        return static_cast<int32_t>(r->exitCode.load());
    // The owner has cleared the thread's run flag: wait for it to finish.
    std::lock_guard<std::mutex> g(r->joinLock);
    // A second join on the same thread is undefined, and a thread joining itself could never
    // finish.
    if (!r->joined && !pthread_equal(r->tid, pthread_self())) {
        pthread_join(r->tid, nullptr);
        r->joined = true;
    }
    return 1;
}

int32_t kqOSCloseHandle(kqHandle handle, const char* /*name*/)
{
    ThreadRecord* r = nullptr;
    {
        std::lock_guard<std::mutex> g(gRegistryLock);
        auto* p = reinterpret_cast<ThreadRecord*>(handle);
        // The erase claims the handle: of two closes of the same handle, only one gets the record
        // and the other returns 0.
        if (registry().erase(p))
            r = p;
    }
    if (!r)
        return 0;
    {
        std::lock_guard<std::mutex> g(r->joinLock);
        if (!r->joined) {
            // A running thread is detached so that closing does not wait for it; an ended one is
            // joined to free its resources.
            if (r->running.load() || pthread_equal(r->tid, pthread_self()))
                pthread_detach(r->tid);
            else
                pthread_join(r->tid, nullptr);
            r->joined = true;
        }
    }
    // Comes after the joinLock guard has gone out of scope, because this may delete the record and
    // the mutex in it.
    release(r);
    return 1;
}
