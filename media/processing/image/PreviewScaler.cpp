// The preview in one pass: tables of the linear sampling positions (built
// when the geometry changes), then per output row the one or two source rows
// it samples, decoded into planes (each source row at most once a call),
// blended, resampled to the target width and turned into 'BGRA'.
#include "media/processing/image/PreviewScaler.h"

#include "media/core/RynData.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/ImageFrame.h"
#include "media/processing/image/PreviewKernelsMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using previewkernels::kTapOne;

constexpr uint32_t kBgra = RynFourcc::Code("BGRA");
constexpr int kPlaneSlack = 16;   // samples past a plane's end that a kernel may touch
constexpr int64_t kPageBytes = 4096;
// How many output rows ahead the source rows' pages are touched.
constexpr int32_t kTouchRowsAhead = 2;

struct FormatInfo {
    int layout = 0;   // 0 none, 1 'v210', 2 8-bit 4:2:2, 3 8-bit RGB
    bool lumaFirst = false;
    int bytesPerPixel = 0;
    int positions[3] = {0, 0, 0};
};

FormatInfo InfoOf(uint32_t fourcc)
{
    FormatInfo info;
    const RynFourcc f(fourcc);
    if (!f.IsKnown())
        return info;
    const uint32_t canonical = f.GetCanonical();
    if (canonical == RynFourcc::Code("v210")) {
        info.layout = 1;
    } else if (canonical == RynFourcc::Code("2vuy") || canonical == RynFourcc::Code("YUY2")) {
        info.layout = 2;
        info.lumaFirst = canonical == RynFourcc::Code("YUY2");
    } else if (f.GetColorModel() == 1 && f.GetBitsPerComponent() == 8 &&
               (f.GetBitsPerPixel() == 24 || f.GetBitsPerPixel() == 32)) {
        info.bytesPerPixel = f.GetBitsPerPixel() / 8;
        int alpha = 0;
        f.GetPositions(&info.positions[0], &info.positions[1], &info.positions[2], &alpha);
        bool inside = true;
        for (int p : info.positions)
            inside = inside && p >= 0 && p < info.bytesPerPixel;
        if (inside)
            info.layout = 3;
    }
    return info;
}

// Bytes of a source row that decoding reads.
int64_t RowBytesRead(const FormatInfo& info, int32_t width)
{
    switch (info.layout) {
    case 1:
        return (int64_t(width) + 5) / 6 * 16;
    case 2:
        return int64_t(width) * 2;
    default:
        return int64_t(width) * info.bytesPerPixel;
    }
}

// The linear sampling of one axis (as the image primitives' resize
// samples): output position d reads the source at (d + 0.5 - shift) /
// factor - 0.5, between the two neighbouring samples, the edge samples
// repeated past the ends.
struct Sample {
    int32_t first, second;   // clamped indices of the two neighbours
    double fraction;         // weight of the second
};

Sample SampleAt(int32_t d, double factor, double shift, int32_t count)
{
    const double c = std::clamp((d + 0.5 - shift) / factor - 0.5, -4.0, count + 4.0);
    const double base = std::floor(c);
    const int32_t b = int32_t(base);
    return {std::clamp(b, 0, count - 1), std::clamp(b + 1, 0, count - 1), c - base};
}

// A tap on samples (index, index + 1): both neighbours, or one with all
// the weight when they are the same sample.
void PutTap(int32_t a, int32_t b, double fraction, int32_t* index, int16_t* weights)
{
    const int w1 = a == b ? 0 : int(std::lround(fraction * kTapOne));
    *index = a;
    weights[0] = int16_t(kTapOne - w1);
    weights[1] = int16_t(w1);
}

// Loads one byte of every page the `bytes` at `row` lie on. A captured or
// played frame's pages are seldom in the processor's address cache: the
// load has the processor look a later row's pages up while this row is
// worked on, which the row steps' prefetching does not (measured on frames
// out of the cache: a 1080i '2vuy' preview takes a fifth less time, the
// other formats and sizes 1-13% less).
void TouchPages(const uint8_t* row, int64_t bytes)
{
    const volatile uint8_t* p = row;
    uint8_t any = 0;
    for (int64_t offset = 0; offset < bytes; offset += kPageBytes)
        any |= p[offset];
    any |= p[bytes - 1];
    asm volatile("" : : "r"(any));
}

