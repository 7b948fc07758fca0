// Which kernel each exported converter runs: the scalar reference, the
// AVX2 set when the processor has AVX2, or the AVX-512 set (AVX2 with a few
// kernels replaced) when it also has AVX-512BW and VBMI. The choice is made once, on the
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
// The AVX-512 kernels, or null when the processor lacks AVX-512BW or VBMI.
const SSE_RowConverter* Avx512Kernels();
// Puts the AVX-512 RGB to 'v210' and '2vuy' encoders into the AVX-512 table; their
// rows' last pixels run the AVX2 kernels.
void Avx512FillEncoders(SSE_RowConverter* table, const SSE_RowConverter* avx2);
// The table the exports run; chosen on first use.
const SSE_RowConverter* ActiveKernels();
// "avx512", "avx2" or "reference".
const char* ActiveKernelSetName();

}  // namespace zavconv
