// The image conversion module: routing between pixel formats, the channel
// map between 8-bit RGB layouts, conversion through an intermediate
// format, and the process-wide tables built by the first Open.
#include "media/processing/image/RynImageConv.h"

#include "base/common/ZAVTime.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/ImageConvTables.h"
#include "media/processing/image/ImageFrame.h"
#include "media/processing/image/ImageScratch.h"
#include "media/processing/image/RynLut.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Takes a frame from one pixel format to another in one step or two. Do checks the source's byte
// count and row pitch, passes the geometry on, sizes the target and hands both buffers to Convert.
// Convert asks FindConverter for a direct choice and, failing that, for two choices joined by a
// scratch frame; Run carries out each choice. Open binds the optional primitives, which Convert
// passes down on each call, and fills lookup tables that all modules in the process share.
constexpr uint32_t F(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

using namespace imageroutines;

// Pairs a source code with the public ConverterRoute, so that FindRoute can hand out a pointer
// into the static table. Such a pointer stays valid for the life of the process and is not to be
// freed.
struct RouteRow {
    uint32_t source;
    ConverterRoute route;
};

// Source canonical code: its targets in list order.
const RouteRow kRoutes[] = {
    {F("R10g"), {F("R10k"), CopyRows}},       {F("R10g"), {F("BGRA"), Rgb10BeToBgra}},
    {F("R10g"), {F("r10k"), SwapWords}},      {F("R10g"), {F("r10g"), SwapWords}},
    {F("R10k"), {F("R10g"), CopyRows}},       {F("R10k"), {F("BGRA"), Rgb10BeToBgra}},
    {F("R10k"), {F("r10k"), SwapWords}},      {F("R10k"), {F("r10g"), SwapWords}},
    {F("r10g"), {F("r10k"), CopyRows}},       {F("r10g"), {F("BGRA"), Rgb10LeToBgra}},
    {F("r10g"), {F("R10k"), SwapWords}},      {F("r10g"), {F("R10g"), SwapWords}},
    {F("r10k"), {F("r10g"), CopyRows}},       {F("r10k"), {F("BGRA"), Rgb10LeToBgra}},
    {F("r10k"), {F("R10k"), SwapWords}},      {F("r10k"), {F("R10g"), SwapWords}},
    {F("BGRA"), {F("2vuy"), BgraToCbYCr}},    {F("BGRA"), {F("YUY2"), BgraToYuyv}},
    {F("BGRA"), {F("YV12"), BgraToYv12}},     {F("BGRA"), {F("TEXT"), BgraToText}},
    {F("BGRA"), {F("R10g"), BgraToRgb10Be}},  {F("BGRA"), {F("r10g"), BgraToRgb10Le}},
    {F("BGRA"), {F("R10k"), BgraToRgb10Be}},  {F("BGRA"), {F("r10k"), BgraToRgb10Le}},
    {F("BGRA"), {F("yuv2"), BgraToYuv2}},     {F("BGRA"), {F("v210"), BgraToV210}},
    {F("BGRA"), {F("b48r"), BgraToB48r}},     {F("BGRA"), {F("BGRF"), BgraToBgrf}},
    {F("BGRA"), {F("FRGB"), BgraToFrgb}},     {F("BGRA"), {F("B64A"), BgraToB64a}},
    {F("BGRA"), {F("A64B"), BgraToA64b}},     {F("2vuy"), {F("BGRA"), CbYCrToBgra}},
    {F("2vuy"), {F("YUY2"), SwapPairs}},      {F("2vuy"), {F("YV12"), CbYCrToYv12}},
    {F("2vuy"), {F("yuv2"), CbYCrToYuv2}},    {F("2vuy"), {F("v210"), CbYCrToV210}},
    {F("YUY2"), {F("BGRA"), YuyvToBgra}},     {F("YUY2"), {F("2vuy"), SwapPairs}},
    {F("YUY2"), {F("yuv2"), YuyvToYuv2}},     {F("YUY2"), {F("YV12"), YuyvToYv12}},
    {F("YUY2"), {F("v210"), YuyvToV210}},     {F("yuv2"), {F("BGRA"), Yuv2ToBgra}},
    {F("yuv2"), {F("2vuy"), Yuv2ToCbYCr}},    {F("yuv2"), {F("YUY2"), Yuv2ToYuyv}},
    {F("v210"), {F("BGRA"), V210ToBgra}},     {F("v210"), {F("YUY2"), V210ToYuyv}},
    {F("v210"), {F("2vuy"), V210ToCbYCr}},    {F("YV12"), {F("BGRA"), Yv12ToBgra}},
    {F("YV12"), {F("2vuy"), Yv12ToCbYCr}},    {F("b48r"), {F("BGRA"), B48rToBgra}},
    {F("BGRF"), {F("r10k"), BgrfToRgb10Le}},  {F("BGRF"), {F("BGRA"), BgrfToBgra}},
    {F("FRGB"), {F("r10k"), FrgbToRgb10Le}},  {F("FRGB"), {F("BGRA"), FrgbToBgra}},
    {F("B64A"), {F("r10k"), B64aToRgb10Le}},  {F("B64A"), {F("BGRA"), B64aToBgra}},
    {F("A64B"), {F("r10k"), A64bToRgb10Le}},  {F("A64B"), {F("BGRA"), A64bToBgra}},
    {F("C10s"), {F("R10k"), C10ToRgb10Be}},   {F("C10s"), {F("BGRA"), C10ToBgra}},
    {F("C10h"), {F("R10k"), C10ToRgb10Be}},   {F("C10h"), {F("BGRA"), C10ToBgra}},
    {F("C12s"), {F("BGRA"), C12ToBgra}},      {F("C12s"), {F("r10k"), C12ToRgb10Le}},
    {F("C12s"), {F("R10k"), C12ToRgb10Be}},
};

// Guards the shared tables, not one module's state, so a second module that opens finds them
// already built.
std::once_flag gTablesOnce;

// True for RGB layouts with one byte per channel, the only ones the channel map can rearrange. The
// component depth has to be tested as well as the pixel size, because 10-bit RGB also packs into
// 32 bits and its channels do not fall on byte boundaries.
bool IsRgb8(const RynFourcc& f)
{
    const int bpp = f.GetBitsPerPixel();
    return f.GetColorModel() == 1 && f.GetBitsPerComponent() == 8 && (bpp == 24 || bpp == 32);
}

// Turns a primitive's table entry into a typed function pointer, or null when no library is bound.
// The cast checks nothing, so Fn must match the signature of the primitive behind the index.
template <typename Fn>
Fn Entry(DynlibIpp* prims, int index)
{
    return prims ? reinterpret_cast<Fn>(static_cast<uintptr_t>(prims->GetEntry(index))) : nullptr;
}

using SwapC3C4Fn = int (*)(const uint8_t*, int, uint8_t*, int, DynlibIppSize, const int*, uint8_t);
using SwapFn = int (*)(const uint8_t*, int, uint8_t*, int, DynlibIppSize, const int*);

}  // namespace

