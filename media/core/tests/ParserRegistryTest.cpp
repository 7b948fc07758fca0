// The process-wide parser registry: built once (also from eight threads at
// once), its order and side-audio extensions, the plug-in folder scan with
// its refusals, and the factory by type name.
#include "media/core/clip/MediaDllInfo.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMediaFeatures.h"
#include "media/core/file/RynFileMcRef.h"
#include "media/core/plugin/RynDataDynlib.h"
#include "media/core/plugin/RynLibDynlib.h"
#include "media/core/clip/RynParserRegistry.h"
#include "RegistryEnvironment.h"
#include "TestSink.h"
#include "ToyParsers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_redMade{0};

// "RynFileRed" registers no extension, so nothing but a registry build
// ever creates it: counting its creations counts the builds.
RynFile* MakeCountingRed()
{
    ++g_redMade;
    return new ToyParser("RynFileRed", "red-never-opened", 0);
}

struct Entry {
    std::string type, ext, side;
    int64_t flags;
};

std::vector<Entry> Entries(RynDataMediaFeatures& f)
{
    std::vector<Entry> out;
    for (int64_t r = 0; r < f.Get64(RynDataMediaFeatures::kExtCount); ++r) {
        Entry e;
        RynPath p;
        f.QueryTypePathN(RynDataMediaFeatures::kExtParser, &p, static_cast<unsigned>(r));
        e.type = p.GetUtf8();
        p.Clear();
        f.QueryTypePathN(RynDataMediaFeatures::kExtension, &p, static_cast<unsigned>(r));
        e.ext = p.GetUtf8();
        p.Clear();
        f.QueryTypePathN(RynDataMediaFeatures::kExtSideAudio, &p, static_cast<unsigned>(r));
        e.side = p.GetUtf8();
        f.QueryType64N(RynDataMediaFeatures::kExtFlags, &e.flags, static_cast<unsigned>(r));
        out.push_back(e);
    }
    return out;
}

std::vector<Entry> RegistryEntries()
{
    RynClip clip;
    RynDataMediaFeatures f;
    EXPECT_EQ(clip.Query(&f), 0);   // builds it when nobody has yet
    return Entries(f);
}

} // namespace

TEST(ParserRegistry, EightThreadsOpeningClipsBuildItOnce)
{
    RynParserRegistry::InstallFactory("RynFileRed", &MakeCountingRed);
    const bool builtBefore = RynParserRegistry::IsBuilt();
    char folder[] = "/tmp/zav_registry_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/threads.mov";
    WriteToyFile(path, 12, 0, 0, 1920, 1080, false);

    std::vector<std::thread> threads;
    std::atomic<int> opened{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            RynClip clip;
            RynDataFile f;
            const RynPath p(path.c_str());
            f.SetTypePath(RynDataFile::kPath, &p);
            f.SetType64(RynDataFile::kRead, 1);
            clip.Set(&f);
            if (clip.Open() == 0)
                ++opened;
            RynDataMedia media;
            clip.Query(&media);
            clip.Close();
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(opened.load(), 8);
    EXPECT_TRUE(RynParserRegistry::IsBuilt());
    // Once in this process: by these threads, or by an earlier test.
    EXPECT_EQ(g_redMade.load(), builtBefore ? 0 : 1);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

TEST(ParserRegistry, OrderSideExtensionsAndASecondBuild)
{
    const std::vector<Entry> first = RegistryEntries();
    EXPECT_EQ(BuildParserRegistry(), 0);
    const std::vector<Entry> second = RegistryEntries();
    ASSERT_EQ(first.size(), second.size());

    // Built-in classes in registry order, then plug-ins in scan order.
    std::vector<std::string> types;
    for (const Entry& e : first)
        types.push_back(e.type + "/" + e.ext);
    const std::vector<std::string> expected = {
        "RynFileAvi/avi", "RynFileDpx/dpx", "RynFileMov/mov", "RynFileTga/tga", "RynFileTga/targa",
        "RynFileWav/wav", "RynFileQt/mov",  "RynFileScc/scc", "RynFileMcc/mcc", "RynFileRawA/zava",
        "RynFileRawV/zavv", "RynFileRed/red-never-opened", "RynFileToy/toy"};
    // RynFileRed is a toy only when the thread test installed it first.
    std::vector<std::string> withoutRed;
    for (const std::string& t : types)
        if (t.rfind("RynFileRed/", 0) != 0)
            withoutRed.push_back(t);
    std::vector<std::string> expectedWithoutRed;
    for (const std::string& t : expected)
        if (t.rfind("RynFileRed/", 0) != 0)
            expectedWithoutRed.push_back(t);
    EXPECT_EQ(withoutRed, expectedWithoutRed);

    for (const Entry& e : first) {
        if (e.flags & 0x80)
            EXPECT_EQ(e.side, "wav") << e.ext;
        else if (e.ext == "zavv")
            EXPECT_EQ(e.side, "zava");
        else
            EXPECT_EQ(e.side, "") << e.ext;
        EXPECT_NE(e.type, "RynFileMcRef");
    }
}

TEST(ParserRegistry, ScanListsOnlyParserPluginsNobodyElseMayWrite)
{
    BuildParserRegistry();
    const MediaDllInfo& list = PluginParsers();
    std::vector<std::string> found;
    for (size_t i = 0; i < list.Count(); ++i)
        found.push_back(list.At(i).path.GetUtf8() + "=" + list.At(i).id);
    const std::string& dir = TestPluginFolder();
    EXPECT_EQ(found, (std::vector<std::string>{dir + "/a_toy.so=RynFileToy", dir + "/c_mini.so=RynFileMini"}));

    // A folder that others may write is not scanned at all.
    ASSERT_EQ(chmod(dir.c_str(), 0775), 0);
    ScanPluginParsers();
    EXPECT_EQ(PluginParsers().Count(), 0u);
    ASSERT_EQ(chmod(dir.c_str(), 0757), 0);
    ScanPluginParsers();
    EXPECT_EQ(PluginParsers().Count(), 0u);
    // A relative folder is never taken (the current folder is no search path).
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    setenv("ZAV_MEDIA_PLUGIN_DIR", "plugins", 1);
    EXPECT_EQ(RynParserRegistry::PluginFolder().rfind("/", 0), 0u);
    setenv("ZAV_MEDIA_PLUGIN_DIR", dir.c_str(), 1);
    ScanPluginParsers();
    EXPECT_EQ(PluginParsers().Count(), 2u);
}

TEST(ParserRegistry, ScanSurvivesDamagedLibraries)
{
    BuildParserRegistry();
    char folder[] = "/tmp/zav_plugfuzz_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chmod(folder, 0755), 0);
    std::mt19937 rng(7);
    std::vector<char> whole;
    {
        FILE* f = fopen(TOY_PLUGIN, "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = fgetc(f)) != EOF)
            whole.push_back(static_cast<char>(c));
        fclose(f);
    }
    // Truncated copies and random bytes under .so names.
    for (int i = 0; i < 12; ++i) {
        const std::string name = std::string(folder) + "/damaged" + std::to_string(i) + ".so";
        FILE* f = fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (i % 2 == 0) {
            fwrite(whole.data(), 1, rng() % (whole.size() / 2), f);
        } else {
            for (int b = 0; b < 4096; ++b)
                fputc(static_cast<int>(rng() & 0xFF), f);
        }
        fclose(f);
        chmod(name.c_str(), 0644);
    }
    setenv("ZAV_MEDIA_PLUGIN_DIR", folder, 1);
    ScanPluginParsers();
    // A cut that spares every loaded segment (only debugging data lost)
    // still gives a working library; nothing else may be listed.
    for (size_t i = 0; i < PluginParsers().Count(); ++i) {
        EXPECT_STREQ(PluginParsers().At(i).id, "RynFileToy");
        RynLibDynlib lib;
        RynDataDynlib d;
        d.SetTypePath(RynDataDynlib::kPath, &PluginParsers().At(i).path);
        EXPECT_EQ(lib.Set(&d), 0);
    }
    setenv("ZAV_MEDIA_PLUGIN_DIR", TestPluginFolder().c_str(), 1);
    ScanPluginParsers();
    EXPECT_EQ(PluginParsers().Count(), 2u);
    std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

TEST(ParserRegistry, FactoryByTypeName)
{
    BuildParserRegistry();
    EXPECT_EQ(RynClip::CreateParserByName(RynPath("RynFileNothing")), nullptr);
    EXPECT_EQ(RynClip::CreateParserByName(RynPath("rynfiledpx")), nullptr);   // letter case counts
    EXPECT_FALSE(RynParserRegistry::InstallFactory("RynFileNothing", nullptr));

    std::unique_ptr<RynLib> dpx(RynClip::CreateParserByName(RynPath("RynFileDpx")));
    ASSERT_NE(dpx, nullptr);
    EXPECT_TRUE(dpx->IsName("RynFileDpx"));

    // A plug-in parser by its id.
    std::unique_ptr<RynLib> toy(RynClip::CreateParserByName(RynPath("RynFileToy")));
    ASSERT_NE(toy, nullptr);
    EXPECT_TRUE(toy->IsName("RynFileToy"));
    EXPECT_EQ(RynClip::CreateParserByName(RynPath("XyzReader")), nullptr);

    // The media-reference parser is made but refuses to open, twice.
    TestSink sink;
    std::unique_ptr<RynLib> ref(RynClip::CreateParserByName(RynPath("RynFileMcRef")));
    ASSERT_NE(ref, nullptr);
    ref->AttachLib(&sink, 0);
    EXPECT_EQ(ref->Open(), 3);
    EXPECT_EQ(ref->Open(), 3);
    EXPECT_EQ(sink.All(), "Open: RynFileMcRef\nOpen: RynFileMcRef\n");
    EXPECT_EQ(ref->Close(), 1);
}
