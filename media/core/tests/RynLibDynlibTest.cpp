// The plug-in bridge driven against real plug-in libraries built with the
// tests: loading by path, the id as type name, the exchanges of every value
// type across the boundary, failures of the plug-in's entries, and the
// open / close / open-again cycle.
#include "media/core/plugin/DynlibPlugin.h"
#include "media/core/plugin/RynDataDynlib.h"
#include "media/core/plugin/RynLibDynlib.h"
#include "TestSink.h"
#include "ToyData.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

#include <string>

namespace {

// A bridge module with the toy plug-in loaded.
int LoadToy(RynLibDynlib& lib, const char* path = TOY_PLUGIN)
{
    RynDataDynlib d;
    RynPath p(path);
    d.SetTypePath(RynDataDynlib::kPath, &p);
    return lib.Set(&d);
}

// Keys by number on purpose: the toy data type has numbers only, as a plug-in's own type.
ToyData FullToy()
{
    ToyData t;
    t.SetType64(1, 7);
    t.SetType64(5, -5000000000LL);   // both halves cross the boundary
    RynPath p("/media/clip \xC3\xA9t\xC3\xA9.mov");
    t.SetTypePath(6, &p);
    t.SetTypeRect(7, RynRect(1, 2, 1921, 1082));
    t.SetTypeTimeBase(8, ZAVTimeBase(60000, 1001));
    t.SetTypeAudioBase(9, ZAVAudioBase(96000, 3, 6, 1, 0, 1));
    RynColor c;
    c.SetValues(0.25, 0.5, 0.75, 1.0, 0);
    t.SetTypeColor(10, c);
    RynMetadata m;
    m.SetField("reel A001", 0);
    m.SetField("take 3", 6);
    t.SetTypeMetadata(11, &m);
    return t;
}

} // namespace

// Key 2 by number on purpose: the test checks that the type has no such key.
TEST(RynDataDynlib, PathKeyAndCopy)
{
    RynDataDynlib a, b;
    RynPath p("/opt/lib/x.so"), out;
    EXPECT_EQ(a.SetTypePath(RynDataDynlib::kPath, &p), 0);
    EXPECT_EQ(a.SetTypePath(2, &p), 3);
    EXPECT_EQ(a.QueryTypePath(2, &out), 3);
    EXPECT_EQ(b.Set(&a), 0);
    EXPECT_EQ(b.QueryTypePath(RynDataDynlib::kPath, &out), 0);
    EXPECT_TRUE(out.EqualsNarrow("/opt/lib/x.so"));
    b.Init();
    EXPECT_EQ(b.QueryTypePath(RynDataDynlib::kPath, &out), 0);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(b.IsName("RynDataDynlib"));
}

TEST(DynlibPlugin, LoadsOnlyAbsolutePathsOfExistingPlugins)
{
    DynlibPlugin p;
    p.SetPath(TOY_PLUGIN);
    ASSERT_TRUE(p.Load());
    EXPECT_NE(p.GetEntry(DynlibPlugin::kLibOpen), nullptr);
    EXPECT_EQ(p.GetEntry(DynlibPlugin::kEntryCount), nullptr);
    EXPECT_EQ(p.DataFinalize(12345), 0);   // entry exists; its answer is not used

    // A copy in the current folder is never picked up by a relative name.
    char folder[] = "/tmp/zav_dynlib_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/toy_plugin.so";
    ASSERT_EQ(std::system(("cp '" TOY_PLUGIN "' '" + copy + "'").c_str()), 0);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    for (const char* name : {"toy_plugin.so", "./toy_plugin.so"}) {
        p.SetPath(name);
        EXPECT_FALSE(p.Load()) << name;
    }
    ASSERT_EQ(chdir(previous), 0);
    p.SetPath(copy.c_str());
    EXPECT_TRUE(p.Load());
    p.Unload();
    unlink(copy.c_str());
    rmdir(folder);
    p.SetPath("/nonexistent/toy_plugin.so");
    EXPECT_FALSE(p.Load());
    // A shared object that is no plug-in: no ZAVLibGetId.
    p.SetPath("/lib/x86_64-linux-gnu/libm.so.6");
    EXPECT_FALSE(p.Load());
    EXPECT_FALSE(p.IsLoaded());
    EXPECT_EQ(p.DataFinalize(1), 3);
}

TEST(RynLibDynlib, SetOfPathLoadsAndTakesTheId)
{
    RynLibDynlib lib;
    EXPECT_TRUE(lib.IsName("RynLibDynlib"));
    EXPECT_EQ(LoadToy(lib, "/nonexistent/lib.so"), 3);
    EXPECT_TRUE(lib.IsName("RynLibDynlib"));
    EXPECT_EQ(LoadToy(lib), 0);
    EXPECT_TRUE(lib.IsName("RynFileToy"));
    EXPECT_TRUE(lib.IsLoaded());

    RynDataDynlib back;
    EXPECT_EQ(lib.Query(&back), 0);
    RynPath p;
    back.QueryTypePath(RynDataDynlib::kPath, &p);
    EXPECT_TRUE(p.EqualsNarrow(TOY_PLUGIN));
    EXPECT_EQ(lib.Do(&back, &back), 3);
}

