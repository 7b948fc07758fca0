// Helpers of the image-module tests: video images filled from byte
// vectors, a fixture parameter that runs each test with the image
// primitives present and absent, and a target image that refuses sizes.
#pragma once

#include "LoaderTestSupport.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace imagetest {

inline uint32_t F(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

inline uint8_t* Pixels(RynData& image)
{
    int64_t a = 0;
    image.QueryType64(RynDataVideoImage::kPixelAddress, &a);
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(a));
}

inline int64_t Key(RynData& image, int key)
{
    int64_t v = 0;
    image.QueryType64(key, &v);
    return v;
}

// An image of the format with rows of rowBytes (0: the format's own), filled
// with `bytes` (or zeros when empty).
inline void Make(RynDataVideoImage& image, uint32_t code, int width, int height, const std::vector<uint8_t>& bytes = {},
                 int rowBytes = 0)
{
    const int row = rowBytes ? rowBytes : static_cast<int>(RynFourcc(code).GetLineBytes(static_cast<unsigned>(width)));
    image.SetType64(RynDataVideoImage::kPixelFormat, code);
    image.SetType64(RynDataVideoImage::kWidth, width);
    image.SetType64(RynDataVideoImage::kHeight, height);
    image.SetType64(RynDataVideoImage::kRowBytes, row);
    const int64_t size = bytes.empty() ? int64_t(row) * height : static_cast<int64_t>(bytes.size());
    ASSERT_EQ(image.SetType64(RynDataVideoImage::kPixelBytes, size), 0);
    uint8_t* p = Pixels(image);
    if (p && size > 0) {
        if (bytes.empty())
            std::memset(p, 0, static_cast<size_t>(size));
        else
            std::memcpy(p, bytes.data(), bytes.size());
    }
}

inline std::vector<uint8_t> Bytes(RynDataVideoImage& image)
{
    const int64_t used = Key(image, RynDataVideoImage::kPixelBytes);
    const uint8_t* p = Pixels(image);
    return p ? std::vector<uint8_t>(p, p + used) : std::vector<uint8_t>();
}

// A target whose pixel memory refuses to grow beyond `limit` bytes and
// keeps its old buffer then, as an image over its size limit does.
class RefusingImage : public RynDataVideoImage {
public:
    explicit RefusingImage(int64_t limit) : m_limit(limit) {}
    int SetType64(int key, int64_t value) override
    {
        if (key == kPixelBytes && value > m_limit)
            return 4;
        return RynDataVideoImage::SetType64(key, value);
    }

private:
    int64_t m_limit;
};

// Each test of a fixture derived from this runs twice: with the image
// primitives found beside the program, and with the library search pointed
// at an empty folder.
class PrimitivesParam : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            m_env.reset(new EnvVar("ZAV_LIBRARY_DIR", nullptr));
        } else {
            m_empty.reset(new ScratchFolder("image-noprims"));
            m_env.reset(new EnvVar("ZAV_LIBRARY_DIR", m_empty->path("")));
        }
    }
    void TearDown() override
    {
        m_env.reset();
        m_empty.reset();
    }
    bool Present() const { return GetParam(); }
    // The status a module that wants the primitives answers on Open.
    int OpenStatus() const { return Present() ? 0 : 12; }

private:
    std::unique_ptr<ScratchFolder> m_empty;
    std::unique_ptr<EnvVar> m_env;
};

inline std::string PrimsName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "WithPrimitives" : "OwnCode";
}

}  // namespace imagetest
