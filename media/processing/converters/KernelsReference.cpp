// The table of scalar reference kernels, one per exported converter.
#include "media/processing/converters/ConverterDispatch.h"
#include "media/processing/converters/ConverterTables.h"

#include <xmmintrin.h>

#include <cstdint>
#include <cstring>

namespace {
#include "media/processing/converters/ConverterKernels.h"
}  // namespace

namespace zavconv {

const KernelTable kReferenceKernels = {
#define ZAV_ROW_CONVERTER(name, srcFormat, dstFormat, ...) &__VA_ARGS__::run,
#include "media/processing/converters/ConverterList.h"
#undef ZAV_ROW_CONVERTER
};

}  // namespace zavconv
