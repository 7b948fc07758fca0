// Numbered backups of files.
#include "deckcontrol/kqOSBackup.h"

#include "deckcontrol/kqOSFile.h"
#include "deckcontrol/kqOSFolder.h"
#include "deckcontrol/kqTypes.h"

#include <cstdio>
#include <cstring>
#include <string>

// Builds numbered backup names, looks a backup up by number and shifts the set before a new copy
// is made. The number goes between base name and extension: "/etc/config.xml" with 7 gives
// "/etc/config.007.xml". The folder is split off first, so a dot in a folder name is not taken for
// the extension. An unavailable private folder or a name that does not fit gives false.
bool kqOSBackupName(const char* path, int32_t number, char* out, size_t size)
{
    if (!path || !out || size == 0)
        return false;
    if (number > 999)
        number = 999;
    if (number < 0)
        number = 0;
    std::string p(path);
    size_t slash = p.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    std::string base = dot == std::string::npos ? file : file.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    if (ext == "edl" || ext == "log") {
        char privateFolder[KQ_MAX_PATH];
        if (kqOSGetBackupFolder(privateFolder) != 0)
            return false;
        folder = privateFolder;
    }
    int n = std::snprintf(out, size, "%s%s.%03d.%s", folder.c_str(), base.c_str(), number, ext.c_str());
    return n >= 0 && static_cast<size_t>(n) < size;
}

int32_t kqOSFindBackup(char* path, size_t size, int32_t number)
{
    if (!path)
        return -1;
    // A separate buffer is needed because the name is built from path, which is then overwritten.
    // path receives the backup's name even when that backup does not exist; with -2 it stays
    // unchanged.
    char name[4 * KQ_MAX_PATH];
    if (!kqOSBackupName(path, number, name, sizeof name))
        return -1;
    size_t n = std::strlen(name);
    if (n >= size)
        return -2;
    std::memcpy(path, name, n + 1);
    return kqOSFileExists(path) ? 0 : -1;
}

int32_t kqOSRotateBackups(const char* path, int32_t keep)
{
    if (!path)
        return -1;
    if (keep < 1)
        keep = 1;
    if (keep > 999)
        keep = 999;
    if (!kqOSFileExists(path))
        return 0;
    char last[4 * KQ_MAX_PATH];
    if (!kqOSBackupName(path, keep, last, sizeof last))
        return 0;
    if (kqOSFileExists(last))
        kqOSDeleteFile(last);
    bool copied = false;
    // Goes from high numbers to low so that each backup moves on before its place is filled: with
    // keep 4, 2 goes to 3, then 1 to 2, then 0 to 1.
    for (int32_t d = keep - 1; d >= 1; --d) {
        char older[4 * KQ_MAX_PATH];
        char newer[4 * KQ_MAX_PATH];
        if (!kqOSBackupName(path, d - 1, older, sizeof older) || !kqOSBackupName(path, d, newer, sizeof newer))
            continue;
        if (!kqOSFileExists(older))
            continue;
        // kqOSRenameFile fails when the newer name is taken. The copy overwrites it instead and
        // leaves the older file where it is.
        if (kqOSRenameFile(older, newer) != 0) {
            kqOSCopyFile(older, newer, 0);
            copied = true;
        }
    }
    char first[4 * KQ_MAX_PATH];
    if (!kqOSBackupName(path, 0, first, sizeof first))
        return 0;
    // After a copy, backup 0 may still exist and is refilled in place. Note the argument order:
    // kqOSCopyFileContents takes the target first, kqOSCopyFile the source.
    if (copied && kqOSFileExists(first))
        kqOSCopyFileContents(first, path);
    else
        kqOSCopyFile(path, first, 0);
    return 0;
}
