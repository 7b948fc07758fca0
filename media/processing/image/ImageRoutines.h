// The whole-frame conversion routines behind the image conversion module's
// route table, and RunRows, which drives a line routine over a frame on the
// calling thread and the shared work pool's helpers (runs of lines).
//
// A routine converts (width x height) pixels given (primitives or null,
// target, target line bytes, source, source line bytes, width, height).
// Some try an image primitive first and fall back to their own code when
// the primitive is missing or fails.
#pragma once

#include "media/processing/DynlibIpp.h"

#include <cstdint>

using ImageRoutine = void (*)(DynlibIpp* prims, uint8_t* dst, int dstLineBytes, const uint8_t* src,
                              int srcLineBytes, int width, int height);
using LineRoutine = void (*)(uint8_t* dst, const uint8_t* src, int count);

void RunRows(LineRoutine fn, uint8_t* dst, int dstLineBytes, const uint8_t* src, int srcLineBytes, int count,
             int height);

// The process-wide number of threads RunRows uses (1 to 8): half the
// processors until the first image conversion module sets it. Small frames
// run on the calling thread alone.
int ImageThreadCountDefault();
int ImageThreadCount();
void ImageSetThreadCount(int threads);

namespace imageroutines {

// 1. Copies and byte swaps.
void CopyRows(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void CopyPlanes(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);  // 'YV12' to 'YV12'
void SwapWords(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);      // 10-bit RGB byte order
void SwapPairs(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);      // '2vuy' <-> 'YUY2'
// 2. 10-bit RGB words.
void Rgb10BeToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void Rgb10LeToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToRgb10Be(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToRgb10Le(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
// 3. 16-bit RGB.
void B48rToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToB48r(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void B64aToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void A64bToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void B64aToRgb10Le(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void A64bToRgb10Le(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToB64a(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToA64b(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
// 4. Float RGB.
void BgrfToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void FrgbToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgrfToRgb10Le(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void FrgbToRgb10Le(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToBgrf(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToFrgb(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
// 5. 8-bit 4:2:2 and 'BGRA'.
void CbYCrToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void YuyvToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToCbYCr(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToYuyv(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
// 6. 'yuv2'.
void CbYCrToYuv2(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void YuyvToYuv2(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void Yuv2ToCbYCr(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void Yuv2ToYuyv(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void Yuv2ToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToYuv2(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
// 7. 'v210'.
void V210ToCbYCr(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void V210ToYuyv(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void CbYCrToV210(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void YuyvToV210(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void V210ToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToV210(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
// 8. 'YV12' (primitive first, own code otherwise).
void Yv12ToCbYCr(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void CbYCrToYv12(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void YuyvToYv12(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void Yv12ToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void BgraToYv12(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
// 9. Bayer raw.
void C10ToRgb10Be(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void C10ToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void C12ToBgra(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void C12ToRgb10Le(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
void C12ToRgb10Be(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);
// 10. 'TEXT'.
void BgraToText(DynlibIpp*, uint8_t*, int, const uint8_t*, int, int, int);

// 'v210' bytes that a line of `width` pixels may use (whole 32-bit words
// within the line the format table gives, widening aside).
int V210LineWords(int width);

}  // namespace imageroutines
