// Fixture of the driver-boundary tests: simulated boards under a shared-memory
// prefix of this test alone, made from a configuration the test chooses, and
// removed at the end.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/mman.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "base/tests/support/ProcessTag.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimInputSignals.h"

namespace sdktest {

class SimBoards : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tag = zavtest::NextTestTag();
        setenv("ZAV_SIMBOARD_PREFIX", ("zavsdktest." + tag + ".").c_str(), 1);
        shmPrefix_ = "zavsdktest" + tag;
        setenv("ZAV_SHM_PREFIX", shmPrefix_.c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", Config().c_str(), 1);
        VRDInstallSimBoardModels();
    }
    void TearDown() override {
        ZAVSimBoardRegistry::DestroyAll();
        unsetenv("ZAV_SIMBOARD_CONFIG");
        // The named locks and events of this test.
        if (DIR* d = opendir("/dev/shm")) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name.compare(0, shmPrefix_.size() + 1, shmPrefix_ + ".") == 0) shm_unlink(("/" + name).c_str());
            }
            closedir(d);
        }
    }
    // Board `index` with its clock held: frames come only when the test steps
    // it, so a state that lasts until the next frame ("starting") is still
    // there when read on a busy machine. Null (and a failure) without it.
    std::unique_ptr<ZAVSimBoard> HeldBoard(uint32_t index) {
        std::string error;
        std::unique_ptr<ZAVSimBoard> board = ZAVSimInputSignals::OpenBoard(index, &error);
        if (!board || !board->SetClockControlled(true)) {
            ADD_FAILURE() << "board " << index << " cannot be held: " << error;
            return nullptr;
        }
        return board;
    }
    std::string shmPrefix_;
    virtual std::string Config() const { return "Tolvan4 serial=ZT4-0001; velmar88"; }
};

// Runs `child` in a forked process and answers its exit status (-1 when it
// did not exit normally).
template <typename F>
int InChild(F child) {
    pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sdktest
