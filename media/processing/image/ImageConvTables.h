// The process-wide tables of the image conversion routines: 8-bit range
// tables between full and video range, the RGB to YCbCr coefficient tables
// of BT.601 and BT.709, and the BT.601 YCbCr to RGB float tables. Built
// once, by the first image conversion module that opens; read-only after.
#pragma once

#include <cstdint>

struct ImageConvTables {
    uint8_t LumaToNarrow[256];
    uint8_t LumaToFull[256];
    uint8_t ChromaToNarrow[256];
    uint8_t ChromaToFull[256];
    uint8_t ChromaToFullSigned[256];  // ChromaToFull + 128, modulo 256

    // Coefficient tables: entry i = trunc(clamp(i x k, -255, 255)).
    // Index: 0 YR, 1 YG, 2 YB, 3 CbR, 4 CbG, 5 CbB, 6 CrR, 7 CrG, 8 CrB.
    int32_t rgbToYcc601[9][256];
    int32_t rgbToYcc709[9][256];

    // BT.601 decode: (i - 16) x 1.164, (i - 128) x 1.596, x 0.813, x 0.39, x 2.017.
    float luma[256];
    float crToR[256];
    float crToG[256];
    float cbToG[256];
    float cbToB[256];

    // The decode's blue and red bytes by (Y, Cb) and (Y, Cr): the clamped,
    // truncated sums luma[y] + cbToB[cb] and luma[y] + crToR[cr] of the
    // float tables, looked up rather than worked out per pixel.
    uint8_t yCbToB[256][256];
    uint8_t yCrToR[256][256];
};

// The tables; valid once built (the first RynImageConv::Open builds them).
const ImageConvTables& ImageConvTablesGet();
bool ImageConvTablesBuilt();

// For the builder: the writable tables, the fill of everything but the
// four range tables (ChromaToFullSigned derives from ChromaToFull), and the
// mark that publishes them.
ImageConvTables& ImageConvTablesMutable();
void ImageConvTablesFillFixed();
void ImageConvTablesMarkBuilt();
