// DNG camera raw reader and writer. The template is built once from a table
// of its directory entries. The reader refuses any directory, entry value or
// strip that does not lie inside the bytes it read or the file.
#include "media/formats/stills/RynFileDng.h"
#include "base/common/ZAVTimeBase.h"
#include "base/common/ZAVTimeCode.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Reads and writes raw sensor frames as little-endian TIFF files with one uncompressed strip. For
// writing, OpenWrite copies a constant template into m_header; Write works out time code and rate
// and has WriteFrame patch the header and send it ahead of the samples. For reading, OpenRead
// fills m_header from the file, ParseHeader collects the wanted entries into HeaderFields, and
// OpenRead checks them and records the result in m_media, m_stripOffset and m_stripByteCount. Read
// relies on those three.
constexpr uint32_t kC10s = RynFourcc::Code("C10s");
constexpr uint32_t kC10h = RynFourcc::Code("C10h");
constexpr uint32_t kC12s = RynFourcc::Code("C12s");
constexpr uint32_t kC16s = RynFourcc::Code("C16s");
constexpr uint32_t kUncompressed = 1;

const uint32_t kWriterCodes[] = {
    RynFourcc::Code("c023"), RynFourcc::Code("c024"), RynFourcc::Code("c025"), RynFourcc::Code("c029"),
    RynFourcc::Code("c030"), RynFourcc::Code("c050"), RynFourcc::Code("c059"), RynFourcc::Code("c060"),
    RynFourcc::Code("c119"), RynFourcc::Code("c120"), RynFourcc::Code("C023"), RynFourcc::Code("C024"),
    RynFourcc::Code("C025"), RynFourcc::Code("C029"), RynFourcc::Code("C030"), RynFourcc::Code("C050"),
    RynFourcc::Code("C059"), RynFourcc::Code("C060"), RynFourcc::Code("C119"), RynFourcc::Code("C120"),
};

// Patched places in the template.
constexpr uint32_t kWidthAt = 30, kHeightAt = 42, kBitsAt = 54, kStripOffsetAt = 102, kStripCountAt = 150;
// The patched places follow from the tables below. Entry i, counted from 0, has its value at 10 +
// 12 x i + 8, so the width (entry 1) lies at 30, the strip offset (entry 7) at 102 and the strip
// byte count (entry 11) at 150. The places on this line point into the data area. An entry
// inserted in kEntries moves them; the assertion below checks the number of entries, not these
// offsets.
constexpr uint32_t kCropSizeAt = 472, kActiveBottomAt = 656, kActiveRightAt = 660, kTimeCodesAt = 664,
                   kFrameRateAt = 672;

// One directory entry: a value that fits in four bytes is given in
// `inline_`, else the data-area offset and its values.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t inline_[4];    // SHORT or BYTE values kept in the entry (count of them)
    uint32_t dataOffset;    // 0 when the value is inline
};

