// DNxHD and DNxHR codec module: format table, coding hooks and the Avid
// image description.
#include "media/processing/codecs/RynCodecAvidDnx.h"

#include "base/system/ZAVAutoLock.h"
#include "media/core/RynCodecLocks.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/DynlibDnxHd.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Matches frames against a fixed table of DNxHD and DNxHR formats and hands them to a dynamically
// loaded Avid library. Open loads the library and publishes the table as feature rows; both coding
// hooks refuse to work until that has happened. Compress finds an encode row, encodes with its
// compression id and attaches an image description built from the same row. Decompress finds a
// decode row for the raster, then lets the description attached to the source override the id,
// size and field order. Coding and Close are kept apart by the codec locks, which do not belong to
// the object.
constexpr uint32_t F(const char (&s)[5]) { return RynFourcc::Code(s); }

// Field order 0 stands for progressive and 2 for interlaced; the description writer treats any
// nonzero value as interlaced.
struct Raster {
    int width, height, fieldOrder;
};
const Raster k720p{1280, 720, 0}, k1080i{1920, 1080, 2}, k1080p{1920, 1080, 0};
const Raster kHr[] = {{2048, 1080, 0}, {2048, 1556, 0}, {3840, 2160, 0}, {4096, 2160, 0}};

// Groups of the table: rows that differ only in raster and compression id.
struct Group {
    const char* name;
    uint32_t input, output;
    bool decode;
    std::vector<std::pair<Raster, int>> rasters;
};

// DNxHD ids depend on the raster, so each group names one id for 720p, 1080i and 1080p, in that
// order.
std::vector<std::pair<Raster, int>> hd3(int c720, int c1080i, int c1080p)
{
    return {{k720p, c720}, {k1080i, c1080i}, {k1080p, c1080p}};
}

// DNxHR uses one compression id for all rasters, so the id is simply repeated over the four sizes.
std::vector<std::pair<Raster, int>> hr(int cid)
{
    std::vector<std::pair<Raster, int>> v;
    for (const Raster& r : kHr)
        v.push_back({r, cid});
    return v;
}

std::vector<RynCodecAvidDnx::Format> BuildTable()
{
    // Group order is search order, since both hooks take the first matching row. Decoding
    // 1920x1080 progressive with no wanted format therefore yields v210 with id 1238. The FKN and
    // FKH outputs only select a quality; CompressedTag turns them into the real codec tag.
    const Group groups[] = {
        {"AVID DNxHD", F("AVdn"), F("v210"), true, hd3(1251, 1243, 1238)},
        {"AVID DNxHD", F("AVdn"), F("2vuy"), true, hd3(1251, 1243, 1238)},
        {"AVID DNxHD", F("AVdn"), F("ARGB"), true, {{k720p, 1270}, {k1080p, 1256}}},
        {"AVID DNxHD", F("AVdn"), F("R10k"), true, {{k1080p, 1256}}},
        {"AVID DNxHR", F("AVdh"), F("v210"), true, hr(1271)},
        {"AVID DNxHR", F("AVdh"), F("2vuy"), true, hr(1272)},
        {"AVID DNxHR", F("AVdh"), F("ARGB"), true, hr(1270)},
        {"AVID DNxHD 220X", F("v210"), F("AVdn"), false, hd3(1250, 1241, 1235)},
        {"AVID DNxHD 220X", F("2vuy"), F("AVdn"), false, hd3(1250, 1241, 1235)},
        {"AVID DNxHD 220", F("v210"), F("FKN1"), false, hd3(1251, 1243, 1238)},
        {"AVID DNxHD 220", F("2vuy"), F("FKN1"), false, hd3(1251, 1243, 1238)},
        {"AVID DNxHD 145", F("v210"), F("FKN2"), false, hd3(1252, 1242, 1237)},
        {"AVID DNxHD 145", F("2vuy"), F("FKN2"), false, hd3(1252, 1242, 1237)},
        {"AVID DNxHD  36", F("v210"), F("FKN3"), false, {{k1080p, 1253}}},
        {"AVID DNxHD  36", F("2vuy"), F("FKN3"), false, {{k1080p, 1253}}},
        {"AVID DNxHD 444", F("ARGB"), F("FKN5"), false, {{k720p, 1270}, {k1080p, 1256}}},
        {"AVID DNxHD 444", F("b48r"), F("FKN6"), false, {{k1080p, 1256}}},
        {"AVID DNxHR HQX", F("v210"), F("AVdh"), false, hr(1271)},
        {"AVID DNxHR HQX", F("2vuy"), F("AVdh"), false, hr(1271)},
        {"AVID DNxHR HQ", F("v210"), F("FKH1"), false, hr(1272)},
        {"AVID DNxHR HQ", F("2vuy"), F("FKH1"), false, hr(1272)},
        {"AVID DNxHR SQ", F("v210"), F("FKH2"), false, hr(1273)},
        {"AVID DNxHR SQ", F("2vuy"), F("FKH2"), false, hr(1273)},
        {"AVID DNxHR LB", F("v210"), F("FKH3"), false, hr(1274)},
        {"AVID DNxHR LB", F("2vuy"), F("FKH3"), false, hr(1274)},
        {"AVID DNxHR 444", F("ARGB"), F("FKH4"), false, hr(1270)},
    };
    std::vector<RynCodecAvidDnx::Format> rows;
    // Expands the groups into 80 rows, 21 for decoding and 59 for encoding. Display size equals
    // raster size in each row, so only images whose aspect leaves the width unchanged can match.
    // Loops elsewhere index the table up to kFormatCount, which must not exceed the number of rows
    // built here.
    for (const Group& g : groups)
        for (const auto& rc : g.rasters)
            rows.push_back({rc.second, g.name, g.input, g.output, g.decode, !g.decode, rc.first.width,
                            rc.first.height, rc.first.width, rc.first.height, rc.first.fieldOrder, 1, 1});
    return rows;
}

