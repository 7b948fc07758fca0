// Re-entrant locks of the deck-control library (one holder may enter again).
#pragma once

#include <pthread.h>

struct kqCriticalSection {
    pthread_mutex_t mutex;
    bool initialised;
};

void kqOSInitLock(kqCriticalSection* section);
void kqOSLock(kqCriticalSection* section);
void kqOSUnlock(kqCriticalSection* section);
void kqOSDeleteLock(kqCriticalSection* section);

// Holds a section for the life of a scope.
class kqOSLockGuard {
public:
    explicit kqOSLockGuard(kqCriticalSection* section) : mSection(section) { kqOSLock(mSection); }
    ~kqOSLockGuard() { kqOSUnlock(mSection); }
    kqOSLockGuard(const kqOSLockGuard&) = delete;
    kqOSLockGuard& operator=(const kqOSLockGuard&) = delete;

private:
    kqCriticalSection* mSection;
};
