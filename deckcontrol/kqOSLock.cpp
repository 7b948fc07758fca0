// Re-entrant locks over recursive pthread mutexes.
#include "deckcontrol/kqOSLock.h"

// Keeps a recursive mutex in the caller's struct, guarded by its initialised flag. Until
// kqOSInitLock has set the flag, locking, unlocking and deleting do nothing; afterwards each lock
// needs its own unlock.
void kqOSInitLock(kqCriticalSection* section)
{
    if (!section)
        return;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    section->initialised = true;
}

void kqOSLock(kqCriticalSection* section)
{
    if (section && section->initialised)
        pthread_mutex_lock(&section->mutex);
}

void kqOSUnlock(kqCriticalSection* section)
{
    if (section && section->initialised)
        pthread_mutex_unlock(&section->mutex);
}

void kqOSDeleteLock(kqCriticalSection* section)
{
    if (section && section->initialised) {
        pthread_mutex_destroy(&section->mutex);
        // Clearing the flag turns a second delete into a no-op.
        section->initialised = false;
    }
}
