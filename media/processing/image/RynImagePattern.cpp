// The pattern generator: the offered list, and drawing each pattern kind.
#include "media/processing/image/RynImagePattern.h"

#include "base/common/ZAVTestPatternGen.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/ImageFrame.h"
#include "media/processing/image/RynGraphics.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The parameter is a reference to five chars, so a literal must have exactly four characters plus
// its terminator; a code of any other length does not compile.
constexpr uint32_t F(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

// The base generator's pixel format number of 10-bit 4:2:2 ('v210').
constexpr int32_t kGeneratorV210 = 1;

using JaehneFn = int (*)(uint8_t*, int, DynlibIppSize);
using RampFn = int (*)(uint8_t*, int, DynlibIppSize, float, float, int);

}  // namespace

// Open offers the rows in this order and Read looks a row up by its pattern number, first match
// winning, so the numbers must stay unique. A new row also needs a branch in Read that draws its
// number, and kTableSize must grow with it: a size larger than the list would leave zeroed rows
// with a null name.
const RynImagePattern::TableRow RynImagePattern::kTable[kTableSize] = {
    {F("BGRA"), 16, "Solid Colored Matte", {0, 0, 1, 1, 0}, false, false, false},
    {F("BGRA"), 17, "Black", {0, 0, 1, 1, 0}, false, false, true},
    {F("v210"), 0, "Color Bars 100", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 1, "Color Bars 75", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 2, "Ramp", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 3, "Multi Burst", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 4, "Line Sweep", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 5, "Check Field", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 6, "FlatField", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 7, "MultiPattern", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 8, "Black", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 9, "White", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 10, "Border", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 11, "Linear Ramp", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 12, "Slant Ramp", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 13, "Zone Plate", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 14, "Color Quadrant", {0, 0, 0, 0, 0}, true, false, false},
    {F("v210"), 15, "Color Quadrant Border", {0, 0, 0, 0, 0}, true, false, false},
    {F("BGRA"), 22, "Jaehne", {0, 0, 0, 0, 0}, false, true, false},
    {F("BGRA"), 23, "Ramp", {1, 1, 0, 0, 0}, false, true, false},
};

// Width and height pairs. Open makes one offer per pair for each row marked allRasters, so adding
// a raster adds sixteen offers with the present table.
const uint32_t RynImagePattern::kRasters[kRasterCount][2] = {
    {1920, 1080}, {2048, 1080}, {1280, 720}, {720, 486}, {720, 576}, {2048, 1556}, {3840, 2160},
};

RynImagePattern::RynImagePattern()
{
    wantsPrimitives = true;
    SetName("RynImagePattern");
}

// Requests are routed by the record's type name. The offered list can be read here but not
// written: Set has no branch for it, so Open alone fills it.
int RynImagePattern::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataPattern"))
        return request.Query(data);
    if (data->IsName("RynDataVideoImagePatternFeatures"))
        return offered.Query(data);
    if (data->IsName("RynDataMedia"))
        return media.Query(data);
    return kRynNotSupported;
}

// The pattern request and the media description are stored independently and in either order;
// nothing is checked until Read combines them.
int RynImagePattern::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataPattern"))
        return request.Set(data);
    if (data->IsName("RynDataMedia"))
        return media.Set(data);
    return kRynNotSupported;
}

int RynImagePattern::Open()
{
    const int result = RynImage::Open();
    // The index runs on across rows and rasters, so the offers are numbered without gaps even when
    // primitive rows are skipped. Sixteen rows times seven rasters plus the four single rows give
    // 116 offers with the primitives, 114 without them.
    unsigned index = 0;
    for (const TableRow& row : kTable) {
        if (row.primitive && !primitives)
            continue;
        const int rasters = row.allRasters ? kRasterCount : 1;
        for (int r = 0; r < rasters; ++r, ++index) {
            const RynPath name(row.name);
            offered.SetType64N(RynDataVideoImagePatternFeatures::kFormat, row.format, index);
            offered.SetType64N(RynDataVideoImagePatternFeatures::kPattern, row.pattern, index);
            offered.SetTypePathN(RynDataVideoImagePatternFeatures::kName, &name, index);
            // The five flags land on keys 6 to 10 of the offer, in the order of the table's
            // braces.
            for (int f = 0; f < 5; ++f)
                offered.SetType64N(6 + f, row.flags[f], index);
            offered.SetType64N(RynDataVideoImagePatternFeatures::kWidth, row.allRasters ? kRasters[r][0] : 0, index);
            offered.SetType64N(RynDataVideoImagePatternFeatures::kHeight, row.allRasters ? kRasters[r][1] : 0, index);
        }
    }
    media.SetType64(RynDataMedia::kFlag16, 1);
    // The offers above are filled whatever the base class returned; only the open state depends on
    // its success.
    if (result == 0)
        m_open = true;
    return result;
}

int RynImagePattern::Close()
{
    DropPrimitives();
    Message("Close: %s\n", TypeName());
    m_open = false;
    return kRynOk;
}

