// Plug-in library loading over dlopen/dlsym by absolute path.
#include "media/core/DynlibPlugin.h"

#include "media/core/DynlibPluginApi.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// GetEntry uses one index for both this table and m_entries, so the order here must match
// constants such as kLibGetId.
const char* const kEntryNames[DynlibPlugin::kEntryCount] = {
    "ZAVLibGetId",
    "ZAVLibInitialize",
    "ZAVLibFinalize",
    "ZAVLibOpen",
    "ZAVLibClose",
    "ZAVLibSet",
    "ZAVLibQuery",
    "ZAVLibRead",
    "ZAVLibWrite",
    "ZAVLibDo",
    "ZAVDataInitialize",
    "ZAVDataFinalize",
    "ZAVDataSetType64",
    "ZAVDataSetTypeColor",
    "ZAVDataSetTypePath",
    "ZAVDataSetTypeRect",
    "ZAVDataSetTypeTimeBase",
    "ZAVDataSetTypeAudioBase",
    "ZAVDataSetTypeMetadata",
    "ZAVDataQueryType64",
    "ZAVDataQueryType64N",
    "ZAVDataQueryTypePathN",
    "ZAVDataQueryTypeColor",
    "ZAVDataQueryTypePath",
    "ZAVDataQueryTypeRect",
    "ZAVDataQueryTypeTimeBase",
    "ZAVDataQueryTypeAudioBase",
    "ZAVDataQueryTypeMetadata",
};

} // namespace

DynlibPlugin::DynlibPlugin() : m_path{}, m_loaded(false), m_handle(nullptr), m_entries{} {}

DynlibPlugin::~DynlibPlugin()
{
    DynlibPlugin::Unload();
}

const char* DynlibPlugin::EntryName(int index)
{
    return (index >= 0 && index < kEntryCount) ? kEntryNames[index] : nullptr;
}

void DynlibPlugin::SetPath(const char* text)
{
    m_path[0] = '\0';
    if (text) {
        // strncpy writes no terminator when text fills the space, hence the next line; longer
        // paths are cut to kPathSize - 1 bytes.
        strncpy(m_path, text, kPathSize - 1);
        m_path[kPathSize - 1] = '\0';
    }
}

bool DynlibPlugin::Load()
{
    // The previous library goes first, so a failed Load leaves nothing loaded.
    Unload();
    // A relative name would be searched for by the system (current folder,
    // library path): refuse it so that only the file meant is ever run.
    struct stat st;
    if (m_path[0] != '/' || stat(m_path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // RTLD_NOW makes a missing function dependency fail here rather than at a later call;
    // RTLD_LOCAL keeps this plug-in's symbols from resolving those of libraries loaded later.
    m_handle = dlopen(m_path, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return false;
    auto getId = Get<ZAVLibGetIdFn>(kLibGetId);
    char id[kZavPluginIdSize] = {};
    // A library without a ZAVLibGetId that returns 0 is closed again, and m_loaded stays false.
    if (!getId || getId(id, sizeof id) != 0) {
        Unload();
        return false;
    }
    m_loaded = true;
    return true;
}

void DynlibPlugin::Unload()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_loaded = false;
    // The cached addresses belong to the closed library; kept, they would be returned by GetEntry
    // after the next Load.
    memset(m_entries, 0, sizeof m_entries);
}

void* DynlibPlugin::GetEntry(int index)
{
    if (index < 0 || index >= kEntryCount || !m_handle)
        return nullptr;
    // Looked up on first use; a name the library lacks stays null and is searched for again on
    // each call.
    if (!m_entries[index])
        m_entries[index] = dlsym(m_handle, kEntryNames[index]);
    return m_entries[index];
}

int DynlibPlugin::DataFinalize(int data)
{
    auto fn = Get<ZAVDataFinalizeFn>(kDataFinalize);
    if (!fn)
        return 3;
    // Returning 0 means only that the entry was found and called.
    fn(data);
    return 0;
}
