// DNG camera raw stills: single frames of uncompressed 10- or 12-bit Bayer
// samples of the Pelor camera. The writer patches a fixed little-endian
// TIFF/DNG template (size, time code, rate) into a 4096-byte header before
// the samples; the reader takes raster, strip and time data from the first
// directory of a little-endian file.
#pragma once

#include "media/core/DngTiffCursor.h"
#include "media/formats/stills/RynFileStill.h"

#include <cstdint>

class RynFileDng : public RynFileStill {
public:
    static constexpr uint32_t kHeaderBytes = 4096;
    static constexpr uint32_t kTemplateBytes = 680;

    // What the header parse finds in the first directory.
    struct HeaderFields {
        uint64_t stripByteCount = 0;
        uint64_t stripOffset = 0;
        uint32_t bitsPerSample = 0;
        uint32_t compression = 1;   // 1: none, the TIFF default
        uint32_t width = 0;
        uint32_t height = 0;
        bool hasTimeCodes = false;
        uint8_t timeCodeBytes[4] = {0};   // frames, seconds, minutes, hours (BCD)
        char timeCode[16] = {0};          // "hh:mm:ss:ff", empty without a TimeCodes tag
        int64_t rateNumerator = 0;
        int64_t rateDenominator = 0;
    };

    RynFileDng();
    ~RynFileDng() override;

    int OpenRead() override;
    int OpenWrite() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;

    // Patches the header for a framework raster of width x height (a sensor
    // raster of twice each) and writes header and samples; 0, or 5 when a
    // write fails.
    virtual int WriteFrame(const void* samples, uint64_t size, int bitsPerSample, int width, int height,
                           const char* timeCode, int64_t rateNumerator, int64_t rateDenominator);
    // Parses the TIFF header and first directory under the cursor; 0 or 5.
    virtual int ParseHeader(DngTiffCursor* cursor, HeaderFields* fields);

    // The 680-byte template the writer starts from.
    static const uint8_t* Template();

private:
    uint64_t m_stripByteCount;
    uint64_t m_stripOffset;
};
