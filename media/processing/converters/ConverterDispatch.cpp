// Picks the kernel table once and gives every exported row converter its
// C entry point; the exports only forward to the chosen kernel.
#include "media/processing/converters/ConverterDispatch.h"

namespace zavconv {

namespace {
struct Choice {
    const SSE_RowConverter* table;
    const char* name;
};
const Choice& choice() {
    static const Choice c = [] {
        if (const SSE_RowConverter* v = Avx512Kernels()) return Choice{v, "avx512"};
        if (const SSE_RowConverter* v = Avx2Kernels()) return Choice{v, "avx2"};
        return Choice{kReferenceKernels, "reference"};
    }();
    return c;
}
}  // namespace

const SSE_RowConverter* ActiveKernels() { return choice().table; }
const char* ActiveKernelSetName() { return choice().name; }

}  // namespace zavconv

#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...)                  \
    extern "C" void name(void* dst, const void* src, int width) {           \
        zavconv::ActiveKernels()[zavconv::k_##name](dst, src, width);       \
    }
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER
