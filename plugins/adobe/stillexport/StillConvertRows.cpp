// The colour conversion of the host's image: each row is staged as 8-bit
// samples, turned into one four-byte colour record per pixel, converted to
// RGB by the host's colour-space suite and written as B,G,R,A.
#include "plugins/adobe/stillexport/StillExport.h"

#include <cstring>

namespace {

constexpr int kStageSamples = 0x4000;

int16_t SpaceOfMode(int16_t mode)
{
    switch (mode) {
    case kPIModeGray: case kPIModeGray16: case kPIModeGray32: return kPISpaceGray;
    case kPIModeRGB: case kPIModeRGB48: case kPIModeRGB96: return kPISpaceRGB;
    case kPIModeCMYK: case kPIModeCMYK64: return kPISpaceCMYK;
    case kPIModeHSL: return kPISpaceHSL;
    case kPIModeHSB: return kPISpaceHSB;
    case kPIModeLab: case kPIModeLab48: return kPISpaceLab;
    default: return -1;
    }
}

}  // namespace

bool StillConvertRows(SPBasicSuite* basic, const uint8_t* source, int64_t sourceRowBytes, uint8_t* destination,
                      int32_t rows, int32_t columns, int16_t mode, int16_t planes, int16_t depth)
{
    if ((planes != 3 && planes != 4) || columns <= 0 || rows <= 0 || int64_t(columns) * planes > kStageSamples)
        return false;
    if (!basic || !basic->AcquireSuite || !source || !destination)
        return false;
    const PIColorSpaceSuite1* suite = nullptr;
    if (basic->AcquireSuite(kPIColorSpaceSuite, kPIColorSpaceSuiteVersion, reinterpret_cast<const void**>(&suite)) ||
        !suite)
        return false;
    bool ok = true;
    const int16_t space = SpaceOfMode(mode);
    if (space < 0)
        ok = false;
    const int samples = columns * planes;
    // The host's row must hold the samples it claims, or it would be read past its end.
    const int64_t needed = int64_t(samples) * (depth == 16 ? 2 : depth == 32 ? 4 : 1);
    if (sourceRowBytes < needed)
        ok = false;
    uint8_t stage[kStageSamples];
    static thread_local uint8_t records[kStageSamples][4];
    for (int32_t y = 0; ok && y < rows; ++y) {
        const uint8_t* row = source + int64_t(y) * sourceRowBytes;
        if (depth == 8)
            std::memcpy(stage, row, size_t(samples));
        else if (depth == 16 && suite->Convert16To8)
            suite->Convert16To8(reinterpret_cast<const uint16_t*>(row), stage, int16_t(samples));
        else if (depth == 32 && suite->Convert32To8)
            suite->Convert32To8(reinterpret_cast<const float*>(row), stage, int16_t(samples));
        else {
            ok = false;
            break;
        }
        for (int32_t x = 0; x < columns; ++x) {
            const uint8_t* s = stage + x * planes;
            if (planes == 3)
                records[x][0] = 255, records[x][1] = s[0], records[x][2] = s[1], records[x][3] = s[2];
            else
                std::memcpy(records[x], s, 4);
        }
        if (suite->Convert8)
            suite->Convert8(space, kPISpaceRGB, records, int16_t(columns));
        uint8_t* out = destination + int64_t(y) * columns * 4;
        for (int32_t x = 0; x < columns; ++x, out += 4) {
            const uint8_t* r = records[x];
            if (planes == 3)
                out[0] = r[3], out[1] = r[2], out[2] = r[1], out[3] = r[0];
            else
                out[0] = r[2], out[1] = r[1], out[2] = r[0], out[3] = r[3];
        }
    }
    basic->ReleaseSuite(kPIColorSpaceSuite, kPIColorSpaceSuiteVersion);
    return ok;
}
