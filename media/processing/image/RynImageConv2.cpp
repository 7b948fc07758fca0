// The converter module over the exported row converters: table look-up by
// source code, target code and height, then one parallel pass over the rows.
#include "media/processing/image/RynImageConv2.h"

#include "base/common/ZAVTime.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/converters/ConverterRegistry.h"
#include "media/processing/image/ImageFrame.h"

namespace {

// Converts a frame by finding one row converter for its pair of formats and running it over all
// rows. Open sorts the static table into groups by source code, FindEntry searches those groups,
// and Do checks the buffers against the converter's registered row formats before it touches the
// target. Until Open has filled the groups FindEntry finds nothing, and Do answers 3. There is no
// path through an intermediate format.
constexpr uint32_t F(const char (&s)[5])
{
    return RynFourcc::Code(s);
}

// The registry's row formats of a converter, found by its address.
const zavconv::ConverterInfo* InfoOf(SSE_RowConverter fn)
{
    int count = 0;
    const zavconv::ConverterInfo* all = zavconv::AllConverters(count);
    for (int i = 0; i < count; ++i) {
        if (all[i].fn == fn)
            return &all[i];
    }
    return nullptr;
}

}  // namespace

// Where the colour matrix matters a pair has two rows, 0 and 1, whose height ranges do not
// overlap, so their order is free. Conversions that stay within RGB or within YCbCr need no matrix
// and have a single row with 2. A new row also means raising kTableSize.
const ConverterEntry RynImageConv2::kTable[kTableSize] = {
    {SSE_BGRA8_To_ARGB8, F("BGRA"), F("ARGB"), 2},
    {SSE_BGRA8_To_RGBA8, F("BGRA"), F("RGBA"), 2},
    {SSE_ARGB8_To_BGRA8, F("ARGB"), F("BGRA"), 2},
    {SSE_ARGB8_To_RGBA8, F("ARGB"), F("RGBA"), 2},
    {SSE_RGBA8_To_BGRA8, F("RGBA"), F("BGRA"), 2},
    {SSE_RGBA8_To_ARGB8, F("RGBA"), F("ARGB"), 2},
    {SSE_CbYCrY8_To_v210, F("2vuy"), F("v210"), 2},
    {SSE_CbYCrY8_601_To_BGRA8, F("2vuy"), F("BGRA"), 0},
    {SSE_CbYCrY8_709_To_BGRA8, F("2vuy"), F("BGRA"), 1},
    {SSE_v210_601_To_BGRA8, F("v210"), F("BGRA"), 0},
    {SSE_v210_709_To_BGRA8, F("v210"), F("BGRA"), 1},
    {SSE_v210_601_To_RGBA8, F("v210"), F("RGBA"), 0},
    {SSE_v210_709_To_RGBA8, F("v210"), F("RGBA"), 1},
    {SSE_v210_601_To_ARGB8, F("v210"), F("ARGB"), 0},
    {SSE_v210_709_To_ARGB8, F("v210"), F("ARGB"), 1},
    {SSE_BGRA8_To_CbYCrY8_601, F("BGRA"), F("2vuy"), 0},
    {SSE_BGRA8_To_CbYCrY8_709, F("BGRA"), F("2vuy"), 1},
    {SSE_ARGB8_To_CbYCrY8_601, F("ARGB"), F("2vuy"), 0},
    {SSE_ARGB8_To_CbYCrY8_709, F("ARGB"), F("2vuy"), 1},
    {SSE_RGBA8_To_CbYCrY8_601, F("RGBA"), F("2vuy"), 0},
    {SSE_RGBA8_To_CbYCrY8_709, F("RGBA"), F("2vuy"), 1},
    {SSE_BGRA8_To_v210_601, F("BGRA"), F("v210"), 0},
    {SSE_BGRA8_To_v210_709, F("BGRA"), F("v210"), 1},
    {SSE_ARGB8_To_v210_601, F("ARGB"), F("v210"), 0},
    {SSE_ARGB8_To_v210_709, F("ARGB"), F("v210"), 1},
    {SSE_RGBA8_To_v210_601, F("RGBA"), F("v210"), 0},
    {SSE_RGBA8_To_v210_709, F("RGBA"), F("v210"), 1},
    {SSE_BGRA8_To_DPX_BE, F("BGRA"), F("R10k"), 2},
    {SSE_ARGB8_To_DPX_BE, F("ARGB"), F("R10k"), 2},
    {SSE_RGBA8_To_DPX_BE, F("RGBA"), F("R10k"), 2},
    {SSE_B64A_To_v210_601, F("B64A"), F("v210"), 0},
    {SSE_B64A_To_v210_709, F("B64A"), F("v210"), 1},
    {SSE_A64B_To_v210_601, F("A64B"), F("v210"), 0},
    {SSE_A64B_To_v210_709, F("A64B"), F("v210"), 1},
    {SSE_B64A_To_CbYCrY8_601, F("B64A"), F("2vuy"), 0},
    {SSE_B64A_To_CbYCrY8_709, F("B64A"), F("2vuy"), 1},
    {SSE_A64B_To_CbYCrY8_601, F("A64B"), F("2vuy"), 0},
    {SSE_A64B_To_CbYCrY8_709, F("A64B"), F("2vuy"), 1},
    {SSE_B64A_To_DPX_BE, F("B64A"), F("R10k"), 2},
    {SSE_A64B_To_DPX_BE, F("A64B"), F("R10k"), 2},
    {SSE_B64A_To_ARGB8, F("B64A"), F("ARGB"), 2},
    {SSE_B64A_To_RGBA8, F("B64A"), F("RGBA"), 2},
    {SSE_B64A_To_BGRA8, F("B64A"), F("BGRA"), 2},
    {SSE_A64B_To_ARGB8, F("A64B"), F("ARGB"), 2},
    {SSE_A64B_To_RGBA8, F("A64B"), F("RGBA"), 2},
    {SSE_A64B_To_BGRA8, F("A64B"), F("BGRA"), 2},
    {SSE_BGRF_To_v210_601, F("BGRF"), F("v210"), 0},
    {SSE_BGRF_To_v210_709, F("BGRF"), F("v210"), 1},
    {SSE_FRGB_To_v210_601, F("FRGB"), F("v210"), 0},
    {SSE_FRGB_To_v210_709, F("FRGB"), F("v210"), 1},
    {SSE_BGRF_To_CbYCrY8_601, F("BGRF"), F("2vuy"), 0},
    {SSE_BGRF_To_CbYCrY8_709, F("BGRF"), F("2vuy"), 1},
    {SSE_FRGB_To_CbYCrY8_601, F("FRGB"), F("2vuy"), 0},
    {SSE_FRGB_To_CbYCrY8_709, F("FRGB"), F("2vuy"), 1},
    {SSE_BGRF_To_DPX_BE, F("BGRF"), F("R10k"), 2},
    {SSE_FRGB_To_DPX_BE, F("FRGB"), F("R10k"), 2},
    {SSE_BGRF_To_ARGB8, F("BGRF"), F("ARGB"), 2},
    {SSE_BGRF_To_RGBA8, F("BGRF"), F("RGBA"), 2},
    {SSE_BGRF_To_BGRA8, F("BGRF"), F("BGRA"), 2},
    {SSE_FRGB_To_ARGB8, F("FRGB"), F("ARGB"), 2},
    {SSE_FRGB_To_RGBA8, F("FRGB"), F("RGBA"), 2},
    {SSE_FRGB_To_BGRA8, F("FRGB"), F("BGRA"), 2},
};

