// Planar 4:2:0 'YV12' (a Y plane, then a Cr and a Cb plane of half width
// and half height, sized from width and height alone) to and from the
// packed 4:2:2 orders. The primitives do it when present; our own code
// does the same arithmetic otherwise: 4:2:0 to 4:2:2 repeats each chroma
// line for its two lines, 4:2:2 to 4:2:0 takes the rounded mean of each
// pair of lines. All of it runs on the calling thread.
#include "media/processing/image/ImageRoutines.h"

#include "media/processing/image/ImageScratch.h"

#include <cstddef>

namespace {

// Converts frames between planar 4:2:0 and packed 4:2:2 or BGRA. Plane addresses are derived from
// a single base pointer, without line padding, so the line bytes passed for the planar side go
// unused. The 4:2:2 routines try a primitive first and run the template loops if it is absent or
// reports a nonzero status. The BGRA routines chain two conversions through a temporary '2vuy'
// frame, so each half makes that choice for itself.
struct Planes {
    uint8_t* y;
    uint8_t* cr;
    uint8_t* cb;
    int yStep, cStep;
};

Planes PlanesOf(uint8_t* base, int w, int h)
{
    // Widened before multiplying so a large frame cannot overflow int. For 1920 x 1080, Cr starts
    // at byte 2073600 and Cb at 2592000.
    const size_t ySize = static_cast<size_t>(w) * static_cast<size_t>(h);
    return {base, base + ySize, base + ySize + ySize / 4, w, w / 2};
}

using ToPlanarFn = int (*)(const uint8_t*, int, uint8_t* [3], int[3], DynlibIppSize);
using FromPlanarFn = int (*)(const uint8_t* [3], int[3], uint8_t*, int, DynlibIppSize);

template <typename Fn>
Fn Entry(DynlibIpp* prims, int index)
{
    // A null prims and a zero entry both come out as null, so callers need one test. The cast is
    // unchecked: Fn must match the signature of the entry at that index.
    return prims ? reinterpret_cast<Fn>(static_cast<uintptr_t>(prims->GetEntry(index))) : nullptr;
}

// Byte offsets of Y0, Cb, Y1, Cr in a pair: '2vuy' when CbFirst.
template <bool CbFirst>
struct Order {
    static constexpr int y0 = CbFirst ? 1 : 0, cb = CbFirst ? 0 : 1, y1 = CbFirst ? 3 : 2, cr = CbFirst ? 2 : 3;
};

template <bool CbFirst>
void PackedTo420(uint8_t* dst, const uint8_t* src, int sl, int w, int h)
{
    using L = Order<CbFirst>;
    const Planes p = PlanesOf(dst, w, h);
    const int pairs = w / 2;
    for (int j = 0; j < h / 2; ++j) {
        // The ptrdiff_t cast keeps the line offset from overflowing int and preserves the sign of
        // a negative sl.
        const uint8_t* a = src + static_cast<ptrdiff_t>(2 * j) * sl;
        const uint8_t* b = a + sl;
        uint8_t* y0 = p.y + static_cast<ptrdiff_t>(2 * j) * p.yStep;
        uint8_t* y1 = y0 + p.yStep;
        uint8_t* cr = p.cr + static_cast<ptrdiff_t>(j) * p.cStep;
        uint8_t* cb = p.cb + static_cast<ptrdiff_t>(j) * p.cStep;
        for (int i = 0; i < pairs; ++i, a += 4, b += 4) {
            y0[2 * i] = a[L::y0];
            y0[2 * i + 1] = a[L::y1];
            y1[2 * i] = b[L::y0];
            y1[2 * i + 1] = b[L::y1];
            // The operands promote to int, so the sum cannot wrap; the added 1 rounds halves up,
            // so 100 and 101 give 101.
            cb[i] = uint8_t((a[L::cb] + b[L::cb] + 1) >> 1);
            cr[i] = uint8_t((a[L::cr] + b[L::cr] + 1) >> 1);
        }
    }
}

template <bool CbFirst>
void From420(uint8_t* dst, int dl, const uint8_t* src, int w, int h)
{
    using L = Order<CbFirst>;
    // The const_cast is there only because Planes holds writable pointers; this function just
    // reads through them.
    const Planes p = PlanesOf(const_cast<uint8_t*>(src), w, h);
    const int pairs = w / 2;
    for (int y = 0; y < (h & ~1); ++y) {
        uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dl;
        const uint8_t* ys = p.y + static_cast<ptrdiff_t>(y) * p.yStep;
        const uint8_t* cr = p.cr + static_cast<ptrdiff_t>(y / 2) * p.cStep;
        const uint8_t* cb = p.cb + static_cast<ptrdiff_t>(y / 2) * p.cStep;
        for (int i = 0; i < pairs; ++i, d += 4) {
            d[L::y0] = ys[2 * i];
            d[L::y1] = ys[2 * i + 1];
            d[L::cb] = cb[i];
            d[L::cr] = cr[i];
        }
    }
}

template <bool CbFirst>
void ToYv12(DynlibIpp* prims, uint8_t* d, const uint8_t* s, int sl, int w, int h)
{
    // Only the source byte order selects the entry; both write Y, Cr, Cb, the order the arrays
    // below must keep.
    const int entry = CbFirst ? DynlibIpp::kCbYCr422ToYCrCb420_8u_C2P3R : DynlibIpp::kYCbCr422ToYCrCb420_8u_C2P3R;
    if (auto fn = Entry<ToPlanarFn>(prims, entry)) {
        const Planes p = PlanesOf(d, w, h);
        uint8_t* planes[3] = {p.y, p.cr, p.cb};
        int steps[3] = {p.yStep, p.cStep, p.cStep};
        // Any nonzero status falls through to the loop below, which converts again from the first
        // line over whatever the primitive wrote.
        if (fn(s, sl, planes, steps, {w, h}) == 0)
            return;
    }
    PackedTo420<CbFirst>(d, s, sl, w, h);
}


}  // namespace

