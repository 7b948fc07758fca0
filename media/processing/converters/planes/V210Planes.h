// 'v210' rows to and from three planes (Y, Cb, Cr of 4:2:2) of 16-bit or
// 8-bit samples, as codec libraries take and give pictures. Not exported: the codec
// stand-ins link these kernels in. The scalar reference is what the AVX2
// kernels are held to, bit for bit.
#pragma once

#include <cstdint>

namespace zavconv {

// One 'v210' row of `width` pixels ((width + 5) / 6 groups of 16 bytes,
// all read) to y[width], cb[(width + 1) / 2] and cr[(width + 1) / 2]; an
// odd last pixel's pair still takes its Cr from the word that holds it.
using V210ToPlanesFn = void (*)(const uint8_t* src, int width, uint16_t* y, uint16_t* cb, uint16_t* cr);
// Three plane rows to the words of one 'v210' row that hold its 2 x width
// samples: each sample's low ten bits, fields beyond the row's samples
// zero; nothing after the last such word is written.
using PlanesToV210Fn = void (*)(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, int width, uint8_t* dst);

// 10-bit plane samples (0-1023) to 8 bits with the ordered dither
// libswscale gives this conversion: t = (v + d) >> 2 and t - (t >> 8),
// where d is 1, 2, 1, 2 ... on even rows and 3, 0, 3, 0 ... on odd ones (by
// the sample's index in its plane row). Pictures that reach an 8-bit codec
// from v210 keep the samples they always had.
using NarrowTo8Fn = void (*)(const uint16_t* src, int count, int row, uint8_t* dst);
// As PlanesToV210Fn from 8-bit planes, each sample times four.
using Planes8ToV210Fn = void (*)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int width, uint8_t* dst);

struct V210PlaneKernels {
    V210ToPlanesFn toPlanes;
    PlanesToV210Fn fromPlanes;
    NarrowTo8Fn narrowTo8;
    Planes8ToV210Fn fromPlanes8;
};

// The scalar reference.
const V210PlaneKernels& V210PlanesReference();
// The AVX2 kernels, or null when the processor lacks AVX2.
const V210PlaneKernels* V210PlanesAvx2();
// The widest set the processor has; chosen once.
const V210PlaneKernels& V210Planes();

// Bytes of the words that hold a row's 2 x width samples.
inline int64_t V210SampleBytes(int width) { return (2 * int64_t(width) + 2) / 3 * 4; }

}  // namespace zavconv
