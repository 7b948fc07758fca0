// Codec module base: dispatch, key bookkeeping, dialog routing and the
// image description shared by every codec.
#include "media/processing/codecs/RynCodec.h"

#include "media/core/RynDataControl.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"

#include <cstring>

namespace {

// Shifting the bytes out fixes the order whatever the host's own is: 0x0102 is stored as 02 01.
// Bits above the low 16 are dropped.
void putLe16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Most significant byte first, so 16 becomes 00 00 00 10.
void putBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// Keys the base carries from source to target after a successful hook, in
// the order they are copied.
const int kCarriedKeys[] = {RynDataVideoImage::kWidth,       RynDataVideoImage::kHeight,
                            RynDataVideoImage::kFrameNumber, RynDataVideoImage::kTimeCode,
                            RynDataVideoImage::kFrameRate,   RynDataVideoImage::kPixelAspect,
                            RynDataVideoImage::kBottomUp,    RynDataVideoImage::kFieldMode,
                            RynDataVideoImage::kCaptureTime, RynDataVideoImage::kDropFrame};

} // namespace

RynCodec::RynCodec()
{
    SetName("RynCodec");
}

RynCodec::~RynCodec()
{
    Message("Close: %s\n", m_typeName);
}

// Routes by the record's type name to one of two internal records, media or codec features; null
// and other types are refused.
int RynCodec::Query(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    if (data->IsName("RynDataMedia"))
        return m_media.Query(data);
    if (data->IsName("RynDataCodecFeatures"))
        return m_features.Query(data);
    return kRynNotSupported;
}

// Only the media record can be set from outside. The feature table is filled through AddFeatureRow
// and SetAboutText.
int RynCodec::Set(RynData* data)
{
    if (data && data->IsName("RynDataMedia"))
        return m_media.Set(data);
    return kRynNotSupported;
}

// Handles only control records; other data, null included, goes on to RynLib::Write.
int RynCodec::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataControl"))
        return RynLib::Write(data);
    int64_t command = 0;
    int64_t value = 0;
    int64_t window = 0;
    data->QueryType64(RynDataControl::kCommand, &command);
    data->QueryType64(RynDataControl::kArgument2, &value);
    // The window value travels under the kSpeed key of the control record.
    data->QueryType64(RynDataControl::kSpeed, &window);
    if (command != kCommandConfigure && command != kCommandAbout)
        return kRynNotSupported;
    // Both values are split into 32-bit halves for the dialog hooks, low half first:
    // 0x0000000100000002 gives 2 and 1. Going unsigned first keeps the sign bit from spreading in
    // the right shift.
    const uint64_t v = static_cast<uint64_t>(value);
    const uint64_t w = static_cast<uint64_t>(window);
    return ShowDialog(uint32_t(v), uint32_t(v >> 32), uint32_t(w), uint32_t(w >> 32),
                      command == kCommandConfigure ? 1 : 0);
}

