// A cursor over the TIFF header and first directory that the DNG file
// module reads into memory: ReadValue reads one integer value of a
// directory entry in the file's byte order and moves past it. The cursor
// never reads outside the bytes it was given.
#pragma once

#include <cstdint>

struct DngTiffCursor {
    const uint8_t* data = nullptr;   // not owned
    uint64_t size = 0;
    uint64_t position = 0;
    uint8_t byteOrder = 0;           // 0 little-endian ("II"), 1 big-endian ("MM")

    // Type 1 (BYTE) reads 1 byte, type 3 (SHORT) 2, every other type 4, and
    // advances the position by that width. A value that would pass the end
    // of the bytes (or a cursor without bytes) reads as 0 and leaves the
    // position where it was.
    uint32_t ReadValue(uint32_t type);
};
