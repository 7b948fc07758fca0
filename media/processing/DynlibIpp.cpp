/*
 * Binds a run-time loaded library to C++ calls through two fixed tables, one of entry names and
 * one of library paths. Init hands both tables to the RynDynlib base and then asks it to load one
 * variant. After that, each resize wrapper fetches its entry's address by index, casts it to the
 * matching function type and calls it with linear interpolation. An address of 0 ends the wrapper
 * with kMissing before any argument is used.
 */
#include "media/processing/DynlibIpp.h"

#ifndef ZAV_INSTALL_PREFIX
// Must be a string literal, because the candidate table joins it to its neighbour at compile time:
// the default gives "/usr/local/lib/libimageprims.so".
#define ZAV_INSTALL_PREFIX "/usr/local"
#endif

namespace {

// Function types of the wrapped primitives (C linkage, 32-bit status).
using ResizeYUV422Fn = int (*)(const uint8_t*, DynlibIppSize, int, DynlibIppRect, uint8_t*, int, DynlibIppSize,
                               double, double, int);
using ResizeSqrPixelFn = int (*)(const uint8_t*, DynlibIppSize, int, DynlibIppRect, uint8_t*, int, DynlibIppRect,
                                 double, double, double, double, int, uint8_t*);
using ResizeGetBufSizeFn = int (*)(DynlibIppRect, DynlibIppRect, int, int, int*);

// Turns an entry address into a callable pointer, with 0 becoming the null that the wrappers test
// for. Nothing checks the signature, so Fn has to match the primitive exactly.
template <typename Fn>
Fn entryAs(uint64_t address) {
    return reinterpret_cast<Fn>(static_cast<uintptr_t>(address));
}

}  // namespace

// Order must follow the Entry enum, since an index is the sole link between them:
// kResizeYUV422_8u_C2R is 23, and so is the position of its name here. Add or remove an entry in
// both places; a name left out would shift the later ones and leave a null pointer at the end.
const char* const DynlibIpp::kEntryNames[kEntryCount] = {
    "SwapChannels_8u_C3C4R", "SwapChannels_8u_C4C3R", "SwapChannels_8u_C3R", "SwapChannels_8u_AC4R",
    "BGRToYCbCr422_8u_C3C2R", "BGRToYCbCr422_8u_AC4C2R", "YCbCr422ToBGR_8u_C2C4R", "YCbCr422ToBGR_8u_C2C3R",
    "CbYCr422ToBGR_709HDTV_8u_C2C3R", "CbYCr422ToBGR_709HDTV_8u_C2C4R", "BGRToCbYCr422_709HDTV_8u_C3C2R",
    "BGRToCbYCr422_709HDTV_8u_AC4C2R", "GammaFwd_8u_C3R", "GammaFwd_8u_C3IR", "GammaInv_8u_C3R", "GammaInv_8u_C3IR",
    "GammaFwd_8u_AC4R", "GammaFwd_8u_AC4IR", "GammaInv_8u_AC4R", "GammaInv_8u_AC4IR", "YCrCb420ToCbYCr422_8u_P3C2R",
    "YCrCb420ToYCbCr422_8u_P3C2R", "BGRToCbYCr422_8u_AC4C2R", "ResizeYUV422_8u_C2R", "ResizeSqrPixel_8u_AC4R",
    "ResizeSqrPixel_8u_C4R", "ResizeSqrPixel_8u_C3R", "ResizeGetBufSize", "Mirror_8u_C3R", "Mirror_8u_C4R",
    "Mirror_8u_C3IR", "Mirror_8u_C4IR", "WarpPerspective_8u_C3R", "WarpPerspective_8u_C4R", "CbYCr422ToBGR_8u_C2C4R",
    "ImageJaehne_8u_AC4R", "ImageRamp_8u_AC4R", "QualityIndex_8u32f_C1R", "QualityIndex_8u32f_C3R",
    "QualityIndex_8u32f_AC4R", "YCbCr422ToYCrCb420_8u_C2P3R", "CbYCr422ToYCrCb420_8u_C2P3R", "CopyManaged_8u_C1R",
    "CFAToRGB_8u_C1C3R", "CFAToRGB_16u_C1C3R",
};

