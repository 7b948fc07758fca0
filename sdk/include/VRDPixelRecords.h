// Pixel records the SDK's pixel conversions read and write.
#ifndef VRDPIXELRECORDS_H
#define VRDPIXELRECORDS_H

#include <cstdint>

// One YCbCr pixel, 10-bit values in the low bits of 16-bit words.
struct VRDYCbCr16Pixel {
    uint16_t alpha;
    uint16_t cb;
    uint16_t y;
    uint16_t cr;
};

// One RGB pixel of 16-bit words (holding 10-bit or 16-bit values).
struct VRDRGB16Pixel {
    uint16_t blue;
    uint16_t green;
    uint16_t red;
    uint16_t alpha;
};

struct VRDRGB8Pixel {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
};

#endif
