// Loads one optional shared library at run time and hands out its entry
// points by index. Subclasses supply the candidate table (where the library
// may lie, per variant) and the entry-name table; the base loads the first
// candidate of the asked variant that exists and resolves entries lazily,
// caching each address. A library that is not installed is an ordinary
// outcome: the feature that needs it is simply not offered.
//
// Candidate paths are never taken relative to the current working folder
// (a planted library there would run in our process): an absolute path is
// used as it is, a relative one is resolved against the program's own
// folder, or against $ZAV_LIBRARY_DIR when that holds an absolute path.
#pragma once

#include <cstdint>
#include <string>

// One row of a candidate table. The file name is informational; only the
// path is used.
struct RynDynlibCandidate {
    int variant;
    const char* path;
    const char* fileName;
};

class RynDynlib {
public:
    static constexpr int kMaxEntries = 64;

    RynDynlib();
    virtual ~RynDynlib();

    // Loads the first existing candidate of the variant; later candidates
    // are not tried when that one fails to load.
    virtual bool Load(int variant);
    // Releases the library and forgets every cached entry.
    virtual void Unload();
    // Address of entry index, or 0 (bad index, nothing loaded, or the name
    // is missing; a missing name is asked for again next time).
    virtual uint64_t GetEntry(int index);
    // True when the path (resolved as the candidates are) names a file.
    virtual bool FileExists(const char* path);

    bool IsLoaded() const { return m_handle != nullptr; }
    int LoadedVariant() const { return m_loadedVariant; }

    // The folder relative candidates are resolved against: $ZAV_LIBRARY_DIR
    // when it is an absolute path, else the running program's folder; empty
    // when neither is known.
    static std::string SearchFolder();
    // The absolute path a candidate path stands for (empty when none).
    static std::string ResolvePath(const char* path);

protected:
    void SetEntryNames(const char* const* names, int count);
    void SetCandidates(const RynDynlibCandidate* rows, int count);
    // The system symbol look-up (dlsym); a seam for tests.
    virtual void* LookUp(void* handle, const char* name);

    void* m_handle;
    uint64_t m_entries[kMaxEntries];
    int m_nameCount;
    const char* const* m_names;
    int m_candidateCount;
    const RynDynlibCandidate* m_candidates;
    int m_loadedVariant;

private:
    RynDynlib(const RynDynlib&) = delete;
    RynDynlib& operator=(const RynDynlib&) = delete;
};
