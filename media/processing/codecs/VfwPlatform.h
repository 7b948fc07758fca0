// The Video for Windows (installable compression manager) calls the VfW
// codec module makes, as an interface: the production implementation
// (VfwPlatformAbsent) finds no drivers, as on a machine without them, and
// tests script their own drivers.
#pragma once

#include <cstdint>

// The 40-byte bitmap information header of the platform.
struct VfwBitmapHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitCount = 0;
    uint32_t compression = 0;   // first character in the lowest byte
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(VfwBitmapHeader) == 40, "bitmap header layout");

// The 568-byte driver information record (texts are UTF-16).
struct VfwInfo {
    uint32_t size = 0;
    uint32_t type = 0;
    uint32_t handler = 0;
    uint32_t flags = 0;
    uint32_t version = 0;
    uint32_t versionIcm = 0;
    char16_t name[16] = {};
    char16_t description[128] = {};
    char16_t driver[128] = {};
};
static_assert(sizeof(VfwInfo) == 568, "driver information layout");

using VfwHandle = uintptr_t;   // 0 = none

class VfwPlatform {
public:
    // Messages and modes, with the platform's values.
    static constexpr uint32_t kCompressGetSize = 0x4005;
    static constexpr uint32_t kCompressQuery = 0x4006;
    static constexpr uint32_t kCompressBegin = 0x4007;
    static constexpr uint32_t kCompressEnd = 0x4009;
    static constexpr uint32_t kDecompressQuery = 0x400B;
    static constexpr uint32_t kDecompressBegin = 0x400C;
    static constexpr uint32_t kDecompressEnd = 0x400E;
    static constexpr uint32_t kConfigure = 0x500A;
    static constexpr uint32_t kAbout = 0x500B;
    static constexpr uint32_t kModeCompress = 1;
    static constexpr uint32_t kModeDecompress = 2;
    static constexpr uint32_t kModeQuery = 4;
    static constexpr uint32_t kKeyFrame = 16;

    virtual ~VfwPlatform();

    virtual bool ICInfo(uint32_t type, uint32_t index, VfwInfo* info) = 0;
    virtual VfwHandle ICOpen(uint32_t type, uint32_t handler, uint32_t mode) = 0;
    // Bytes of info filled.
    virtual int32_t ICGetInfo(VfwHandle handle, VfwInfo* info, int32_t size) = 0;
    virtual intptr_t ICSendMessage(VfwHandle handle, uint32_t message, intptr_t first, intptr_t second) = 0;
    virtual int32_t ICClose(VfwHandle handle) = 0;
    virtual VfwHandle ICLocate(uint32_t type, uint32_t handler, VfwBitmapHeader* in, VfwBitmapHeader* out,
                               uint32_t mode) = 0;
    virtual int32_t ICDecompress(VfwHandle handle, uint32_t flags, VfwBitmapHeader* inHeader, void* in,
                                 VfwBitmapHeader* outHeader, void* out) = 0;
    virtual int32_t ICCompress(VfwHandle handle, uint32_t flags, VfwBitmapHeader* outHeader, void* out,
                               VfwBitmapHeader* inHeader, void* in, uint32_t* chunkId, uint32_t* flagsOut,
                               int32_t frame, uint32_t frameSize, uint32_t quality, VfwBitmapHeader* previousHeader,
                               void* previous) = 0;
};
