// Plug-in library loading over dlopen/dlsym by absolute path.
#include "media/core/plugin/DynlibPlugin.h"

#include "media/core/plugin/DynlibPluginApi.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// Loads one plug-in library at a time and hands out its entry points by index into this table.
// Load drops the previous library, checks the file, maps it and calls its id entry; a library
// failing any of these steps is not kept. GetEntry looks a symbol up on first use and keeps its
// address in m_entries, which Unload clears because the addresses end with the handle. The table's
// order must match the entry constants.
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

// The system loader maps a library's segments without checking that the
// file holds them: a truncated file in the plug-in folder would bring the
// process down. Only a complete shared object for this machine is loaded.
bool IsWholeSharedObject(const char* path, off_t fileSize)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = false;
    Elf64_Ehdr eh;
    // The program header table must end inside the file: three 56-byte headers from offset 64 end
    // at 232, so a 200-byte file is refused.
    if (pread(fd, &eh, sizeof eh, 0) == static_cast<ssize_t>(sizeof eh) && memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 &&
        eh.e_ident[EI_CLASS] == ELFCLASS64 && eh.e_ident[EI_DATA] == ELFDATA2LSB && eh.e_type == ET_DYN &&
        eh.e_machine == EM_X86_64 && eh.e_phentsize == sizeof(Elf64_Phdr) && eh.e_phnum > 0 &&
        eh.e_phoff + static_cast<uint64_t>(eh.e_phnum) * sizeof(Elf64_Phdr) <= static_cast<uint64_t>(fileSize)) {
        ok = true;
        for (unsigned i = 0; ok && i < eh.e_phnum; ++i) {
            Elf64_Phdr ph;
            if (pread(fd, &ph, sizeof ph, static_cast<off_t>(eh.e_phoff + i * sizeof ph)) !=
                static_cast<ssize_t>(sizeof ph)) {
                ok = false;
                break;
            }
            if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC)
                continue;
            // Testing the offset first keeps the subtraction from wrapping. In a 10000-byte file a
            // segment at 4096 has 5904 bytes left, so one of 8192 is refused.
            if (ph.p_offset > static_cast<uint64_t>(fileSize) ||
                ph.p_filesz > static_cast<uint64_t>(fileSize) - ph.p_offset)
                ok = false;
        }
    }
    close(fd);
    return ok;
}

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
        // A longer path is cut to kPathSize - 1 characters; strncpy then writes no terminator, so
        // the next line does.
        strncpy(m_path, text, kPathSize - 1);
        m_path[kPathSize - 1] = '\0';
    }
}

bool DynlibPlugin::Load()
{
    Unload();
    // A relative name would be searched for by the system (current folder,
    // library path): refuse it so that only the file meant is ever run.
    struct stat st;
    if (m_path[0] != '/' || stat(m_path, &st) != 0 || !S_ISREG(st.st_mode) ||
        !IsWholeSharedObject(m_path, st.st_size))
        return false;
    // RTLD_NOW makes an unresolved function fail here, not at a later call; RTLD_LOCAL keeps the
    // entry names, the same in each plug-in, from serving other libraries' lookups.
    m_handle = dlopen(m_path, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return false;
    auto getId = Get<ZAVLibGetIdFn>(kLibGetId);
    char id[kZavPluginIdSize] = {};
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
    memset(m_entries, 0, sizeof m_entries);
}

void* DynlibPlugin::GetEntry(int index)
{
    // Tests the handle, not m_loaded, which Load sets only once the id call has succeeded.
    if (index < 0 || index >= kEntryCount || !m_handle)
        return nullptr;
    // A missing symbol stays null and is looked up again at the next call.
    if (!m_entries[index])
        m_entries[index] = dlsym(m_handle, kEntryNames[index]);
    return m_entries[index];
}

int DynlibPlugin::DataFinalize(int data)
{
    auto fn = Get<ZAVDataFinalizeFn>(kDataFinalize);
    if (!fn)
        return 3;
    fn(data);
    return 0;
}
