#include "simboard/ZAVSimPicture.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

using zavsim::ZAVSimRaster;

namespace {

// Frame-buffer format codes drawn here.
enum : uint32_t {
  kV210 = 0,
  kUYVY = 1,
  kARGB = 2,
  kRGBA = 3,
  kYUY2 = 5,
  kABGR = 6,
  kRGB24 = 12,
  kBGR24 = 13,
};

struct Colour {
  uint8_t y, cb, cr, r, g, b;
};
// 75% bars, then white and black.
constexpr Colour kBars[8] = {
    {180, 128, 128, 191, 191, 191}, {168, 44, 136, 191, 191, 0}, {145, 147, 44, 0, 191, 191},
    {133, 63, 52, 0, 191, 0},       {63, 193, 204, 191, 0, 191}, {51, 109, 212, 191, 0, 0},
    {28, 212, 120, 0, 0, 191},      {16, 128, 128, 0, 0, 0},
};
constexpr Colour kWhite = {235, 128, 128, 255, 255, 255};
constexpr Colour kBlack = {16, 128, 128, 0, 0, 0};

// 5x7 digits, one byte per row, bit 4 = leftmost column.
constexpr uint8_t kFont[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},     {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},    {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},      {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12},
};

// Pixels and bytes of the smallest repeating group of a format.
bool Group(uint32_t format, uint32_t* pixels, uint32_t* bytes) {
  switch (format) {
    case kV210: *pixels = 6; *bytes = 16; return true;
    case kUYVY: case kYUY2: *pixels = 2; *bytes = 4; return true;
    case kARGB: case kRGBA: case kABGR: *pixels = 1; *bytes = 4; return true;
    case kRGB24: case kBGR24: *pixels = 1; *bytes = 3; return true;
    default: return false;
  }
}

void GroupBytes(uint32_t format, const Colour& c, uint8_t* g) {
  switch (format) {
    case kV210: {
      const uint32_t y = c.y << 2, cb = c.cb << 2, cr = c.cr << 2;
      const uint32_t w[4] = {cb | (y << 10) | (cr << 20), y | (cb << 10) | (y << 20), cr | (y << 10) | (cb << 20),
                             y | (cr << 10) | (y << 20)};
      std::memcpy(g, w, 16);
      break;
    }
    case kUYVY: g[0] = c.cb; g[1] = c.y; g[2] = c.cr; g[3] = c.y; break;
    case kYUY2: g[0] = c.y; g[1] = c.cb; g[2] = c.y; g[3] = c.cr; break;
    case kARGB: g[0] = c.b; g[1] = c.g; g[2] = c.r; g[3] = 255; break;  // little-endian A,R,G,B word
    case kRGBA: g[0] = c.r; g[1] = c.g; g[2] = c.b; g[3] = 255; break;
    case kABGR: g[0] = c.r; g[1] = c.g; g[2] = c.b; g[3] = 255; break;
    case kRGB24: g[0] = c.r; g[1] = c.g; g[2] = c.b; break;
    case kBGR24: g[0] = c.b; g[1] = c.g; g[2] = c.r; break;
    default: break;
  }
}

// Brightness (0-255) of the pixel group holding pixel x.
uint32_t Luma(uint32_t format, const uint8_t* g) {
  switch (format) {
    case kV210: { uint32_t w; std::memcpy(&w, g, 4); return ((w >> 10) & 0x3FF) >> 2; }
    case kUYVY: return g[1];
    case kYUY2: return g[0];
    case kARGB: case kRGBA: case kABGR: case kRGB24: case kBGR24: return g[1];
    default: return 0;
  }
}

struct Painter {
  const ZAVSimRaster& r;
  uint8_t* out;
  uint64_t capacity;
  uint32_t gp, gb;  // group pixels and bytes
  // Fills pixels [x0, x1) of line y; x0 and x1 are rounded to groups.
  void Span(uint32_t y, uint32_t x0, uint32_t x1, const uint8_t* group) {
    if (y >= r.height) return;
    x1 = std::min(x1, r.width);
    uint64_t row = static_cast<uint64_t>(y) * r.rowBytes;
    for (uint32_t x = x0 / gp * gp; x < x1; x += gp) {
      uint64_t at = row + static_cast<uint64_t>(x / gp) * gb;
      if (at + gb > capacity || (x / gp + 1) * gb > r.rowBytes) return;
      std::memcpy(out + at, group, gb);
    }
  }
  // The same pixels copied from a line of the same raster.
  void SpanFrom(uint32_t y, uint32_t x0, uint32_t x1, const uint8_t* line) {
    if (y >= r.height) return;
    x1 = std::min(x1, r.width);
    const uint64_t row = static_cast<uint64_t>(y) * r.rowBytes;
    const uint64_t first = row + static_cast<uint64_t>(x0 / gp) * gb;
    uint64_t end = first;
    for (uint32_t x = x0 / gp * gp; x < x1; x += gp) {
      const uint64_t at = row + static_cast<uint64_t>(x / gp) * gb;
      if (at + gb > capacity || (x / gp + 1) * gb > r.rowBytes) break;
      end = at + gb;
    }
    if (end > first) std::memcpy(out + first, line + (first - row), end - first);
  }
};

}  // namespace

