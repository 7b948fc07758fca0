// The 45 image primitives exported by the imageprims shared library.
//
// The media framework binds them by name at run time, so the names, argument
// lists and status values below are a binary interface: sizes and rectangles
// are plain structures of 32-bit integers passed by value, row steps are in
// bytes, and every primitive returns a 32-bit status (0 no error, negative an
// error with nothing written, positive a warning after partial work).
#ifndef IMAGEPRIMS_IMAGEPRIMS_H
#define IMAGEPRIMS_IMAGEPRIMS_H

#include <stdint.h>

#if defined(IMAGEPRIMS_BUILD)
#define IMP_API __attribute__((visibility("default")))
#else
#define IMP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int ImpStatus;

typedef struct {
  int width;
  int height;
} ImpSize;

typedef struct {
  int x;
  int y;
  int width;
  int height;
} ImpRect;

// Status values.
enum {
  impStsNoErr = 0,
  impStsNoOperation = 1,          // warning: nothing to do
  impStsWrongIntersectROI = 29,   // warning: regions do not meet, nothing written
  impStsDoubleSize = 35,          // warning: odd size, last odd column/row skipped
  impStsBadArgErr = -5,
  impStsSizeErr = -6,
  impStsNullPtrErr = -8,
  impStsMemAllocErr = -9,
  impStsStepErr = -14,
  impStsMirrorFlipErr = -21,
  impStsInterpolationErr = -22,
  impStsResizeFactorErr = -23,
  impStsNumChannelsErr = -53,
  impStsCoeffErr = -56,
  impStsChannelOrderErr = -60,
  impStsQualityIndexErr = -210
};

// Axes for Mirror and ImageRamp.
enum {
  impAxsHorizontal = 0,  // about the horizontal axis (Mirror) / along x (ImageRamp)
  impAxsVertical = 1,    // about the vertical axis (Mirror) / along y (ImageRamp)
  impAxsBoth = 2
};

// Bayer grids, named by the 2x2 cell at the image origin (row 0 then row 1).
enum { impBayerBGGR = 0, impBayerRGGB = 1, impBayerGBRG = 2, impBayerGRBG = 3 };

// Interpolation modes for the resize and warp primitives.
enum {
  impInterNN = 1,
  impInterLinear = 2,
  impInterCubic = 4,             // cubic convolution, a = -0.5 (B = 0, C = 1/2)
  impInterCubic2pBSpline = 5,    // B = 1, C = 0
  impInterCubic2pCatmullRom = 6, // B = 0, C = 1/2
  impInterCubic2pB05C03 = 7,     // B = 1/2, C = 3/10
  impInterSuper = 8,             // area average, reduction only
  impInterLanczos = 16           // three-lobed Lanczos
};

// CopyManaged flags (cache hints only; the copy is the same).
enum { impTemporalCopy = 0, impNonTemporalStore = 1, impNonTemporalLoad = 2 };

