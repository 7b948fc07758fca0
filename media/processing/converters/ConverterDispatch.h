// Which kernel each exported converter runs: the scalar reference, the
// AVX2 set when the processor has AVX2, or the AVX-512 set (AVX2 with a few
// kernels replaced) when it also has AVX-512BW and VBMI; ZAV_KERNEL_SET can
// hold the choice to a narrower set (base/common/ZAVKernelSet.h). The
// choice is made once, on the first conversion, and never changes afterwards.
#pragma once

#include "media/processing/converters/PixelConverters.h"

#include <cstddef>

namespace zavconv {

enum ConvId {
#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...) k_##name,
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER
    kConvCount
};

using KernelTable = SSE_RowConverter[kConvCount];
// A row converter's form for a run of `rows` rows at the given steps, for
// the frame runner: the same rows as a call per row, with the kernel's
// constants made once.
using RowsConverter = void (*)(void* dst, ptrdiff_t dstRowBytes, const void* src, ptrdiff_t srcRowBytes, int width,
                               int rows);

// The scalar kernels (always present).
extern const KernelTable kReferenceKernels;
// The AVX2 kernels, or null when the processor lacks AVX2.
const SSE_RowConverter* Avx2Kernels();
// The AVX2 set's streaming forms (non-temporal stores; the caller fences
// before the rows are read elsewhere), null entries where a converter has
// none; null when the processor lacks AVX2.
const SSE_RowConverter* Avx2StreamingKernels();
// The AVX2 set's forms for runs of rows, ordinary or streaming (null
// entries where a converter has none); null when the processor lacks AVX2.
const RowsConverter* Avx2RowsKernels(bool streaming);
// The AVX-512 kernels, or null when the processor lacks AVX-512BW or VBMI.
const SSE_RowConverter* Avx512Kernels();
// Puts the AVX-512 RGB to 'v210' and '2vuy' encoders into the AVX-512 table; their
// rows' last pixels run the AVX2 kernels.
void Avx512FillEncoders(SSE_RowConverter* table, const SSE_RowConverter* avx2);
// The table the exports run; chosen on first use.
const SSE_RowConverter* ActiveKernels();
// "avx512", "avx2" or "reference".
const char* ActiveKernelSetName();
// The chosen set's streaming form of the exported converter `exported`,
// or null where it has none (any other function gets null too).
SSE_RowConverter StreamingKernel(SSE_RowConverter exported);
// The chosen set's form of the exported converter `exported` for runs of
// rows (its streaming form's when `streaming`), or null where it has none.
RowsConverter RowsKernel(SSE_RowConverter exported, bool streaming);

}  // namespace zavconv