// TIFF types: 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 10 SRATIONAL.
const Entry kEntries[] = {
    {254, 4, 1, {0}, 0},           {256, 4, 1, {3840}, 0},        {257, 4, 1, {2160}, 0},
    {258, 3, 1, {10}, 0},          {259, 3, 1, {1}, 0},           {262, 3, 1, {32803}, 0},
    {266, 3, 1, {1}, 0},           {273, 4, 1, {680}, 0},         {274, 3, 1, {1}, 0},
    {277, 3, 1, {1}, 0},           {278, 4, 1, {2160}, 0},        {279, 4, 1, {10368000}, 0},
    {284, 3, 1, {1}, 0},           {33421, 3, 2, {2, 2}, 0},      {33422, 1, 4, {1, 2, 0, 1}, 0},
    {37398, 1, 4, {0, 0, 0, 1}, 0}, {50706, 1, 4, {1, 2, 0, 0}, 0}, {50707, 1, 4, {1, 1, 0, 0}, 0},
    {50708, 2, 10, {0}, 446},      {50710, 1, 3, {0, 1, 2}, 0},   {50711, 3, 1, {1}, 0},
    {50713, 3, 2, {1, 1}, 0},      {50714, 5, 1, {0}, 456},       {50717, 3, 1, {1023}, 0},
    {50719, 4, 2, {0}, 464},       {50720, 4, 2, {0}, 472},       {50721, 10, 9, {0}, 480},
    {50722, 10, 9, {0}, 552},      {50728, 5, 3, {0}, 624},       {50733, 4, 1, {0}, 0},
    {50778, 3, 1, {17}, 0},        {50779, 3, 1, {21}, 0},        {50829, 4, 4, {0}, 648},
    {50941, 4, 1, {0}, 0},         {51043, 1, 8, {0}, 664},       {51044, 10, 1, {0}, 672},
};
// The directory starts at 8: 2 bytes of count, 36 x 12 of entries and 4 for the next-directory
// offset end at 446, where the data area begins. One more entry would run into it, so data
// offsets, patched places and the count written in TemplateBytes have to change with the table.
static_assert(sizeof kEntries / sizeof kEntries[0] == 36, "the template directory has 36 entries");

// Values of the data area, as 32-bit words at their offsets.
struct DataWords {
    uint32_t offset;
    // Signed because the matrices have negative numerators. Rationals lie as numerator,
    // denominator, so 12177, 10000 is 1.2177, and nine of them fill the 18 words.
    int32_t words[18];
    int count;
};
const DataWords kData[] = {
    {456, {0, 1}, 2},
    {464, {0, 0}, 2},
    {472, {3840, 2160}, 2},
    {480, {12177, 10000, -4611, 10000, 107, 10000, -3873, 10000, 13388, 10000, 420, 10000, 624, 10000, 2015, 10000, 6743,
           10000},
     18},
    {552, {20414, 10000, -5649, 10000, -3447, 10000, -9693, 10000, 18760, 10000, 416, 10000, 134, 10000, -1184, 10000,
           10154, 10000},
     18},
    {624, {1052110, 1000000, 1000000, 1000000, 918417, 1000000}, 6},
    {648, {0, 0, 2160, 3840}, 4},
    {664, {0x01020304, 0}, 2},
    {672, {1000, 30000}, 2},
};

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

struct TemplateBytes {
    uint8_t bytes[RynFileDng::kTemplateBytes] = {0};
    TemplateBytes()
    {
        bytes[0] = 'I';
        bytes[1] = 'I';
        Put16(bytes + 2, 42);
        Put32(bytes + 4, 8);
        Put16(bytes + 8, 36);
        uint32_t at = 10;
        for (const Entry& e : kEntries) {
            Put16(bytes + at, e.tag);
            Put16(bytes + at + 2, e.type);
            Put32(bytes + at + 4, e.count);
            uint8_t* value = bytes + at + 8;
            // Short values are packed from the left of the 4-byte field: two SHORTs 2, 2 become 02
            // 00 02 00. The last branch stores a single LONG, so a longer list of LONGs needs a
            // dataOffset.
            if (e.dataOffset != 0)
                Put32(value, e.dataOffset);
            else if (e.type == 1)
                for (uint32_t i = 0; i < e.count; ++i)
                    value[i] = static_cast<uint8_t>(e.inline_[i]);
            else if (e.type == 3)
                for (uint32_t i = 0; i < e.count; ++i)
                    Put16(value + 2 * i, e.inline_[i]);
            else
                Put32(value, e.inline_[0]);
            at += 12;
        }
        Put32(bytes + at, 0);   // no next directory
        // Ten bytes with the closing zero, as the count of tag 50708 says; they end at 456, where
        // the first record of kData starts.
        std::memcpy(bytes + 446, "ZAV Pelor", 10);
        for (const DataWords& d : kData)
            for (int i = 0; i < d.count; ++i)
                Put32(bytes + d.offset + 4 * i, static_cast<uint32_t>(d.words[i]));
    }
};

