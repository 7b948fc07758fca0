// Byte-ordered access to the fixed header of a still-image file: the DPX and
// Cineon modules read and write their headers in either byte order, always
// within the header's bytes (a field past the end reads as 0).
#pragma once

#include <cstdint>
#include <cstring>

struct StillHeaderFields
{
    uint8_t* bytes;
    uint32_t size;
    bool swap;

    static uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

    uint16_t Get16(uint32_t offset) const
    {
        uint16_t v = 0;
        if (uint64_t(offset) + 2 <= size)
            std::memcpy(&v, bytes + offset, 2);
        return swap ? Swap16(v) : v;
    }
    uint32_t Get32(uint32_t offset) const
    {
        uint32_t v = 0;
        if (uint64_t(offset) + 4 <= size)
            std::memcpy(&v, bytes + offset, 4);
        return swap ? __builtin_bswap32(v) : v;
    }
    float GetFloat(uint32_t offset) const
    {
        const uint32_t bits = Get32(offset);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    void Put16(uint32_t offset, uint16_t value) const
    {
        value = swap ? Swap16(value) : value;
        if (uint64_t(offset) + 2 <= size)
            std::memcpy(bytes + offset, &value, 2);
    }
    void Put32(uint32_t offset, uint32_t value) const
    {
        value = swap ? __builtin_bswap32(value) : value;
        if (uint64_t(offset) + 4 <= size)
            std::memcpy(bytes + offset, &value, 4);
    }
    void PutFloat(uint32_t offset, float value) const
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Put32(offset, bits);
    }
    // Copies the text up to `width` bytes; the field's other bytes stay as they are.
    void PutText(uint32_t offset, uint32_t width, const char* text) const
    {
        const size_t n = strnlen(text, width);
        if (uint64_t(offset) + n <= size)
            std::memcpy(bytes + offset, text, n);
    }
};
