// Helpers of the device-module tests: simulated boards under a shared-memory
// prefix of this test alone, the persistence folders in a temporary folder,
// and small frame-container builders.
#pragma once

#include "base/persistence/ZAVPersistence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/tests/support/ProcessTag.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace devtest {

class Boards : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string tag = zavtest::NextTestTag();
        setenv("ZAV_SIMBOARD_PREFIX", ("zavdevtest." + tag + ".").c_str(), 1);
        shmPrefix_ = "zavdevtest" + tag;
        setenv("ZAV_SHM_PREFIX", shmPrefix_.c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", Config().c_str(), 1);
        const char* base = getenv("ZAV_TEST_OUT");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zavdevtest.XXXXXX";
        char* made = mkdtemp(&pattern[0]);
        ASSERT_NE(made, nullptr);
        dir_ = made;
        setenv("ZAV_USER_DATA_DIR", (dir_ + "/user").c_str(), 1);
        setenv("ZAV_COMMON_DATA_DIR", (dir_ + "/common").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ + "/xdg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/xdgconfig").c_str(), 1);
        VRDInstallSimBoardModels();
    }
    void TearDown() override {
        ZAVSimBoardRegistry::DestroyAll();
        unsetenv("ZAV_SIMBOARD_CONFIG");
        if (DIR* d = opendir("/dev/shm")) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name.compare(0, shmPrefix_.size() + 1, shmPrefix_ + ".") == 0) shm_unlink(("/" + name).c_str());
            }
            closedir(d);
        }
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // Board `index` of this test's registry.
    std::unique_ptr<ZAVSimBoard> Board(uint32_t index) {
        ZAVSimBoardRegistry registry;
        if (!registry.Attach()) return nullptr;
        ZAVSimBoardRegistry::Entry entry;
        if (!registry.Find(index, &entry)) return nullptr;
        return ZAVSimBoard::Attach(entry.id, nullptr);
    }
    virtual std::string Config() const { return "Tolvan4 serial=ZT4-0001; velmar88"; }

    std::string shmPrefix_;
    std::string dir_;
};

// Runs `child` in a forked process and answers its exit status.
template <typename F>
int InChild(F child) {
    // What this program wrote is on the disk before the child runs, and no
    // write of the store's writer thread is under way across the fork (a
    // child may not use a database its parent has open).
    ZAVPersistence::FlushDeferred();
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace devtest