const TemplateBytes& TheTemplate()
{
    static const TemplateBytes t;
    return t;
}

// The sizes of TIFF types 1 to 15.
const uint32_t kTypeSizes[16] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 2, 8};

// Packs two digits into one byte, "29" becoming 2 x 16 + 9 = 0x29. A character that is no digit
// counts as 0, and a pair that runs past the end of the text gives 0.
uint8_t Bcd(const std::string& text, size_t at)
{
    if (at + 1 >= text.size())
        return 0;
    const int tens = text[at] >= '0' && text[at] <= '9' ? text[at] - '0' : 0;
    const int units = text[at + 1] >= '0' && text[at + 1] <= '9' ? text[at + 1] - '0' : 0;
    return static_cast<uint8_t>(tens * 16 + units);
}

// 30000/1001 is about 29.97003 and falls inside; 30 and 60000/1001 do not. A zero denominator,
// which a file can carry, counts as no drop rate.
bool IsNtscDropRate(int64_t numerator, int64_t denominator)
{
    if (denominator == 0)
        return false;
    const double rate = static_cast<double>(numerator) / static_cast<double>(denominator);
    return rate >= 29.97 && rate < 29.99;
}
} // namespace

const uint8_t* RynFileDng::Template() { return TheTemplate().bytes; }

RynFileDng::RynFileDng() : RynFileStill(kHeaderBytes), m_stripByteCount(0), m_stripOffset(0)
{
    SetName("RynFileDng");
    AddExtension("dng", "Pelor DNG File", 0x83, nullptr);
    AddToolkit("ZAV DNG File Parser");
    AddFourccs(true, "dng", kWriterCodes, static_cast<int>(sizeof kWriterCodes / sizeof kWriterCodes[0]));
}

RynFileDng::~RynFileDng() = default;

int RynFileDng::OpenWrite()
{
    if (!m_header)
        return 5;
    // Also clears what an earlier use left behind the template. WriteFrame patches single fields,
    // so without this copy the other entries would be missing.
    std::memset(m_header, 0, kHeaderBytes);
    std::memcpy(m_header, Template(), kTemplateBytes);
    return 0;
}

