// Which kernel each exported converter runs: the scalar reference, or the
// AVX2 set when the processor has AVX2. The choice is made once, on the
// first conversion, and never changes afterwards.
#pragma once

#include "media/processing/converters/PixelConverters.h"

namespace zavconv {

enum ConvId {
#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...) k_##name,
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER
    kConvCount
};

using KernelTable = SSE_RowConverter[kConvCount];

// The scalar kernels (always present).
extern const KernelTable kReferenceKernels;
// The AVX2 kernels, or null when the processor lacks AVX2.
const SSE_RowConverter* Avx2Kernels();
// The table the exports run; chosen on first use.
const SSE_RowConverter* ActiveKernels();
// "avx2" or "reference".
const char* ActiveKernelSetName();

}  // namespace zavconv
