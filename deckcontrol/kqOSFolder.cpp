// Folders of the deck-control library.
#include "deckcontrol/kqOSFolder.h"

#include "deckcontrol/kqTypes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finds the program, user, common and backup folders and copies the answer into the caller's
// buffer. The helpers build paths as strings, an empty one meaning that no such folder can be had;
// the data-folder calls fall back from one to the next and hand the result to store, which refuses
// a path too long for the buffer. The environment is read afresh at every lookup, and missing
// user, common and backup folders are created on the way, so asking for a path can change the
// disk.
std::string withSlash(std::string p)
{
    if (p.empty() || p.back() != '/')
        p += '/';
    return p;
}

bool isDir(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t store(char* buffer, const std::string& p)
{
    // A length equal to KQ_MAX_PATH is refused too, since the terminating zero needs a byte; the
    // caller then gets an empty text, not a cut path.
    if (p.size() >= KQ_MAX_PATH) {
        buffer[0] = 0;
        return -1;
    }
    std::memcpy(buffer, p.c_str(), p.size() + 1);
    return 0;
}

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    // A variable set to nothing counts as unset, so callers need only test for empty.
    return v && *v ? std::string(v) : std::string();
}

std::string moduleFolder()
{
    char exe[4096];
    // readlink writes no terminating zero, hence the byte held back for it.
    ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return std::string();
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (!slash)
        return std::string();
    slash[1] = 0;
    return exe;
}

// The user's application-data folder, created when missing; empty when the
// system names none.
std::string userFolder()
{
    std::string p = env("ZAV_USER_DATA_DIR");
    if (p.empty()) {
        std::string xdg = env("XDG_DATA_HOME");
        // A relative XDG_DATA_HOME is passed over in favour of HOME, as it would depend on the
        // working folder.
        if (!xdg.empty() && xdg[0] == '/')
            p = withSlash(xdg) + "Zav/";
        else if (!env("HOME").empty())
            p = withSlash(env("HOME")) + ".local/share/Zav/";
    }
    if (p.empty())
        return p;
    p = withSlash(p);
    kqOSCreateFolderPath(p.c_str());
    return isDir(p) ? p : std::string();
}

// The machine's common application-data folder when it can be used.
std::string commonFolder()
{
    std::string p = env("ZAV_COMMON_DATA_DIR");
    if (p.empty())
        p = "/var/lib/zav/";
    p = withSlash(p);
    kqOSCreateFolderPath(p.c_str());
    if (isDir(p) && ::access(p.c_str(), W_OK | X_OK) == 0)
        return p;
    return std::string();
}

} // namespace

bool kqOSCreateFolderPath(const char* path)
{
    if (!path || !*path)
        return false;
    std::string p(path);
    // Starting at 1 skips the empty part before a leading slash: "/var/lib/zav" tries "/var",
    // "/var/lib", then the whole. EEXIST passes even for a plain file; the isDir at the end
    // catches that.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            std::string part = p.substr(0, i);
            if (!isDir(part) && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    }
    return isDir(p);
}

int32_t kqOSGetModuleFolder(char* buffer)
{
    if (!buffer)
        return -1;
    std::string p = moduleFolder();
    if (p.empty()) {
        buffer[0] = 0;
        return -1;
    }
    return store(buffer, p);
}

int32_t kqOSGetUserDataFolder(char* buffer)
{
    if (!buffer)
        return -1;
    std::string p = userFolder();
    if (p.empty())
        p = moduleFolder();
    return store(buffer, p);
}

int32_t kqOSGetDataFolder(char* buffer, bool user)
{
    if (!buffer)
        return -1;
    bool underCommon = false;
    std::string base;
    if (!user) {
        base = commonFolder();
        underCommon = !base.empty();
        if (base.empty())
            base = userFolder();
    } else {
        base = userFolder();
    }
    if (base.empty())
        base = moduleFolder();
    std::string p = base + "Morvane/";
    if (isDir(p))
        return store(buffer, p);
    // The second isDir accepts a folder that another process made since the first check.
    if (::mkdir(p.c_str(), 0777) == 0 || isDir(p))
        return store(buffer, p);
    // The common folder can pass its access test and still not yield "Morvane/", for instance when
    // a plain file has that name; the user folder is then tried.
    if (underCommon) {
        base = userFolder();
        if (!base.empty()) {
            p = base + "Morvane/";
            if (isDir(p) || ::mkdir(p.c_str(), 0777) == 0 || isDir(p))
                return store(buffer, p);
        }
    }
    // The last path tried is still handed back along with the failure, for use in messages.
    store(buffer, p);
    return -1;
}

int32_t kqOSGetCurrentDirectory(char* buffer)
{
    if (!buffer)
        return -1;
    if (!::getcwd(buffer, KQ_MAX_PATH) || !buffer[0]) {
        buffer[0] = 0;
        return -1;
    }
    return 0;
}

int32_t kqOSSetCurrentDirectory(const char* path)
{
    if (!path || !*path)
        return -1;
    return ::chdir(path) == 0 ? 1 : 0;
}

void kqOSTrimRight(char* text, int32_t maximum)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    if (maximum > 0 && n >= static_cast<size_t>(maximum)) {
        // Cuts before trimming, so blanks exposed by the cut go too: "ab cd" with maximum 3
        // becomes "ab ", then "ab".
        n = static_cast<size_t>(maximum);
        text[n] = 0;
    }
    while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= 32)
        text[--n] = 0;
}

int32_t kqOSGetBackupFolder(char* buffer)
{
    if (!buffer)
        return -1;
    buffer[0] = 0;
    std::string base = userFolder();
    if (base.empty())
        return -1;
    std::string morvane = base + "Morvane";
    std::string folder = morvane + "/Backups";
    // Each level is made by us and checked without following links: backups
    // must never land where another user points them.
    for (const std::string& level : {morvane, folder}) {
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
        int fd = ::open(level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st;
        bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
        // Only "Backups" is tightened: 0755 & 077 leaves 055, so it is set to 0700. "Morvane"
        // keeps its mode, as kqOSGetDataFolder may have made it with wider rights.
        if (ok && level == folder && (st.st_mode & 077) != 0)
            ok = ::fchmod(fd, 0700) == 0;
        ::close(fd);
        if (!ok)
            return -1;
    }
    return store(buffer, folder + "/");
}
