// Loader of one plug-in library given by its full path: opens the shared
// object, proves it is a plug-in by asking its id, and hands out the 28
// entry points by index, each resolved on first use. It stands in this
// layer rather than over the processing layer's run-time loader, which is
// built on top of the framework core.
//
// Only absolute paths are loaded: a plug-in is never looked up relative to
// the current folder or through the system's library search.
#pragma once

#include <cstdint>

class DynlibPlugin {
public:
    enum Entry {
        kLibGetId = 0,
        kLibInitialize,
        kLibFinalize,
        kLibOpen,
        kLibClose,
        kLibSet,
        kLibQuery,
        kLibRead,
        kLibWrite,
        kLibDo,
        kDataInitialize,
        kDataFinalize,
        kDataSetType64,
        kDataSetTypeColor,
        kDataSetTypePath,
        kDataSetTypeRect,
        kDataSetTypeTimeBase,
        kDataSetTypeAudioBase,
        kDataSetTypeMetadata,
        kDataQueryType64,
        kDataQueryType64N,
        kDataQueryTypePathN,
        kDataQueryTypeColor,
        kDataQueryTypePath,
        kDataQueryTypeRect,
        kDataQueryTypeTimeBase,
        kDataQueryTypeAudioBase,
        kDataQueryTypeMetadata,
        kEntryCount
    };
    static constexpr int kPathSize = 4096;

    DynlibPlugin();
    DynlibPlugin(const DynlibPlugin&) = delete;
    DynlibPlugin& operator=(const DynlibPlugin&) = delete;
    virtual ~DynlibPlugin();

    // Opens the library at the set path and asks its id; true only when the
    // file exists, loads, exports ZAVLibGetId and that answers 0.
    virtual bool Load();
    // Copies the path (cut to 4,095 bytes).
    virtual void SetPath(const char* text);
    virtual void Unload();
    // Address of the entry, or null (not loaded, bad index, not exported).
    virtual void* GetEntry(int index);
    // ZAVDataFinalize of a data handle: 0, or 3 when not exported.
    virtual int DataFinalize(int data);

    bool IsLoaded() const { return m_loaded; }
    const char* GetPath() const { return m_path; }
    // The entry names, by index.
    static const char* EntryName(int index);

    template <class Fn>
    Fn Get(int index) { return reinterpret_cast<Fn>(GetEntry(index)); }

private:
    char m_path[kPathSize];
    bool m_loaded;
    void* m_handle;
    void* m_entries[kEntryCount];
};
