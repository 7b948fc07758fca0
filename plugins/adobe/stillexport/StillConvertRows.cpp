// The colour conversion of the host's image: each row is staged as 8-bit
// samples, turned into one four-byte colour record per pixel, converted to
// RGB by the host's colour-space suite and written as B,G,R,A. Every
// refusal says why, in words the host shows the user.
#include "plugins/adobe/stillexport/StillExport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The suite's counts are 16-bit: longer rows are converted in pieces.
constexpr int32_t kSuiteCount = 0x7FFF;

// Bit depth plays no part here, so the 8, 16 and 32-bit variants of a mode share one space.
// Bitmap, indexed, multichannel and duotone modes give -1, which StillImageKindSupported turns
// into a refusal.
int16_t SpaceOfMode(int16_t mode)
{
    switch (mode) {
    case kPIModeGray: case kPIModeGray16: case kPIModeGray32: return kPISpaceGray;
    case kPIModeRGB: case kPIModeRGB48: case kPIModeRGB96: return kPISpaceRGB;
    case kPIModeCMYK: case kPIModeCMYK64: return kPISpaceCMYK;
    case kPIModeHSL: return kPISpaceHSL;
    case kPIModeHSB: return kPISpaceHSB;
    case kPIModeLab: case kPIModeLab48: return kPISpaceLab;
    default: return -1;
    }
}

// The names are indexed by the mode number, so their order must follow the kPIMode values from 0
// to 17. A mode outside that range, such as 18, reads "number 18".
std::string ModeName(int16_t mode)
{
    static const char* const kNames[] = {"Bitmap", "Grayscale", "Indexed Color", "RGB Color", "CMYK Color", "HSL",
                                         "HSB", "Multichannel", "Duotone", "Lab Color", "16-bit Grayscale",
                                         "48-bit RGB", "48-bit Lab", "64-bit CMYK", "16-bit Duotone",
                                         "16-bit Multichannel", "96-bit RGB", "32-bit Grayscale"};
    if (mode >= 0 && mode < int16_t(sizeof kNames / sizeof kNames[0]))
        return kNames[mode];
    return "number " + std::to_string(mode);
}

}  // namespace

// Needs neither pixels nor the host's suites, so it can be asked before any image data exists. The
// reason must not be null; it is written only on refusal, and the first failed test decides its
// text.
bool StillImageKindSupported(int16_t mode, int16_t planes, int16_t depth, std::string* reason)
{
    if (SpaceOfMode(mode) < 0) {
        *reason = "Images in " + ModeName(mode) + " mode cannot be sent to the device; convert the image to RGB "
                  "first.";
        return false;
    }
    // The plane count is tested apart from the mode, so a grayscale image with one channel passes
    // the mode test and is refused here.
    if (planes != 3 && planes != 4) {
        *reason = "The image has " + std::to_string(planes) + " channel" + (planes == 1 ? "" : "s") +
                  "; the device takes images of 3 colour channels, or 4 with the fourth as alpha.";
        return false;
    }
    if (depth != 8 && depth != 16 && depth != 32) {
        *reason = "Images of " + std::to_string(depth) + " bits per channel cannot be sent to the device; use 8, 16 "
                  "or 32 bits per channel.";
        return false;
    }
    return true;
}

