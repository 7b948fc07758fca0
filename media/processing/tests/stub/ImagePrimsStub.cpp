// A stand-in image-primitives library for the loader tests: it exports only
// a few of the names, with answers that show which library was loaded and
// what arguments arrived.
#include <cstdint>

struct StubSize {
    int width, height;
};
struct StubRect {
    int x, y, width, height;
};

extern "C" {

// Last arguments seen, for the tests to read back.
__attribute__((visibility("default"))) float stubRampOffset = 0;
__attribute__((visibility("default"))) float stubRampSlope = 0;
__attribute__((visibility("default"))) int stubLastInterpolation = 0;

__attribute__((visibility("default"))) int ResizeGetBufSize(StubRect src, StubRect dst, int channels, int interpolation,
                                                            int* size) {
    stubLastInterpolation = interpolation;
    *size = 1234 + src.width + dst.height + channels;
    return 7;  // a warning status, passed through unchanged
}

__attribute__((visibility("default"))) int ResizeYUV422_8u_C2R(const uint8_t*, StubSize srcSize, int, StubRect srcRoi,
                                                               uint8_t*, int, StubSize dstSize, double xFactor,
                                                               double yFactor, int interpolation) {
    stubLastInterpolation = interpolation;
    if (srcSize.width != 64 || srcRoi.height != 9 || dstSize.width != 5 || xFactor != 0.25 || yFactor != 4.0)
        return -99;
    return -6;  // an error status, passed through unchanged
}

__attribute__((visibility("default"))) int ImageRamp_8u_AC4R(uint8_t*, int, StubSize, float offset, float slope,
                                                             int) {
    stubRampOffset = offset;
    stubRampSlope = slope;
    return 0;
}
}