bool ZAVSimPicture::IsDrawn(uint32_t format) {
  uint32_t p, b;
  return Group(format, &p, &b);
}

uint32_t ZAVSimPicture::BlockWidth(uint32_t width) { return width / 36 / 6 * 6; }

namespace {

bool Ramped(const ZAVSimRaster& r, uint32_t* gp, uint32_t* gb) {
  return !Group(r.pixelFormat, gp, gb) || ZAVSimPicture::BlockWidth(r.width) == 0 || r.height < 64;
}

// Formats without a drawing: every row one byte value (count + row), the
// count in the first eight bytes.
void DrawRamp(const ZAVSimRaster& r, uint64_t count, uint8_t* out, uint64_t image) {
  const uint64_t row = std::max<uint32_t>(r.rowBytes, 1);
  for (uint64_t at = 0, y = 0; at < image; at += row, ++y)
    std::memset(out + at, static_cast<uint8_t>(count + y), std::min(row, image - at));
  for (int i = 0; i < 8 && static_cast<uint64_t>(i) < image; ++i) out[i] = static_cast<uint8_t>(count >> (8 * i));
}

// The still part of a raster's picture: one line of the bars, the same on
// every line, made once per raster and kept for the process (a handful of
// rasters, the least recently used going first). A whole frame is that line
// written down the frame plus what moves; the source line stays in the
// cache, so this costs about half a memcpy of the frame.
using BarsLine = std::shared_ptr<const std::vector<uint8_t>>;
struct RasterKey {
  uint32_t width, rowBytes, pixelFormat;
  bool operator==(const RasterKey& o) const {
    return width == o.width && rowBytes == o.rowBytes && pixelFormat == o.pixelFormat;
  }
};

BarsLine MakeBarsLine(const ZAVSimRaster& r, uint32_t gp, uint32_t gb) {
  auto line = std::make_shared<std::vector<uint8_t>>(r.rowBytes);
  Painter p{r, line->data(), line->size(), gp, gb};
  uint8_t g[16];
  for (uint32_t b = 0; b < 8; ++b) {
    GroupBytes(r.pixelFormat, kBars[b], g);
    p.Span(0, r.width * b / 8 / gp * gp, b == 7 ? r.width : r.width * (b + 1) / 8 / gp * gp, g);
  }
  return line;
}

BarsLine BarsLineOf(const ZAVSimRaster& r, uint32_t gp, uint32_t gb) {
  // Never destroyed: a process that exits while a thread still draws (a
  // library's exit(), a host that ends with a plug-in's capture running)
  // would destroy them under that thread.
  static std::mutex& lock = *new std::mutex;
  static auto& kept = *new std::list<std::pair<RasterKey, BarsLine>>;
  constexpr size_t kKept = 8;
  const RasterKey key{r.width, r.rowBytes, r.pixelFormat};
  std::lock_guard<std::mutex> hold(lock);
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (!(it->first == key)) continue;
    kept.splice(kept.begin(), kept, it);
    return kept.front().second;
  }
  BarsLine made = MakeBarsLine(r, gp, gb);
  kept.emplace_front(key, made);
  if (kept.size() > kKept) kept.pop_back();
  return made;
}

// Columns where the stripe of frame `count` starts; it covers the middle
// half of the lines, 48 pixels wide.
constexpr uint32_t kStripe = 48;
uint32_t StripeX(const ZAVSimRaster& r, uint64_t count) {
  const uint32_t travel = r.width > kStripe ? r.width - kStripe : 1;
  return static_cast<uint32_t>((count * 12) % travel) / 6 * 6;
}