RynImageConv::RynImageConv()
{
    wantsPrimitives = true;
}

int RynImageConv::Open()
{
    const int result = RynImage::Open();
    // The tables are process-wide, so call_once lets one thread build them while others opening at
    // the same moment wait. They are built even if the library failed to load.
    std::call_once(gTablesOnce, [this] {
        ImageConvTables& t = ImageConvTablesMutable();
        // On the 10-bit scale 64 and 940 are the video-range luma limits, 16 and 235 in 8 bits (64
        // / 4 and 940 / 4). Chroma reaches 960, or 240, which is why it has its own pair of
        // tables. Only the byte tables are wanted here, so the word tables are passed as null.
        BuildRangeTables(true, 64, 940, t.LumaToNarrow, nullptr, nullptr, nullptr);
        BuildRangeTables(false, 64, 940, t.LumaToFull, nullptr, nullptr, nullptr);
        BuildRangeTables(true, 64, 960, t.ChromaToNarrow, nullptr, nullptr, nullptr);
        BuildRangeTables(false, 64, 960, t.ChromaToFull, nullptr, nullptr, nullptr);
        ImageConvTablesFillFixed();
        // Comes last, so that the tables are not marked as built before the range tables and the
        // fixed ones are filled.
        ImageConvTablesMarkBuilt();
    });
    // Stands outside call_once and so is repeated by each Open. By the OpenMP rules
    // omp_set_num_threads governs the parallel regions that the calling thread starts later.
    ImageSetThreadCount(ImageThreadCountDefault());
    omp_set_num_threads(ImageThreadCount());
    return result;
}