void FillBlack(uint8_t* row, int32_t width)
{
    const uint32_t black = 0xFF000000u;
    for (int32_t x = 0; x < width; ++x)
        std::memcpy(row + 4 * x, &black, 4);
}

}  // namespace

bool PreviewScaler::Handles(uint32_t fourcc)
{
    return InfoOf(fourcc).layout != 0;
}

void PreviewScaler::Build(const Geometry& g)
{
    m_geometry = g;
    const int32_t sw = g.sourceWidth, tw = g.width;
    const double xf = double(tw) / sw, yf = double(g.height) / g.sourceHeight;
    const bool ycc = g.layout != Layout::Rgb;
    m_luma.index.assign(tw, 0);
    m_luma.weights.assign(2 * size_t(tw), 0);
    m_chroma.index.assign(ycc ? tw : 0, 0);
    m_chroma.weights.assign(ycc ? 2 * size_t(tw) : 0, 0);
    m_halvesLuma = sw == 2 * tw;
    m_quartersLuma = sw == 4 * tw;
    for (int32_t x = 0; x < tw; ++x) {
        const Sample s = SampleAt(x, xf, 0.0, sw);
        PutTap(s.first, s.second, s.fraction, &m_luma.index[x], &m_luma.weights[2 * size_t(x)]);
        const bool even = m_luma.weights[2 * size_t(x)] == kTapOne / 2;
        m_halvesLuma = m_halvesLuma && even && m_luma.index[x] == 2 * x;
        m_quartersLuma = m_quartersLuma && even && m_luma.index[x] == 4 * x + 1;
        // A pixel's chroma is its pair's (both pixels of a pair share it).
        if (ycc)
            PutTap(s.first / 2, s.second / 2, s.fraction, &m_chroma.index[x], &m_chroma.weights[2 * size_t(x)]);
    }
    m_rows.assign(g.height, RowTap{0, 0, false});
    for (int32_t y = 0; y < g.height; ++y) {
        // Rows whose centre falls outside the source, or outside the
        // target's picture when the fields are realigned, stay black.
        const double centre = (y + 0.5 - g.shift) / yf;
        if (centre < 0 || centre >= g.sourceHeight || y < g.shift || y >= g.height + g.shift)
            continue;
        const Sample s = SampleAt(y, yf, g.shift, g.sourceHeight);
        int32_t row = s.first;
        int weight = s.first == s.second ? 0 : int(std::lround(s.fraction * 32768));
        if (weight >= 32768) {
            row = s.second;
            weight = 0;
        }
        m_rows[y] = RowTap{row, int16_t(weight), true};
    }
    // A 'v210' row decodes whole groups of six pixels.
    const size_t groups = (size_t(sw) + 5) / 6;
    const size_t lumaLength = 6 * groups + 1 + kPlaneSlack;
    const size_t chromaLength = (ycc ? 3 * groups : size_t(sw)) + 1 + kPlaneSlack;
    for (int k = 0; k < 3; ++k) {
        m_planes[k].assign(k == 0 || !ycc ? lumaLength : chromaLength, 0);
        m_out[k].assign(size_t(tw) + kPlaneSlack, 0);
    }
    m_decodedRow = -1;
}

