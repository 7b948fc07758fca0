// Shared libraries by absolute path.
#include "deckcontrol/kqOSLibrary.h"

#include "deckcontrol/kqOSFolder.h"
#include "deckcontrol/kqTypes.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#ifndef ZAV_INSTALL_PREFIX
// Turns a library name into a dlopen handle and wraps symbol lookup and release. An absolute path
// goes straight to dlopen; a bare name is tried in each allowed folder under each file name that
// candidates gives, and the first one that loads wins.
#define ZAV_INSTALL_PREFIX "/usr/local"
#endif

namespace {

bool isFile(const std::string& p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// File names a bare library name may have here: itself, and for a name of
// the original platform (".dll") the shared-object forms.
std::vector<std::string> candidates(const std::string& name)
{
    // The name as given comes first: "hbw.dll" gives "hbw.dll", "hbw.so", "libhbw.so", and "hbw"
    // likewise gains both forms. Another ending, such as "hbw.so", stays alone.
    std::vector<std::string> names{name};
    std::string base = name;
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && (base.compare(dot, std::string::npos, ".dll") == 0 ||
                                     base.compare(dot, std::string::npos, ".DLL") == 0))
        base.erase(dot);
    else if (dot == std::string::npos)
        ;
    else
        return names;
    names.push_back(base + ".so");
    names.push_back("lib" + base + ".so");
    return names;
}

} // namespace

void* kqOSLoadLibrary(const char* name)
{
    if (!name || !*name)
        return nullptr;
    try {
        std::string n(name);
        if (n[0] == '/')
            return dlopen(n.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos)
            return nullptr; // relative paths would depend on the working folder
        std::vector<std::string> folders;
        char module[KQ_MAX_PATH];
        // An unknown program folder is just left out; the installation folders are still searched.
        if (kqOSGetModuleFolder(module) == 0)
            folders.emplace_back(module);
        folders.emplace_back(ZAV_INSTALL_PREFIX "/lib/");
        folders.emplace_back(ZAV_INSTALL_PREFIX "/lib/zav/");
        // Folder order outranks name order. A file that exists but fails to load does not end the
        // search.
        for (const std::string& folder : folders)
            for (const std::string& file : candidates(n))
                if (isFile(folder + file))
                    if (void* h = dlopen((folder + file).c_str(), RTLD_NOW | RTLD_LOCAL))
                        return h;
        return nullptr;
    } catch (...) {
        // The strings and vectors above can throw when memory runs out; callers get null instead
        // of an exception.
        std::fprintf(stderr, "Exception loading library(%s) ", name);
        return nullptr;
    }
}

void* kqOSGetProcAddress(void* module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return dlsym(module, name);
}

int kqOSFreeLibrary(void* module)
{
    if (!module)
        return 0;
    // dlclose answers 0 on success, which is turned round here to non-zero for success.
    return dlclose(module) == 0 ? 1 : 0;
}