int RynImageConv::Query(RynData*)
{
    return kRynNotSupported;
}

int RynImageConv::Set(RynData*)
{
    return kRynNotSupported;
}

int RynImageConv::Read(RynData*)
{
    return kRynNotSupported;
}

// Builds one curve and samples it in up to four output forms. Black and white are set before the
// range call, which shapes the curve from them. Just the first of the three channel outputs is
// requested from each getter, as one curve serves the whole table.
void RynImageConv::BuildRangeTables(bool compress, float black, float white, uint8_t* bytes, uint32_t* words,
                                    uint32_t* wordsQuarter, uint32_t* wordsHalfAdded)
{
    RynLut lut;
    lut.Reset();
    lut.SetBlack(black);
    lut.SetWhite(white);
    if (compress)
        lut.CompressRange();
    else
        lut.ExpandRange();
    lut.GetBytes(bytes, nullptr, nullptr);
    lut.GetWords(words, nullptr, nullptr);
    lut.GetWordsQuarter(wordsQuarter, nullptr, nullptr);
    lut.GetWords256(wordsHalfAdded, nullptr, nullptr);
}

// Linear search that expects canonical codes on both sides; an alias that has not been through
// GetCanonical finds nothing.
const ConverterRoute* RynImageConv::FindRoute(uint32_t source, uint32_t target)
{
    for (const RouteRow& r : kRoutes) {
        if (r.source == source && r.route.target == target)
            return &r.route;
    }
    return nullptr;
}

// Tries the cheapest answer first: a plain copy, then a table row, then the channel map. When none
// applies the choice comes back with Found() false, which Convert takes as the signal to look for
// an intermediate format.
ImageConverterChoice RynImageConv::FindConverter(RynFourcc source, RynFourcc target)
{
    ImageConverterChoice c;
    const uint32_t s = source.GetCanonical(), t = target.GetCanonical();
    if (s == t) {
        // Planar 'YV12' has no single row pitch covering luma and chroma, so it needs the plane
        // copy instead of the row copy.
        c.routine = s == F("YV12") ? CopyPlanes : CopyRows;
        return c;
    }
    if (const ConverterRoute* r = FindRoute(s, t)) {
        c.routine = r->routine;
        return c;
    }
    if (IsRgb8(source) && IsRgb8(target)) {
        const bool s32 = source.GetBitsPerPixel() == 32, t32 = target.GetBitsPerPixel() == 32;
        // The mode records the two pixel sizes, which ChannelMapConverter needs for its strides
        // and its choice of primitive: 24 to 32 bits gives 2, 32 to 24 gives 3.
        c.mode = s32 ? (t32 ? 5 : 3) : (t32 ? 2 : 4);
        int sp[4], tp[4];
        source.GetPositions(&sp[0], &sp[1], &sp[2], &sp[3]);
        target.GetPositions(&tp[0], &tp[1], &tp[2], &tp[3]);
        for (int k = 0; k < 4; ++k) {
            // The map is indexed by target byte and holds the source byte to read. A channel at
            // byte 2 in the source and byte 0 in the target gives map[0] = 2. Target positions
            // outside 0..3 are skipped, as they would write past the map.
            if (tp[k] >= 0 && tp[k] < 4)
                c.map[tp[k]] = sp[k];
        }
        c.channelMap = true;
    }
    return c;
}

