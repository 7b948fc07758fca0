// One cached DNxHD encoder or decoder: the settings it was made with and
// its handle. Coding reuses a cached coder whose settings are the same.
#pragma once

#include <cstdint>

class DnxSettingsState {
public:
    int32_t compressionId = 1272;
    int32_t format1 = 1;        // bit depth code: 1 eight bits, 1024 v210, 16 sixteen bits
    int32_t format2 = 1;        // colour code: 1 YCbCr, 2 RGB
    int32_t format3 = 2;        // layout code: 2 4:2:2, 4 ARGB, 64 48-bit RGB
    int32_t format4 = 1;
    int32_t fieldOrderCode = 64;   // 64 progressive, 1 interlaced
    int32_t format5 = 1;        // decoder only
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t threads = 2;
    int32_t linePitch = 0;
    void* encoder = nullptr;
    void* decoder = nullptr;

    // Values 1 to 11 all equal.
    bool SameSettings(const DnxSettingsState& o) const
    {
        return compressionId == o.compressionId && format1 == o.format1 && format2 == o.format2 &&
               format3 == o.format3 && format4 == o.format4 && fieldOrderCode == o.fieldOrderCode &&
               format5 == o.format5 && width == o.width && height == o.height && threads == o.threads &&
               linePitch == o.linePitch;
    }
};