// Keys by number on purpose: the toy data type has numbers only, as a plug-in's own type.
TEST(RynLibDynlib, EveryValueTypeCrossesBothWays)
{
    RynLibDynlib lib;
    ASSERT_EQ(LoadToy(lib), 0);
    ToyData in = FullToy();
    ASSERT_EQ(lib.Set(&in), 0);

    ToyData out;
    out.SetType64(1, 1);
    ASSERT_EQ(lib.Query(&out), 0);
    EXPECT_EQ(out.v64[1], 7);
    EXPECT_EQ(out.v64[5], -5000000000LL);
    EXPECT_EQ(out.path.GetUtf8(), "/media/clip \xC3\xA9t\xC3\xA9.mov");
    EXPECT_EQ(out.rect, RynRect(1, 2, 1921, 1082));
    EXPECT_EQ(out.timeBase.GetFrameTimeScale(), 60000);
    EXPECT_EQ(out.timeBase.GetFrameDuration(), 1001);
    EXPECT_EQ(out.audio.GetSampleRate(), 96000);
    EXPECT_EQ(out.audio.GetBytesPerSample(), 3);
    EXPECT_EQ(out.audio.GetChannels(), 6);
    EXPECT_EQ(out.audio.GetBigEndian(), 1);
    EXPECT_EQ(out.audio.GetFloat(), 0);
    EXPECT_EQ(out.audio.GetInterleaved(), 1);
    EXPECT_EQ(out.color.GetSpace(), 0);
    EXPECT_DOUBLE_EQ(out.color.GetComponent(2), 0.75);
    char text[64];
    ASSERT_TRUE(out.meta.GetField(text, sizeof text, 0));
    EXPECT_STREQ(text, "reel A001");
    ASSERT_TRUE(out.meta.GetField(text, sizeof text, 6));
    EXPECT_STREQ(text, "take 3");
    EXPECT_FALSE(out.meta.HasField(3));
}