// The module owns the group list, which stays empty until Open. wantsPrimitives keeps its false
// default, so the base Open loads no library.
RynImageConv2::RynImageConv2() : converterGroups(new std::vector<std::vector<ConverterEntry>>) {}

RynImageConv2::~RynImageConv2()
{
    delete converterGroups;
}

int RynImageConv2::Open()
{
    const int result = RynImage::Open();
    // Filled groups mean an earlier Open did this work; adding the rows again would duplicate each
    // entry.
    if (!converterGroups->empty())
        return result;
    for (const ConverterEntry& row : kTable) {
        std::vector<ConverterEntry>* group = nullptr;
        // The group is looked up afresh for each row, because adding a group can move the others
        // in memory and leave an older pointer dangling. front() is valid since a group is created
        // with its first row in it.
        for (auto& g : *converterGroups) {
            if (g.front().source == row.source) {
                group = &g;
                break;
            }
        }
        if (group)
            group->push_back(row);
        else
            converterGroups->push_back({row});
    }
    // False on a processor without SSE3; the scalar kernels serve then.
    SSE_Initialize();
    return result;
}

int RynImageConv2::Close()
{
    // The groups stay filled, so FindEntry still answers after Close and a later Open skips the
    // building.
    return RynImage::Close();
}

int RynImageConv2::Query(RynData*)
{
    return kRynNotSupported;
}

int RynImageConv2::Set(RynData*)
{
    return kRynNotSupported;
}

int RynImageConv2::Read(RynData*)
{
    return kRynNotSupported;
}

int RynImageConv2::Write(RynData* data)
{
    // Goes straight to RynLib, as RynImage has no Write of its own, unlike the three calls above,
    // which are refused.
    return RynLib::Write(data);
}