// Reorders the bytes of each pixel by the map, through a primitive when one exists for the mode
// and through the scalar loop otherwise. Mode 5 has no primitive here and always takes the loop.
void RynImageConv::ChannelMapConverter(DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s, int sl, int w,
                                       int h, uint8_t alpha, const int map[4], int mode)
{
    if (prims) {
        // Starts as a failure, so a missing entry point and a primitive that reports an error both
        // fall through to the loop, which then writes the whole frame again.
        int status = -1;
        if (mode == 2) {
            int order[4];
            // For this primitive the order value 3 means "store the constant", here 255, while a
            // larger value leaves the target byte untouched. Clamping to 3 makes sure the fourth
            // byte is written.
            for (int k = 0; k < 4; ++k)
                order[k] = map[k] > 3 ? 3 : map[k];
            if (auto fn = Entry<SwapC3C4Fn>(prims, DynlibIpp::kSwapChannels_8u_C3C4R))
                status = fn(s, sl, d, dl, {w, h}, order, 255);
        } else if (mode == 3) {
            if (auto fn = Entry<SwapFn>(prims, DynlibIpp::kSwapChannels_8u_C4C3R))
                status = fn(s, sl, d, dl, {w, h}, map);
        } else if (mode == 4) {
            if (auto fn = Entry<SwapFn>(prims, DynlibIpp::kSwapChannels_8u_C3R))
                status = fn(s, sl, d, dl, {w, h}, map);
        }
        if (status == 0)
            return;
    }
    const int sb = (mode == 5 || mode == 3) ? 4 : 3;
    const int tb = (mode == 5 || mode == 2) ? 4 : 3;
    // A map entry outside the source pixel means the alpha value.
    int m[4];
    // The limit is the source pixel size: with a 24-bit source an entry of 3 becomes -1 and yields
    // alpha, while with a 32-bit source it reads the fourth byte.
    for (int k = 0; k < 4; ++k)
        m[k] = (map[k] >= 0 && map[k] < sb) ? map[k] : -1;
    for (int y = 0; y < h; ++y) {
        // The row offset is computed in ptrdiff_t, because row times pitch can exceed an int on
        // large frames.
        const uint8_t* sp = s + static_cast<ptrdiff_t>(y) * sl;
        uint8_t* dp = d + static_cast<ptrdiff_t>(y) * dl;
        for (int x = 0; x < w; ++x, sp += sb, dp += tb) {
            // The whole pixel is gathered before it is stored, so writing one channel cannot
            // disturb another that is still to be read from the same bytes.
            uint8_t px[4];
            for (int k = 0; k < tb; ++k)
                px[k] = m[k] >= 0 ? sp[m[k]] : alpha;
            std::memcpy(dp, px, static_cast<size_t>(tb));
        }
    }
}

// Does nothing when the choice is empty and reports no error, so callers check Found() first. The
// channel map gets alpha 255, which makes added alpha opaque.
void RynImageConv::Run(const ImageConverterChoice& c, DynlibIpp* prims, uint8_t* d, int dl, const uint8_t* s,
                       int sl, int w, int h)
{
    if (c.routine)
        c.routine(prims, d, dl, s, sl, w, h);
    else if (c.channelMap)
        ChannelMapConverter(prims, d, dl, s, sl, w, h, 255, c.map, c.mode);
}

// Works on bare buffers and trusts the caller's sizes; Do has checked them before it calls. The
// target must hold height rows of targetLineBytes.
int RynImageConv::Convert(uint8_t* target, uint32_t targetLineBytes, RynFourcc targetFormat, const uint8_t* source,
                          uint32_t sourceLineBytes, RynFourcc sourceFormat, uint32_t width, uint32_t height)
{
    if (!source || !target)
        return 4;
    DynlibIpp* prims = primitives;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const ImageConverterChoice direct = FindConverter(sourceFormat, targetFormat);
    if (direct.Found()) {
        Run(direct, prims, target, static_cast<int>(targetLineBytes), source, static_cast<int>(sourceLineBytes), w,
            h);
        return 0;
    }
    const int count = RynFourcc::CountOfType(1);
    // The first intermediate with a converter on both sides wins, so the order of the format list
    // decides the path. 'YV12' to 'v210', for example, has no row of its own, but 'BGRA' can join
    // Yv12ToBgra to BgraToV210.
    for (int n = 0; n < count; ++n) {
        const RynFourcc mid(RynFourcc::GetOfType(1, n));
        const ImageConverterChoice first = FindConverter(sourceFormat, mid);
        const ImageConverterChoice second = FindConverter(mid, targetFormat);
        if (!first.Found() || !second.Found())
            continue;
        const uint32_t midLine = mid.GetLineBytes(width);
        const size_t bytes = static_cast<size_t>(midLine) * height;
        // A format that yields no line size, or an empty frame, gives nothing to allocate, so the
        // search moves on.
        if (bytes == 0)
            continue;
        // The scratch frame holds the complete intermediate image, since the second step starts
        // after the first has finished all rows.
        ImageScratch tmp(bytes);
        if (!tmp.get())
            return 4;
        Run(first, prims, tmp.get(), static_cast<int>(midLine), source, static_cast<int>(sourceLineBytes), w, h);
        Run(second, prims, target, static_cast<int>(targetLineBytes), tmp.get(), static_cast<int>(midLine), w, h);
        return 0;
    }
    return 3;
}