int64_t get(RynData* d, int key)
{
    int64_t v = 0;
    d->QueryType64(key, &v);
    return v;
}

// Width after the pixel aspect (rectangle width over height) is applied.
uint32_t AspectWidth(RynData* image, uint32_t width)
{
    RynRect r;
    image->QueryTypeRect(RynDataVideoImage::kPixelAspect, &r);
    if (r.GetHeight() == 0)
        return width;
    // The product is formed in 64 bits before dividing, so it cannot overflow. A width of 1280
    // with a 4 by 3 rectangle gives 1706, and a rectangle of height 0 means no correction.
    return uint32_t(uint64_t(width) * uint32_t(r.GetWidth()) / uint32_t(r.GetHeight()));
}

void putBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// An atom of size, type, tag, version and values, all big-endian.
uint8_t* putAtom(uint8_t* p, uint32_t size, const char* type, std::initializer_list<uint32_t> values)
{
    // The size must cover the 16 header bytes plus 4 per value; anything beyond stays zero. ACLR
    // uses its 24 bytes fully, while ARES fills 44 of 114 and leaves 70 zero.
    std::memset(p, 0, size);
    putBe32(p, size);
    std::memcpy(p + 4, type, 4);
    std::memcpy(p + 8, type, 4);
    std::memcpy(p + 12, "0001", 4);
    uint8_t* v = p + 16;
    for (uint32_t x : values) {
        putBe32(v, x);
        v += 4;
    }
    return p + size;
}

} // namespace

// The table is built on the first call and never changed afterwards, so the returned pointer and
// the row names remain valid for the life of the process.
const RynCodecAvidDnx::Format* RynCodecAvidDnx::Formats()
{
    // Never destroyed: an engine thread may still encode while the process exits.
    static const std::vector<Format>& table = *new std::vector<Format>(BuildTable());
    return table.data();
}

RynCodecAvidDnx::RynCodecAvidDnx() : m_loader(nullptr)
{
    SetName("RynCodecAvidDnx");
}

RynCodecAvidDnx::~RynCodecAvidDnx()
{
    RynCodecAvidDnx::Close();
}

// Maps a requested output to the tag stored in the frame. AVdn and AVdh pass through, FKH1 to FKH9
// become AVdh, and anything else, such as FKN2, becomes AVdn.
uint32_t RynCodecAvidDnx::CompressedTag(uint32_t output)
{
    if (output == F("AVdn") || output == F("AVdh"))
        return output;
    if ((output & 0xFFFFFF00u) == (F("FKH1") & 0xFFFFFF00u) && (output & 0xFF) >= '1' && (output & 0xFF) <= '9')
        return F("AVdh");
    return F("AVdn");
}

