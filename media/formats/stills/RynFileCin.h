// Cineon still images: three 10-bit channels filled into 32-bit words, read
// in either byte order and always written big-endian. Still sequences open
// one of these per frame through the clip, as for DPX.
#pragma once

#include "media/formats/stills/StillHeaderFields.h"

#include "media/formats/stills/RynFileStill.h"

#include <cstdint>

class RynFileCin : public RynFileStill {
public:
    static constexpr uint32_t kHeaderBytes = 2048;

    RynFileCin();
    ~RynFileCin() override;

    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

private:
    StillHeaderFields Fields() const;
    uint16_t Field16(uint32_t offset) const;
    uint32_t Field32(uint32_t offset) const;
    float FieldFloat(uint32_t offset) const;
    void Put32(uint32_t offset, uint32_t value);
    void PutFloat(uint32_t offset, float value);
    void PutText(uint32_t offset, uint32_t width, const char* text);

    bool m_swap;   // the file's numbers are big-endian
};

// The Cineon film frame rate as a time base: 24 fps for a rate that is not
// a number or lies outside 1..100, else as DpxRateToTimeBase gives it.
void CinRateToTimeBase(float framesPerSecond, int64_t* scale, int64_t* duration);