// The destination must hold rows x columns x 4 bytes, packed without padding. If a later row
// fails, the rows already written stay there, so the buffer is usable only when true is returned.
bool StillConvertRows(SPBasicSuite* basic, const uint8_t* source, int64_t sourceRowBytes, uint8_t* destination,
                      int32_t rows, int32_t columns, int16_t mode, int16_t planes, int16_t depth,
                      std::string* reason)
{
    if (!StillImageKindSupported(mode, planes, depth, reason))
        return false;
    if (columns <= 0 || rows <= 0 || !destination) {
        *reason = "The image is empty; nothing was sent.";
        return false;
    }
    if (!source) {
        *reason = "The host handed over no image data; nothing was sent.";
        return false;
    }
    // Worked out in 64 bits so wide rows do not overflow. With 1000 columns, 3 planes and 16 bits,
    // samples is 3000 and needed is 6000; a longer source row counts as padded and is accepted.
    const int64_t samples = int64_t(columns) * planes;
    // The host's row must hold the samples it claims, or it would be read past its end.
    const int64_t needed = samples * (depth / 8);
    if (sourceRowBytes < needed) {
        *reason = "The host handed over rows of " + std::to_string(sourceRowBytes) + " bytes where the image needs " +
                  std::to_string(needed) + "; nothing was sent.";
        return false;
    }
    // From a successful acquire onwards, failures clear ok and leave the loop instead of
    // returning, so that the single ReleaseSuite at the end is reached.
    const PIColorSpaceSuite1* suite = nullptr;
    if (!basic || !basic->AcquireSuite ||
        basic->AcquireSuite(kPIColorSpaceSuite, kPIColorSpaceSuiteVersion, reinterpret_cast<const void**>(&suite)) ||
        !suite) {
        *reason = "The host offers no colour conversion, so the image cannot be sent.";
        return false;
    }
    // One row's staging, made once for the image rather than per row.
    std::unique_ptr<uint8_t[]> stage(new (std::nothrow) uint8_t[size_t(samples)]);
    // Each record is four bytes whatever the plane count, as Convert8 works in place on such
    // records.
    std::unique_ptr<uint8_t[][4]> records(new (std::nothrow) uint8_t[size_t(columns)][4]);
    bool ok = stage && records;
    if (!ok)
        *reason = "There is not enough memory to convert the image.";
    const int16_t space = SpaceOfMode(mode);
    for (int32_t y = 0; ok && y < rows; ++y) {
        const uint8_t* row = source + int64_t(y) * sourceRowBytes;
        if (depth == 8) {
            std::memcpy(stage.get(), row, size_t(samples));
        } else {
            // Counts samples, not pixels. A row of 20000 pixels with 4 planes has 80000 samples
            // and is converted as 32767, 32767 and 14466; a piece may end in the middle of a
            // pixel, which does no harm because samples are converted singly.
            for (int64_t at = 0; ok && at < samples; at += kSuiteCount) {
                const int16_t n = int16_t(std::min<int64_t>(kSuiteCount, samples - at));
                // Starting at -1 makes a missing converter for this depth count as a failure, just
                // like an error returned by the host.
                PIOSErr err = -1;
                if (depth == 16 && suite->Convert16To8)
                    err = suite->Convert16To8(reinterpret_cast<const uint16_t*>(row + at * 2), stage.get() + at, n);
                else if (depth == 32 && suite->Convert32To8)
                    err = suite->Convert32To8(reinterpret_cast<const float*>(row + at * 4), stage.get() + at, n);
                if (err != 0) {
                    *reason = "The host could not bring the image's samples to 8 bits; nothing was sent.";
                    ok = false;
                }
            }
            if (!ok)
                break;
        }
        for (int32_t x = 0; x < columns; ++x) {
            // Three-plane pixels put 255 in byte 0 and their samples in bytes 1 to 3, while
            // four-plane pixels are copied as they are, with the fourth sample in byte 3. The
            // output step below depends on the same two layouts.
            const uint8_t* s = stage.get() + int64_t(x) * planes;
            if (planes == 3)
                records[x][0] = 255, records[x][1] = s[0], records[x][2] = s[1], records[x][3] = s[2];
            else
                std::memcpy(records[x], s, 4);
        }
        // Only RGB can do without the host's conversion; whatever the host
        // refuses is not sent unconverted.
        for (int32_t at = 0; ok && at < columns && (suite->Convert8 || space != kPISpaceRGB); at += kSuiteCount) {
            // Here the pieces count whole records, so 40000 columns go as 32767 and 7233.
            const int16_t n = int16_t(std::min<int32_t>(kSuiteCount, columns - at));
            // A missing Convert8 gets this far only for a space other than RGB, and then ends the
            // conversion.
            if (!suite->Convert8 || suite->Convert8(space, kPISpaceRGB, records.get() + at, n) != 0) {
                *reason = "The host could not convert the image's " + ModeName(mode) +
                          " colours to RGB; nothing was sent.";
                ok = false;
            }
        }
        if (!ok)
            break;
        // The destination has its own stride of columns x 4, independent of the source's row
        // bytes.
        uint8_t* out = destination + int64_t(y) * columns * 4;
        for (int32_t x = 0; x < columns; ++x, out += 4) {
            // Undoes the layout chosen when the record was filled. If an RGB pixel 10, 20, 30 was
            // staged as 255, 10, 20, 30 and the suite has no Convert8, it is written as 30, 20,
            // 10, 255.
            const uint8_t* r = records[x];
            if (planes == 3)
                out[0] = r[3], out[1] = r[2], out[2] = r[1], out[3] = r[0];
            else
                out[0] = r[2], out[1] = r[1], out[2] = r[0], out[3] = r[3];
        }
    }
    // Reached on success, on a failed allocation and on a failed row alike, so each acquire is
    // matched by one release.
    basic->ReleaseSuite(kPIColorSpaceSuite, kPIColorSpaceSuiteVersion);
    return ok;
}
