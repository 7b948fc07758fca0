// The stored line images of the test-pattern generator: for each stored
// pattern (ids 0 to 7) and raster class, bands of lines that all show one line
// image of 10-bit packed 4:2:2 video at the class's width. The images are
// built once, on first use, from the band table and segment descriptions.
#pragma once

#include <cstdint>

struct ZAVPatternBand
{
    int32_t firstLine;
    int32_t lastLine;
    const uint32_t* image; // packed words of one line at the class width
};

class ZAVTestPatternImages
{
public:
    enum RasterClass
    {
        k1080Line,
        k720Line,
        k486Line,
        k576Line,
        k1556Line,
        kClassCount
    };

    static const int kStoredPatterns = 8;
    static const int kMaxBands = 8;

    // Width of the class's line images (1920, 1280, 720, 720, and 1920 for the
    // 1556-line class, which shows the 1080-line images).
    static int32_t ImageWidth(RasterClass rasterClass);

    // Bands of a stored pattern in a class; null (count 0) for an unknown pattern.
    static const ZAVPatternBand* Bands(int32_t pattern, RasterClass rasterClass, int32_t* count);

    // Name of a stored pattern ("100% ColorBars" ...), null beyond 7.
    static const char* Name(int32_t pattern);
};
