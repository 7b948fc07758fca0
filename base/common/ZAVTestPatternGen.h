// Renders a whole frame of one of sixteen test patterns into a byte vector for
// a raster and pixel format. Every pattern is built as a working line of 10-bit
// 4:2:2 YCbCr, converted to the pixel format and written line by line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The generator's colour conversion, also used for the video processor's matte:
// 8-bit B, G, R (bgr[0..2]) to 10-bit Cb, Y, Cr (Rec. 709 weights).
void ConvertRGBPixelToYCbCr10(const uint8_t* bgr, uint16_t* cb, uint16_t* y, uint16_t* cr);

class ZAVTestPatternGen
{
public:
    enum PatternId
    {
        kColorBars100 = 0,
        kColorBars75 = 1,
        kRamp = 2,
        kMultiburst = 3,
        kLinesweep = 4,
        kCheckField = 5,
        kFlatField = 6,
        kMultiPattern = 7,
        kBlack = 8,
        kWhite = 9,
        kBorder = 10,
        kLinearRamp = 11,
        kSlantRamp = 12,
        kZonePlate = 13,
        kColorQuadrants = 14,
        kColorQuadrantBorder = 15,
        kPatternCount = 16
    };

    ZAVTestPatternGen();
    virtual ~ZAVTestPatternGen();

    virtual bool DrawTestPatternWithPhase(int32_t patternId, int32_t width, int32_t height,
                                          int32_t pixelFormat, int bayerPhase,
                                          std::vector<uint8_t>& frame);
    virtual bool DrawTestPattern(int32_t patternId, int32_t width, int32_t height,
                                 int32_t pixelFormat, std::vector<uint8_t>& frame);

    // Pattern families; they draw into the frame prepared by DrawTestPattern
    // and answer false when called outside a drawing call.
    virtual bool DrawStoredPattern();
    virtual bool DrawSolidFrame(uint16_t y, uint16_t cb, uint16_t cr);
    virtual bool DrawBorderFrame();
    virtual bool DrawLinearRampFrame();
    virtual bool DrawSlantRampFrame();
    virtual bool DrawZonePlateFrame();
    virtual bool DrawQuadrantBorderFrame();
    virtual bool DrawQuadrantFrame();

private:
    // Converts the working line and writes it to line y.
    void ConvertLine();
    void WriteLine(int32_t y);
    void PutRow(int32_t y, const uint8_t* converted);

    int32_t mPatternId = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mRowBytes = 0;
    int32_t mPackedRowBytes = 0;
    size_t mFrameSize = 0;
    uint8_t* mFrame = nullptr;
    std::vector<uint8_t> mConverted; // one converted line (8 bytes a pixel at least)
    std::vector<uint16_t> mWorking;  // one working line
    double mAmplitude = 0.9;
    int mMask = 7;
    int32_t mPixelFormat = 0;
    int mBayerPhase = 1;
};
