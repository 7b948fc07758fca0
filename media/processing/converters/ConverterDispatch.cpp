// Picks the kernel table once and gives every exported row converter its
// C entry point; the exports only forward to the chosen kernel.
#include "media/processing/converters/ConverterDispatch.h"

#include "base/common/ZAVKernelSet.h"

namespace zavconv {

namespace {
struct Choice {
    const SSE_RowConverter* table;
    const char* name;
    const SSE_RowConverter* streaming;  // null: the set has no streaming forms
    const RowsConverter* rows[2];       // [streaming]; null: no forms for runs of rows
};
const Choice& choice() {
    static const Choice c = [] {
        const ZAVKernelSet::Set set = ZAVKernelSet::Choose(Avx2Kernels() != nullptr, Avx512Kernels() != nullptr);
        const char* name = ZAVKernelSet::Name(set);
        if (set == ZAVKernelSet::kAvx512) return Choice{Avx512Kernels(), name, nullptr, {nullptr, nullptr}};
        if (set == ZAVKernelSet::kAvx2)
            return Choice{Avx2Kernels(), name, Avx2StreamingKernels(), {Avx2RowsKernels(false), Avx2RowsKernels(true)}};
        return Choice{kReferenceKernels, name, nullptr, {nullptr, nullptr}};
    }();
    return c;
}
// The exported converter's place in the tables, or -1.
int exportedIndex(SSE_RowConverter exported) {
    static const SSE_RowConverter kExported[] = {
#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...) &name,
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER
    };
    for (int i = 0; i < kConvCount; ++i)
        if (kExported[i] == exported) return i;
    return -1;
}
}  // namespace

const SSE_RowConverter* ActiveKernels() { return choice().table; }
const char* ActiveKernelSetName() { return choice().name; }

SSE_RowConverter StreamingKernel(SSE_RowConverter exported) {
    const SSE_RowConverter* streaming = choice().streaming;
    const int i = streaming ? exportedIndex(exported) : -1;
    return i < 0 ? nullptr : streaming[i];
}

RowsConverter RowsKernel(SSE_RowConverter exported, bool streaming) {
    const RowsConverter* rows = choice().rows[streaming ? 1 : 0];
    const int i = rows ? exportedIndex(exported) : -1;
    return i < 0 ? nullptr : rows[i];
}

}  // namespace zavconv

#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...)                  \
    extern "C" void name(void* dst, const void* src, int width) {           \
        zavconv::ActiveKernels()[zavconv::k_##name](dst, src, width);       \
    }
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER
