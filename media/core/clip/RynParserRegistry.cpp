// The parser registry, its plug-in folder scan and the parser factory.
#include "media/core/clip/RynParserRegistry.h"

#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVLock.h"
#include "media/core/clip/MediaDllInfo.h"
#include "media/core/plugin/RynDataDynlib.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/file/RynFileMcRef.h"
#include "media/core/plugin/RynLibDynlib.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifndef ZAV_INSTALL_PREFIX
// Merges what the built-in parsers and the plug-in libraries can do into one registry, and makes
// parsers from their type names. BuildParserRegistry runs once under a lock: it queries a parser
// for each built-in name that has a factory, scans the plug-in folder, queries the listed
// libraries and last fills in the side-audio extensions. CreateByName serves both that build and
// later callers, trying the factory table before the plug-in list. The g_built flag separates the
// two phases, so a factory has to be installed before the build for its features to be merged.
#define ZAV_INSTALL_PREFIX "/usr/local"
#endif

namespace {

const char kIdPrefix[] = "RynFile";

RynFile* MakeMcRef()
{
    return new RynFileMcRef;
}

struct BuiltIn {
    const char* name;
    std::atomic<RynParserFactory> factory;
};

// The build merges parsers in row order. A row with a null factory is passed over by the build,
// and later lets CreateByName go on to the plug-in list. The number of rows must match
// kBuiltInCount, since a missing row would hand a null name to strcmp.
BuiltIn g_builtIns[RynParserRegistry::kBuiltInCount] = {
    {"RynFileAvi", {nullptr}},  {"RynFileBmp", {nullptr}},   {"RynFileCin", {nullptr}},
    {"RynFileDpx", {nullptr}},  {"RynFileDng", {nullptr}},   {"RynFileMov", {nullptr}},
    {"RynFileTga", {nullptr}},  {"RynFileWav", {nullptr}},   {"RynFileQt", {nullptr}},
    {"RynFileScc", {nullptr}},  {"RynFileMcc", {nullptr}},   {"RynFileRawA", {nullptr}},
    {"RynFileRawV", {nullptr}}, {"RynFileMcRef", {&MakeMcRef}}, {"RynFileLibTiff", {nullptr}},
    {"RynFileRed", {nullptr}},
};

// Turns true once, as the last step of the build. The release store pairs with the acquire loads,
// so a thread that reads true also sees the filled registry and plug-in list.
std::atomic<bool> g_built{false};

ZAVLock& BuildLock()
{
    static ZAVLock* lock = new ZAVLock();   // lives as long as the process
    return *lock;
}

// Tests the group and other write bits only: mode 0755 passes, while 0775 and 0757 are refused.
bool WritableByOthers(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool EndsWithSo(const char* name)
{
    const size_t n = strlen(name);
    // "a.so" passes with length 4; a bare ".so" fails the length test and "a.so.1" fails the
    // comparison.
    return n > 3 && strcmp(name + n - 3, ".so") == 0;
}

} // namespace

namespace RynParserRegistry {

const char* BuiltInName(int index)
{
    return (index >= 0 && index < kBuiltInCount) ? g_builtIns[index].name : nullptr;
}

bool InstallFactory(const char* typeName, RynParserFactory factory)
{
    if (!typeName)
        return false;
    for (BuiltIn& b : g_builtIns) {
        if (strcmp(b.name, typeName) == 0) {
            b.factory.store(factory);
            return true;
        }
    }
    return false;
}

RynLib* CreateByName(const char* typeName)
{
    if (!typeName)
        return nullptr;
    for (BuiltIn& b : g_builtIns) {
        if (strcmp(b.name, typeName) == 0) {
            RynParserFactory f = b.factory.load();
            // A built-in class wins over a plug-in of the same id: a
            // library dropped into the folder cannot take its place.
            if (f)
                return f();
            break;
        }
    }
    // During the build the flag is still false, so the build's own calls get built-in parsers only
    // and do not touch a plug-in list that is yet to be scanned.
    if (!g_built.load(std::memory_order_acquire))
        return nullptr;
    const MediaDllInfo& list = PluginParsers();
    for (size_t i = 0; i < list.Count(); ++i) {
        if (strcmp(list.At(i).id, typeName) != 0)
            continue;
        RynLibDynlib* lib = new RynLibDynlib;
        RynDataDynlib d;
        d.SetTypePath(RynDataDynlib::kPath, &list.At(i).path);
        if (lib->Set(&d) == 0)
            return lib;
        // A library that does not open is dropped, and the loop goes on to a later entry with the
        // same id.
        lib->Close();
        delete lib;
    }
    return nullptr;
}

bool IsBuilt()
{
    return g_built.load(std::memory_order_acquire);
}

std::string PluginFolder()
{
    const char* env = getenv("ZAV_MEDIA_PLUGIN_DIR");
    // An unset, empty or relative value falls through to the install prefix.
    if (env && env[0] == '/')
        return env;
    return std::string(ZAV_INSTALL_PREFIX) + "/lib/zav/plugins";
}

} // namespace RynParserRegistry

void ScanPluginParsers()
{
    MediaDllInfo& list = PluginParsers();
    // Clearing first means that a missing or refused folder leaves an empty list, not the previous
    // one.
    list.Clear();
    const std::string folder = RynParserRegistry::PluginFolder();
    struct stat st;
    if (folder.empty() || folder[0] != '/' || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        WritableByOthers(st))
        return;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
        if (EndsWithSo(e->d_name))
            names.emplace_back(e->d_name);
    }
    closedir(dir);
    // The listing order of a folder is the file system's; name order makes
    // the preference between plug-ins the same on every machine.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || WritableByOthers(st))
            continue;
        RynLibDynlib lib;
        RynDataDynlib d;
        const RynPath p(path.c_str());
        d.SetTypePath(RynDataDynlib::kPath, &p);
        if (lib.Set(&d) != 0)
            continue;
        char id[MediaDllInfo::kIdSize] = {};
        lib.GetName(id, sizeof id);
        // Compares the first 7 characters, without the terminating zero, so a library named
        // "RynFileX" is listed and one named "MyFile" is not.
        if (strncmp(id, kIdPrefix, sizeof kIdPrefix - 1) != 0)
            continue;
        list.Append(p, id);
    }
}

