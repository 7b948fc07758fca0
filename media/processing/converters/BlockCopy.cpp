// SSE_Memcpy: a plain byte copy. Addresses of any alignment are accepted
// (the copy no longer assumes 16-byte alignment, which callers could not
// always promise).
#include "media/processing/converters/PixelConverters.h"

#include <cstring>

extern "C" void SSE_Memcpy(void* dst, const void* src, int length) {
    if (length > 0) std::memcpy(dst, src, static_cast<size_t>(length));
}
