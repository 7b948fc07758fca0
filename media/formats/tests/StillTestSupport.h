// Helpers of the still-image tests: writing one image through a file module
// and reading it back, a test pattern of 8-bit samples, numpy/PIL checks
// through the system Python, and a bounded random mutation loop for the
// fuzz-style tests of every reader.
#pragma once
#include "FormatTestSupport.h"
#include "base/tests/support/OutsideTools.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace stilltest {

// Writes the image through a fresh module of type T; the module's answer
// (Open's when it fails, else Write's), -1 when the file cannot be made.
template <class T>
int WriteWith(const std::string& path, RynData* image, const RynDataMedia* media = nullptr)
{
    auto io = fmttest::OpenIo(path, true);
    if (!io)
        return -1;
    int s = 0;
    {
        T module;
        fmttest::Attach(module, *io, path, true);
        if (media)
            module.Set(const_cast<RynDataMedia*>(media));
        s = module.Open();
        if (s == 0)
            s = module.Write(image);
        module.Close();
    }
    io->Close();
    return s;
}

// Open's answer when it fails, else 100 + Read's answer when that fails, else 0.
template <class T>
int ReadWith(const std::string& path, RynData* image, RynDataMedia* media = nullptr)
{
    auto io = fmttest::OpenIo(path, false);
    if (!io)
        return -1;
    int s = 0;
    {
        T module;
        fmttest::Attach(module, *io, path, false);
        s = module.Open();
        if (s == 0) {
            if (media)
                module.Query(media);
            const int r = module.Read(image);
            s = r == 0 ? 0 : 100 + r;
        }
        module.Close();
    }
    io->Close();
    return s;
}

inline uint8_t* Pixels(RynDataVideoImage& image)
{
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(image.Get64(8)));
}

// Sample c (0 R, 1 G, 2 B, 3 A) of the 8-bit test pattern at x, y.
inline uint8_t Sample(int x, int y, int c)
{
    switch (c) {
    case 0: return uint8_t(x * 7 + y * 3);
    case 1: return uint8_t(x * 2 + y * 11 + 40);
    case 2: return uint8_t(255 - x * 5 - y);
    default: return uint8_t(128 + x + y * 2);
    }
}

// An image of 8-bit samples laid out by `order` (byte i of a pixel holds
// sample order[i]), `bytes` per pixel, rows of pitch width x bytes + pad.
inline void FillPattern(RynDataVideoImage& image, uint32_t code, int width, int height, const int* order, int bytes,
                        int pad = 0, bool bottomUp = false)
{
    const int pitch = width * bytes + pad;
    image.SetType64(1, width);
    image.SetType64(2, height);
    image.SetType64(4, code);
    image.SetType64(5, pitch);
    image.SetType64(7, bottomUp);
    image.SetType64(10, int64_t(pitch) * height);
    uint8_t* p = Pixels(image);
    std::memset(p, 0xEE, size_t(pitch) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int i = 0; i < bytes; ++i)
                p[y * pitch + x * bytes + i] = Sample(x, y, order[i]);
}

// Runs the system Python with a program; its standard output.
inline std::string Python(const std::string& program, int* status)
{
    const std::string path = fmttest::MakeTempFolder() + "/check.py";
    fmttest::WriteAll(path, program);
    std::string out = zavtest::RunShell("/usr/bin/python3 '" + path + "' 2>&1", status);
    std::system(("rm -rf \"$(dirname '" + path + "')\"").c_str());
    return out;
}

// One damaged form of a good file: bytes patched in at an offset, the file
// cut to `keep` bytes when that is not 0, and the answer the reader must give.
struct Damage {
    const char* what;
    size_t offset;
    std::string bytes;
    size_t keep;   // 0: whole file
    int answer = 5;
};

// Writes each damaged form of `good` to `path` and checks what `read` answers.
inline void ExpectDamagedAnswers(const std::string& good, const std::vector<Damage>& cases, const std::string& path,
                                 const std::function<int(const std::string&)>& read)
{
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        bad.replace(c.offset, c.bytes.size(), c.bytes);
        if (c.keep)
            bad.resize(c.keep);
        fmttest::WriteAll(path, bad);
        EXPECT_EQ(read(path), c.answer);
    }
}

// Bounded random mutation of a seed file: each round changes a few bytes
// (mostly in the first `headerBytes`), sometimes cuts the file, writes it
// and hands its path to `open`, which answers whether the module opened it.
inline int MutateAndOpen(const std::string& seed, const std::string& path, size_t headerBytes, int rounds,
                         uint32_t seedValue, const std::function<bool(const std::string&)>& open)
{
    std::mt19937 rng(seedValue);
    int opened = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string bytes = seed;
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t limit = headerBytes < bytes.size() ? headerBytes : bytes.size();
            const size_t at = rng() % 4 == 0 ? rng() % bytes.size() : rng() % limit;
            bytes[at] = rng() % 3 == 0 ? char(0xFF) : char(rng());
        }
        if (rng() % 5 == 0)
            bytes.resize(rng() % bytes.size());
        fmttest::WriteAll(path, bytes);
        opened += open(path) ? 1 : 0;
    }
    return opened;
}

} // namespace stilltest
