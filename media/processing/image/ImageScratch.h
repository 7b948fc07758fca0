// A temporary frame buffer of the base library's aligned memory for the
// two-step conversions, zeroed so that a step that leaves bytes unwritten
// (odd sizes) hands on black rather than stale memory; freed on scope exit.
#pragma once

#include "base/system/ZAVMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class ImageScratch {
public:
    explicit ImageScratch(size_t bytes)
        : m_p(bytes ? static_cast<uint8_t*>(ZAVMemory::AllocateAligned(bytes, 64)) : nullptr)
    {
        if (m_p)
            std::memset(m_p, 0, bytes);
    }
    ~ImageScratch()
    {
        if (m_p)
            ZAVMemory::FreeAligned(m_p);
    }
    uint8_t* get() const { return m_p; }

private:
    ImageScratch(const ImageScratch&) = delete;
    ImageScratch& operator=(const ImageScratch&) = delete;
    uint8_t* m_p;
};