// Returns the first entry that fits the codes and the height. Codes are compared as given, without
// GetCanonical, so an alias of a listed format finds nothing. The pointer refers into
// converterGroups and lives as long as the module leaves them unchanged.
const ConverterEntry* RynImageConv2::FindEntry(uint32_t source, uint32_t target, int64_t height) const
{
    for (const auto& group : *converterGroups) {
        if (group.front().source != source)
            continue;
        for (const ConverterEntry& e : group) {
            if (e.target != target || !e.convert)
                continue;
            // The two height tests split at 576 lines, and 576 itself belongs to BT.601: 'v210' to
            // 'BGRA' takes the 601 converter at 576 lines and the 709 one at 720. Any other matrix
            // value passes both tests.
            if (e.matrix == 0 && height > 576)
                continue;
            if (e.matrix == 1 && height <= 576)
                continue;
            return &e;
        }
    }
    return nullptr;
}

int RynImageConv2::Do(RynData* source, RynData* target)
{
    // The clock is read only when performance logging is on. The refusals below return at once and
    // write no timing line.
    const bool timed = GetPerformance();
    const uint64_t start = timed ? ZAVTime::GetSystemMicroseconds() : 0;
    int result = 3;
    if (source && target && source->IsName("RynDataVideoImage") && target->IsName("RynDataVideoImage")) {
        const uint32_t srcCode = source->GetUInt(RynDataVideoImage::kPixelFormat);
        uint8_t* srcPixels = imageframe::Address(source);
        const int32_t srcRowBytes = source->GetInt(RynDataVideoImage::kRowBytes);
        const int32_t width = source->GetInt(RynDataVideoImage::kWidth);
        const int32_t height = source->GetInt(RynDataVideoImage::kHeight);
        const uint32_t dstCode = target->GetUInt(RynDataVideoImage::kPixelFormat);
        // The lookup comes before any size check, so an unlisted pair answers 3 even when the
        // source buffer is too short.
        const ConverterEntry* entry = FindEntry(srcCode, dstCode, height);
        if (entry) {
            const uint64_t used = source->GetUInt(RynDataVideoImage::kPixelBytes);
            if (used < static_cast<uint64_t>(static_cast<uint32_t>(height) * static_cast<uint32_t>(srcRowBytes)))
                return kRynNoMemory;
            // The target pitch comes from the format's own line size, which can include padding;
            // the test below makes sure that a converter row fits in it.
            const unsigned L = RynFourcc(dstCode).GetLineBytes(static_cast<unsigned>(width));
            const zavconv::ConverterInfo* info = InfoOf(entry->convert);
            // The converter reads and writes whole rows of its own formats:
            // rows shorter than that would be overrun, so refuse them here,
            // before the target changes.
            const bool empty = width <= 0 || height <= 0;
            // A 'BGRA' row of 1920 pixels takes 7680 bytes, so a source pitch of 7000 is refused.
            // A null source address is accepted for an empty image, which has no rows to read.
            if (!info || zavconv::RowBytes(info->src, width) > srcRowBytes ||
                zavconv::RowBytes(info->dst, width) > static_cast<int64_t>(L) || (!empty && !srcPixels))
                return kRynNoMemory;
            // From here on the target is modified: its pitch and geometry are set before
            // SizeBuffer, so they have changed even when the new size is refused.
            target->SetType64(RynDataVideoImage::kRowBytes, L);
            for (int key :
                 {RynDataVideoImage::kWidth, RynDataVideoImage::kHeight, RynDataVideoImage::kBottomUp,
                  RynDataVideoImage::kFieldMode, RynDataVideoImage::kFrameNumber, RynDataVideoImage::kTimeCode,
                  RynDataVideoImage::kFrameRate, RynDataVideoImage::kPixelAspect, RynDataVideoImage::kCaptureTime,
                  RynDataVideoImage::kDropFrame})
                target->CopyKeyFrom(source, key);
            if (!imageframe::SizeBuffer(target, static_cast<int64_t>(L) * height))
                return kRynNoMemory;
            // Fetched after SizeBuffer, so that it points at the resized buffer.
            uint8_t* dst = imageframe::Address(target);
            if (dst && !empty)
                SSE_Frame(entry->convert, dst, static_cast<int>(L), srcPixels, srcRowBytes, width, height);
            // An empty image also ends here with 0: the target has its geometry, and no converter
            // has run.
            result = 0;
        }
    }
    if (timed)
        LogPerformance("Do Performance:", static_cast<int64_t>(ZAVTime::GetSystemMicroseconds() - start), source);
    return result;
}
