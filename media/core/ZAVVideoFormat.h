// One of the 78 known video formats (raster, rate, scan), held as an index
// into a fixed table; index 0 is the unknown format. Also answers the raster
// table's pixel aspects and stored rasters.
#pragma once

#include <cstdint>

class ZAVTimeBase;

class ZAVVideoFormat {
public:
    static constexpr int kCount = 78;

    explicit ZAVVideoFormat(int index = 0);
    ZAVVideoFormat(int32_t width, int32_t height, int64_t rate, int64_t scale);
    ZAVVideoFormat(int32_t width, int32_t height, int64_t rate, int64_t scale, uint8_t interlaced,
                   uint8_t segmented);
    ZAVVideoFormat(const ZAVVideoFormat&) = default;
    ZAVVideoFormat& operator=(const ZAVVideoFormat&) = default;
    virtual ~ZAVVideoFormat();

    int GetIndex() const { return m_index; }
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int GetFieldMode() const;
    bool IsSegmented() const;
    double GetFrameRate() const;
    ZAVTimeBase GetTimeBase() const;
    int GetRateCode() const;
    const char* GetName() const;
    bool IsStandardDefinition() const;
    int64_t GetRate() const;
    int64_t GetScale() const;

    static int RateToCode(double framesPerSecond);
    static bool IsQuadRaster(int index);
    static bool IsHighFrameRate(int index);
    static bool GetPixelAspect(int32_t width, int32_t height, int* numerator, int* denominator,
                               uint8_t wide);
    static bool GetStoredRaster(int32_t width, int32_t height, int* storedWidth, int* storedHeight);
    static bool GetFieldModeForRaster(uint32_t fourcc, int32_t width, int32_t height, int* mode);

private:
    int m_index;
};
