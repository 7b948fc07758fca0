// A benchmark process's own simulated boards, shared-memory names and
// persistence folders, so two benchmarks (or a benchmark beside the tests)
// never share a board; child processes inherit them. Header-only: only the
// benchmarks that link the board and movie libraries include it.
#pragma once

#include "media/formats/movie/MovieFileFactories.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "simboard/ZAVSimBoardRegistry.h"

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct BoardEnvironment {
    std::string prefix, dir;
    // `name` tells the boards and the folder apart; `boards` is the
    // simulated board configuration.
    BoardEnvironment(const std::string& name, const char* boards)
    {
        prefix = name + std::to_string(getpid());
        setenv("ZAV_SIMBOARD_PREFIX", (prefix + ".").c_str(), 1);
        setenv("ZAV_SHM_PREFIX", prefix.c_str(), 1);
        setenv("ZAV_SIMBOARD_CONFIG", boards, 1);
        std::string pattern = "/tmp/" + name + ".XXXXXX";
        dir = mkdtemp(&pattern[0]) ? pattern : "/tmp";
        setenv("ZAV_USER_DATA_DIR", (dir + "/user").c_str(), 1);
        setenv("ZAV_COMMON_DATA_DIR", (dir + "/common").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/xdgconfig").c_str(), 1);
        VRDInstallSimBoardModels();
        InstallMovieFileFactories();
    }
    ~BoardEnvironment()
    {
        ZAVSimBoardRegistry::DestroyAll();
        if (DIR* d = opendir("/dev/shm")) {
            while (dirent* e = readdir(d)) {
                const std::string entry = e->d_name;
                if (entry.compare(0, prefix.size() + 1, prefix + ".") == 0)
                    shm_unlink(("/" + entry).c_str());
            }
            closedir(d);
        }
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    BoardEnvironment(const BoardEnvironment&) = delete;
    BoardEnvironment& operator=(const BoardEnvironment&) = delete;
};