int RynCodecAvidDnx::ThreadCount()
{
    // Counted once and then reused. Two processors are left free, but at least two threads are
    // used: 8 processors give 6 threads, while 3 or 1 give 2. A failed count of -1 is treated as
    // one processor.
    static const int count = [] {
        const long processors = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
        return int(std::max(2L, processors - 2));
    }();
    return count;
}

int RynCodecAvidDnx::Open()
{
    Message("Open: %s\n", m_typeName);
    {
        ZAVAutoLock lock(&RynCodecLocks::DnxhdOpen());
        if (!m_loader) {
            m_loader = new DynlibDnxHd;
            // A loader that fails to open is deleted and reset to null, because the coding hooks
            // take a non-null loader to mean that the library is usable.
            if (!m_loader->Open(Is64Bit() ? 1 : 0)) {
                delete m_loader;
                m_loader = nullptr;
                return kRynMissing;
            }
        }
    }
    int version[5] = {};
    m_loader->GetVersion(&version[0], &version[1], &version[2], &version[3], &version[4]);
    SetAboutText("AVID DNX Codec found");
    const Format* t = Formats();
    for (int i = 0; i < kFormatCount; ++i) {
        FeatureRow r;
        r.input = t[i].input;
        r.output = t[i].output;
        r.width = t[i].width;
        r.height = t[i].height;
        r.name = t[i].name;
        r.family = "Avid DNX";
        r.displayWidth = t[i].displayWidth;
        r.displayHeight = t[i].displayHeight;
        r.fieldOrder = t[i].fieldOrder;
        // Each row serves a single direction, 1 for encoding and 2 for decoding, as the table sets
        // exactly one of its two flags.
        r.direction = t[i].encode ? 1 : 2;
        AddFeatureRow(r);
    }
    return kRynOk;
}

