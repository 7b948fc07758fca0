// Shared helpers of the codec tests: images with pixel memory, a scriptable
// codec for the collection tests, and the Python description decoder.
#pragma once

#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/RynCodec.h"
#include "base/tests/support/ShellCommand.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace codectest {

inline uint32_t fcc(const char (&s)[5]) { return RynFourcc::Code(s); }

inline int64_t get(RynData& d, int key)
{
    int64_t v = 0;
    d.QueryType64(key, &v);
    return v;
}

inline uint8_t* pixels(RynData& d) { return reinterpret_cast<uint8_t*>(static_cast<intptr_t>(get(d, 8))); }
inline uint8_t* attachment(RynData& d) { return reinterpret_cast<uint8_t*>(static_cast<intptr_t>(get(d, 16))); }

// An image of the given format with its buffer sized to pitch x height.
inline void makeImage(RynDataVideoImage& img, uint32_t fourcc, int width, int height, int64_t pitch = -1)
{
    img.SetType64(RynDataVideoImage::kWidth, width);
    img.SetType64(RynDataVideoImage::kHeight, height);
    img.SetType64(RynDataVideoImage::kPixelFormat, fourcc);
    if (pitch < 0)
        pitch = RynFourcc(fourcc).GetLineBytes(unsigned(width));
    img.SetType64(RynDataVideoImage::kRowBytes, pitch);
    img.SetType64(RynDataVideoImage::kPixelBytes, pitch * height);
}

inline std::string outPath(const std::string& name)
{
    return std::string(ZAV_TEST_OUT) + "/" + name + "-" + std::to_string(getpid());
}

inline void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// Decodes description bytes with the Python struct reader; JSON text.
inline std::string decodeDescription(const uint8_t* bytes, size_t size)
{
    const std::string path = outPath("desc") + ".bin";
    writeFile(path, bytes, size);
    const std::string json = zavtest::RunShell(std::string(ZAV_PYTHON) + " " ZAV_TEST_DIR "/image_description.py " + path);
    std::remove(path.c_str());
    return json;
}

// A codec whose rows, Open answer and hook answers the test scripts; it
// records what reached it.
class ScriptedCodec : public RynCodec {
public:
    explicit ScriptedCodec(int openResult = 0, int* destroyed = nullptr)
        : openResult(openResult), destroyed(destroyed) { SetName("ScriptedCodec"); }
    ~ScriptedCodec() override
    {
        if (destroyed)
            ++*destroyed;
    }
    int Open() override
    {
        for (const FeatureRow& r : rows)
            AddFeatureRow(r);
        return openResult;
    }
    int Compress(RynData*, RynData* target) override
    {
        ++compressCalls;
        if (hookResult == 0) {
            // Marks by number on purpose: the tests read them back from any type.
            target->SetType64(1, 7);
            target->SetType64(5, 1234);
        }
        return hookResult;
    }
    int Decompress(RynData*, RynData* target) override
    {
        ++decompressCalls;
        if (hookResult == 0) {
            // Marks by number on purpose, as above.
            target->SetType64(2, 9);
            target->SetType64(5, 1234);
        }
        return hookResult;
    }
    int Configure(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override
    {
        dialog = {1, a, b, c, d};
        return 0;
    }
    int About(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override
    {
        dialog = {2, a, b, c, d};
        return 5;
    }
    void AddRow(uint32_t in, uint32_t out, int dir, int w = 0, int h = 0, const char* name = "row")
    {
        FeatureRow r;
        r.input = in;
        r.output = out;
        r.direction = dir;
        r.width = w;
        r.height = h;
        r.displayWidth = w;
        r.displayHeight = h;
        r.name = name;
        r.family = "scripted";
        rows.push_back(r);
    }
    using RynCodec::AddFeatureRow;

    int openResult;
    int* destroyed;
    int hookResult = 0;
    int compressCalls = 0;
    int decompressCalls = 0;
    std::vector<uint32_t> dialog;
    std::vector<FeatureRow> rows;
};

} // namespace codectest