namespace imageroutines {

void Yv12ToCbYCr(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int, int w, int h)
{
    if (auto fn = Entry<FromPlanarFn>(prims, DynlibIpp::kYCrCb420ToCbYCr422_8u_P3C2R)) {
        const Planes p = PlanesOf(const_cast<uint8_t*>(s), w, h);
        const uint8_t* planes[3] = {p.y, p.cr, p.cb};
        int steps[3] = {p.yStep, p.cStep, p.cStep};
        if (fn(planes, steps, d, dl, {w, h}) == 0)
            return;
    }
    From420<true>(d, dl, s, w, h);
}

void CbYCrToYv12(DynlibIpp* prims, uint8_t* d, int, const uint8_t* s, int sl, int w, int h)
{
    ToYv12<true>(prims, d, s, sl, w, h);
}

void YuyvToYv12(DynlibIpp* prims, uint8_t* d, int, const uint8_t* s, int sl, int w, int h)
{
    ToYv12<false>(prims, d, s, sl, w, h);
}

void Yv12ToBgra(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    // Packed 4:2:2 takes two bytes a pixel, so a 1920-pixel line needs 3840 bytes.
    const int tl = 2 * w;
    ImageScratch tmp(static_cast<size_t>(tl) * static_cast<size_t>(h));
    // Without scratch memory the routine returns before touching the target, and the caller gets
    // no status.
    if (!tmp.get())
        return;
    Yv12ToCbYCr(prims, tmp.get(), tl, s, sl, w, h);
    CbYCrToBgra(prims, d, dl, tmp.get(), tl, w, h);
}

void BgraToYv12(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w, int h)
{
    const int tl = 2 * w;
    ImageScratch tmp(static_cast<size_t>(tl) * static_cast<size_t>(h));
    if (!tmp.get())
        return;
    // The '2vuy' order written here must match the step after it, which reads Cb first and
    // averages the chroma of each line pair.
    BgraToCbYCr(prims, tmp.get(), tl, s, sl, w, h);
    CbYCrToYv12(prims, d, dl, tmp.get(), tl, w, h);
}

}  // namespace imageroutines
