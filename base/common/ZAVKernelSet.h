// Which vector kernel set the pixel converters and the image primitives
// run: the widest the processor has, or a narrower one when the
// ZAV_KERNEL_SET variable asks for it ("avx2", "reference"), so that a
// machine with AVX-512 can measure and test what one without it runs. Each
// family checks its processor features and chooses once, on first use.
#pragma once

namespace ZAVKernelSet
{
enum Set { kReference, kAvx2, kAvx512 };

// The widest set the processor has (hasAvx2; hasAvx512 means the AVX-512
// forms the family needs, AVX2 included) that `cap` allows: "avx2" or
// "reference"; null, empty or any other text allows every set.
Set Choose(bool hasAvx2, bool hasAvx512, const char* cap);
// The same with the cap read from ZAV_KERNEL_SET.
Set Choose(bool hasAvx2, bool hasAvx512);

// "avx512", "avx2" or "reference".
const char* Name(Set set);
}  // namespace ZAVKernelSet
