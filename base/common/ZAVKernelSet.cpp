// The kernel-set rule shared by the pixel converters and the image
// primitives (see the header).
#include "base/common/ZAVKernelSet.h"

#include <cstdlib>
#include <cstring>

namespace ZAVKernelSet
{
Set Choose(bool hasAvx2, bool hasAvx512, const char* cap) {
  Set most = kAvx512;
  if (cap != nullptr && std::strcmp(cap, "avx2") == 0) most = kAvx2;
  if (cap != nullptr && std::strcmp(cap, "reference") == 0) most = kReference;
  if (hasAvx512 && most >= kAvx512) return kAvx512;
  if ((hasAvx2 || hasAvx512) && most >= kAvx2) return kAvx2;
  return kReference;
}

Set Choose(bool hasAvx2, bool hasAvx512) { return Choose(hasAvx2, hasAvx512, std::getenv("ZAV_KERNEL_SET")); }

const char* Name(Set set) {
  switch (set) {
    case kAvx512: return "avx512";
    case kAvx2: return "avx2";
    case kReference: break;
  }
  return "reference";
}
}  // namespace ZAVKernelSet