// Walks the first directory and copies the wanted values into fields, returning 0, or 5 for a
// header it cannot follow. Reads go by cursor->position, which ReadValue moves past the value it
// returns. Entries that are missing, or an empty directory, leave fields as the caller passed
// them, so 0 is no promise of a complete raster; OpenRead checks that.
int RynFileDng::ParseHeader(DngTiffCursor* cursor, HeaderFields* fields)
{
    if (!cursor || !fields || !cursor->data || cursor->size < 8)
        return 5;
    const uint8_t* d = cursor->data;
    cursor->byteOrder = 0;   // every value is read little-endian
    if (!((d[0] == 'I' && d[1] == 'I') || (d[0] == 'M' && d[1] == 'M')))
        return 5;
    cursor->position = 2;
    // Both byte-order marks pass the test above, but a big-endian file stores 42 as 00 2A, which
    // reads little-endian as 10752 and is refused here.
    if (cursor->ReadValue(3) != 42)
        return 5;
    const uint64_t directory = cursor->ReadValue(4);
    // The directory must lie wholly inside the bytes read.
    if (directory < 8 || directory + 2 > cursor->size)
        return 5;
    cursor->position = directory;
    const uint64_t count = cursor->ReadValue(3);
    if (count == 0)
        return 0;
    if (directory + 2 + count * 12 > cursor->size)
        return 5;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = directory + 2 + i * 12;
        cursor->position = entry;
        const uint32_t tag = cursor->ReadValue(3);
        const uint32_t type = cursor->ReadValue(3);
        const uint32_t n = cursor->ReadValue(4);
        if (tag == 0 && type == 0)
            return 5;
        // Unknown types are skipped and not refused, which also keeps the index into kTypeSizes
        // within its 16 elements.
        if (type < 1 || type > 15)
            continue;
        // Width, height, bits, compression, strip offset and strip byte count are plain TIFF tags;
        // 51043 and 51044 carry time code and frame rate. The time code entry counts when it holds
        // 8 values, one whole code.
        const bool wanted = tag == 256 || tag == 257 || tag == 258 || tag == 259 || tag == 273 || tag == 279 ||
                            (tag == 51043 && n == 8) || tag == 51044;
        if (!wanted)
            continue;
        // Size decides where the value is: two SHORTs take 4 bytes and sit in the entry itself,
        // while eight BYTEs do not fit and the entry holds their offset instead. The product is
        // formed in 64 bits because n comes from the file.
        const uint64_t bytes = static_cast<uint64_t>(n) * kTypeSizes[type];
        uint64_t valueAt = entry + 8;
        if (bytes > 4) {
            valueAt = cursor->ReadValue(4);
            // A value elsewhere must lie inside the bytes read.
            if (valueAt + bytes > cursor->size)
                return 5;
        }
        cursor->position = valueAt;
        switch (tag) {
        case 256: fields->width = cursor->ReadValue(type); break;
        case 257: fields->height = cursor->ReadValue(type); break;
        case 258: fields->bitsPerSample = cursor->ReadValue(type); break;
        case 259: fields->compression = cursor->ReadValue(type); break;
        case 273:
            // With several strips just the first offset and length are kept. OpenRead compares
            // that length with the whole raster, which is how such files are refused.
            if (n != 0)
                fields->stripOffset = cursor->ReadValue(type);
            break;
        case 279:
            if (n != 0)
                fields->stripByteCount = cursor->ReadValue(type);
            break;
        case 51043: {
            for (uint8_t& b : fields->timeCodeBytes)
                b = static_cast<uint8_t>(cursor->ReadValue(1));
            fields->hasTimeCodes = true;   // the text is built when the rate is known
            break;
        }
        case 51044:
            fields->rateNumerator = static_cast<int32_t>(cursor->ReadValue(4));
            fields->rateDenominator = static_cast<int32_t>(cursor->ReadValue(4));
            break;
        }
    }
    if (fields->hasTimeCodes) {
        // Binary-coded decimal, frames first and hours last. The masks drop flag bits above the
        // tens digit: a frame byte of 0x69 gives 6 & 3 = 2 and 9, frame 29. The separator comes
        // from the rate, not from a flag in the bytes, which is why this waits until the loop is
        // over.
        const uint8_t* tc = fields->timeCodeBytes;
        const char separator = IsNtscDropRate(fields->rateNumerator, fields->rateDenominator) ? ';' : ':';
        std::snprintf(fields->timeCode, sizeof fields->timeCode, "%d%d:%d%d:%d%d%c%d%d", (tc[3] >> 4) & 3, tc[3] & 15,
                      (tc[2] >> 4) & 7, tc[2] & 15, (tc[1] >> 4) & 7, tc[1] & 15, separator, (tc[0] >> 4) & 3,
                      tc[0] & 15);
    }
    return 0;
}