void PreviewScaler::Decode(int32_t row, int16_t weight, ptrdiff_t ahead)
{
    if (weight == 0 && row == m_decodedRow)
        return;
    m_decodedRow = weight == 0 ? row : -1;
    const int32_t sw = m_geometry.sourceWidth;
    const uint8_t* a = m_source + row * m_sourceLine;
    const uint8_t* b = weight ? a + m_sourceLine : nullptr;
    int16_t* planes[3] = {m_planes[0].data(), m_planes[1].data(), m_planes[2].data()};
    int32_t lengths[3] = {sw, (sw + 1) / 2, (sw + 1) / 2};
    // Halving, the luma is halved as it is decoded (sw is even then).
    const bool halved = m_halvesLuma && m_geometry.layout != Layout::Rgb;
    switch (m_geometry.layout) {
    case Layout::V210:
        (halved ? m_kernels->splitV210Halved : m_kernels->splitV210)(a, b, weight, sw, planes[0], planes[1],
                                                                     planes[2], ahead);
        break;
    case Layout::Pairs422:
        (halved ? m_kernels->split422Halved : m_kernels->split422)(a, b, weight, sw / 2, m_lumaFirst, planes[0],
                                                                   planes[1], planes[2], ahead);
        if (sw & 1) {
            // A last pixel without a pair of its own: its luma and Cb, and
            // neutral Cr, as the frame-buffer converter takes it.
            const int16_t luma[2] = {previewmath::Sample(a[4 * (sw / 2) + (m_lumaFirst ? 0 : 1)]),
                                     b ? previewmath::Sample(b[4 * (sw / 2) + (m_lumaFirst ? 0 : 1)]) : int16_t(0)};
            const int16_t cb[2] = {previewmath::Sample(a[4 * (sw / 2) + (m_lumaFirst ? 1 : 0)]),
                                   b ? previewmath::Sample(b[4 * (sw / 2) + (m_lumaFirst ? 1 : 0)]) : int16_t(0)};
            planes[0][sw - 1] = b ? previewmath::BlendOne(luma[0], luma[1], weight) : luma[0];
            planes[1][sw / 2] = b ? previewmath::BlendOne(cb[0], cb[1], weight) : cb[0];
            planes[2][sw / 2] = previewmath::kChromaZero;
        }
        break;
    default:
        m_kernels->splitRgb(a, b, weight, sw, m_bytesPerPixel, m_positions, planes[0], planes[1], planes[2], ahead);
        lengths[1] = lengths[2] = sw;
        break;
    }
    // One sample past the end repeats the last, for the taps' second reads.
    for (int k = 0; k < 3; ++k)
        planes[k][lengths[k]] = planes[k][lengths[k] - 1];
}

