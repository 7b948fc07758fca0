// Run-time binding of the image-primitives library (libimageprims_64.so in
// a 64-bit build, libimageprims.so for the 32-bit variant). The image
// modules reach the primitives by entry index through GetEntry, or through
// the four resize wrappers below, which answer -2 when their primitive is
// missing and otherwise the primitive's own status (0 success).
#pragma once

#include "media/processing/RynDynlib.h"

// Argument structures of the primitives, passed by value.
struct DynlibIppSize {
    int width;
    int height;
};
struct DynlibIppRect {
    int x;
    int y;
    int width;
    int height;
};

class DynlibIpp : public RynDynlib {
public:
    // Entry indexes (positions in the entry-name table).
    enum Entry {
        kSwapChannels_8u_C3C4R, kSwapChannels_8u_C4C3R, kSwapChannels_8u_C3R, kSwapChannels_8u_AC4R,
        kBGRToYCbCr422_8u_C3C2R, kBGRToYCbCr422_8u_AC4C2R, kYCbCr422ToBGR_8u_C2C4R, kYCbCr422ToBGR_8u_C2C3R,
        kCbYCr422ToBGR_709HDTV_8u_C2C3R, kCbYCr422ToBGR_709HDTV_8u_C2C4R, kBGRToCbYCr422_709HDTV_8u_C3C2R,
        kBGRToCbYCr422_709HDTV_8u_AC4C2R, kGammaFwd_8u_C3R, kGammaFwd_8u_C3IR, kGammaInv_8u_C3R, kGammaInv_8u_C3IR,
        kGammaFwd_8u_AC4R, kGammaFwd_8u_AC4IR, kGammaInv_8u_AC4R, kGammaInv_8u_AC4IR, kYCrCb420ToCbYCr422_8u_P3C2R,
        kYCrCb420ToYCbCr422_8u_P3C2R, kBGRToCbYCr422_8u_AC4C2R, kResizeYUV422_8u_C2R, kResizeSqrPixel_8u_AC4R,
        kResizeSqrPixel_8u_C4R, kResizeSqrPixel_8u_C3R, kResizeGetBufSize, kMirror_8u_C3R, kMirror_8u_C4R,
        kMirror_8u_C3IR, kMirror_8u_C4IR, kWarpPerspective_8u_C3R, kWarpPerspective_8u_C4R, kCbYCr422ToBGR_8u_C2C4R,
        kImageJaehne_8u_AC4R, kImageRamp_8u_AC4R, kQualityIndex_8u32f_C1R, kQualityIndex_8u32f_C3R,
        kQualityIndex_8u32f_AC4R, kYCbCr422ToYCrCb420_8u_C2P3R, kCbYCr422ToYCrCb420_8u_C2P3R, kCopyManaged_8u_C1R,
        kCFAToRGB_8u_C1C3R, kCFAToRGB_16u_C1C3R,
        kEntryCount
    };

    // Answer of a wrapper whose primitive is missing.
    static constexpr int kMissing = -2;
    // Interpolation the wrappers always use (linear).
    static constexpr int kLinear = 2;
    // Variants: the 32-bit and the 64-bit build.
    static constexpr int kVariant32 = 0;
    static constexpr int kVariant64 = 1;

    static const char* const kEntryNames[kEntryCount];
    static constexpr int kCandidateCount = 10;
    static const RynDynlibCandidate kCandidates[kCandidateCount];

    DynlibIpp();
    ~DynlibIpp() override;

    void Unload() override;
    // Points the base at the tables and loads the variant; sets `loaded`.
    virtual bool Init(int variant);

    int ResizeYUV422(const uint8_t* src, DynlibIppSize srcSize, int srcStep, DynlibIppRect srcRoi, uint8_t* dst,
                     int dstStep, DynlibIppSize dstRoiSize, double xFactor, double yFactor);
    int ResizeSqrPixelC4(const uint8_t* src, DynlibIppSize srcSize, int srcStep, DynlibIppRect srcRoi, uint8_t* dst,
                         int dstStep, DynlibIppRect dstRoi, double xFactor, double yFactor, double xShift,
                         double yShift, uint8_t* buffer);
    int ResizeSqrPixelC3(const uint8_t* src, DynlibIppSize srcSize, int srcStep, DynlibIppRect srcRoi, uint8_t* dst,
                         int dstStep, DynlibIppRect dstRoi, double xFactor, double yFactor, double xShift,
                         double yShift, uint8_t* buffer);
    int ResizeGetBufSize(DynlibIppRect srcRoi, DynlibIppRect dstRoi, int channels, int* size);

    bool loaded;

private:
    int ResizeSqrPixel(int entry, const uint8_t* src, DynlibIppSize srcSize, int srcStep, DynlibIppRect srcRoi,
                       uint8_t* dst, int dstStep, DynlibIppRect dstRoi, double xFactor, double yFactor, double xShift,
                       double yShift, uint8_t* buffer);
};
