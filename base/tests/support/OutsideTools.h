// Outside tools (ffmpeg, ffprobe, curl, wrk, openssl, mediainfo, Xvfb ...)
// that tests check our work against. A test that needs one starts with
// ZAV_NEED_TOOLS("ffmpeg", "ffprobe"). Run by hand without the tool, the
// test is skipped and says which is missing; under scripts/test.sh (and so
// in CI), which installs every such tool and sets ZAV_REQUIRE_TOOLS=1, a
// missing tool is a failure that names it, so a machine without the tools
// can never pass by skipping the checks.
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace zavtest {

// Whether the test command demands every outside tool.
inline bool ToolsRequired()
{
    const char* v = std::getenv("ZAV_REQUIRE_TOOLS");
    return v && *v && std::strcmp(v, "0") != 0;
}

// An executable of that name on PATH (or the absolute path itself).
inline bool HaveTool(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        if (::access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The tools of the list that are missing, as "a, b" (empty when all are there).
inline std::string MissingTools(std::initializer_list<const char*> names)
{
    std::string missing;
    for (const char* n : names)
        if (!HaveTool(n))
            missing += (missing.empty() ? "" : ", ") + std::string(n);
    return missing;
}

}  // namespace zavtest

// In a test body or a fixture's SetUp: skip (by hand) or fail (under the test
// command) when one of the named outside tools is missing.
#define ZAV_NEED_TOOLS(...)                                                                  \
    do {                                                                                     \
        const std::string zavMissingTools_ = ::zavtest::MissingTools({__VA_ARGS__});        \
        if (!zavMissingTools_.empty()) {                                                     \
            if (::zavtest::ToolsRequired())                                                  \
                GTEST_FAIL() << "outside tool missing: " << zavMissingTools_                 \
                             << " (scripts/setup.sh installs it)";                           \
            GTEST_SKIP() << "outside tool missing: " << zavMissingTools_;                    \
        }                                                                                    \
    } while (0)