uint64_t RynImageConv::FrameBytes(const RynFourcc& format, uint32_t lineBytes, uint32_t width, uint32_t height)
{
    // 'YV12' frames are sized from width and height alone.
    if (format.GetCanonical() == F("YV12")) {
        const uint64_t luma = uint64_t(width) * height;
        // The two terms after luma are the quarter-size chroma planes. A frame of 1920 by 1080
        // needs 2073600 + 518400 + 518400 = 3110400 bytes.
        return luma + luma / 4 + uint64_t(width / 2) * (height / 2);
    }
    return uint64_t(lineBytes) * height;
}

int RynImageConv::Do(RynData* source, RynData* target)
{
    const bool timed = GetPerformance();
    const uint64_t start = timed ? ZAVTime::GetSystemMicroseconds() : 0;
    std::string label = "Do Performance:";
    int result = 3;
    if (source && target && source->IsName("RynDataVideoImage") && target->IsName("RynDataVideoImage")) {
        const RynFourcc srcFormat(source->GetUInt(RynDataVideoImage::kPixelFormat));
        const RynFourcc dstFormat(target->GetUInt(RynDataVideoImage::kPixelFormat));
        const uint8_t* srcPixels = imageframe::Address(source);
        const uint32_t srcLine = source->GetUInt(RynDataVideoImage::kRowBytes);
        const uint32_t width = source->GetUInt(RynDataVideoImage::kWidth);
        const uint32_t height = source->GetUInt(RynDataVideoImage::kHeight);
        const uint64_t used = static_cast<uint64_t>(imageframe::Value(source, RynDataVideoImage::kPixelBytes));
        // The routines read whole lines of the source's format: a row
        // pitch shorter than that would run past the last line.
        const bool yv12 = srcFormat.GetCanonical() == F("YV12");
        // 'YV12' is left out of the pitch test because FrameBytes sizes it without the pitch.
        const bool shortRows = !yv12 && srcLine < srcFormat.GetLineBytes(width);
        // The products are taken in 64 bits so that large dimensions cannot wrap and pass. 'BGRA'
        // at 1920 by 1080 with a pitch of 7680 must supply 8294400 bytes.
        if (used < uint64_t(height) * srcLine || shortRows ||
            used < FrameBytes(srcFormat, srcLine, width, height)) {
            result = 4;
        } else {
            const uint32_t dstLine = dstFormat.GetLineBytes(width);
            // The target's pitch comes from its own format, not from any value it held before; the
            // buffer size and Convert both rely on it.
            target->SetType64(RynDataVideoImage::kRowBytes, dstLine);
            for (int key :
                 {RynDataVideoImage::kWidth, RynDataVideoImage::kHeight, RynDataVideoImage::kBottomUp,
                  RynDataVideoImage::kFieldMode, RynDataVideoImage::kFrameNumber, RynDataVideoImage::kTimeCode,
                  RynDataVideoImage::kFrameRate, RynDataVideoImage::kPixelAspect, RynDataVideoImage::kCaptureTime,
                  RynDataVideoImage::kDropFrame})
                target->CopyKeyFrom(source, key);
            if (!imageframe::SizeBuffer(target, static_cast<int64_t>(dstLine) * height)) {
                result = 4;
            } else {
                // Fetched after SizeBuffer, so the pointer belongs to the buffer at its new size.
                uint8_t* dstPixels = imageframe::Address(target);
                // An empty frame has no pixels to convert, so the answer just tells whether a
                // direct converter exists for the pair.
                if (width == 0 || height == 0 || dstLine == 0)
                    result = FindConverter(srcFormat, dstFormat).Found() ? 0 : 3;
                else
                    result = Convert(dstPixels, dstLine, dstFormat, srcPixels, srcLine, srcFormat, width, height);
            }
        }
        if (timed) {
            char s[8] = "", t[8] = "";
            // Five bytes hold the four characters of a code and the terminator.
            RynFourcc::ToText(srcFormat.GetCode(), s, 5);
            RynFourcc::ToText(dstFormat.GetCode(), t, 5);
            label += std::string("[src: ") + s + "] [tgt: " + t + "] ";
        }
    }
    if (timed)
        LogPerformance(label.c_str(), static_cast<int64_t>(ZAVTime::GetSystemMicroseconds() - start), source);
    return result;
}
