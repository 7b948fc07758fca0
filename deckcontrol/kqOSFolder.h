// Folders of the deck-control library and small path texts. Every folder
// answer ends in "/" and fits a KQ_MAX_PATH buffer.
//
// Folders, each overridable for tests and special installations:
//   common data  ZAV_COMMON_DATA_DIR, else /var/lib/zav/ when writable,
//                else the user folder
//   user data    ZAV_USER_DATA_DIR, else $XDG_DATA_HOME/Zav/, else
//                ~/.local/share/Zav/, else the program's folder
#pragma once

#include <cstdint>

int32_t kqOSGetModuleFolder(char* buffer);
int32_t kqOSGetUserDataFolder(char* buffer);
// The library's data folder ("Morvane/" under the common folder, or under
// the user folder when user is set or the common one cannot be used).
int32_t kqOSGetDataFolder(char* buffer, bool user);
int32_t kqOSGetCurrentDirectory(char* buffer);
int32_t kqOSSetCurrentDirectory(const char* path);
void kqOSTrimRight(char* text, int32_t maximum);

// The private folder for backups of edit lists and logs: "Morvane/Backups/"
// in the user folder, mode 0700, refused when it is a link or not ours.
// 0 on success, -1 when it cannot be made safe.
int32_t kqOSGetBackupFolder(char* buffer);

// Creates a folder and the folders above it; true when it exists afterwards.
bool kqOSCreateFolderPath(const char* path);
