/*
 * Finds a shared library on disk, opens it with dlopen and looks up its symbols with dlsym. The
 * two tables must be handed in before Load and GetEntry are of use; they are kept as pointers, so
 * they must outlive the object. Load takes rows through ResolvePath and a stat check before
 * opening one. GetEntry then fills m_entries from the open handle on demand, and Unload clears
 * handle and cache together, so no cached address outlives its library.
 */
#include "media/processing/RynDynlib.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

RynDynlib::RynDynlib()
    : m_handle(nullptr), m_entries{}, m_nameCount(0), m_names(nullptr), m_candidateCount(0),
      m_candidates(nullptr), m_loadedVariant(-1) {}

RynDynlib::~RynDynlib() { RynDynlib::Unload(); }

void RynDynlib::SetEntryNames(const char* const* names, int count) {
    m_names = names;
    m_nameCount = names ? count : 0;
}

void RynDynlib::SetCandidates(const RynDynlibCandidate* rows, int count) {
    m_candidates = rows;
    m_candidateCount = rows ? count : 0;
}

std::string RynDynlib::SearchFolder() {
    const char* env = std::getenv("ZAV_LIBRARY_DIR");
    if (env && env[0] == '/') return env;
    char buf[4096];
    // readlink does not terminate its result, so one byte of the buffer is held back for the zero.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    buf[n] = '\0';
    char* slash = std::strrchr(buf, '/');
    if (!slash) return std::string();
    *slash = '\0';
    // For a program directly in the root folder, cutting at the slash leaves an empty string,
    // which stands for "/".
    return buf[0] ? std::string(buf) : std::string("/");
}

std::string RynDynlib::ResolvePath(const char* path) {
    if (!path || !path[0]) return std::string();
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p[0] == '/') return p;
    const std::string folder = SearchFolder();
    if (folder.empty()) return std::string();
    return folder == "/" ? "/" + p : folder + "/" + p;
}

bool RynDynlib::FileExists(const char* path) {
    const std::string p = ResolvePath(path);
    struct stat st;
    return !p.empty() && stat(p.c_str(), &st) == 0;
}

bool RynDynlib::Load(int variant) {
    if (m_handle) Unload();
    for (int i = 0; i < m_candidateCount; ++i) {
        const RynDynlibCandidate& row = m_candidates[i];
        if (row.variant != variant || !FileExists(row.path)) continue;
        // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL
        // keeps the library's symbols from serving libraries loaded afterwards.
        m_handle = dlopen(ResolvePath(row.path).c_str(), RTLD_NOW | RTLD_LOCAL);
        break;
    }
    if (!m_handle) return false;
    m_loadedVariant = variant;
    return true;
}

void RynDynlib::Unload() {
    if (m_handle) dlclose(m_handle);
    m_handle = nullptr;
    m_loadedVariant = -1;
    std::memset(m_entries, 0, sizeof m_entries);
}

void* RynDynlib::LookUp(void* handle, const char* name) { return dlsym(handle, name); }

uint64_t RynDynlib::GetEntry(int index) {
    if (index < 0 || index >= m_nameCount || index >= kMaxEntries || !m_handle) return 0;
    // A slot is only ever written with the one address the system returns,
    // so concurrent look-ups of different (or the same) entries are benign.
    uint64_t entry = __atomic_load_n(&m_entries[index], __ATOMIC_ACQUIRE);
    if (entry == 0) {
        entry = reinterpret_cast<uintptr_t>(LookUp(m_handle, m_names[index]));
        if (entry) __atomic_store_n(&m_entries[index], entry, __ATOMIC_RELEASE);
    }
    return entry;
}
