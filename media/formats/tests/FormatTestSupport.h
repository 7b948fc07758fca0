// Helpers of the format tests: a private temporary folder, whole-file
// reads and writes, repeatable pseudo-random bytes, opening a file module on
// a real file through the file I/O module (and a reader holding both), and
// whether ffmpeg is there to check against.
#pragma once
#include "base/tests/support/ShellCommand.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/file/RynIoFile.h"
#include "media/core/RynLib.h"
#include "media/core/RynPath.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fmttest {

inline std::string MakeTempFolder()
{
    const char* base = std::getenv("ZAV_TEST_OUT");
    std::string pattern = std::string(base && *base ? base : ZAV_TEST_OUT) + "/fmt_" + std::to_string(getpid()) + "_XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

struct TempFolder {
    TempFolder() : path(MakeTempFolder()) {}
    ~TempFolder()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
    std::string path;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline RynDataFile FileData(const std::string& path, bool write, bool read)
{
    RynDataFile f;
    RynPath p(path.c_str());
    f.SetTypePath(RynDataFile::kPath, &p);
    f.SetType64(RynDataFile::kWrite, write);
    f.SetType64(RynDataFile::kRead, read);
    return f;
}

// The I/O module opened on the file, or null.
inline std::unique_ptr<RynIoFile> OpenIo(const std::string& path, bool write)
{
    auto io = std::make_unique<RynIoFile>();
    RynDataFile f = FileData(path, write, !write);
    if (io->Set(&f) != 0 || io->Open() != 0)
        return nullptr;
    return io;
}

// Links the module to the I/O module and gives it the file data.
inline void Attach(RynLib& module, RynIoFile& io, const std::string& path, bool write)
{
    module.AttachLib(&io, 1);
    RynDataFile f = FileData(path, write, !write);
    module.Set(&f);
}

// A file module of class M opened for reading on `path` through the file
// I/O module; `open` is its Open() answer, -1 when the file did not open.
template <class M>
struct ModuleReader {
    std::unique_ptr<RynIoFile> io;
    M module;
    int open = -1;
    explicit ModuleReader(const std::string& path)
    {
        io = OpenIo(path, false);
        if (!io)
            return;
        Attach(module, *io, path, false);
        open = module.Open();
    }
    RynDataMedia Media()
    {
        RynDataMedia m;
        module.Query(&m);
        return m;
    }
};

// n pseudo-random bytes, the same for the same seed.
inline std::string Pattern(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

} // namespace fmttest