int RynFileDng::OpenRead()
{
    if (!m_header)
        return 5;
    std::memset(m_header, 0, kHeaderBytes);
    const int64_t fileSize = GetFileSize();
    // Small files keep their samples right behind the directory: parse
    // what there is.
    const uint64_t want = fileSize < static_cast<int64_t>(kHeaderBytes) ? static_cast<uint64_t>(fileSize > 0 ? fileSize : 0)
                                                                        : kHeaderBytes;
    // Eight bytes are the TIFF header, the least ParseHeader takes. The cursor gets the same
    // length, so the cleared rest of m_header is not mistaken for file data.
    if (want < 8 || Seek(true, 0) != 0 || !ReadBytes(m_header, want, 0))
        return 5;
    DngTiffCursor cursor;
    cursor.data = m_header;
    cursor.size = want;
    HeaderFields fields;
    const int parsed = ParseHeader(&cursor, &fields);
    if (parsed != 0)
        return parsed;
    // Without a raster or a strip inside the file there is nothing to read.
    if (fields.width == 0 || fields.height == 0 || fields.width > 65536 || fields.height > 65536 ||
        fields.stripByteCount == 0 || fields.stripOffset + fields.stripByteCount > static_cast<uint64_t>(fileSize))
        return 5;
    // Plain samples of 10, 12 or 16 bits in one strip that holds the whole
    // raster are what this reader hands on; anything else is refused here,
    // with its reason, rather than failing every frame read.
    const uint32_t bits = fields.bitsPerSample;
    if (fields.compression != kUncompressed || (bits != 10 && bits != 12 && bits != 16)) {
        Log("DNG with %u-bit samples under compression %u: only uncompressed 10-, 12- and 16-bit samples are read",
            bits, fields.compression);
        return 5;
    }

    ZAVTimeBase timeBase;
    if (fields.rateNumerator > 0 && fields.rateDenominator > 0)
        timeBase.SetFrameTime(fields.rateNumerator, fields.rateDenominator);
    else
        timeBase.SetToDefault();
    const int32_t rateId = timeBase.GetFrameRateId();
    uint32_t code = kC12s;
    // Two 12-bit samples share 3 bytes, so 3,840 pixels take 5,760. Below, four 10-bit samples
    // share 5 bytes, 4,800 for the same width, and 16-bit samples take 2 bytes each.
    int64_t lineBytes = static_cast<int64_t>(fields.width) * 12 / 8;
    int64_t perTimeCode = 1;
    if (bits == 16) {
        code = kC16s;
        lineBytes = static_cast<int64_t>(fields.width) * 2;
    } else if (bits == 10) {
        lineBytes = static_cast<int64_t>(fields.width) * 5 / 4;
        if (rateId <= 16) {
            code = kC10s;
            perTimeCode = rateId >= 12 ? 2 : 1;
        } else {
            code = kC10h;
            perTimeCode = 2;
            // Two frames share a time code here, so the time base is made to count time codes and
            // not frames: a scale of 60000 becomes 30000.
            timeBase.SetFrameTime(timeBase.GetFrameTimeScale() / 2, timeBase.GetFrameDuration());
        }
    }
    const uint64_t rasterBytes = static_cast<uint64_t>(lineBytes) * fields.height;
    // The lengths must match to the byte, since Read copies the strip straight into the image with
    // lineBytes as its pitch. At 3,840 x 2,160 and 10 bits that is 10,368,000.
    if (rasterBytes != fields.stripByteCount) {
        Log("DNG whose first strip holds %llu bytes of a %u x %u raster of %llu: only single-strip files are read",
            static_cast<unsigned long long>(fields.stripByteCount), fields.width, fields.height,
            static_cast<unsigned long long>(rasterBytes));
        return 5;
    }
    m_stripByteCount = fields.stripByteCount;
    m_stripOffset = fields.stripOffset;

    const std::string text = fields.timeCode[0] ? fields.timeCode : "00:00:00:00";
    // In hh:mm:ss;ff the character at 8 parts seconds from frames, and a semicolon there means
    // drop frame. ParseHeader puts one in at the 29.97 rate.
    const bool drop = text.size() > 8 && text[8] == ';';
    const ZAVTimeCode timeCode(text.c_str(), timeBase, drop, true);

    m_media.SetType64(RynDataMedia::kFrameCount, 1);
    m_media.SetType64(RynDataMedia::kCreationTime, 0);
    m_media.SetType64(RynDataMedia::kWidth, fields.width);
    m_media.SetType64(RynDataMedia::kHeight, fields.height);
    m_media.SetType64(RynDataMedia::kFirstTimeCode, timeCode.GetFrame());
    m_media.SetType64(RynDataMedia::kVideoCode, code);
    m_media.SetType64(RynDataMedia::kRowBytes, lineBytes);
    m_media.SetTypeTimeBase(RynDataMedia::kFrameRate, timeBase);
    m_media.SetType64(RynDataMedia::kFieldMode, 0);
    m_media.SetType64(RynDataMedia::kDropFrame, drop ? 1 : 0);
    m_media.SetType64(RynDataMedia::kRateMultiplier, perTimeCode);
    int numerator = 1, denominator = 1;
    if (!ZAVVideoFormat::GetPixelAspect(static_cast<int32_t>(fields.width), static_cast<int32_t>(fields.height),
                                        &numerator, &denominator, 0)) {
        numerator = 1;
        denominator = 1;
    }
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, numerator, denominator));
    return 0;
}

