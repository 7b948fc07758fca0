// The kernel-set rule the pixel converters and the image primitives share:
// the widest set the processor has, held to AVX2 or to the scalar kernels
// by ZAV_KERNEL_SET, every processor and variable value.
#include "base/common/ZAVKernelSet.h"

#include <gtest/gtest.h>

namespace {

TEST(KernelSet, WidestSetTheProcessorHasUnlessTheVariableCapsIt) {
  using ZAVKernelSet::kAvx2;
  using ZAVKernelSet::kAvx512;
  using ZAVKernelSet::kReference;
  struct Case {
    bool avx2, avx512;
    const char* cap;
    ZAVKernelSet::Set want;
  } cases[] = {
      {true, true, nullptr, kAvx512},    {true, true, "", kAvx512},          {true, true, "avx512", kAvx512},
      {true, true, "avx2", kAvx2},       {true, true, "reference", kReference}, {true, true, "AVX2", kAvx512},
      {true, true, "sse", kAvx512},      {true, false, nullptr, kAvx2},      {true, false, "avx512", kAvx2},
      {true, false, "avx2", kAvx2},      {true, false, "reference", kReference}, {false, false, nullptr, kReference},
      {false, false, "avx2", kReference}, {false, false, "avx512", kReference},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZAVKernelSet::Choose(c.avx2, c.avx512, c.cap), c.want)
        << "avx2 " << c.avx2 << " avx512 " << c.avx512 << " cap " << (c.cap ? c.cap : "(unset)");
}

TEST(KernelSet, Names) {
  EXPECT_STREQ(ZAVKernelSet::Name(ZAVKernelSet::kAvx512), "avx512");
  EXPECT_STREQ(ZAVKernelSet::Name(ZAVKernelSet::kAvx2), "avx2");
  EXPECT_STREQ(ZAVKernelSet::Name(ZAVKernelSet::kReference), "reference");
}

}  // namespace
