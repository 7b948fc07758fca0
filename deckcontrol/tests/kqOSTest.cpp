// The OS layer: files, folders, numbered backups, the list, threads and
// libraries.
#include "deckcontrol/kqList.h"
#include "deckcontrol/kqLog.h"
#include "deckcontrol/kqOSBackup.h"
#include "deckcontrol/kqOSFile.h"
#include "deckcontrol/kqOSFolder.h"
#include "deckcontrol/kqOSLibrary.h"
#include "deckcontrol/kqOSMemory.h"
#include "deckcontrol/kqThread.h"

#include "DeckTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace decktest;

// Exercises the OS layer against real files under the scratch area, real threads and a real system
// library, checking return values as well as effects. Most tests build the files they need, act on
// them and read the result back from disk. Some state outlives a single test: the common data
// folder variable in the environment, the gRun flag that the worker threads poll, and the log,
// from which the failure tests read the newest entry. Those tests must therefore read the log
// straight after the call that wrote to it.
TEST(kqOSFile, Exists)
{
    std::string movie = scratch("clip.MXF");
    writeFile(movie, "x");
    EXPECT_TRUE(kqOSFileExists((movie + "-1").c_str())); // a numbered piece tests the first
    // No other.mxf was written here, so dropping the "-1" finds nothing either.
    EXPECT_FALSE(kqOSFileExists(scratch("other.mxf-1").c_str()));
    EXPECT_FALSE(kqOSFileExists(""));
    EXPECT_FALSE(kqOSFileExists(nullptr));
    // A folder counts as existing too, not just a regular file.
    EXPECT_TRUE(kqOSFileExists(root().c_str()));
}

