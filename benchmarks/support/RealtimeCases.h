// The formats the real-time capture and playout benchmarks both run, so that
// playout plays the same streams the capture writes, and where their files go.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "simboard/ZAVSimBoardLayout.h"

namespace benchcases {

// The simulated board model both benchmarks open.
constexpr uint32_t kZoRa = 0x5A6F5261;

struct RealtimeCase {
    const char* name;
    int32_t width, height;
    int64_t rate, scale;
    bool interlaced;
    double seconds;
    bool tmpfs;   // its file in /dev/shm instead of ZAV_BENCH_DIR
};

inline const RealtimeCase kRealtimeCases[] = {
    {"1080i29.97", 1920, 1080, 30000, 1001, true, 60, false},
    {"1080p59.94", 1920, 1080, 60000, 1001, false, 30, false},
    {"2160p59.94", 3840, 2160, 60000, 1001, false, 5, true},
};

inline std::string BenchDir()
{
    const char* d = std::getenv("ZAV_BENCH_DIR");
    return d && *d ? d : ".";
}

// The board's v210 raster of a case (rows of 128-byte groups), as the board
// draws it and as the picture counter is read back from it.
inline zavsim::ZAVSimRaster RasterOf(const RealtimeCase& c)
{
    zavsim::ZAVSimRaster r{};
    r.width = uint32_t(c.width);
    r.height = uint32_t(c.height);
    r.rowBytes = uint32_t(c.width + 47) / 48 * 128;
    r.pixelFormat = 0;   // the board's v210
    r.frameBytes = r.rowBytes * r.height;
    return r;
}

}  // namespace benchcases