int RynCodecAvidDnx::Close()
{
    {
        // Both locks are held while the loader goes away, so neither a running encode nor a
        // running decode loses the library beneath it. The hooks take only one of them each, so
        // this order cannot deadlock with them.
        ZAVAutoLock decode(&RynCodecLocks::DnxhdDecode());
        ZAVAutoLock encode(&RynCodecLocks::DnxhdEncode());
        if (m_loader) {
            m_loader->Close();
            delete m_loader;
            m_loader = nullptr;
        }
    }
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

int RynCodecAvidDnx::Compress(RynData* source, RynData* target)
{
    if (!m_loader)
        return kRynNotSupported;
    const uint32_t width = uint32_t(get(source, RynDataVideoImage::kWidth)),
                   height = uint32_t(get(source, RynDataVideoImage::kHeight));
    const uint32_t fourcc = uint32_t(get(source, RynDataVideoImage::kPixelFormat));
    const int64_t field = get(source, RynDataVideoImage::kFieldMode);
    const uint32_t aspectWidth = AspectWidth(source, width);
    const uint32_t wanted = uint32_t(get(target, RynDataVideoImage::kPixelFormat));
    const Format* t = Formats();
    int row = -1;
    // Fourccs, raster, display size and field order must all agree. v210 to FKN1 at 1920x1080 with
    // field order 2 selects id 1243; the same request with field order 1 finds nothing.
    for (int i = 0; i < kFormatCount && row < 0; ++i)
        if (t[i].encode && t[i].input == fourcc && t[i].output == wanted && uint32_t(t[i].width) == width &&
            uint32_t(t[i].height) == height && uint32_t(t[i].displayWidth) == aspectWidth &&
            uint32_t(t[i].displayHeight) == height && t[i].fieldOrder == field)
            row = i;
    if (row < 0)
        return kRynNotSupported;
    // The requested code may be a quality selector such as FKN3, so the real tag replaces it
    // before the encoder sees the target. The row keeps the selector's compression id.
    target->SetType64(RynDataVideoImage::kPixelFormat, CompressedTag(wanted));
    int status;
    {
        ZAVAutoLock lock(&RynCodecLocks::DnxhdEncode());
        // The loader is tested again under the lock, because Close may have removed it since the
        // first test; 3 then counts as a failed encode.
        status = m_loader ? m_loader->Compress(source, target, t[row].compressionId, ThreadCount()) : 3;
    }
    if (status != 0)
        return kRynNotSupported;
    // A null output only asks for the size. That size is set on the target before the attachment
    // address is read, and the description is skipped when there is no address.
    const int size = WriteDescription(nullptr, 0, row);
    target->SetType64(RynDataVideoImage::kAttachmentBytes, size);
    if (uint8_t* out =
            reinterpret_cast<uint8_t*>(static_cast<intptr_t>(get(target, RynDataVideoImage::kAttachmentAddress)))) {
        std::memset(out, '#', size_t(size));
        WriteDescription(out, uint32_t(size), row);
    }
    target->SetType64(RynDataVideoImage::kBottomUp, 0);
    target->SetType64(RynDataVideoImage::kRowBytes, 0);
    for (int key : {RynDataVideoImage::kWidth, RynDataVideoImage::kHeight, RynDataVideoImage::kFrameNumber,
                    RynDataVideoImage::kFrameRate, RynDataVideoImage::kFieldMode, RynDataVideoImage::kTimeCode,
                    RynDataVideoImage::kValue13, RynDataVideoImage::kValue14, RynDataVideoImage::kCaptureTime})
        target->CopyKeyFrom(source, key);
    return kRynOk;
}

int RynCodecAvidDnx::Decompress(RynData* source, RynData* target)
{
    if (!m_loader || get(source, RynDataVideoImage::kPixelAddress) == 0)
        return kRynNotSupported;
    int width = int(get(source, RynDataVideoImage::kWidth)), height = int(get(source, RynDataVideoImage::kHeight)),
        field = int(get(source, RynDataVideoImage::kFieldMode));
    const uint32_t aspectWidth = AspectWidth(source, uint32_t(width));
    const uint32_t wanted = uint32_t(get(target, RynDataVideoImage::kPixelFormat));
    const Format* t = Formats();
    int row = -1;
    // The source's fourcc is not compared; the raster settles the family, since the DNxHD and
    // DNxHR sizes in the table don't overlap. A wanted format of 0 accepts the first row that
    // fits.
    for (int i = 0; i < kFormatCount && row < 0; ++i)
        if (t[i].decode && t[i].width == width && t[i].height == height &&
            uint32_t(t[i].displayWidth) == aspectWidth && t[i].displayHeight == height &&
            t[i].fieldOrder == field && (wanted == 0 || t[i].output == wanted))
            row = i;
    if (row < 0)
        return kRynNotSupported;
    // The row's values are the fallback. The id in the attached description wins, because one
    // raster can carry several qualities: a 1080p stream may be 1235 while its row says 1238.
    int compressionId = t[row].compressionId;
    int colorFlag = 0;
    ReadDescription(
        reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(get(source, RynDataVideoImage::kAttachmentAddress))),
        get(source, RynDataVideoImage::kAttachmentBytes), &width, &height, &field, &compressionId, &colorFlag);
    // Pitch is computed after the description was read, so it follows the width found there, in
    // the row's output format.
    const int64_t pitch = RynFourcc(t[row].output).GetLineBytes(unsigned(std::max(width, 0)));
    for (int key : {RynDataVideoImage::kWidth, RynDataVideoImage::kHeight, RynDataVideoImage::kFrameNumber,
                    RynDataVideoImage::kFrameRate, RynDataVideoImage::kTimeCode, RynDataVideoImage::kValue14,
                    RynDataVideoImage::kPixelAspect})
        target->CopyKeyFrom(source, key);
    target->SetType64(RynDataVideoImage::kFieldMode, field);
    target->SetType64(RynDataVideoImage::kBottomUp, 0);
    target->SetType64(RynDataVideoImage::kPixelFormat, t[row].output);
    target->SetType64(RynDataVideoImage::kRowBytes, pitch);
    target->SetType64(RynDataVideoImage::kPixelBytes, pitch * std::max(height, 0));
    int status;
    {
        ZAVAutoLock lock(&RynCodecLocks::DnxhdDecode());
        // Close can run between the first test and this lock, so the loader must be checked again
        // here.
        if (!m_loader)
            return kRynNotSupported;
        status = m_loader->Decompress(source, target, compressionId, ThreadCount());
    }
    return status == 0 ? kRynOk : kRynNotSupported;
}

