// Files of the deck-control library. The calls keep the argument lists and
// result conventions of the library's original platform (access masks,
// creation dispositions, split 64-bit offsets) so that callers read the same;
// underneath they are POSIX file descriptors. Failures go to the library log.
#pragma once

#include "deckcontrol/kqTypes.h"

#include <cstdint>

// Access, sharing, disposition and flag words accepted by kqOSCreateFile.
enum : uint32_t {
    KQ_GENERIC_READ = 0x80000000u,
    KQ_GENERIC_WRITE = 0x40000000u,
    KQ_FILE_SHARE_READ = 0x1,
    KQ_FILE_SHARE_WRITE = 0x2,
    KQ_CREATE_NEW = 1,
    KQ_CREATE_ALWAYS = 2,
    KQ_OPEN_EXISTING = 3,
    KQ_OPEN_ALWAYS = 4,
    KQ_TRUNCATE_EXISTING = 5,
    KQ_FILE_ATTRIBUTE_READONLY = 0x1,
    KQ_FILE_ATTRIBUTE_NORMAL = 0x80,
    KQ_FILE_FLAG_RANDOM_ACCESS = 0x10000000u,
    KQ_FILE_FLAG_WRITE_THROUGH = 0x80000000u,
    KQ_FILE_BEGIN = 0,
    KQ_FILE_CURRENT = 1,
    KQ_FILE_END = 2,
};

kqHandle kqOSCreateFile(const char* name, uint32_t access, uint32_t shareMode, void* security,
                        uint32_t disposition, uint32_t flagsAndAttributes, kqHandle templateFile);
int32_t kqOSReadFile(kqHandle handle, void* buffer, uint32_t count, uint32_t* bytesRead, void* overlapped);
int32_t kqOSWriteFile(kqHandle handle, const void* buffer, uint32_t count, uint32_t* bytesWritten,
                      void* overlapped);
int32_t kqOSCloseFile(kqHandle handle);
int32_t kqOSSetEndOfFile(kqHandle handle);
// Moves the file pointer; answers the low 32 bits of the new position and puts
// the high 32 bits into *distanceHigh when given. All bits set on failure.
uint32_t kqOSSeekFile(kqHandle handle, int32_t distanceLow, int32_t* distanceHigh, uint32_t method);
uint32_t kqOSGetFileSize(kqHandle handle, uint32_t* sizeHigh);

// Non-zero on success.
int32_t kqOSDeleteFile(const char* name);
int32_t kqOSCopyFile(const char* existingName, const char* newName, int32_t failIfExists);
// 0 on success, -1 on failure; never replaces an existing file.
int32_t kqOSRenameFile(const char* oldName, const char* newName);
// 0 on success, else the system error.
int32_t kqOSCreateDirectory(const char* path);
bool kqOSFileExists(const char* name);
bool kqOSIsProtected(const char* name);
int32_t kqOSSetReadOnly(const char* name, bool on);
void kqOSCopyFileContents(const char* target, const char* source);