int PreviewScaler::Scale(RynData* source, RynData* target)
{
    if (!source || !target || !source->IsName("RynDataVideoImage") || !target->IsName("RynDataVideoImage"))
        return 3;
    const FormatInfo info = InfoOf(source->GetUInt(RynDataVideoImage::kPixelFormat));
    const int64_t sw = imageframe::Value(source, RynDataVideoImage::kWidth),
                  sh = imageframe::Value(source, RynDataVideoImage::kHeight);
    const int64_t tw = imageframe::Value(target, RynDataVideoImage::kWidth),
                  th = imageframe::Value(target, RynDataVideoImage::kHeight);
    if (info.layout == 0 || sw <= 0 || sh <= 0 || tw <= 0 || th <= 0 || sw > 65536 || tw > 65536 || th > 65536)
        return 3;
    const uint8_t* src = imageframe::Address(source);
    const int64_t line = imageframe::Value(source, RynDataVideoImage::kRowBytes);
    const int64_t need = RowBytesRead(info, int32_t(sw));
    const RynFourcc format(source->GetUInt(RynDataVideoImage::kPixelFormat));
    if (!src || line < need || line < int64_t(format.GetLineBytes(unsigned(sw))) ||
        imageframe::Value(source, RynDataVideoImage::kPixelBytes) < line * (sh - 1) + need)
        return 4;

    // As the scaler keeping the target's field mode and row order; the keys
    // that say which frame it is come along.
    const int64_t s = imageframe::Value(source, RynDataVideoImage::kFieldMode),
                  t = imageframe::Value(target, RynDataVideoImage::kFieldMode);
    const bool bottomUp = imageframe::Value(source, RynDataVideoImage::kBottomUp) != 0,
               targetBottomUp = imageframe::Value(target, RynDataVideoImage::kBottomUp) != 0;
    for (int key : {RynDataVideoImage::kFrameNumber, RynDataVideoImage::kTimeCode, RynDataVideoImage::kFrameRate,
                    RynDataVideoImage::kCaptureTime, RynDataVideoImage::kDropFrame, RynDataVideoImage::kPixelAspect})
        target->CopyKeyFrom(source, key);
    target->SetType64(RynDataVideoImage::kPixelFormat, kBgra);
    const int64_t outLine = tw * 4;
    target->SetType64(RynDataVideoImage::kRowBytes, outLine);
    if (!imageframe::SizeBuffer(target, outLine * th))
        return 4;
    uint8_t* dst = imageframe::Address(target);

    // The picture starts on a line of the same field parity in both.
    int32_t shift = 0;
    if (s != 0 && t != 0 && s != t)
        shift = bottomUp ? -1 : 1;
    // A single field: the first alone when either is interlaced.
    int64_t rows = sh, rowLine = line;
    if (s != 0 || t != 0) {
        rows = sh / 2;
        rowLine = 2 * line;
    }
    const bool flip = bottomUp != targetBottomUp;
    if (rows <= 0) {
        for (int64_t y = 0; y < th; ++y)
            FillBlack(dst + y * outLine, int32_t(tw));
        return 3;
    }

    const Layout layout = info.layout == 1 ? Layout::V210 : info.layout == 2 ? Layout::Pairs422 : Layout::Rgb;
    const Geometry g{layout, int32_t(sw), int32_t(rows), int32_t(tw), int32_t(th), shift};
    if (!(g == m_geometry))
        Build(g);
    m_source = src;
    m_sourceLine = rowLine;
    m_lumaFirst = info.lumaFirst;
    m_bytesPerPixel = info.bytesPerPixel;
    std::copy(info.positions, info.positions + 3, m_positions);
    m_decodedRow = -1;

    const bool ycc = layout != Layout::Rgb;
    const previewkernels::PreviewKernels& k = *m_kernels;
    for (int32_t y = 0; y < int32_t(th); ++y) {
        uint8_t* out = dst + (flip ? th - 1 - y : y) * outLine;
        const RowTap& tap = m_rows[y];
        if (!tap.written) {
            FillBlack(out, int32_t(tw));
            continue;
        }
        // The next output row's source rows are asked for while these are read.
        int32_t next = -1;
        if (y + 1 < int32_t(th) && m_rows[y + 1].written && m_rows[y + 1].row != tap.row)
            next = m_rows[y + 1].row;
        if (y + kTouchRowsAhead < int32_t(th) && m_rows[y + kTouchRowsAhead].written) {
            const RowTap& later = m_rows[y + kTouchRowsAhead];
            TouchPages(src + later.row * rowLine, later.weight ? rowLine + need : need);
        }
        Decode(tap.row, tap.weight, next < 0 ? 0 : (next - tap.row) * rowLine);
        const int16_t* planes[3] = {m_planes[0].data(), m_planes[1].data(), m_planes[2].data()};
        int16_t* res[3] = {m_out[0].data(), m_out[1].data(), m_out[2].data()};
        if (ycc) {
            if (m_halvesLuma) {
                // The luma came halved; the pairs' own chroma is each output
                // pixel's.
                k.yccToBgra(planes[0], planes[1], planes[2], int32_t(tw), out);
            } else if (m_quartersLuma) {
                k.quarter(planes[0], int32_t(tw), res[0]);
                k.halve(planes[1], int32_t(tw), res[1]);
                k.halve(planes[2], int32_t(tw), res[2]);
                k.yccToBgra(res[0], res[1], res[2], int32_t(tw), out);
            } else {
                k.resample(planes[0], m_luma.index.data(), m_luma.weights.data(), int32_t(tw), res[0]);
                k.resample(planes[1], m_chroma.index.data(), m_chroma.weights.data(), int32_t(tw), res[1]);
                k.resample(planes[2], m_chroma.index.data(), m_chroma.weights.data(), int32_t(tw), res[2]);
                k.yccToBgra(res[0], res[1], res[2], int32_t(tw), out);
            }
        } else {
            for (int p = 0; p < 3; ++p) {
                if (m_halvesLuma)
                    k.halve(planes[p], int32_t(tw), res[p]);
                else if (m_quartersLuma)
                    k.quarter(planes[p], int32_t(tw), res[p]);
                else
                    k.resample(planes[p], m_luma.index.data(), m_luma.weights.data(), int32_t(tw), res[p]);
            }
            k.rgbToBgra(res[0], res[1], res[2], int32_t(tw), out);
        }
    }
    return 0;
}
