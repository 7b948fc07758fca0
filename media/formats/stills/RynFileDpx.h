// DPX still images: one 10-bit RGB image element per file, in either byte
// order. Still sequences open one of these per frame through the clip.
#pragma once

#include "media/formats/stills/StillHeaderFields.h"

#include "media/formats/stills/RynFileStill.h"

#include <cstdint>

class RynFileDpx : public RynFileStill {
public:
    static constexpr uint32_t kHeaderBytes = 4096;
    // The generic file and image headers; the film and television headers
    // after them are optional (several writers leave them out).
    static constexpr uint32_t kMinHeaderBytes = 1664;

    RynFileDpx();
    ~RynFileDpx() override;

    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

private:
    void SelectByteOrder(bool bigEndian) { m_swap = bigEndian; }
    StillHeaderFields Fields() const;
    uint16_t Field16(uint32_t offset) const;
    uint32_t Field32(uint32_t offset) const;
    float FieldFloat(uint32_t offset) const;
    void Put16(uint32_t offset, uint16_t value);
    void Put32(uint32_t offset, uint32_t value);
    void PutFloat(uint32_t offset, float value);
    void PutText(uint32_t offset, uint32_t width, const char* text);

    bool m_swap;
    uint32_t m_dataOffset;
};

// The DPX television frame rate as a time base: rounded to the millisecond
// and snapped to the 1000/1001 rates it stands for; false when the field is
// undefined or out of range.
bool DpxRateToTimeBase(float framesPerSecond, int64_t* scale, int64_t* duration);
