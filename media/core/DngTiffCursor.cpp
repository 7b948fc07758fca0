// TIFF value cursor: bounded, byte-order-aware integer reads.
#include "media/core/DngTiffCursor.h"

uint32_t DngTiffCursor::ReadValue(uint32_t type)
{
    const uint64_t width = type == 1 ? 1 : (type == 3 ? 2 : 4);
    // Checking position > size first keeps the unsigned subtraction from wrapping.
    if (!data || position > size || size - position < width)
        return 0;
    const uint8_t* p = data + position;
    uint32_t value = 0;
    for (uint64_t i = 0; i < width; ++i) {
        // Bytes 12 34 (hex) read as type 3 give 0x3412 with byteOrder 0, 0x1234 otherwise.
        const uint64_t shift = byteOrder == 0 ? 8 * i : 8 * (width - 1 - i);
        value |= static_cast<uint32_t>(p[i]) << shift;
    }
    position += width;
    return value;
}