TEST(kqOSFile, ReadWriteSeekAndSize)
{
    std::string name = scratch("rw.bin");
    kqHandle h = kqOSCreateFile(name.c_str(), KQ_GENERIC_READ | KQ_GENERIC_WRITE, 0, nullptr, KQ_CREATE_ALWAYS,
                                KQ_FILE_ATTRIBUTE_NORMAL, KQ_INVALID_HANDLE);
    ASSERT_NE(h, KQ_INVALID_HANDLE);
    uint32_t n = 0;
    EXPECT_NE(kqOSWriteFile(h, "abcdef", 6, &n, nullptr), 0);
    EXPECT_EQ(n, 6u);
    // The seek sets where the next call cuts: at offset 2, the six bytes "abcdef" shrink to "ab".
    EXPECT_EQ(kqOSSeekFile(h, 2, nullptr, KQ_FILE_BEGIN), 2u);
    EXPECT_NE(kqOSSetEndOfFile(h), 0);
    // Starts at 7 so that the later check for 0 proves the call stored the high half instead of
    // leaving it alone.
    uint32_t high = 7;
    EXPECT_EQ(kqOSGetFileSize(h, &high), 2u);
    EXPECT_EQ(high, 0u);
    kqOSSeekFile(h, 0, nullptr, KQ_FILE_BEGIN);
    char buffer[8] = {0};
    // Asking for 8 bytes of a 2-byte file still succeeds; the count in n is what tells of the
    // short read. The zeroed buffer supplies the terminator for the string check.
    EXPECT_NE(kqOSReadFile(h, buffer, 8, &n, nullptr), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(kqOSCloseFile(h), 1);
    EXPECT_EQ(kqOSCloseFile(KQ_INVALID_HANDLE), 0);
    EXPECT_EQ(kqOSReadFile(KQ_INVALID_HANDLE, buffer, 1, &n, nullptr), 0);
    // The parent folder does not exist, so the open fails with KQ_INVALID_HANDLE, which is the
    // value to test for, not 0.
    EXPECT_EQ(kqOSCreateFile(scratch("missing/x").c_str(), KQ_GENERIC_READ, 0, nullptr, KQ_OPEN_EXISTING, 0,
                             KQ_INVALID_HANDLE),
              KQ_INVALID_HANDLE);
}

TEST(kqOSFile, RenameNeverReplacesAndCopyContents)
{
    std::string a = scratch("a.txt"), b = scratch("b.txt");
    writeFile(a, "first");
    writeFile(b, "second");
    EXPECT_EQ(kqOSRenameFile(a.c_str(), b.c_str()), -1);
    EXPECT_EQ(readFile(b), "second");
    // The destination comes first: b receives the contents of a, the reverse of the argument order
    // of kqOSCopyFile below.
    kqOSCopyFileContents(b.c_str(), a.c_str());
    EXPECT_EQ(readFile(b), "first");
    // With 1 as the last argument an existing destination makes the copy fail with 0. Deleting b
    // next is what lets the second rename succeed.
    EXPECT_EQ(kqOSCopyFile(a.c_str(), b.c_str(), 1), 0);
    EXPECT_EQ(kqOSDeleteFile(b.c_str()), 1);
    EXPECT_EQ(kqOSRenameFile(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(readFile(b), "first");
}

TEST(kqOSFile, ReadOnly)
{
    std::string f = scratch("ro.txt");
    writeFile(f, "x");
    EXPECT_FALSE(kqOSIsProtected(f.c_str()));
    EXPECT_EQ(kqOSSetReadOnly(f.c_str(), true), 1);
    EXPECT_TRUE(kqOSIsProtected(f.c_str()));
    // The result tells whether anything changed: 1 when the state was switched, 0 when the file
    // was already in that state.
    EXPECT_EQ(kqOSSetReadOnly(f.c_str(), true), 0);
    EXPECT_EQ(kqOSSetReadOnly(f.c_str(), false), 1);
    EXPECT_EQ(kqOSSetReadOnly(f.c_str(), false), 0);
    EXPECT_TRUE(kqOSIsProtected(root().c_str()));
}

TEST(kqOSFolder, TrimAndFolders)
{
    char t[32] = "abc \r\n";
    kqOSTrimRight(t, 0);
    EXPECT_STREQ(t, "abc");
    char u[32] = "abc \r\n";
    // A nonzero second argument limits the text to that many characters, so 2 leaves "ab", while 0
    // takes the whole string.
    kqOSTrimRight(u, 2);
    EXPECT_STREQ(u, "ab");
    // The last two bytes are one UTF-8 letter. Both are above 0x7F and negative where char is
    // signed, so a plain signed comparison with the space would trim them away.
    char v[32] = "ab\xC3\xA9";
    kqOSTrimRight(v, 0);
    EXPECT_STREQ(v, "ab\xC3\xA9");
    char folder[KQ_MAX_PATH];
    EXPECT_EQ(kqOSGetDataFolder(folder, false), 0);
    EXPECT_EQ(std::string(folder), dataFolder());
    EXPECT_EQ(kqOSGetDataFolder(folder, true), 0);
    EXPECT_EQ(std::string(folder), root() + "/user/Morvane/");
    EXPECT_EQ(kqOSGetModuleFolder(folder), 0);
    // The folder ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(folder[std::strlen(folder) - 1], '/');
    EXPECT_EQ(kqOSSetCurrentDirectory(""), -1);
    EXPECT_EQ(kqOSGetCurrentDirectory(folder), 0);
}

TEST(kqOSFolder, CommonFolderFallsBackToUser)
{
    // A regular file stands where the common folder should be, so that path cannot serve as a
    // folder. The call still returns 0, with the user folder in its place.
    std::string blocked = scratch("blocked");
    writeFile(blocked, "a file, not a folder");
    // Copied into a string before setenv, because the pointer from getenv may not survive a change
    // to the variable.
    std::string saved = getenv("ZAV_COMMON_DATA_DIR");
    setenv("ZAV_COMMON_DATA_DIR", blocked.c_str(), 1);
    char folder[KQ_MAX_PATH];
    EXPECT_EQ(kqOSGetDataFolder(folder, false), 0);
    EXPECT_EQ(std::string(folder), root() + "/user/Morvane/");
    // Put back for later tests in the same process. The EXPECT checks above do not leave the test
    // early, so this line is reached even when they fail.
    setenv("ZAV_COMMON_DATA_DIR", saved.c_str(), 1);
}

TEST(kqOSBackup, RotateKeepsNumberedCopies)
{
    std::string f = scratch("config.xml");
    // Five rotations with a limit of 3 leave versions 4, 3 and 2 under 000, 001 and 002; versions
    // 0 and 1 have dropped off the end.
    for (int i = 0; i < 5; ++i) {
        writeFile(f, "version " + std::to_string(i));
        EXPECT_EQ(kqOSRotateBackups(f.c_str(), 3), 0);
    }
    EXPECT_EQ(readFile(scratch("config.000.xml")), "version 4");
    EXPECT_EQ(readFile(scratch("config.001.xml")), "version 3");
    EXPECT_EQ(readFile(scratch("config.002.xml")), "version 2");
    EXPECT_FALSE(exists(scratch("config.003.xml")));
    char path[KQ_MAX_PATH];
    std::snprintf(path, sizeof path, "%s", f.c_str());
    EXPECT_EQ(kqOSFindBackup(path, sizeof path, 1), 0);
    EXPECT_EQ(std::string(path), scratch("config.001.xml"));
    // kqOSFindBackup rewrites its path argument in place, so the original name is put back before
    // each lookup.
    std::snprintf(path, sizeof path, "%s", f.c_str());
    // The index is held to three digits, so 1500 becomes 999. The path is rewritten even though
    // the call returns -1.
    EXPECT_EQ(kqOSFindBackup(path, sizeof path, 1500), -1);
    EXPECT_EQ(std::string(path), scratch("config.999.xml"));
    std::snprintf(path, sizeof path, "%s", f.c_str());
    // A buffer size too small for the backup name has its own result, -2, apart from the -1 for a
    // null path.
    EXPECT_EQ(kqOSFindBackup(path, 10, 1), -2);
    EXPECT_EQ(kqOSFindBackup(nullptr, 10, 1), -1);
    EXPECT_EQ(kqOSRotateBackups(nullptr, 3), -1);
    // A file that does not exist yet is no error, so a caller may rotate before its first save.
    EXPECT_EQ(kqOSRotateBackups(scratch("absent.xml").c_str(), 3), 0);
}

TEST(kqOSBackup, LogsAndEditListsGoToAPrivateFolder)
{
    std::string f = scratch("deck.log");
    writeFile(f, "log");
    EXPECT_EQ(kqOSRotateBackups(f.c_str(), 2), 0);
    std::string folder = root() + "/user/Morvane/Backups/";
    EXPECT_EQ(readFile(folder + "deck.000.log"), "log");
    // lstat reports on a link itself, not on its target, so the S_ISDIR check below proves that a
    // real folder was made.
    struct stat st;
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 077 covers the group and other permission bits; a folder of mode 0700 leaves 0
    // here.
    EXPECT_EQ(st.st_mode & 077, 0u);
    // A link put in place of the folder is refused, not followed.
    std::filesystem::remove_all(folder);
    std::string elsewhere = scratch("elsewhere");
    ::mkdir(elsewhere.c_str(), 0700);
    // The link is named without the trailing slash that the folder string carries, since the link
    // itself is being created.
    ASSERT_EQ(::symlink(elsewhere.c_str(), (root() + "/user/Morvane/Backups").c_str()), 0);
    // The refusal does not show in the result, which is still 0, so the next check looks for a
    // stray copy behind the link.
    EXPECT_EQ(kqOSRotateBackups(f.c_str(), 2), 0);
    EXPECT_FALSE(exists(elsewhere + "/deck.000.log"));
    char path[KQ_MAX_PATH];
    std::snprintf(path, sizeof path, "%s", scratch("list.edl").c_str());
    EXPECT_EQ(kqOSFindBackup(path, sizeof path, 0), -1);
}

TEST(kqList, AppendRemoveAndOwnership)
{
    // The header comes first, so a pointer to the list element is also a pointer to its item.
    struct Item {
        kqListElement header;
        int value;
    };
    kqList list;
    // Zeroed memory stands for a list that never went through kqListInit; appending to it must be
    // refused, not crash.
    std::memset(&list, 0, sizeof list);
    Item a{}, b{};
    EXPECT_EQ(kqListAppend(&list, &a.header), 0); // not initialised
    EXPECT_EQ(kqListInit(&list), 1);
    EXPECT_EQ(kqListInit(nullptr), 0);
    EXPECT_EQ(kqListAppend(&list, &a.header), 1);
    EXPECT_EQ(kqListAppend(&list, &a.header), 0); // already owned
    EXPECT_EQ(kqListAppend(&list, nullptr), 0);
    EXPECT_EQ(kqListAppend(&list, &b.header), 1);
    EXPECT_EQ(kqListCount(&list), 2);
    EXPECT_EQ(kqListFirst(&list), &a.header);
    EXPECT_EQ(kqListLast(&list), &b.header);
    EXPECT_EQ(kqListNext(&a.header), &b.header);
    EXPECT_EQ(kqListPrev(&b.header), &a.header);
    EXPECT_EQ(kqListNext(&b.header), nullptr);
    EXPECT_EQ(kqListLock(&list), 1);
    EXPECT_EQ(kqListRemoveLast(&list), &b.header); // re-entered by the holder
    EXPECT_EQ(kqListUnlock(&list), 1);
    // Removal clears the owner and the links. The owner is what made the second append of a fail,
    // so an element has to be removed before it can join a list again.
    EXPECT_EQ(b.header.owner, nullptr);
    EXPECT_EQ(kqListNext(&b.header), nullptr);
    EXPECT_EQ(kqListRemoveFirst(&list), &a.header);
    EXPECT_EQ(kqListCount(&list), 0);
    EXPECT_EQ(kqListRemoveFirst(&list), nullptr);
    EXPECT_EQ(kqListFirst(&list), nullptr);
}

namespace {

// Atomic because the test thread writes it while the workers read it. At namespace scope it also
// outlives a test whose detached thread is still finishing.
std::atomic<bool> gRun{true};

// Runs until the flag is cleared, then takes a while to finish, so that a
// stop that does not wait for it shows.
uint32_t spin(void*)
{
    while (gRun.load())
        ::usleep(1000);
    ::usleep(50000);
    // Differs from the 99 handed to kqThreadTerminate, so the test can tell whose exit code is
    // reported.
    return 7;
}

uint32_t endsEarly(void*)
{
    // Ends the thread at this point, which is why no return follows; 42 becomes the exit code.
    kqThreadEnd(42);
}

} // namespace

TEST(kqThread, ExitCodesAndCooperativeStop)
{
    uint32_t id = 0;
    gRun = true;
    kqHandle t = kqThread(nullptr, 0, spin, nullptr, 0, &id, "test");
    ASSERT_NE(t, -1);
    EXPECT_NE(id, 0u);
    uint32_t code = 0;
    EXPECT_EQ(kqThreadGetExitCode(t, &code, "test"), 1);
    EXPECT_EQ(code, KQ_STILL_ACTIVE);
    EXPECT_EQ(kqThreadSetPriority(t, 2), 1);
    EXPECT_EQ(kqThreadGetPriority(t), 2);
    // Must come before the terminate call, which waits: spin leaves its loop on nothing but this
    // flag.
    gRun = false;
    // Waits for the stopped thread (1); a thread that had already finished,
    // as one may on a busy machine before the call, answers its exit code.
    const int32_t stopped = kqThreadTerminate(t, 99, "test");
    EXPECT_TRUE(stopped == 1 || stopped == 7) << stopped;
    EXPECT_EQ(kqThreadGetExitCode(t, &code, "test"), 1);
    // The thread's own 7 stands; the 99 given to the terminate call does not replace it.
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(kqThreadTerminate(t, 99, "test"), 7);
    EXPECT_EQ(kqOSCloseHandle(t, "test"), 1);
    // Once closed, the handle is no longer known and the query answers 0.
    EXPECT_EQ(kqThreadGetExitCode(t, &code, "test"), 0);

    kqHandle e = kqThread(nullptr, 0, endsEarly, nullptr, 0, nullptr, "early");
    ASSERT_NE(e, -1);
    // The first condition ends the wait if the query itself fails, so a bad handle cannot loop
    // forever.
    while (kqThreadGetExitCode(e, &code, "early") && code == KQ_STILL_ACTIVE)
        ::usleep(1000);
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(kqOSCloseHandle(e, "early"), 1);

    // A handle closed while its thread runs leaves the thread to finish.
    gRun = true;
    kqHandle d = kqThread(nullptr, 0, spin, nullptr, 0, nullptr, "detached");
    EXPECT_EQ(kqOSCloseHandle(d, "detached"), 1);
    gRun = false;
    EXPECT_EQ(kqThreadGetExitCode(-1, &code, "none"), 0);
    EXPECT_EQ(kqThread(nullptr, 0, nullptr, nullptr, 0, nullptr, "none"), -1);
}

TEST(kqThread, ErrorTexts)
{
    // The comparison is exact, so the leading newline belongs to the text. Codes without an entry
    // of their own, such as EPERM, get the general wording.
    EXPECT_STREQ(kqThreadErrorText(EAGAIN), "\nCreate Thread Error - Too many threads");
    EXPECT_STREQ(kqThreadErrorText(EINVAL), "\nCreate Thread Error - Invalid Argument or stack size");
    EXPECT_STREQ(kqThreadErrorText(EACCES), "\nCreate Thread Error - Insufficentt resources");
    EXPECT_STREQ(kqThreadErrorText(ENOMEM), "\nCreate Thread Error - ENOMEM");
    EXPECT_STREQ(kqThreadErrorText(EPERM), "\nCreate Thread Error - Unknown Error");
}

TEST(kqOSLibrary, LoadsOnlyByAbsolutePath)
{
    // The system loader would find this bare name on its search path, so a null result shows that
    // the name is not simply passed on to it.
    EXPECT_EQ(kqOSLoadLibrary("libm.so.6"), nullptr); // not in the installation
    EXPECT_EQ(kqOSLoadLibrary("./libm.so.6"), nullptr);
    EXPECT_EQ(kqOSLoadLibrary("hbw.dll"), nullptr);
    void* m = kqOSLoadLibrary("/lib/x86_64-linux-gnu/libm.so.6");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(kqOSGetProcAddress(m, "cos"), nullptr);
    EXPECT_EQ(kqOSGetProcAddress(m, "no_such_entry"), nullptr);
    EXPECT_EQ(kqOSFreeLibrary(m), 1);
}

TEST(kqOSMemory, BlocksAndCopy)
{
    char* b = static_cast<char*>(kqOSAlloc(5));
    ASSERT_NE(b, nullptr);
    kqOSMemCopy(b, "hello", 6); // the spare byte holds the terminator
    EXPECT_STREQ(b, "hello");
    kqOSFree(b);
    // Freeing null is allowed and does nothing.
    kqOSFree(nullptr);
}

namespace {

std::string newestLogText()
{
    char text[1024] = {0};
    // Index -1 yields the number one past the newest entry, so last - 1 below reads that entry.
    // Anything logged in between would be missed.
    int32_t last = kqLogRead(-1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    kqLogRead(last - 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, text, sizeof text);
    return text;
}

} // namespace

TEST(kqOSFile, FailuresAreLoggedInFixedWords)
{
    std::string missing = scratch("missing/file.bin");
    // Four different values are passed so that the logged text also proves their order. The
    // trailing 2 is ENOENT, from the missing folder.
    kqOSCreateFile(missing.c_str(), KQ_GENERIC_READ, 1, nullptr, KQ_OPEN_EXISTING, 0x80, KQ_INVALID_HANDLE);
    EXPECT_EQ(newestLogText(), "kqOSCreateFile(" + missing + ",0x80000000,0x00000001,0x00000003,0x00000080)-FAIL=0x00000002(2) ");
    uint32_t n = 0;
    kqOSReadFile(KQ_INVALID_HANDLE, &n, 4, &n, nullptr);
    EXPECT_EQ(newestLogText(), "kqOSReadFile(INVALID_HANDLE_VALUE) ");
    std::string name = scratch("readonly.bin");
    writeFile(name, "x");
    kqHandle h = kqOSCreateFile(name.c_str(), KQ_GENERIC_READ, 0, nullptr, KQ_OPEN_EXISTING, 0, KQ_INVALID_HANDLE);
    ASSERT_NE(h, KQ_INVALID_HANDLE);
    // The handle was opened for reading, so the write fails with 9, EBADF, and the log line
    // carries the handle and the byte count.
    EXPECT_EQ(kqOSWriteFile(h, "abc", 3, &n, nullptr), 0);
    uint32_t code = 0;
    // Same two steps as newestLogText, done by hand because the entry's code is wanted as well as
    // its text.
    int32_t last = kqLogRead(-1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    char text[256];
    kqLogRead(last - 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, &code, text, sizeof text);
    EXPECT_EQ(code, 0xC0000000u);
    EXPECT_EQ(std::string(text),
              "ERROR(kqFile): kqOSWriteFile(" + std::to_string(h) + " 3)-FAIL=0x00000009(9) ");
    kqOSCloseFile(h);
}

TEST(kqThread, FailureIsLoggedAsAnError)
{
    EXPECT_EQ(kqThread(nullptr, 0, nullptr, nullptr, 0, nullptr, "none"), -1);
    // Behind the prefix stands exactly the EINVAL text of kqThreadErrorText: a null thread
    // function counts as an invalid argument.
    EXPECT_EQ(newestLogText(), "ERROR(kqThread): \nCreate Thread Error - Invalid Argument or stack size");
}
