// The streaming threshold from the last-level cache's size, read once.
#include "base/common/ZAVCacheSize.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ZAVCacheSize
{

namespace {

constexpr int64_t kDefaultCacheBytes = int64_t{32} << 20;

// One line of a cache description file, or "" when it cannot be read.
std::string readLine(const std::string& path) {
    std::string line;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[64];
        if (std::fgets(buf, sizeof buf, f)) line = buf;
        std::fclose(f);
    }
    return line;
}

// "32768K", "1M" or a plain byte count; 0 when unreadable.
int64_t parseSize(const std::string& text) {
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || n <= 0) return 0;
    const char unit = *end;
    return unit == 'K' ? n << 10 : unit == 'M' ? n << 20 : unit == 'G' ? n << 30 : n;
}

// The highest-level data or unified cache the kernel describes for cpu0.
// (In a virtual machine the C library's figure, from the processor's
// identification, may be the whole host's; the kernel's is the guest's.)
int64_t kernelCacheBytes() {
    int bestLevel = 0;
    int64_t bytes = 0;
    for (int i = 0; i < 16; ++i) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(i) + "/";
        const std::string type = readLine(dir + "type");
        if (type.empty()) break;
        if (type.compare(0, 11, "Instruction") == 0) continue;
        const int level = std::atoi(readLine(dir + "level").c_str());
        const int64_t size = parseSize(readLine(dir + "size"));
        if (level > bestLevel && size > 0) bestLevel = level, bytes = size;
    }
    return bytes;
}

}  // namespace

int64_t LastLevelBytes() {
    static const int64_t bytes = [] {
        if (const int64_t b = kernelCacheBytes()) return b;
        for (int name : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
            const long b = sysconf(name);
            if (b > 0) return static_cast<int64_t>(b);
        }
        return kDefaultCacheBytes;
    }();
    return bytes;
}

int64_t StreamingThresholdBytes() { return LastLevelBytes() / 2; }

}  // namespace ZAVCacheSize