int BuildParserRegistry()
{
    if (g_built.load(std::memory_order_acquire))
        return 0;
    ZAVAutoLock guard(&BuildLock());
    // A thread that waited for the lock finds the work done here and must not merge the features a
    // second time.
    if (g_built.load(std::memory_order_acquire))
        return 0;

    RynDataMediaFeatures* registry = RynParserRegistry::Registry();
    registry->Init();
    for (int i = 0; i < RynParserRegistry::kBuiltInCount; ++i) {
        RynLib* parser = RynParserRegistry::CreateByName(g_builtIns[i].name);
        if (!parser)
            continue;
        RynDataMediaFeatures features;
        if (parser->Query(&features) == 0)
            MergeIntoRegistry(features);
        delete parser;
    }

    ScanPluginParsers();
    const MediaDllInfo& list = PluginParsers();
    for (size_t i = 0; i < list.Count(); ++i) {
        RynLibDynlib lib;
        RynDataDynlib d;
        d.SetTypePath(RynDataDynlib::kPath, &list.At(i).path);
        if (lib.Set(&d) != 0)
            continue;
        RynDataMediaFeatures features;
        if (lib.Query(&features) == 0)
            MergeIntoRegistry(features);
    }

    int64_t count = 0;
    registry->QueryType64(RynDataMediaFeatures::kExtCount, &count);
    const RynPath wav("wav"), zava("zava");
    for (int64_t row = 0; row < count; ++row) {
        const unsigned r = static_cast<unsigned>(row);
        int64_t flags = 0;
        if (registry->QueryType64N(RynDataMediaFeatures::kExtFlags, &flags, r) == 0 && (flags & 0x80))
            registry->SetTypePathN(RynDataMediaFeatures::kExtSideAudio, &wav, r);
        RynPath ext;
        // Comes after the flag test so that "zava" replaces a "wav" set just above for the same
        // row.
        if (registry->QueryTypePathN(RynDataMediaFeatures::kExtension, &ext, r) == 0 && ext.EqualsNarrow("zavv"))
            registry->SetTypePathN(RynDataMediaFeatures::kExtSideAudio, &zava, r);
    }

    g_built.store(true, std::memory_order_release);
    return 0;
}

RynDataMediaFeatures* RynParserRegistry::Registry()
{
    return &ParserRegistry();
}