// Search order per variant: the program's folder, its "libs" and "bin"
// subfolders, the install prefix's library folder, the system's.
const RynDynlibCandidate DynlibIpp::kCandidates[kCandidateCount] = {
    {0, "libimageprims.so", "libimageprims.so"},
    {1, "libimageprims_64.so", "libimageprims_64.so"},
    {0, "libs/libimageprims.so", "libimageprims.so"},
    {1, "libs/libimageprims_64.so", "libimageprims_64.so"},
    {0, "bin/libimageprims.so", "libimageprims.so"},
    {1, "bin/libimageprims_64.so", "libimageprims_64.so"},
    {0, ZAV_INSTALL_PREFIX "/lib/libimageprims.so", "libimageprims.so"},
    {1, ZAV_INSTALL_PREFIX "/lib/libimageprims_64.so", "libimageprims_64.so"},
    {0, "/usr/lib/libimageprims.so", "libimageprims.so"},
    {1, "/usr/lib/libimageprims_64.so", "libimageprims_64.so"},
};

DynlibIpp::DynlibIpp() : loaded(false) {}

// Virtual dispatch in a destructor stops at this class, so an override of Unload in a derived
// class does not run here; the qualified name makes that plain.
DynlibIpp::~DynlibIpp() { DynlibIpp::Unload(); }

bool DynlibIpp::Init(int variant) {
    // Both tables go in before Load, which receives nothing but the variant number.
    SetEntryNames(kEntryNames, kEntryCount);
    SetCandidates(kCandidates, kCandidateCount);
    const bool ok = Load(variant);
    // A failed load does not touch the flag, so on a fresh object it stays false.
    if (ok) loaded = true;
    return ok;
}

void DynlibIpp::Unload() {
    loaded = false;
    RynDynlib::Unload();
}

int DynlibIpp::ResizeYUV422(const uint8_t* src, DynlibIppSize srcSize, int srcStep, DynlibIppRect srcRoi,
                            uint8_t* dst, int dstStep, DynlibIppSize dstRoiSize, double xFactor, double yFactor) {
    // Looked up on every call rather than cached, so no pointer is kept here across an Unload.
    auto fn = entryAs<ResizeYUV422Fn>(GetEntry(kResizeYUV422_8u_C2R));
    if (!fn) return kMissing;
    return fn(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoiSize, xFactor, yFactor, kLinear);
}

// Shared body of the C3 and C4 wrappers. The entry must name a primitive with the ResizeSqrPixelFn
// signature, as any other index would be called with the wrong arguments.
int DynlibIpp::ResizeSqrPixel(int entry, const uint8_t* src, DynlibIppSize srcSize, int srcStep,
                              DynlibIppRect srcRoi, uint8_t* dst, int dstStep, DynlibIppRect dstRoi, double xFactor,
                              double yFactor, double xShift, double yShift, uint8_t* buffer) {
    auto fn = entryAs<ResizeSqrPixelFn>(GetEntry(entry));
    if (!fn) return kMissing;
    // Here the interpolation comes before the work buffer, not last as in ResizeYUV422.
    return fn(src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, xFactor, yFactor, xShift, yShift, kLinear, buffer);
}

int DynlibIpp::ResizeSqrPixelC4(const uint8_t* src, DynlibIppSize srcSize, int srcStep, DynlibIppRect srcRoi,
                                uint8_t* dst, int dstStep, DynlibIppRect dstRoi, double xFactor, double yFactor,
                                double xShift, double yShift, uint8_t* buffer) {
    return ResizeSqrPixel(kResizeSqrPixel_8u_C4R, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, xFactor,
                          yFactor, xShift, yShift, buffer);
}

int DynlibIpp::ResizeSqrPixelC3(const uint8_t* src, DynlibIppSize srcSize, int srcStep, DynlibIppRect srcRoi,
                                uint8_t* dst, int dstStep, DynlibIppRect dstRoi, double xFactor, double yFactor,
                                double xShift, double yShift, uint8_t* buffer) {
    return ResizeSqrPixel(kResizeSqrPixel_8u_C3R, src, srcSize, srcStep, srcRoi, dst, dstStep, dstRoi, xFactor,
                          yFactor, xShift, yShift, buffer);
}

// Uses the same interpolation as the resize wrappers, so the answer fits their calls. When the
// primitive is missing, size is not written, so check the status before reading it.
int DynlibIpp::ResizeGetBufSize(DynlibIppRect srcRoi, DynlibIppRect dstRoi, int channels, int* size) {
    auto fn = entryAs<ResizeGetBufSizeFn>(GetEntry(kResizeGetBufSize));
    if (!fn) return kMissing;
    return fn(srcRoi, dstRoi, channels, kLinear, size);
}