// Patches the template in m_header, then writes it and the samples from the current file position;
// returns 0 or 5. OpenWrite must have filled m_header, and the caller must have moved to the start
// of the file. width and height are half the sensor's: 1,920 x 1,080 describes 3,840 x 2,160
// samples.
int RynFileDng::WriteFrame(const void* samples, uint64_t size, int bitsPerSample, int width, int height,
                           const char* timeCode, int64_t rateNumerator, int64_t rateDenominator)
{
    if (!m_header)
        return 5;
    const uint32_t sensorWidth = static_cast<uint32_t>(width) * 2;
    const uint32_t sensorHeight = static_cast<uint32_t>(height) * 2;
    // Width and height each stand in three places, the image size, the crop size and the active
    // area, and these must agree or readers would crop the frame wrongly.
    Put32(m_header + kWidthAt, sensorWidth);
    Put32(m_header + kCropSizeAt, sensorWidth);
    Put32(m_header + kActiveRightAt, sensorWidth);
    Put32(m_header + kHeightAt, sensorHeight);
    Put32(m_header + kCropSizeAt + 4, sensorHeight);
    Put32(m_header + kActiveBottomAt, sensorHeight);
    Put32(m_header + kBitsAt, static_cast<uint32_t>(bitsPerSample));
    Put32(m_header + kStripOffsetAt, kHeaderBytes);
    // Worked out from the raster, in 64 bits before the division, and not from size, which may be
    // larger. Surplus bytes then lie behind the strip.
    Put32(m_header + kStripCountAt,
          static_cast<uint32_t>(static_cast<uint64_t>(sensorWidth) * sensorHeight * bitsPerSample / 8));
    Put32(m_header + kFrameRateAt, static_cast<uint32_t>(rateNumerator));
    Put32(m_header + kFrameRateAt + 4, static_cast<uint32_t>(rateDenominator));
    const std::string text = timeCode ? timeCode : "";
    // Text positions 9, 6, 3 and 0 are the frames, seconds, minutes and hours of hh:mm:ss:ff,
    // stored in that order. Text that is missing or too short gives zeros.
    uint8_t frames = Bcd(text, 9);
    // 0x40 is the drop-frame flag beside the tens digit: frame 29 is stored as 0x69.
    if (text.size() > 8 && text[8] == ';' && IsNtscDropRate(rateNumerator, rateDenominator))
        frames |= 0x40;
    m_header[kTimeCodesAt] = frames;
    m_header[kTimeCodesAt + 1] = Bcd(text, 6);
    m_header[kTimeCodesAt + 2] = Bcd(text, 3);
    m_header[kTimeCodesAt + 3] = Bcd(text, 0);
    if (!WriteBytes(m_header, kHeaderBytes, 0, false))
        return 5;
    return WriteBytes(const_cast<void*>(samples), size, 0, false) ? 0 : 5;
}

