// The formats the real-time capture and playout benchmarks both run, so that
// playout plays the same streams the capture writes, and where their files go.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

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

}  // namespace benchcases