// What moves from frame to frame: the stripe, the bar code in the top lines
// and the digits on their black box. The three never overlap (the stripe
// ends on the line where the box starts), so drawing them over the last
// frame's picture, with its stripe put back to bars, gives the whole
// picture of this one.
void DrawMoving(const ZAVSimRaster& r, uint64_t count, Painter& p) {
  uint8_t white[16], black[16];
  GroupBytes(r.pixelFormat, kWhite, white);
  GroupBytes(r.pixelFormat, kBlack, black);
  const uint32_t sx = StripeX(r, count);
  for (uint32_t y = r.height / 4; y < r.height * 3 / 4; ++y) p.Span(y, sx, sx + kStripe, white);

  // Bar code: start block, then 32 bits.
  const uint32_t bw = ZAVSimPicture::BlockWidth(r.width);
  const uint32_t value = static_cast<uint32_t>(count);
  for (uint32_t y = 0; y < ZAVSimPicture::kBarcodeLines; ++y) {
    p.Span(y, 0, bw, black);
    p.Span(y, bw, 2 * bw, white);
    for (uint32_t i = 0; i < 32; ++i) p.Span(y, (i + 2) * bw, (i + 3) * bw, ((value >> (31 - i)) & 1) ? white : black);
  }

  // Digits: ten of them, on a black box.
  const uint32_t scale = std::max<uint32_t>(6, r.height / 180 / 6 * 6);
  const uint32_t x0 = r.width / 8 / 6 * 6, y0 = r.height * 3 / 4 + scale;
  const uint32_t pitch = 6 * scale;
  for (uint32_t y = y0 - scale; y < y0 + 8 * scale; ++y) p.Span(y, x0 - std::min(x0, scale), x0 + 10 * pitch, black);
  uint64_t v = count;
  for (int d = 9; d >= 0; --d) {
    const uint8_t* glyph = kFont[v % 10];
    v /= 10;
    for (uint32_t row = 0; row < 7; ++row)
      for (uint32_t col = 0; col < 5; ++col)
        if (glyph[row] & (16 >> col))
          for (uint32_t k = 0; k < scale; ++k)
            p.Span(y0 + row * scale + k, x0 + d * pitch + col * scale, x0 + d * pitch + (col + 1) * scale, white);
  }
}

}  // namespace

void ZAVSimPicture::Draw(const ZAVSimRaster& r, uint64_t count, uint8_t* out, uint64_t capacity) {
  const uint64_t image = std::min<uint64_t>(capacity, static_cast<uint64_t>(r.rowBytes) * r.height);
  uint32_t gp, gb;
  if (Ramped(r, &gp, &gb)) return DrawRamp(r, count, out, image);
  const BarsLine bars = BarsLineOf(r, gp, gb);
  for (uint64_t at = 0; at < image; at += r.rowBytes)
    std::memcpy(out + at, bars->data(), std::min<uint64_t>(r.rowBytes, image - at));
  Painter p{r, out, image, gp, gb};
  DrawMoving(r, count, p);
}

void ZAVSimPicture::Update(const ZAVSimRaster& r, uint64_t previous, uint64_t count, uint8_t* out,
                           uint64_t capacity) {
  const uint64_t image = std::min<uint64_t>(capacity, static_cast<uint64_t>(r.rowBytes) * r.height);
  uint32_t gp, gb;
  if (Ramped(r, &gp, &gb)) return DrawRamp(r, count, out, image);
  const BarsLine bars = BarsLineOf(r, gp, gb);
  Painter p{r, out, image, gp, gb};
  // The last frame's stripe goes back to the bars under it.
  const uint32_t sx = StripeX(r, previous);
  for (uint32_t y = r.height / 4; y < r.height * 3 / 4; ++y) p.SpanFrom(y, sx, sx + kStripe, bars->data());
  DrawMoving(r, count, p);
}

bool ZAVSimPicture::ReadCounter(const ZAVSimRaster& r, const uint8_t* pic, uint64_t bytes, uint32_t* count) {
  if (!pic || !count) return false;
  uint32_t gp, gb;
  if (!Group(r.pixelFormat, &gp, &gb) || BlockWidth(r.width) == 0 || r.height < 64) {
    if (bytes < 8) return false;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(pic[i]) << (8 * i);
    *count = static_cast<uint32_t>(v);
    return true;
  }
  const uint32_t bw = BlockWidth(r.width);
  const uint64_t row = static_cast<uint64_t>(kBarcodeLines / 2) * r.rowBytes;
  auto bit = [&](uint32_t block, bool* ok) {
    const uint32_t x = (block * bw + bw / 2) / gp;
    const uint64_t at = row + static_cast<uint64_t>(x) * gb;
    if (at + gb > bytes) {
      *ok = false;
      return 0u;
    }
    return Luma(r.pixelFormat, pic + at) > 128 ? 1u : 0u;
  };
  bool ok = true;
  if (bit(0, &ok) != 0 || bit(1, &ok) != 1 || !ok) return false;
  uint32_t v = 0;
  for (uint32_t i = 0; i < 32; ++i) v = (v << 1) | bit(i + 2, &ok);
  if (!ok) return false;
  *count = v;
  return true;
}
