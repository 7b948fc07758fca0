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
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(image.Get64(RynDataVideoImage::kPixelAddress)));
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
    image.SetType64(RynDataVideoImage::kWidth, width);
    image.SetType64(RynDataVideoImage::kHeight, height);
    image.SetType64(RynDataVideoImage::kPixelFormat, code);
    image.SetType64(RynDataVideoImage::kRowBytes, pitch);
    image.SetType64(RynDataVideoImage::kBottomUp, bottomUp);
    image.SetType64(RynDataVideoImage::kPixelBytes, int64_t(pitch) * height);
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

// A Python program that writes a little-endian DNG of 32 x 24 uncompressed
// 16-bit sensor samples (an RGGB pattern, 24 frames a second) to `path`, its
// directory first and its samples last, as other writers lay them out.
inline std::string SixteenBitDngProgram(const std::string& path)
{
    return R"(import struct
import numpy as np
path = ')" + path + R"('
w, h = 32, 24
v = ((np.arange(w * h, dtype=np.uint32) * 4099 + 77) % 65536).astype('<u2')
samples = v.tobytes()
entries = [(254, 4, 1, 0), (256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, 16), (259, 3, 1, 1), (262, 3, 1, 32803),
           (271, 2, 4, b'Zav\0'), (272, 2, 4, b'Cam\0'),
           (273, 4, 1, None), (274, 3, 1, 1), (277, 3, 1, 1), (278, 4, 1, h), (279, 4, 1, len(samples)),
           (284, 3, 1, 1), (33421, 3, 2, (2, 2)), (33422, 1, 4, bytes([0, 1, 1, 2])), (50706, 1, 4, bytes([1, 4, 0, 0])),
           (50708, 2, 4, b'Cam\0'), (50717, 3, 1, 65535), (51044, 10, 1, None)]
ifd_at = 8
count = len(entries)
extra_at = ifd_at + 2 + 12 * count + 4
extras = b''
body = b''
data_at = None
for tag, typ, n, value in entries:
    if tag == 51044:
        body += struct.pack('<HHII', tag, typ, n, extra_at + len(extras)); extras += struct.pack('<ii', 24, 1)
    elif tag == 273:
        body += struct.pack('<HHII', tag, typ, n, 0)   # patched below
    elif isinstance(value, bytes):
        body += struct.pack('<HHI', tag, typ, n) + value.ljust(4, b'\0')
    elif isinstance(value, tuple):
        body += struct.pack('<HHIHH', tag, typ, n, *value)
    elif typ == 3:
        body += struct.pack('<HHIHH', tag, typ, n, value, 0)
    else:
        body += struct.pack('<HHII', tag, typ, n, value)
data_at = extra_at + len(extras)
i = [e[0] for e in entries].index(273)
body = body[:12 * i + 8] + struct.pack('<I', data_at) + body[12 * i + 12:]
f = b'II' + struct.pack('<HI', 42, ifd_at) + struct.pack('<H', count) + body + struct.pack('<I', 0) + extras + samples
open(path, 'wb').write(f)
)";
}

} // namespace stilltest
