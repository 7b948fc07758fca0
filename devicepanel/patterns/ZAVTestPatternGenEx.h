// Renders one of sixteen test patterns into a byte vector for a raster and a
// frame-buffer format, ready to be downloaded into a device frame buffer.
// Every line is built as 10-bit 4:2:2 components, packed once into the
// target format and copied to all the output lines that show it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 8-bit 0xRRGGBB to 10-bit Y, Cb, Cr (integer Rec. 709 weights).
void ConvertRgb8ToYCbCr10(uint32_t rgb, uint16_t& y, uint16_t& cb, uint16_t& cr);
// The zone plate's sample at phase phi (truncated toward zero).
int ZonePlateSample(double phi, bool chroma, double amplitude);

class ZAVTestPatternGenEx
{
public:
    static constexpr int kPatternCount = 16;

    ZAVTestPatternGenEx();
    virtual ~ZAVTestPatternGenEx();

    virtual bool DrawTestPattern(int patternId, uint32_t width, uint32_t height, int32_t frameBufferFormat,
                                 std::vector<uint8_t>& frame);
    virtual bool DrawTableBars();
    virtual bool DrawFlatField(uint16_t y, uint16_t cb, uint16_t cr);
    virtual bool DrawBorder();
    virtual bool DrawLinearRamp();
    virtual bool DrawSlantRamp();
    virtual bool DrawZonePlate();
    virtual bool DrawQuadrantBorders();
    virtual bool DrawQuadrantColors();

    const std::vector<std::string>& names() const { return mNames; }

    bool fullRangeRgb = false;
    bool alphaFromLuma = false;
    double amplitude = 0.9;

private:
    void PackLine();
    // Copies the packed line to `count` output lines from `first`.
    void EmitLines(uint32_t first, uint32_t count);
    void FillPairs(uint32_t firstPixel, uint32_t endPixel, uint16_t y, uint16_t cb, uint16_t cr);

    int mPatternId = 0;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    int32_t mFormat = 0;
    uint32_t mRowBytes = 0;
    uint32_t mBarRowBytes = 0;
    size_t mTotal = 0;
    uint8_t* mOut = nullptr;
    std::vector<uint16_t> mLine;   // component line
    std::vector<uint8_t> mPacked;  // packed line
    std::vector<std::string> mNames;
};
