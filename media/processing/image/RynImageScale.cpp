// The image scaler: request handling, field and row-order alignment,
// unscaled placement, resizes through the primitives or nearest-pixel own
// code, vertical flips, and the black bars around the picture.
#include "media/processing/image/RynImageScale.h"

#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/ImageFrame.h"
#include "media/processing/image/ImageScratch.h"
#include "media/processing/image/RynGraphics.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

using MirrorFn = int (*)(uint8_t*, int, DynlibIppSize, int);

// Swaps the two bytes of every 16-bit unit of a byte range of each line:
// '2vuy' (Cb Y0 Cr Y1) <-> 'YUY2' order (Y0 Cb Y1 Cr), which the 4:2:2
// resize primitive works in.
void SwapPairs(uint8_t* dst, uint32_t dstLine, const uint8_t* src, uint32_t srcLine, size_t offset, size_t bytes,
               int rows)
{
    for (int y = 0; y < rows; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * srcLine + offset;
        uint8_t* d = dst + static_cast<size_t>(y) * dstLine + offset;
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            // Both bytes are read before either is written, so source and target may be the same
            // buffer; the 4:2:2 resize relies on that for its second swap. An odd last byte of the
            // range is left alone.
            const uint8_t a = s[i], b = s[i + 1];
            d[i] = b;
            d[i + 1] = a;
        }
    }
}

// The rectangle comes in by value, so the caller's own stays unclipped and can still serve for the
// scale factors.
RynRect Clip(RynRect r, int32_t width, int32_t height)
{
    r.Intersect(RynRect(0, 0, width, height));
    return r;
}

}  // namespace

RynImageScale::RynImageScale()
{
    wantsPrimitives = true;
}

RynImageScale::~RynImageScale()
{
    DropPrimitives();
    Message("Close: %s\n", TypeName());
}

int RynImageScale::Query(RynData* data)
{
    if (!data || !data->IsName("RynDataScale"))
        return kRynNotSupported;
    return request.Query(data);
}

int RynImageScale::Set(RynData* data)
{
    if (!data || !data->IsName("RynDataScale"))
        return kRynNotSupported;
    return request.Set(data);
}

int RynImageScale::Open()
{
    return RynImage::Open();
}

// The mode decides whether a format can be resized at all: mode 0 can only be copied unscaled.
// '2vuy' has two bytes per pixel, so it passes both byte tests and is recognised by its canonical
// code at the end.
int RynImageScale::LayoutMode(const RynFourcc& format)
{
    if (format.GetBitsPerComponent() == 8) {
        const int bytes = format.GetBitsPerPixel() / 8;
        if (bytes == 4)
            return 2;
        if (bytes == 3)
            return 3;
    }
    return format.GetCanonical() == RynFourcc::Code("2vuy") ? 1 : 0;
}

