// Numbered backup copies of a file: backup n of "config.xml" is
// "config.00n.xml" beside it. Edit lists (".edl") and logs (".log") keep
// their backups in the user's private backup folder instead.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the name of backup `number` (capped at 999) of the file named in
// path back into path. 0 when that backup exists, -1 when it does not or path
// is null, -2 when the name does not fit `size`.
int32_t kqOSFindBackup(char* path, size_t size, int32_t number);
// Shifts backups up by one, dropping number `keep`, and copies the file to
// backup 0. 0, also when the file does not exist; -1 for a null path.
int32_t kqOSRotateBackups(const char* path, int32_t keep);
// The name of backup `number` of `path` into `out`; false when it cannot be
// formed (too long, or no safe private folder).
bool kqOSBackupName(const char* path, int32_t number, char* out, size_t size);