IMP_API ImpStatus BGRToCbYCr422_709HDTV_8u_AC4C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus BGRToCbYCr422_709HDTV_8u_C3C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus BGRToCbYCr422_8u_AC4C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus BGRToYCbCr422_8u_AC4C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus BGRToYCbCr422_8u_C3C2R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus CFAToRGB_16u_C1C3R(const uint16_t* pSrc, ImpRect srcRoi, ImpSize srcSize, int srcStep, uint16_t* pDst, int dstStep, int grid, int interpolation);
IMP_API ImpStatus CFAToRGB_8u_C1C3R(const uint8_t* pSrc, ImpRect srcRoi, ImpSize srcSize, int srcStep, uint8_t* pDst, int dstStep, int grid, int interpolation);
IMP_API ImpStatus CbYCr422ToBGR_709HDTV_8u_C2C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus CbYCr422ToBGR_709HDTV_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, uint8_t alpha);
IMP_API ImpStatus CbYCr422ToBGR_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, uint8_t alpha);
IMP_API ImpStatus CbYCr422ToYCrCb420_8u_C2P3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst[3], int dstStep[3], ImpSize roi);
IMP_API ImpStatus CopyManaged_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, int flags);
IMP_API ImpStatus GammaFwd_8u_AC4IR(uint8_t* pSrcDst, int srcDstStep, ImpSize roi);
IMP_API ImpStatus GammaFwd_8u_AC4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus GammaFwd_8u_C3IR(uint8_t* pSrcDst, int srcDstStep, ImpSize roi);
IMP_API ImpStatus GammaFwd_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus GammaInv_8u_AC4IR(uint8_t* pSrcDst, int srcDstStep, ImpSize roi);
IMP_API ImpStatus GammaInv_8u_AC4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus GammaInv_8u_C3IR(uint8_t* pSrcDst, int srcDstStep, ImpSize roi);
IMP_API ImpStatus GammaInv_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus ImageJaehne_8u_AC4R(uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus ImageRamp_8u_AC4R(uint8_t* pDst, int dstStep, ImpSize roi, float offset, float slope, int axis);
IMP_API ImpStatus Mirror_8u_C3IR(uint8_t* pSrcDst, int srcDstStep, ImpSize roi, int flip);
IMP_API ImpStatus Mirror_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, int flip);
IMP_API ImpStatus Mirror_8u_C4IR(uint8_t* pSrcDst, int srcDstStep, ImpSize roi, int flip);
IMP_API ImpStatus Mirror_8u_C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, int flip);
IMP_API ImpStatus QualityIndex_8u32f_AC4R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step, ImpSize roi, float pQualityIndex[3]);
IMP_API ImpStatus QualityIndex_8u32f_C1R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step, ImpSize roi, float* pQualityIndex);
IMP_API ImpStatus QualityIndex_8u32f_C3R(const uint8_t* pSrc1, int src1Step, const uint8_t* pSrc2, int src2Step, ImpSize roi, float pQualityIndex[3]);
IMP_API ImpStatus ResizeGetBufSize(ImpRect srcRoi, ImpRect dstRoi, int nChannel, int interpolation, int* pSize);
IMP_API ImpStatus ResizeSqrPixel_8u_AC4R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi, uint8_t* pDst, int dstStep, ImpRect dstRoi, double xFactor, double yFactor, double xShift, double yShift, int interpolation, uint8_t* pBuffer);
IMP_API ImpStatus ResizeSqrPixel_8u_C3R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi, uint8_t* pDst, int dstStep, ImpRect dstRoi, double xFactor, double yFactor, double xShift, double yShift, int interpolation, uint8_t* pBuffer);
IMP_API ImpStatus ResizeSqrPixel_8u_C4R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi, uint8_t* pDst, int dstStep, ImpRect dstRoi, double xFactor, double yFactor, double xShift, double yShift, int interpolation, uint8_t* pBuffer);
IMP_API ImpStatus ResizeYUV422_8u_C2R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi, uint8_t* pDst, int dstStep, ImpSize dstRoiSize, double xFactor, double yFactor, int interpolation);
IMP_API ImpStatus SwapChannels_8u_AC4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, const int dstOrder[3]);
IMP_API ImpStatus SwapChannels_8u_C3C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, const int dstOrder[4], uint8_t val);
IMP_API ImpStatus SwapChannels_8u_C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, const int dstOrder[3]);
IMP_API ImpStatus SwapChannels_8u_C4C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, const int dstOrder[3]);
IMP_API ImpStatus WarpPerspective_8u_C3R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi, uint8_t* pDst, int dstStep, ImpRect dstRoi, const double coeffs[3][3], int interpolation);
IMP_API ImpStatus WarpPerspective_8u_C4R(const uint8_t* pSrc, ImpSize srcSize, int srcStep, ImpRect srcRoi, uint8_t* pDst, int dstStep, ImpRect dstRoi, const double coeffs[3][3], int interpolation);
IMP_API ImpStatus YCbCr422ToBGR_8u_C2C3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus YCbCr422ToBGR_8u_C2C4R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi, uint8_t alpha);
IMP_API ImpStatus YCbCr422ToYCrCb420_8u_C2P3R(const uint8_t* pSrc, int srcStep, uint8_t* pDst[3], int dstStep[3], ImpSize roi);
IMP_API ImpStatus YCrCb420ToCbYCr422_8u_P3C2R(const uint8_t* pSrc[3], int srcStep[3], uint8_t* pDst, int dstStep, ImpSize roi);
IMP_API ImpStatus YCrCb420ToYCbCr422_8u_P3C2R(const uint8_t* pSrc[3], int srcStep[3], uint8_t* pDst, int dstStep, ImpSize roi);

#ifdef __cplusplus
}
#endif

#endif