int RynCodecAvidDnx::WriteDescription(uint8_t* output, uint32_t sizeValue, int row)
{
    // The size query is answered before the row is checked, so a null output gives the full size
    // for any row.
    if (!output)
        return kDescriptionBytes;
    if (row < 0 || row >= kFormatCount)
        return 0;
    const Format& f = Formats()[row];
    const uint32_t type = f.encode ? CompressedTag(f.output) : f.input;
    const bool interlaced = f.fieldOrder != 0;
    // The last argument leaves the terminator off, because the Avid atoms must follow directly
    // after the 112 bytes; the terminator is written at the very end instead.
    WriteImageDescription(output, sizeValue, F("AVID"), type == F("AVdh") ? "DNxHR" : "DNxHD  709 Codec", type,
                          f.width, f.height, uint32_t(f.hSpacing), uint32_t(f.vSpacing), f.fieldOrder, 0, 921, 24,
                          0);
    uint8_t* p = output + kDescriptionSize;
    p = putAtom(p, 24, "ACLR", {2, 0});
    p = putAtom(p, 24, "APRG", {interlaced ? 2u : 1u, 0});
    // Raster code by height: 4 for 1080 interlaced, 5 for 1080 progressive, 6 for 720 and 0 for
    // the other sizes.
    const uint32_t raster = f.height == 1080 ? (interlaced ? 4 : 5) : f.height == 720 ? 6 : 0;
    // Height is stored per field next to the field count: 1080 interlaced is written as 540 and 2,
    // which ReadDescription multiplies back to 1080.
    p = putAtom(p, 114, "ARES",
                {uint32_t(f.compressionId), uint32_t(f.width), uint32_t(interlaced ? f.height / 2 : f.height),
                 interlaced ? 2u : 1u, 0, raster, 0});
    // Four zero bytes close the atom list. Together with the 112 byte description and atoms of 24,
    // 24 and 114 bytes, that makes 278 bytes.
    std::memset(p, 0, 4);
    return kDescriptionBytes;
}

void RynCodecAvidDnx::ReadDescription(const uint8_t* d, int64_t size, int* width, int* height, int* fieldOrder,
                                      int* compressionId, int* colorFlag)
{
    // With no description, or one shorter than the 86 bytes before the first atom, the outputs
    // keep the values the caller put in.
    if (!d || size < 86)
        return;
    *width = d[32] | d[33] << 8;
    *height = d[34] | d[35] << 8;
    int64_t pos = 86;
    // Eight bytes are needed to read an atom's size and type, so a four byte terminator ends the
    // walk.
    while (size - pos >= 8) {
        const uint32_t atomSize = be32(d + pos);
        const int64_t remaining = size - pos;
        // A size of 0 would never advance, and one larger than the rest would lead past the end;
        // either stops the walk and keeps what was read so far.
        if (atomSize == 0 || atomSize > remaining)
            break;
        const uint8_t* a = d + pos;
        // Each atom must hold the fields read from it.
        if (!std::memcmp(a + 4, "ACLR", 4)) {
            // The value sits at bytes 16 to 19, hence the minimum of 20. Values other than 1 and 2
            // leave the flag alone.
            if (atomSize < 20)
                break;
            const uint32_t v = be32(a + 16);
            if (v == 1)
                *colorFlag = 1;
            else if (v == 2)
                *colorFlag = 0;
        } else if (!std::memcmp(a + 4, "APRG", 4)) {
            if (atomSize < 20)
                break;
            const uint32_t v = be32(a + 16);
            if (v == 1)
                *fieldOrder = 0;
            else if (v == 2)
                *fieldOrder = 2;
        } else if (!std::memcmp(a + 4, "ARES", 4)) {
            // Four fields are read up to byte 31. Results are capped at INT32_MAX, and the height
            // product is formed in 64 bits first, so large fields cannot turn negative.
            if (atomSize < 32)
                break;
            *compressionId = int(std::min<uint32_t>(be32(a + 16), INT32_MAX));
            *width = int(std::min<uint32_t>(be32(a + 20), INT32_MAX));
            *height = int(std::min<int64_t>(int64_t(be32(a + 24)) * be32(a + 28), INT32_MAX));
        } else if (!std::memcmp(a + 4, "fiel", 4)) {
            if (atomSize < 10)
                break;
            // The first byte is the field count and the second the field layout. One field gives
            // 0; two fields give 2 for layouts 1 and 9 and 1 for the others, so 2 with 14 gives 1.
            // Other counts change nothing.
            if (a[8] == 1)
                *fieldOrder = 0;
            else if (a[8] == 2)
                *fieldOrder = (a[9] == 1 || a[9] == 9) ? 2 : 1;
        }
        pos += atomSize;
    }
}
