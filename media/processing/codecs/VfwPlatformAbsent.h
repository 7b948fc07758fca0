// The Video for Windows interface on this platform: there are no installed
// compressors, so enumeration ends at once and every call fails.
#pragma once

#include "media/processing/codecs/VfwPlatform.h"

class VfwPlatformAbsent : public VfwPlatform {
public:
    bool ICInfo(uint32_t, uint32_t, VfwInfo*) override { return false; }
    VfwHandle ICOpen(uint32_t, uint32_t, uint32_t) override { return 0; }
    int32_t ICGetInfo(VfwHandle, VfwInfo*, int32_t) override { return 0; }
    intptr_t ICSendMessage(VfwHandle, uint32_t, intptr_t, intptr_t) override { return -1; }
    int32_t ICClose(VfwHandle) override { return 0; }
    VfwHandle ICLocate(uint32_t, uint32_t, VfwBitmapHeader*, VfwBitmapHeader*, uint32_t) override { return 0; }
    int32_t ICDecompress(VfwHandle, uint32_t, VfwBitmapHeader*, void*, VfwBitmapHeader*, void*) override
    {
        return -1;
    }
    int32_t ICCompress(VfwHandle, uint32_t, VfwBitmapHeader*, void*, VfwBitmapHeader*, void*, uint32_t*, uint32_t*,
                       int32_t, uint32_t, uint32_t, VfwBitmapHeader*, void*) override
    {
        return -1;
    }
};
