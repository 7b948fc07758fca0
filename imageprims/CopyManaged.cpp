// Plain copy of a one-byte-per-pixel ROI. The flags are cache hints
// (temporal copy, non-temporal store, non-temporal load); the result is the
// same for each, so they only get validated.
#include "imageprims/PrimCommon.h"

#include <cstring>

IMP_EXPORT ImpStatus CopyManaged_8u_C1R(const uint8_t* pSrc, int srcStep, uint8_t* pDst, int dstStep, ImpSize roi,
                                        int flags) {
  if (ImpStatus s = imp::checkSrcDst(pSrc, srcStep, 1, pDst, dstStep, 1, roi)) return s;
  if (flags & ~(impNonTemporalStore | impNonTemporalLoad)) return impStsBadArgErr;
  imp::forRows(roi.height, roi.width, [&](int y) {
    std::memmove(imp::rowAt(pDst, dstStep, y), imp::rowAt(pSrc, srcStep, y), static_cast<size_t>(roi.width));
  });
  return impStsNoErr;
}