// Keys by number on purpose: the toy data type has numbers only, as a plug-in's own type.
TEST(RynLibDynlib, ColourGoesOverInSpaceZero)
{
    RynLibDynlib lib;
    ASSERT_EQ(LoadToy(lib), 0);
    ToyData in;
    RynColor yuv;
    yuv.SetValues(235, 128, 128, 255, 6);   // a YCbCr white
    in.SetTypeColor(10, yuv);
    ASSERT_EQ(lib.Set(&in), 0);
    ToyData out;
    ASSERT_EQ(lib.Query(&out), 0);
    double expected[4];
    yuv.ConvertTo(expected, 0);
    EXPECT_EQ(out.color.GetSpace(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(out.color.GetComponent(i), expected[i]) << i;
}

// Keys by number on purpose: the toy data type has numbers only, as a plug-in's own type.
TEST(RynLibDynlib, QueryOrdersRectanglesAndCapsChannels)
{
    RynLibDynlib lib;
    ASSERT_EQ(LoadToy(lib), 0);
    ToyData in;
    in.SetTypeAudioBase(9, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
    ASSERT_EQ(lib.Set(&in), 0);
    // The toy keeps what it is given as given; hand it a right-to-left
    // rectangle and 20 channels through the raw entry points.
    DynlibPlugin raw;
    raw.SetPath(TOY_PLUGIN);
    ASSERT_TRUE(raw.Load());   // the same library instance as the module's
    auto init = raw.Get<int (*)(const char*, int*)>(DynlibPlugin::kDataInitialize);
    auto setRect = raw.Get<int (*)(int, int, int, int, int, int)>(DynlibPlugin::kDataSetTypeRect);
    auto setAudio = raw.Get<int (*)(int, int, int, int, int, int, int, int)>(DynlibPlugin::kDataSetTypeAudioBase);
    auto set = raw.Get<int (*)(int, int)>(DynlibPlugin::kLibSet);
    int h = 0;
    ASSERT_EQ(init("RynDataToy", &h), 0);
    setRect(h, 7, 100, 50, 10, 5);
    setAudio(h, 9, 48000, 4, 20, 0, 1, 7);
    ToyData probe;
    probe.SetType64(1, 1);
    ASSERT_EQ(lib.Query(&probe), 0);
    ASSERT_EQ(set(static_cast<int>(probe.v64[4]), h), 0);   // key 4: the module handle

    ToyData out;
    ASSERT_EQ(lib.Query(&out), 0);
    EXPECT_EQ(out.rect, RynRect(10, 5, 100, 50));
    EXPECT_EQ(out.audio.GetChannels(), 16);
    EXPECT_EQ(out.audio.GetFloat(), 1);
    EXPECT_EQ(out.audio.GetInterleaved(), 1);
    raw.DataFinalize(h);
}

// Keys by number on purpose: the toy data type has numbers only, as a plug-in's own type.
TEST(RynLibDynlib, TypeWithoutPluginObjectChangesNothing)
{
    RynLibDynlib lib;
    ASSERT_EQ(LoadToy(lib), 0);
    ToyData none("RynDataNone");
    none.SetType64(2, 42);
    EXPECT_EQ(lib.Query(&none), 0);
    EXPECT_EQ(lib.Set(&none), 0);
    EXPECT_EQ(lib.Read(&none), 0);
    EXPECT_EQ(lib.Write(&none), 0);
    EXPECT_EQ(none.v64[2], 42);
}

// Keys by number on purpose: the toy data type has numbers only, as a plug-in's own type.
TEST(RynLibDynlib, FailingEntriesAreAnsweredAndQueryLeavesTheObject)
{
    RynLibDynlib lib;
    ASSERT_EQ(LoadToy(lib), 0);
    ToyData in = FullToy();
    // Writing to a module that is not open is refused by the plug-in.
    EXPECT_EQ(lib.Write(&in), 5);
    ASSERT_EQ(lib.Open(), 0);
    EXPECT_EQ(lib.Write(&in), 0);
    ToyData bad;
    bad.SetType64(1, -1);
    EXPECT_EQ(lib.Write(&bad), 12);

    // A refused query copies nothing back.
    ToyData q;
    q.SetType64(1, 99);
    q.SetType64(3, 1234);
    EXPECT_EQ(lib.Query(&q), 7);
    EXPECT_EQ(q.v64[3], 1234);
    EXPECT_EQ(q.path.GetLength(), 0u);

    // A failing read still delivers what the plug-in's object holds.
    ToyData r;
    r.SetType64(1, -1);
    EXPECT_EQ(lib.Read(&r), 9);
    EXPECT_EQ(r.v64[2], -2);
    EXPECT_EQ(r.v64[5], -5000000000LL);
    ToyData ok;
    ok.SetType64(1, 21);
    EXPECT_EQ(lib.Read(&ok), 0);
    EXPECT_EQ(ok.v64[2], 42);
    EXPECT_EQ(ok.rect, RynRect(1, 2, 1921, 1082));
}

// Keys by number on purpose: the toy data type has numbers only, as a plug-in's own type.
TEST(RynLibDynlib, MissingModuleEntriesAnswerThree)
{
    RynLibDynlib lib;
    ASSERT_EQ(LoadToy(lib, TOY_MINIMAL_PLUGIN), 0);
    EXPECT_TRUE(lib.IsName("RynFileMini"));
    ToyData t = FullToy();
    EXPECT_EQ(lib.Set(&t), 3);
    EXPECT_EQ(lib.Write(&t), 3);
    ToyData q;
    q.SetType64(3, 5);
    EXPECT_EQ(lib.Query(&q), 3);
    EXPECT_EQ(q.v64[3], 5);
    EXPECT_EQ(lib.Open(), 0);
}

// Keys by number on purpose: the toy data type has numbers only, as a plug-in's own type.
TEST(RynLibDynlib, OpenCloseOpenAgainUsesANewModule)
{
    // Our own handle keeps the library mapped, so its counters survive the
    // module's unloading.
    void* keep = dlopen(TOY_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(keep, nullptr);
    auto counters = reinterpret_cast<void (*)(int*, int*)>(dlsym(keep, "ToyCounters"));
    ASSERT_NE(counters, nullptr);
    int closed0 = 0, finalized0 = 0;
    counters(&closed0, &finalized0);

    TestSink sink;
    RynLibDynlib lib;
    lib.AttachLib(&sink, 0);
    ASSERT_EQ(LoadToy(lib), 0);
    ASSERT_EQ(lib.Open(), 0);
    ToyData first;
    first.SetType64(1, 1);
    ASSERT_EQ(lib.Query(&first), 0);
    EXPECT_EQ(first.v64[2], 1);   // opened once

    EXPECT_EQ(lib.Close(), 0);
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_TRUE(lib.IsName("RynFileToy"));
    int closed1 = 0, finalized1 = 0;
    counters(&closed1, &finalized1);
    EXPECT_EQ(closed1, closed0 + 1);       // the plug-in's module was closed
    EXPECT_EQ(finalized1, finalized0 + 1);  // and then finalized

    ASSERT_EQ(lib.Open(), 0);   // loads again: a new module, opened once
    ToyData second;
    second.SetType64(1, 1);
    ASSERT_EQ(lib.Query(&second), 0);
    EXPECT_NE(second.v64[4], first.v64[4]);
    EXPECT_EQ(second.v64[2], 1);
    EXPECT_EQ(second.v64[3], 0);
    EXPECT_EQ(sink.All(), "Open: RynFileToy\nClose: RynFileToy\nOpen: RynFileToy\n");

    // Closing a module that was loaded but never opened does not close the
    // plug-in's module, which never opened.
    RynLibDynlib unopened;
    ASSERT_EQ(LoadToy(unopened), 0);
    unopened.Close();
    int closed2 = 0, finalized2 = 0;
    counters(&closed2, &finalized2);
    EXPECT_EQ(closed2, closed1);
    EXPECT_EQ(finalized2, finalized1 + 1);
    lib.Close();
    dlclose(keep);
}