// Validates the source, brings the target's description in line with it, adjusts the rectangles
// for fields and row order, lets Scale draw, and paints the bars last. The rectangle steps build
// on each other, so their order matters.
int RynImageScale::Do(RynData* source, RynData* target)
{
    if (!source || !target || !source->IsName("RynDataVideoImage") || !target->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    const uint8_t* srcPixels = imageframe::Address(source);
    uint32_t srcLine = source->GetUInt(RynDataVideoImage::kRowBytes);
    const int32_t srcWidth = source->GetInt(RynDataVideoImage::kWidth);
    int32_t srcHeight = source->GetInt(RynDataVideoImage::kHeight);
    const int32_t dstWidth = target->GetInt(RynDataVideoImage::kWidth);
    const int32_t dstHeight = target->GetInt(RynDataVideoImage::kHeight);
    if (srcWidth <= 0 || srcHeight <= 0)
        return kRynNotSupported;
    const RynFourcc format(source->GetUInt(RynDataVideoImage::kPixelFormat));
    // A source shorter than its rows, or rows shorter than its format's
    // lines, would be read past its end.
    if (static_cast<uint64_t>(imageframe::Value(source, RynDataVideoImage::kPixelBytes)) <
            uint64_t(srcLine) * uint32_t(srcHeight) ||
        srcLine < format.GetLineBytes(static_cast<unsigned>(srcWidth)) || !srcPixels)
        return kRynNoMemory;

    // Unless the request keeps the target's own settings, field mode and row order are taken over
    // from the source. Both values are read back only after these copies, so with an inherited row
    // order no flip takes place.
    if (!request.GetBool(RynDataScale::kKeepFieldMode))
        target->CopyKeyFrom(source, RynDataVideoImage::kFieldMode);
    if (!request.GetBool(RynDataScale::kKeepBottomUp))
        target->CopyKeyFrom(source, RynDataVideoImage::kBottomUp);
    const int64_t s = imageframe::Value(source, RynDataVideoImage::kFieldMode),
                  t = imageframe::Value(target, RynDataVideoImage::kFieldMode);
    const bool b = imageframe::Value(source, RynDataVideoImage::kBottomUp) != 0,
               b2 = imageframe::Value(target, RynDataVideoImage::kBottomUp) != 0;
    // The pixel format is among the copied keys: the target always takes the source's format, and
    // the line length below is computed from it.
    for (int key : {RynDataVideoImage::kFrameNumber, RynDataVideoImage::kTimeCode, RynDataVideoImage::kFrameRate,
                    RynDataVideoImage::kPixelFormat, RynDataVideoImage::kCaptureTime, RynDataVideoImage::kDropFrame,
                    RynDataVideoImage::kPixelAspect})
        target->CopyKeyFrom(source, key);

    // Both rectangles default to the full rasters. Requested ones are used as given and may reach
    // outside their image; the drawing methods clip or skip those parts.
    RynRect srcRect(0, 0, srcWidth, srcHeight);
    if (request.GetBool(RynDataScale::kUseSourceRect))
        srcRect = request.GetRect(RynDataScale::kSourceRect);
    RynRect dstRect(0, 0, dstWidth, dstHeight);
    if (request.GetBool(RynDataScale::kUseTargetRect))
        dstRect = request.GetRect(RynDataScale::kTargetRect);

    const uint32_t dstLine = format.GetLineBytes(static_cast<unsigned>(std::max(dstWidth, 0)));
    target->SetType64(RynDataVideoImage::kRowBytes, dstLine);
    if (!imageframe::SizeBuffer(target, int64_t(dstLine) * std::max(dstHeight, 0)))
        return kRynNoMemory;
    // The address is taken after the sizing, since a resized buffer may lie elsewhere.
    uint8_t* dstPixels = imageframe::Address(target);

    // Keep the fields in step: the picture must start on a line of the
    // same field parity in both images.
    if (s != 0 && t != 0) {
        // The remainder is compared with 0 and not with 1, because it is -1 for negative odd
        // differences. With equal field modes, source top 0 and target top 21 differ by an odd
        // count, so the target moves one line, to 22 for top-down rows. Differing field modes need
        // an odd difference, so there an even one causes the move.
        const bool even = ((int64_t(srcRect.top) - dstRect.top) % 2) == 0;
        if ((even && s != t) || (!even && s == t))
            dstRect.Offset(0, b ? -1 : 1);
    }
    // One field is addressed by halving the height and doubling the line length: 1080 lines of
    // 5120 bytes become 540 lines of 10240, which visits every second line from the first. The
    // rectangle's rows halve along with them.
    if (request.GetBool(RynDataScale::kSingleField) && (s != 0 || t != 0)) {
        srcRect.Set(srcRect.left, srcRect.top / 2, srcRect.right, srcRect.bottom / 2);
        srcHeight /= 2;
        srcLine *= 2;
    }
    // This mirrors the row edges within the source: of 1080 lines, the edges 100 and 300 become
    // 980 and 780. It must follow the field step, because it needs the height that step may have
    // halved.
    if (b)
        srcRect.Set(srcRect.left, srcHeight - srcRect.top, srcRect.right, srcHeight - srcRect.bottom);
    const bool flip = b != b2;

    const int result = Scale(dstPixels, dstLine, dstWidth, dstHeight, dstRect, srcPixels, srcLine, srcWidth,
                             srcHeight, srcRect, flip, format.GetCode());
    // The bars come after the picture because the drawing may spill over the target rectangle:
    // CopyPlaced moves the whole source image and not just its rectangle, and the four- and
    // three-byte resizes are given the full target as their region. Filling outside the rectangle
    // cuts that excess off.
    RynGraphics bars;
    bars.SetTarget(dstPixels, dstWidth, dstHeight, dstLine, format.GetCode());
    RynColor black;
    black.SetValues(0, 0, 0, 255, 0);
    bars.fillColor = black;
    if (result == 0)
        bars.FillOutside(dstRect);
    else
        bars.FillRect(RynRect(0, 0, dstWidth, dstHeight));
    return result;
}

// Tries the cheapest way first: a plain copy for equal sizes, then the primitives, then nearest
// pixels. The copy takes care of the row order itself, while the two resizes draw in source order
// and need the Flip afterwards.
int RynImageScale::Scale(uint8_t* target, uint32_t targetLineBytes, int32_t targetWidth, int32_t targetHeight,
                         RynRect targetRect, const uint8_t* source, uint32_t sourceLineBytes, int32_t sourceWidth,
                         int32_t sourceHeight, RynRect sourceRect, bool flip, uint32_t code)
{
    if (!source || !target)
        return 4;
    // Equal sizes need only an offset, the difference of the two corners: source left 100 and
    // target left 40 give -60. This is the only path open to formats of layout mode 0, such as
    // 10-bit ones, since it moves whole pixel groups without interpreting them.
    if (targetRect.GetWidth() == sourceRect.GetWidth() && targetRect.GetHeight() == sourceRect.GetHeight()) {
        if (CopyPlaced(target, targetLineBytes, targetWidth, targetHeight, source, sourceLineBytes, sourceWidth,
                       sourceHeight, targetRect.left - sourceRect.left, targetRect.top - sourceRect.top, code,
                       flip) == 0)
            return 0;
    }
    const RynFourcc format(code);
    const int mode = LayoutMode(format);
    // The result stays 3 unless one of the two resize paths below draws. A failing primitive is
    // not reported; a format with single-pixel groups gets a second chance with ScaleNearest.
    int result = 3;
    if (primitives && mode != 0 &&
        ResizeWithPrimitives(mode, target, targetLineBytes, targetWidth, targetHeight, targetRect, source,
                             sourceLineBytes, sourceWidth, sourceHeight, sourceRect) == 0) {
        result = 0;
    } else if (mode != 0 && format.GetPixelsPerGroup() == 1) {
        // Formats of layout mode 0 have no nearest-pixel path either: they
        // keep result 3, so that the caller paints the target black rather
        // than leaving a stale picture.
        result = ScaleNearest(target, targetLineBytes, targetWidth, targetHeight, targetRect, source,
                              sourceLineBytes, sourceWidth, sourceHeight, sourceRect, mode);
    }
    if (flip)
        return Flip(target, targetLineBytes, targetWidth, targetHeight, code);
    return result;
}

// Returns 0 when the picture was drawn, and otherwise -1 or the library's own status. The caller
// distinguishes only zero from nonzero.
int RynImageScale::ResizeWithPrimitives(int mode, uint8_t* target, uint32_t targetLineBytes, int32_t targetWidth,
                                        int32_t targetHeight, const RynRect& targetRect, const uint8_t* source,
                                        uint32_t sourceLineBytes, int32_t sourceWidth, int32_t sourceHeight,
                                        const RynRect& sourceRect)
{
    if (sourceRect.GetWidth() <= 0 || sourceRect.GetHeight() <= 0 || targetRect.GetWidth() <= 0 ||
        targetRect.GetHeight() <= 0)
        return -1;
    // The factors come from the unclipped rectangles, so cutting a rectangle at the image edge
    // does not change the scale. A width of 1280 into 1920 gives 1.5.
    const double xf = double(targetRect.GetWidth()) / sourceRect.GetWidth();
    const double yf = double(targetRect.GetHeight()) / sourceRect.GetHeight();
    const DynlibIppSize srcSize{sourceWidth, sourceHeight};
    if (mode == 1) {
        // Only the target rectangle is written, from whole pixel pairs; the
        // source is handed over in the primitive's Y0 Cb Y1 Cr order and
        // the written pairs are put back into '2vuy' order.
        const RynRect src = Clip(sourceRect, sourceWidth, sourceHeight);
        RynRect dst = Clip(targetRect, targetWidth, targetHeight);
        // Two pixels share one Cb and Cr, so the written area must start on an even column and
        // span an even width. Target columns 101 to 201 become left 100 and width 101, which is
        // rounded down to 100.
        dst.left &= ~1;
        const int32_t w = dst.GetWidth() & ~1, h = dst.GetHeight();
        if (w <= 0 || h <= 0 || src.GetWidth() <= 0 || src.GetHeight() <= 0)
            return -1;
        // The whole source is swapped into a scratch copy, as the source itself must stay
        // unchanged. The copy keeps the source's line length, so rectangle and stride apply to it
        // as they are.
        const size_t srcBytes = size_t(sourceLineBytes) * size_t(sourceHeight);
        ImageScratch swapped(srcBytes);
        if (!swapped.get())
            return -1;
        SwapPairs(swapped.get(), sourceLineBytes, source, sourceLineBytes, 0, size_t(sourceWidth) * 2,
                  sourceHeight);
        uint8_t* origin = target + size_t(dst.top) * targetLineBytes + size_t(dst.left) * 2;
        const int status =
            primitives->ResizeYUV422(swapped.get(), srcSize, int(sourceLineBytes),
                                     {src.left, src.top, src.GetWidth(), src.GetHeight()}, origin,
                                     int(targetLineBytes), {w, h}, xf, yf);
        if (status != 0)
            return status;
        // Only the pairs just written are swapped back, in place; swapping whole lines would
        // damage target bytes beside the rectangle.
        SwapPairs(origin, targetLineBytes, origin, targetLineBytes, 0, size_t(w) * 2, h);
        return 0;
    }
    const DynlibIppRect srcRoi{0, 0, sourceWidth, sourceHeight};
    const DynlibIppRect dstRoi{0, 0, targetWidth, targetHeight};
    const int channels = mode == 2 ? 4 : 3;
    int size = 0;
    if (primitives->ResizeGetBufSize(srcRoi, dstRoi, channels, &size) != 0 || size < 0)
        return -1;
    // The extra byte keeps the request nonzero when the library asks for no work space, so a null
    // pointer here means a failed allocation.
    ImageScratch work(static_cast<size_t>(size) + 1);
    if (!work.get())
        return -1;
    // The shifts place the source rectangle's corner on the target
    // rectangle's: target = source x factor + shift.
    const double xs = targetRect.left - sourceRect.left * xf;
    const double ys = targetRect.top - sourceRect.top * yf;
    return mode == 2 ? primitives->ResizeSqrPixelC4(source, srcSize, int(sourceLineBytes), srcRoi, target,
                                                    int(targetLineBytes), dstRoi, xf, yf, xs, ys, work.get())
                     : primitives->ResizeSqrPixelC3(source, srcSize, int(sourceLineBytes), srcRoi, target,
                                                    int(targetLineBytes), dstRoi, xf, yf, xs, ys, work.get());
}

// Walks the target rectangle and fetches one source pixel for each target pixel. The rectangles
// are not clipped beforehand; pixels outside either image are skipped one by one, so the mapping
// stays tied to the full rectangles. An empty target rectangle counts as done.
int RynImageScale::ScaleNearest(uint8_t* target, uint32_t targetLineBytes, int32_t targetWidth,
                                int32_t targetHeight, RynRect targetRect, const uint8_t* source,
                                uint32_t sourceLineBytes, int32_t sourceWidth, int32_t sourceHeight,
                                RynRect sourceRect, int mode)
{
    if (targetRect.GetWidth() == 0 || targetRect.GetHeight() == 0 || mode == 0)
        return 0;
    int bytes = mode == 3 ? 3 : 4;
    if (mode == 1) {
        // Pixel pairs as 4-byte units: widths and the rectangles' columns halve.
        targetWidth /= 2;
        sourceWidth /= 2;
        targetRect.SetLeftRight(targetRect.left / 2, targetRect.right / 2);
        sourceRect.SetLeftRight(sourceRect.left / 2, sourceRect.right / 2);
        // Halving can empty a narrow rectangle: columns 10 to 11 become 5 to 5. The step computed
        // below would then divide by zero.
        if (targetRect.GetWidth() == 0)
            return 0;
        bytes = 4;
    }
    // These steps are source pixels per target pixel, the inverse of the factors the primitives
    // take: 1280 into 1920 gives about 0.667.
    const float sx = float(sourceRect.GetWidth()) / float(targetRect.GetWidth());
    const float sy = float(sourceRect.GetHeight()) / float(targetRect.GetHeight());
    for (int32_t y = targetRect.top; y < targetRect.bottom; ++y) {
        if (y < 0 || y >= targetHeight)
            continue;
        const int32_t sl = int32_t(float(sourceRect.top) + float(y - targetRect.top) * sy);
        if (sl < 0 || sl >= sourceHeight)
            continue;
        uint8_t* d = target + size_t(y) * targetLineBytes;
        const uint8_t* srow = source + size_t(sl) * sourceLineBytes;
        for (int32_t x = targetRect.left; x < targetRect.right; ++x) {
            const int32_t sc = int32_t(float(sourceRect.left) + float(x - targetRect.left) * sx);
            if (x < 0 || x >= targetWidth || sc < 0 || sc >= sourceWidth)
                continue;
            std::memcpy(d + size_t(x) * bytes, srow + size_t(sc) * bytes, size_t(bytes));
        }
    }
    return 0;
}

// Copies the whole source image, moved by dx and dy and cut at the target's edges. It knows
// nothing of the rectangles; Do blacks out what lies beyond the target rectangle.
int RynImageScale::CopyPlaced(uint8_t* target, uint32_t targetLineBytes, int32_t targetWidth, int32_t targetHeight,
                              const uint8_t* source, uint32_t sourceLineBytes, int32_t sourceWidth,
                              int32_t sourceHeight, int32_t dx, int32_t dy, uint32_t code, bool bottomUp)
{
    const RynFourcc format(code);
    const int ppg = format.GetPixelsPerGroup();
    if (ppg <= 0)
        return 0;
    // A byte copy can only start at a group boundary, so the column offset is rounded toward zero
    // to whole groups. With six pixels per group, 100 becomes 96 and -100 becomes -96.
    dx = (dx / ppg) * ppg;
    RynRect placed(0, 0, sourceWidth, sourceHeight);
    placed.Offset(dx, dy);
    if (!placed.Intersect(RynRect(0, 0, targetWidth, targetHeight)))
        return 0;
    size_t bytes = format.GetLineBytes(static_cast<unsigned>(placed.GetWidth()));
    // At most one of the two offsets is nonzero: moving right indents the target line, moving left
    // skips the start of the source line.
    const size_t dstOff = dx > 0 ? format.GetLineBytes(static_cast<unsigned>(dx)) : 0;
    const size_t srcOff = dx < 0 ? format.GetLineBytes(static_cast<unsigned>(-dx)) : 0;
    // Widened rows ('v210') make line lengths grow faster than pixels:
    // never run past either line.
    if (dstOff + bytes > targetLineBytes)
        bytes = dstOff < targetLineBytes ? targetLineBytes - dstOff : 0;
    if (srcOff + bytes > sourceLineBytes)
        bytes = srcOff < sourceLineBytes ? sourceLineBytes - srcOff : 0;
    if (bytes == 0)
        return 0;
    for (int32_t j = 0; j < sourceHeight; ++j) {
        const int64_t ty = int64_t(dy) + j;
        if (ty < 0 || ty >= targetHeight)
            continue;
        // For a flip the source rows are read from the last upward, so of 1080 rows, row 1079 goes
        // to the first target position. No separate Flip is needed after this copy.
        const int32_t sj = bottomUp ? sourceHeight - 1 - j : j;
        std::memcpy(target + size_t(ty) * targetLineBytes + dstOff, source + size_t(sj) * sourceLineBytes + srcOff,
                    bytes);
    }
    return 0;
}

int RynImageScale::Flip(uint8_t* buffer, uint32_t lineBytes, int32_t width, int32_t height, uint32_t code)
{
    if (!buffer || lineBytes < 1 || width < 1 || height < 1)
        return 18;
    const RynFourcc format(code);
    // The mirror entry works on four 8-bit channels. A vertical mirror moves pixels whole, so it
    // suits any 32-bit format with single-pixel groups, whatever the channels mean. Without the
    // entry, or when it fails, the lines are swapped by hand.
    if (primitives && format.GetBitsPerPixel() == 32 && format.GetPixelsPerGroup() == 1) {
        auto fn = reinterpret_cast<MirrorFn>(static_cast<uintptr_t>(primitives->GetEntry(DynlibIpp::kMirror_8u_C4IR)));
        if (fn && fn(buffer, int(lineBytes), {width, height}, 0) == 0)
            return 0;
    }
    return FlipLines(buffer, lineBytes, width, height, code);
}

// Swaps whole lines, padding included, from the outside inward, which is why width and format are
// not needed. Of 5 lines, two pairs are swapped and the middle one stays.
int RynImageScale::FlipLines(uint8_t* buffer, uint32_t lineBytes, int32_t, int32_t height, uint32_t)
{
    if (!buffer || height < 2)
        return 0;
    const bool byLine = lineBytes % 4 != 0;
    // Scratch memory for one line is needed only if the length is no multiple of 4; the other
    // lengths are swapped through 8- or 4-byte locals, with memcpy so that the buffer needs no
    // alignment.
    ImageScratch tmp(byLine ? lineBytes : 0);
    if (byLine && !tmp.get())
        return 0;
    for (int32_t k = 0; k < height / 2; ++k) {
        uint8_t* a = buffer + size_t(k) * lineBytes;
        uint8_t* b = buffer + size_t(height - 1 - k) * lineBytes;
        if (lineBytes % 8 == 0) {
            for (uint32_t i = 0; i < lineBytes; i += 8) {
                uint64_t x, y;
                std::memcpy(&x, a + i, 8);
                std::memcpy(&y, b + i, 8);
                std::memcpy(a + i, &y, 8);
                std::memcpy(b + i, &x, 8);
            }
        } else if (lineBytes % 4 == 0) {
            for (uint32_t i = 0; i < lineBytes; i += 4) {
                uint32_t x, y;
                std::memcpy(&x, a + i, 4);
                std::memcpy(&y, b + i, 4);
                std::memcpy(a + i, &y, 4);
                std::memcpy(b + i, &x, 4);
            }
        } else {
            std::memcpy(tmp.get(), a, lineBytes);
            std::memcpy(a, b, lineBytes);
            std::memcpy(b, tmp.get(), lineBytes);
        }
    }
    return 0;
}
