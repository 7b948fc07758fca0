// The run-time library loader: candidate order, failure of the first
// existing candidate, lazy and cached entry look-up, and resolution of
// relative candidates against the search folder, never the working folder.
#include "media/processing/RynDynlib.h"

#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The position in this array is the entry number passed to GetEntry. Entry 0 is found in the stub
// library, while entry 2 is there to be missing.
const char* const kNames[] = {"ResizeGetBufSize", "ImageRamp_8u_AC4R", "NotThere"};

// Counts the look-ups that really reach the library and passes each one on, so the tests can tell
// a cached answer from a fresh one.
class CountingDynlib : public RynDynlib {
public:
    CountingDynlib(const RynDynlibCandidate* rows, int count) {
        SetEntryNames(kNames, 3);
        SetCandidates(rows, count);
    }
    int lookUps = 0;

protected:
    void* LookUp(void* handle, const char* name) override {
        ++lookUps;
        return RynDynlib::LookUp(handle, name);
    }
};

}  // namespace

TEST(RynDynlib, LoadsFirstExistingCandidateOfTheVariant) {
    ScratchFolder dir("dynlib-order");
    dir.copy(kStubLib, "b/stub.so");
    dir.copy(kStubLib, "c/stub.so");
    const std::string a = dir.path("a/stub.so"), b = dir.path("b/stub.so"), c = dir.path("c/stub.so");
    const RynDynlibCandidate rows[] = {{1, a.c_str(), "stub.so"}, {0, b.c_str(), "stub.so"}, {1, c.c_str(), "stub.so"}};
    CountingDynlib lib(rows, 3);
    EXPECT_EQ(lib.LoadedVariant(), -1);
    ASSERT_TRUE(lib.Load(1));  // a is missing, b is the wrong variant, c loads
    EXPECT_EQ(lib.LoadedVariant(), 1);
    EXPECT_NE(lib.GetEntry(0), 0u);
    // No row has variant 2. The failed Load does more than answer false: it also drops the library
    // loaded a moment before.
    EXPECT_FALSE(lib.Load(2));
    EXPECT_EQ(lib.LoadedVariant(), -1);
    EXPECT_FALSE(lib.IsLoaded());
}

// Existing is what selects a candidate, not loading successfully. The good library in the second
// row has the right variant, yet it is never reached once the first file turns out to be unusable.
TEST(RynDynlib, FirstExistingCandidateThatFailsEndsTheSearch) {
    ScratchFolder dir("dynlib-bad");
    dir.write("bad/stub.so", "not a shared object");
    dir.copy(kStubLib, "good/stub.so");
    const std::string bad = dir.path("bad/stub.so"), good = dir.path("good/stub.so");
    const RynDynlibCandidate rows[] = {{1, bad.c_str(), "stub.so"}, {1, good.c_str(), "stub.so"}};
    CountingDynlib lib(rows, 2);
    EXPECT_FALSE(lib.Load(1));
    EXPECT_FALSE(lib.IsLoaded());
    EXPECT_EQ(lib.GetEntry(0), 0u);
}

TEST(RynDynlib, EntryLookUpIsLazyCachedAndBounded) {
    ScratchFolder dir("dynlib-entries");
    dir.copy(kStubLib, "stub.so");
    const std::string p = dir.path("stub.so");
    const RynDynlibCandidate rows[] = {{0, p.c_str(), "stub.so"}};
    CountingDynlib lib(rows, 1);
    EXPECT_EQ(lib.GetEntry(0), 0u);  // nothing loaded yet
    ASSERT_TRUE(lib.Load(0));
    // Load itself resolves no names; the first GetEntry does.
    EXPECT_EQ(lib.lookUps, 0);
    const uint64_t e = lib.GetEntry(0);
    EXPECT_NE(e, 0u);
    EXPECT_EQ(lib.GetEntry(0), e);
    EXPECT_EQ(lib.lookUps, 1);  // cached
    // A missing name is asked for again every time.
    EXPECT_EQ(lib.GetEntry(2), 0u);
    EXPECT_EQ(lib.GetEntry(2), 0u);
    EXPECT_EQ(lib.lookUps, 3);
    // Out of range: no system call.
    for (int bad : {-1, 3, 64, 1000}) EXPECT_EQ(lib.GetEntry(bad), 0u) << bad;
    EXPECT_EQ(lib.lookUps, 3);
    // Unload forgets; Load again resolves anew.
    lib.Unload();
    EXPECT_EQ(lib.GetEntry(0), 0u);
    ASSERT_TRUE(lib.Load(0));
    EXPECT_NE(lib.GetEntry(0), 0u);
    // The count went from 3 to 4: the query while unloaded cost no look-up, and entry 0 was
    // resolved afresh because a cached address is useless after an unload.
    EXPECT_EQ(lib.lookUps, 4);
}

TEST(RynDynlib, RelativeCandidatesNeverComeFromTheWorkingFolder) {
    ScratchFolder cwd("dynlib-cwd");
    ScratchFolder search("dynlib-search");
    // At first the only copy lies in the working folder under exactly the relative path of the
    // candidate, so an unresolved path would find it.
    cwd.copy(kStubLib, "libs/stub.so");
    const RynDynlibCandidate rows[] = {{0, "libs/stub.so", "stub.so"}};
    EnvVar env("ZAV_LIBRARY_DIR", search.path(""));
    WorkingFolder wd(cwd.path(""));
    CountingDynlib lib(rows, 1);
    EXPECT_FALSE(lib.FileExists("libs/stub.so"));
    EXPECT_FALSE(lib.Load(0)) << "a library in the working folder was loaded";
    // Once the same relative path exists in the search folder, the same object finds it, so the
    // earlier miss was not remembered.
    search.copy(kStubLib, "libs/stub.so");
    EXPECT_TRUE(lib.FileExists("libs/stub.so"));
    EXPECT_TRUE(lib.Load(0));
}

TEST(RynDynlib, SearchFolderIsTheProgramsFolderByDefault) {
    EnvVar env("ZAV_LIBRARY_DIR", nullptr);
    char exe[4096];
    // readlink does not terminate the string, so one byte is held back for the zero written below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = '\0';
    std::string folder(exe);
    // Cuts at the last slash and drops it too: /opt/bin/test becomes /opt/bin.
    folder.resize(folder.rfind('/'));
    EXPECT_EQ(RynDynlib::SearchFolder(), folder);
    EXPECT_EQ(RynDynlib::ResolvePath("x/y.so"), folder + "/x/y.so");
    EXPECT_EQ(RynDynlib::ResolvePath("/abs/y.so"), "/abs/y.so");
    // Backslashes in a candidate are turned into slashes.
    EXPECT_EQ(RynDynlib::ResolvePath("libs\\y.so"), folder + "/libs/y.so");
    // A relative override would mean the working folder again: ignored.
    EnvVar rel("ZAV_LIBRARY_DIR", "relative/dir");
    EXPECT_EQ(RynDynlib::SearchFolder(), folder);
}
