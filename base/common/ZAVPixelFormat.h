// Pixel formats moved between devices, files and codecs, named by a small
// integer id, and the raster helpers for the anamorphic HD tape formats
// (1920 carried as 1280 or 1440, 1280 carried as 960).
#pragma once

#include <cstdint>

class ZAVPixelFormat
{
public:
    // Bits of the scale type.
    enum
    {
        kScale1920As1280 = 1,
        kScale1280As960 = 2,
        kScale1920As1440 = 4,
        kScaleQuarterRaster = 8
    };

    // One row of the pixel-format table.
    struct Row
    {
        int32_t id;
        uint32_t fourcc;
        int32_t bitsPerComponent;
        int32_t scaleType;
        bool rgb;
        const char* name;
    };

    ZAVPixelFormat();
    explicit ZAVPixelFormat(int32_t id);
    virtual ~ZAVPixelFormat();

    // Bits per component of the row bearing this id; 0 for an id without a row.
    int32_t GetBitDepth() const;
    int32_t GetId() const { return mId; }

    // The table itself, in its fixed order (36 rows).
    static const Row* GetTable(int32_t* rowCount);
    // First row bearing the id, or null.
    static const Row* FindRow(int32_t id);

    static int32_t QueryFullRasterWidth(int32_t width, int32_t height);
    static int32_t QueryCompressedFormat(int32_t width, int32_t height);
    static bool QueryScaleType(int32_t fullWidth, int32_t scaledWidth, int32_t* pixelFormat,
                               int32_t* scaleType);
    static bool QueryScaledFormat(int32_t scaledWidth, int32_t fullWidth, int32_t aspectNum,
                                  int32_t aspectDen, int32_t* pixelFormat, int32_t* compressedFormat);
    static bool ConvertWidth(int32_t scaleType, int32_t width, int32_t* outWidth);
    static bool ConvertAspect(int32_t scaleType, int32_t horizontal, int32_t vertical,
                              int32_t* outHorizontal, int32_t* outVertical);

private:
    int32_t mId;
};
