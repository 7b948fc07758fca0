// Helpers of the audio-module tests: audio blocks filled from byte vectors,
// a private temporary folder, and shell commands (sox) with their output.
#pragma once

#include "base/tests/support/ShellCommand.h"
#include "media/core/data/RynDataBlip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace audiotest {

inline uint8_t* Samples(RynDataBlip& b)
{
    int64_t address = 0;
    b.QueryType64(RynDataBlip::kSampleAddress, &address);
    return reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
}

inline void Fill(RynDataBlip& b, const ZAVAudioBase& format, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(b.SetTypeAudioBase(RynDataBlip::kAudioFormat, format), 0);
    ASSERT_EQ(b.SetType64(RynDataBlip::kSampleBytes, static_cast<int64_t>(bytes.size())), 0);
    if (!bytes.empty())
        std::memcpy(Samples(b), bytes.data(), bytes.size());
}

inline std::vector<uint8_t> Bytes(RynDataBlip& b)
{
    int64_t used = 0;
    b.QueryType64(RynDataBlip::kSampleBytes, &used);
    const uint8_t* p = Samples(b);
    return p ? std::vector<uint8_t>(p, p + used) : std::vector<uint8_t>();
}

// A folder of its own under the build tree's test output, removed at the end.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = std::string(ZAV_TEST_OUT) + "/audio-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const char* made = mkdtemp(buf.data());
        path = made ? made : "";
    }
    ~TempDir()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

inline std::string RunCommand(const std::string& command)
{
    return zavtest::RunShell(command + " 2>&1");
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const void* data, size_t size)
{
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The number after a label in sox's "stat" report, NaN when missing.
inline double SoxStat(const std::string& report, const std::string& label)
{
    const size_t at = report.find(label);
    if (at == std::string::npos)
        return std::nan("");
    const size_t colon = report.find(':', at);
    return colon == std::string::npos ? std::nan("") : std::strtod(report.c_str() + colon + 1, nullptr);
}

} // namespace audiotest
