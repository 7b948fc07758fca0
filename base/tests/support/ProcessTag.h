// A name part that belongs to this test process alone, for the shared-memory
// prefixes that keep parallel tests' boards and objects apart. A process
// number alone is not enough: containers that share /dev/shm have process
// namespaces of their own, so two runs side by side reuse each other's
// numbers at the same moment. A random part drawn once per process joins it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>

namespace zavtest {

inline const std::string& ProcessTag()
{
    static const std::string tag = [] {
        std::random_device source;
        char text[40];
        std::snprintf(text, sizeof text, "%d-%08x", static_cast<int>(::getpid()), static_cast<unsigned>(source()));
        return std::string(text);
    }();
    return tag;
}

// A name part of its own for each test (or board set) of this process: the
// process's tag and the next number.
inline std::string NextTestTag()
{
    static std::atomic<int> next{0};
    return ProcessTag() + "." + std::to_string(next++);
}

}  // namespace zavtest