bool RynImagePattern::IsOpen() const
{
    return m_open;
}

// Finds the table row for the requested number, settles the pixel format, sizes the image, and
// then draws by number range: the generator, a matte fill or a primitive. The size comes from the
// media description, not from the request.
int RynImagePattern::Read(RynData* image)
{
    if (!image || !image->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    const int32_t id = static_cast<int32_t>(request.Get64(RynDataPattern::kPattern));
    const RynColor first = request.GetColor(RynDataPattern::kColor1);
    const int64_t p1 = request.Get64(RynDataPattern::kParam1), p2 = request.Get64(RynDataPattern::kParam2);
    // Negative sizes count as zero. An empty raster is no error: the image is still described, and
    // Read then returns before any drawing.
    const int64_t width = std::max<int64_t>(media.Get64(RynDataMedia::kWidth), 0);
    const int64_t height = std::max<int64_t>(media.Get64(RynDataMedia::kHeight), 0);
    const uint32_t mediaCode = static_cast<uint32_t>(media.Get64(RynDataMedia::kVideoCode));

    const TableRow* row = nullptr;
    for (const TableRow& r : kTable) {
        if (r.pattern == id) {
            row = &r;
            break;
        }
    }
    if (!row)
        return kRynNotSupported;
    // Only a row marked mediaFormat, at present Black with number 17, follows the media
    // description's format. A media code of 0 means none was given and falls back to the row's own
    // BGRA.
    const uint32_t code = (row->mediaFormat && mediaCode != 0) ? mediaCode : row->format;
    image->SetType64(RynDataVideoImage::kPixelFormat, code);
    if (row->primitive && !primitives)
        return kRynNotSupported;

    const RynFourcc format(code);
    const uint32_t rowBytes = format.GetLineBytes(static_cast<unsigned>(width));
    // An image that refuses the size keeps its old buffer: draw nothing.
    if (!imageframe::SizeBuffer(image, int64_t(rowBytes) * height))
        return kRynNoMemory;
    // Line length and size are written only once the buffer has taken the size, so that they
    // describe memory that exists.
    image->SetType64(RynDataVideoImage::kRowBytes, rowBytes);
    image->SetType64(RynDataVideoImage::kWidth, width);
    image->SetType64(RynDataVideoImage::kHeight, height);
    uint8_t* pixels = imageframe::Address(image);
    if (!pixels || width == 0 || height == 0)
        return kRynOk;

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (id >= 0 && id <= 15) {
        ZAVTestPatternGen generator;
        std::vector<uint8_t> frame;
        if (!generator.DrawTestPattern(id, w, h, kGeneratorV210, frame))
            return kRynNotSupported;
        // Copy line by line: the generator pads its rows to 48 pixels,
        // which differs from our row length at some widths.
        const size_t genRow = h > 0 ? frame.size() / size_t(h) : 0;
        // The shorter of both row lengths is copied, so neither the generator's frame nor the
        // image is overrun. An empty frame gives 0 and the loop copies nothing.
        const size_t n = std::min<size_t>(genRow, rowBytes);
        for (int y = 0; y < h && n > 0; ++y)
            std::memcpy(pixels + size_t(y) * rowBytes, frame.data() + size_t(y) * genRow, n);
        return kRynOk;
    }
    if (id == 16 || id == 17) {
        RynGraphics graphics;
        graphics.SetTarget(pixels, w, h, rowBytes, code);
        if (id == 16) {
            graphics.fillColor = first;
        } else {
            RynColor black;
            black.SetValues(0, 0, 0, 255, 0);
            graphics.fillColor = black;
        }
        graphics.FillRect(RynRect(0, 0, w, h));
        return kRynOk;
    }
    if (id == 22) {
        // The library hands out entry points as plain integers, so the address is cast to the
        // matching signature. A null entry is caught before the call and reported like a failing
        // one.
        auto fn = reinterpret_cast<JaehneFn>(
            static_cast<uintptr_t>(primitives->GetEntry(DynlibIpp::kImageJaehne_8u_AC4R)));
        return (fn && fn(pixels, int(rowBytes), {w, h}) == 0) ? kRynOk : kRynLibraryFailure;
    }
    if (id == 23) {
        auto fn =
            reinterpret_cast<RampFn>(static_cast<uintptr_t>(primitives->GetEntry(DynlibIpp::kImageRamp_8u_AC4R)));
        // The first parameter is a percentage of the width and is divided as an integer: 33 at
        // width 1280 gives 42240 / 100 = 422. The second is in hundredths, so 250 becomes a slope
        // of 2.5.
        const float offset = static_cast<float>(p1 * width / 100);
        const float slope = static_cast<float>(p2) / 100.0f;
        return (fn && fn(pixels, int(rowBytes), {w, h}, offset, slope, 0) == 0) ? kRynOk : kRynLibraryFailure;
    }
    // Reached only by a table row whose number none of the branches above draws.
    return kRynNotSupported;
}
