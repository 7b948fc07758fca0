// The exported row converters between the uncompressed pixel formats and
// the frame runners that spread their rows over the processor cores. These
// are C functions so that outside programs can bind them by name from the
// shared object; every converter takes (destination row, source row, width
// in source pixels) and checks nothing, which is why in-process callers go
// through ConverterRegistry, which refuses rows too short for their width.
#pragma once

#include <stdint.h>

#if defined(__GNUC__)
#define ZAV_CONV_API __attribute__((visibility("default")))
#else
#define ZAV_CONV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*SSE_RowConverter)(void* dst, const void* src, int width);
typedef void (*SSE_RowScaler)(void* dst, int y, int dstWidth, int dstHeight, const void* src, int srcRowBytes,
                              int srcWidth, int srcHeight);

// Callbacks of the generic 4:2:2 decode SSE_422_8_To_444_T. Tables hold
// 16-byte entries of four floats (A, B, G, R) indexed by the sample value;
// the pack callback gets the lanes A, B, G, R of one pixel.
typedef void (*SSE_TableCallback)(const float** yTable, const float** cbTable, const float** crTable);
typedef void (*SSE_UnpackCallback)(const void* src, int* y0, int* cb, int* y1, int* cr);
typedef void (*SSE_PackCallback)(const int32_t* lanes, void* dst);

ZAV_CONV_API int SSE_Initialize(void);
ZAV_CONV_API int SSE_Initialize_WithMaxcores(int maxCores);
ZAV_CONV_API int SSE_QueryCoreCount(void);
ZAV_CONV_API void SSE_Frame(SSE_RowConverter fn, void* dst, int dstRowBytes, const void* src, int srcRowBytes,
                            int width, int height);
ZAV_CONV_API void SSE_Frame_HalfRes(SSE_RowConverter fn, void* dst, int dstRowBytes, const void* src,
                                    int srcRowBytes, int width, int height);
ZAV_CONV_API void SSE_Frame_Scale(SSE_RowScaler fn, void* dst, int dstRowBytes, int dstWidth, int dstHeight,
                                  const void* src, int srcRowBytes, int srcWidth, int srcHeight);
ZAV_CONV_API void SSE_Frame_CanonAligned_to_CanonRaw(void* dst, const void* src, int width, int height);
ZAV_CONV_API void SSE_CanonAligned_to_CanonRaw(void* dst, const void* src, int width);
ZAV_CONV_API void SSE_Scale_CannonRaw_to_BGRA8_HalfRes(void* dst, int y, int dstWidth, int dstHeight,
                                                       const void* src, int srcRowBytes, int srcWidth,
                                                       int srcHeight);
ZAV_CONV_API void SSE_Scale_CannonRaw_to_BGRA8_NearestPixel(void* dst, int y, int dstWidth, int dstHeight,
                                                            const void* src, int srcRowBytes, int srcWidth,
                                                            int srcHeight);
ZAV_CONV_API void SSE_Scale_CannonRaw_to_BGRA8_NearestPixel2(void* dst, int y, int dstWidth, int dstHeight,
                                                             const void* src, int srcRowBytes, int srcWidth,
                                                             int srcHeight);
ZAV_CONV_API void SSE_Scale_BGRA_to_BGRA_Bilinear(void* dst, int y, int dstWidth, int dstHeight, const void* src,
                                                  int srcRowBytes, int srcWidth, int srcHeight);
ZAV_CONV_API void SSE_Memcpy(void* dst, const void* src, int length);
ZAV_CONV_API void SSE_422_8_To_444_T(void* dst, const void* src, int width, SSE_TableCallback tables,
                                     SSE_UnpackCallback unpack, SSE_PackCallback pack, int srcStep, int dstStep);

// Every row converter, declared from the one list.
#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...) \
    ZAV_CONV_API void name(void* dst, const void* src, int width);
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER

#ifdef __cplusplus
}
#endif