int RynFileDng::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage") || !m_open)
        return kRynNotSupported;
    int64_t width = 0, height = 0, size = 0, address = 0, drop = 0, perTimeCode = 0, frame = 0, start = 0;
    data->QueryType64(RynDataVideoImage::kWidth, &width);
    data->QueryType64(RynDataVideoImage::kHeight, &height);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &size);
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kDropFrame, &drop);
    data->QueryType64(RynDataVideoImage::kRateMultiplier, &perTimeCode);
    data->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &start);
    ZAVTimeBase timeBase;
    if (data->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &timeBase) != 0 || timeBase.GetFrameDuration() <= 0)
        timeBase.SetToDefault();
    // The header promises a whole sensor raster: a buffer short of it would
    // make a file no reader can take.
    const uint64_t stripBytes = static_cast<uint64_t>(width) * 2 * static_cast<uint64_t>(height) * 2 * 10 / 8;
    // A side of 32,768 doubles to 65,536, the largest OpenRead accepts. At 1,920 x 1,080 the
    // buffer must hold 10,368,000 bytes, the strip length WriteFrame will announce.
    if (address == 0 || width < 1 || height < 1 || width > 32768 || height > 32768 ||
        static_cast<uint64_t>(size) < stripBytes)
        return kRynNotSupported;
    // With two frames to a time code, frames 6 and 7 both count as 3, added to the first time code
    // in m_media.
    const int64_t count = (perTimeCode == 2 ? frame / 2 : frame) + start;
    std::string text;
    ZAVTimeCode(static_cast<uint32_t>(count)).QueryString(text, timeBase, drop != 0);
    // The image's time base counts time codes; with two frames to each, 30000/1001 goes into the
    // file as 60000/1001.
    const int64_t numerator = timeBase.GetFrameTimeScale() * (perTimeCode == 2 ? 2 : 1);
    if (Seek(true, 0) != 0)
        return kRynIoFailure;
    return WriteFrame(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), static_cast<uint64_t>(size), 10,
                      static_cast<int>(width), static_cast<int>(height), text.c_str(), numerator,
                      timeBase.GetFrameDuration());
}

int RynFileDng::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage") || !m_open)
        return kRynNotSupported;
    const int64_t frame = RestampImage(data);
    int64_t fieldMode = 0, lineBytes = 0, code = 0, width = 0, height = 0, start = 0, drop = 0, perTimeCode = 1;
    m_media.QueryType64(RynDataMedia::kFieldMode, &fieldMode);
    m_media.QueryType64(RynDataMedia::kRowBytes, &lineBytes);
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kWidth, &width);
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &start);
    m_media.QueryType64(RynDataMedia::kDropFrame, &drop);
    m_media.QueryType64(RynDataMedia::kRateMultiplier, &perTimeCode);
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    const int64_t size = lineBytes * height;
    data->SetType64(RynDataVideoImage::kFieldMode, fieldMode);
    data->SetType64(RynDataVideoImage::kRowBytes, lineBytes);
    data->SetType64(RynDataVideoImage::kPixelFormat, code);
    data->SetType64(RynDataVideoImage::kWidth, width);
    data->SetType64(RynDataVideoImage::kHeight, height);
    data->SetType64(RynDataVideoImage::kTimeCode, start + ((perTimeCode == 2 && (frame & 1)) ? 1 : 0));
    data->SetType64(RynDataVideoImage::kDropFrame, drop);
    data->SetType64(RynDataVideoImage::kRateMultiplier, perTimeCode);
    data->SetTypeTimeBase(RynDataVideoImage::kFrameRate, timeBase);
    // One strip holding exactly the raster is all this reader takes.
    if (size <= 0 || static_cast<uint64_t>(size) != m_stripByteCount)
        return kRynIoFailure;
    // Asks the image for memory, so the address is queried after this; a smaller size in return
    // means the request was refused.
    data->SetType64(RynDataVideoImage::kPixelBytes, size);
    int64_t address = 0, used = 0;
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &used);
    if (address == 0 || used < size)
        return kRynNotSupported;
    if (Seek(true, m_stripOffset) != 0)
        return kRynNotSupported;
    return ReadBytes(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), static_cast<uint64_t>(size), 0)
               ? kRynOk
               : kRynNotSupported;
}
