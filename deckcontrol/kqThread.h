// Threads of the deck-control library. A thread handle is an object address;
// -1 means none. There is no forced termination: kqThreadTerminate waits for
// a thread whose owner has asked it to stop, so nothing it uses is freed
// under it.
#pragma once

#include "deckcontrol/kqTypes.h"

#include <cstdint>

#define KQ_STILL_ACTIVE 259u

typedef uint32_t (*kqThreadProc)(void* argument);

kqHandle kqThread(void* security, uint32_t stackSize, kqThreadProc start, void* argument, uint32_t creationFlags,
                  uint32_t* threadId, const char* name);
[[noreturn]] void kqThreadEnd(uint32_t exitCode);
int32_t kqThreadGetExitCode(kqHandle thread, uint32_t* code, const char* name);
int32_t kqThreadGetPriority(kqHandle thread);
int32_t kqThreadSetPriority(kqHandle thread, int32_t priority);
int32_t kqThreadTerminate(kqHandle thread, uint32_t exitCode, const char* name);
int32_t kqOSCloseHandle(kqHandle handle, const char* name);

// The message text for a thread-creation error number.
const char* kqThreadErrorText(int error);