// Picks the direction, runs the hook, then fixes up the target's keys. On a non-zero hook result
// it returns at once, and the base carries no keys over.
int RynCodec::Do(RynData* source, RynData* target)
{
    if (!source || !target || !source->IsName("RynDataVideoImage") || !target->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    int64_t fourcc = 0;
    source->QueryType64(RynDataVideoImage::kPixelFormat, &fourcc);
    // The source's pixel format alone decides: media type 1 goes to Compress, anything else to
    // Decompress. The target's format is not consulted.
    const bool compress = RynFourcc(static_cast<uint32_t>(fourcc)).GetMediaType() == 1;
    // Reset before each hook, so a hook that sets it affects this call only. When set, key 7 is
    // left out of the copy below and keeps the hook's value.
    m_keepHookOrientation = false;
    const int result = compress ? Compress(source, target) : Decompress(source, target);
    if (result != 0)
        return result;
    // The hook may have set some of these; the source's values win, so
    // raster, field order, orientation and timing always follow the source.
    for (int key : kCarriedKeys)
        if (key != 7 || !m_keepHookOrientation)
            target->CopyKeyFrom(source, key);
    // The pixel aspect is also carried over as a rectangle, but only when the source can supply it
    // in that form.
    RynRect aspect;
    if (source->QueryTypeRect(RynDataVideoImage::kPixelAspect, &aspect) == 0)
        target->SetTypeRect(RynDataVideoImage::kPixelAspect, aspect);
    // Compressed data has no fixed row length, so this replaces any value the hook left.
    if (compress)
        target->SetType64(RynDataVideoImage::kRowBytes, 0);
    return result;
}

// A codec overrides the directions it supports; the other keeps this refusal, which Do hands back
// to its caller.
int RynCodec::Compress(RynData*, RynData*) { return kRynNotSupported; }
int RynCodec::Decompress(RynData*, RynData*) { return kRynNotSupported; }
int RynCodec::Configure(uint32_t, uint32_t, uint32_t, uint32_t) { return 3; }
int RynCodec::About(uint32_t, uint32_t, uint32_t, uint32_t) { return 3; }

int RynCodec::ShowDialog(uint32_t valueLow, uint32_t valueHigh, uint32_t windowLow, uint32_t windowHigh,
                         int configure)
{
    if (configure)
        return Configure(valueLow, valueHigh, windowLow, windowHigh);
    return About(valueLow, valueHigh, windowLow, windowHigh);
}

// Lays out a QuickTime image description: the header at 0 to 85, a "pasp" atom at 86 to 101 and a
// "fiel" atom at 102 to 111, then optional terminator bytes. With a null output it writes nothing
// and returns the size needed, so a caller can measure first and then allocate. sizeValue is
// stored as given and is not checked against that size.
int RynCodec::WriteImageDescription(uint8_t* output, uint32_t sizeValue, uint32_t vendor, const char* name,
                                    uint32_t codecType, int width, int height, uint32_t hSpacing,
                                    uint32_t vSpacing, int fieldOrder, uint32_t temporalQuality,
                                    uint32_t spatialQuality, int depth, int terminator)
{
    const int size = terminator ? kDescriptionSizeTerminated : kDescriptionSize;
    if (!output)
        return size;
    uint8_t* p = output;
    // Must come first: the fields not written below, and the terminator, rely on these zeros.
    std::memset(p, 0, size_t(size));
    // The 86-byte header is in the processor's order.
    putLe32(p + 0, sizeValue);
    putLe32(p + 4, codecType);
    putLe16(p + 16, 1);   // version
    putLe16(p + 18, 1);   // revision level
    putLe32(p + 20, vendor);
    putLe32(p + 24, temporalQuality);
    putLe32(p + 28, spatialQuality);
    putLe16(p + 32, uint32_t(width));
    putLe16(p + 34, uint32_t(height));
    putLe32(p + 36, 0x00480000);   // 72 dpi, 16.16 fixed point
    putLe32(p + 40, 0x00480000);
    putLe16(p + 48, 1);            // frame count
    if (name) {
        // A length byte at 50 and up to 31 characters at 51 to 81. A name of 32 or more characters
        // is not shortened; the field stays empty.
        const size_t n = std::strlen(name);
        if (n < 32) {
            p[50] = uint8_t(n);
            std::memcpy(p + 51, name, n);
        }
    }
    putLe16(p + 82, uint32_t(depth));
    putLe16(p + 84, 0xFFFF);   // no colour table
    // The extension atoms are big-endian.
    putBe32(p + 86, 16);
    // The atom's size of 16 counts itself, this type and the two 4-byte spacings.
    std::memcpy(p + 90, "pasp", 4);
    putBe32(p + 94, hSpacing);
    putBe32(p + 98, vSpacing);
    putBe32(p + 102, 10);
    // Here the size is 10: 4 for itself, 4 for the type and 2 for the bytes below.
    std::memcpy(p + 106, "fiel", 4);
    // Field order 1 writes the bytes 2, 14 and order 2 writes 2, 9; any other value counts as
    // progressive and writes 1, 0.
    const bool interlaced = fieldOrder == 1 || fieldOrder == 2;
    p[110] = interlaced ? 2 : 1;
    p[111] = fieldOrder == 1 ? 14 : fieldOrder == 2 ? 9 : 0;
    return size;   // the terminator bytes are already zero
}

int RynCodec::ImageDescriptionSize(int terminator)
{
    // The null output makes the writer return its size without touching memory, so both agree on
    // one figure.
    return WriteImageDescription(nullptr, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, terminator);
}

// Appends one row and returns its index. The index is read once, before any write, so that all the
// keys land in the same row; in an empty table it is 0.
unsigned RynCodec::AddFeatureRow(const FeatureRow& row)
{
    const unsigned i = FeatureRowCount();
    m_features.SetType64N(RynDataCodecFeatures::kInputCode, row.input, i);
    m_features.SetType64N(RynDataCodecFeatures::kOutputCode, row.output, i);
    m_features.SetType64N(RynDataCodecFeatures::kMaxWidth, row.width, i);
    m_features.SetType64N(RynDataCodecFeatures::kMaxHeight, row.height, i);
    m_features.SetType64N(RynDataCodecFeatures::kDisplayWidth, row.displayWidth, i);
    m_features.SetType64N(RynDataCodecFeatures::kDisplayHeight, row.displayHeight, i);
    m_features.SetType64N(RynDataCodecFeatures::kFieldOrder, row.fieldOrder, i);
    const RynPath name(row.name);
    m_features.SetTypePathN(RynDataCodecFeatures::kDisplayName, &name, i);
    m_features.SetType64N(RynDataCodecFeatures::kDirection, row.direction, i);
    m_features.SetType64N(RynDataCodecFeatures::kConfigDialog, row.hasConfigure ? 1 : 0, i);
    m_features.SetType64N(RynDataCodecFeatures::kAboutBox, row.hasAbout ? 1 : 0, i);
    m_features.SetType64N(RynDataCodecFeatures::kValue12, row.id12, i);
    m_features.SetType64N(RynDataCodecFeatures::kValue13, row.id13, i);
    const RynPath family(row.family);
    m_features.SetTypePathN(RynDataCodecFeatures::kFamily, &family, i);
    return i;
}

// The text is held once per codec, at index 0, however many feature rows there are.
void RynCodec::SetAboutText(const char* text)
{
    const RynPath t(text);
    m_features.SetTypePathN(RynDataCodecFeatures::kText, &t, 0);
}

unsigned RynCodec::FeatureRowCount()
{
    // Stays 0 if the query supplies no row count, which makes the first added row number 0.
    int64_t n = 0;
    m_features.QueryType64(RynDataCodecFeatures::kRows, &n);
    return static_cast<unsigned>(n);
}

// A failed lookup also gives 0, so callers cannot tell a missing value from a stored 0.
int64_t RynCodec::FeatureValue(unsigned row, int key)
{
    int64_t v = 0;
    if (m_features.QueryType64N(key, &v, row) != 0)
        return 0;
    return v;
}
