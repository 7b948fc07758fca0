// Bitmap reader and writer. Rows are padded to 4 bytes in the file as the
// format requires, and the reader hands the padded row length on as the
// image pitch. The header's sizes are checked against the file at open.
#include "media/formats/stills/RynFileBmp.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Reads and writes uncompressed 24-bit and 32-bit bitmaps. OpenRead checks the headers in a small
// probe and keeps the geometry in m_media, the row order in m_bottomUp and the pixel start in
// m_dataOffset. Read depends on that state: it loads the whole file into the image's buffer and
// describes the pixels inside it from those values. Write takes everything from the image instead,
// builds a 54-byte header and sends the rows padded.
constexpr uint32_t kBGRA = RynFourcc::Code("BGRA");
constexpr uint32_t k24BG = RynFourcc::Code("24BG");
// Compression values of the info header, and where the colour masks begin.
constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint64_t kMasksAt = 54;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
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

// Owns one zeroed, aligned buffer; p is null when the allocation fails, so callers test it first.
// aligned_alloc wants a size that is a multiple of the alignment, and both callers pass the same
// number twice. Copying is deleted since two owners would free the same memory.
struct AlignedBlock {
    explicit AlignedBlock(size_t alignment, size_t size) : p(static_cast<uint8_t*>(std::aligned_alloc(alignment, size)))
    {
        // The zeros count: a file shorter than the probe leaves a zero tail, and header fields
        // that Write does not set, such as the compression at 30, go out as 0.
        if (p)
            std::memset(p, 0, size);
    }
    ~AlignedBlock() { std::free(p); }
    AlignedBlock(const AlignedBlock&) = delete;
    AlignedBlock& operator=(const AlignedBlock&) = delete;
    uint8_t* p;
};
} // namespace

RynFileBmp::RynFileBmp() : m_bottomUp(0), m_dataOffset(0)
{
    SetName("RynFileBmp");
    AddExtension("bmp", "BMP File", 0x83, nullptr);
    AddToolkit("ZAV BMP File Parser");
    const uint32_t codes[] = {k24BG, kBGRA};
    AddFourccs(true, "bmp", codes, 2);
}

RynFileBmp::~RynFileBmp() = default;

int RynFileBmp::OpenWrite() { return 0; }

// Returns 0 on success, 4 without memory, 3 for a kind of bitmap not handled and 5 for a file that
// is too short, unreadable or out of range. m_media is filled after the last check, so a refused
// file leaves it as it was.
int RynFileBmp::OpenRead()
{
    const int64_t fileSize = GetFileSize();
    if (fileSize < static_cast<int64_t>(kHeaderBytes))
        return 5;
    // Small images make files shorter than the probe: read what is there.
    const uint64_t want = fileSize < static_cast<int64_t>(kProbeBytes) ? static_cast<uint64_t>(fileSize) : kProbeBytes;
    AlignedBlock block(kProbeBytes, kProbeBytes);
    if (!block.p)
        return 4;
    if (Seek(true, 0) != 0 || !ReadBytes(block.p, want, 0))
        return 5;
    const uint8_t* h = block.p;
    const uint32_t infoSize = Le32(h + 14);
    const uint32_t compression = Le32(h + 30);
    // 0x4D42 is "BM" read little-endian. Info headers of 40, 108 and 124 bytes share the fields
    // used here.
    if (Le16(h) != 0x4D42 || (infoSize != 40 && infoSize != 108 && infoSize != 124) || Le16(h + 26) != 1 ||
        (compression != kUncompressed && compression != kBitFields))
        return 3;
    uint32_t code = 0;
    if (Le16(h + 28) == 24 && compression == kUncompressed)
        code = k24BG;
    else if (Le16(h + 28) == 32)
        code = kBGRA;
    else
        return 3;
    // Bit fields are taken when they name the bytes as they lie: blue,
    // green, red and alpha (or no alpha), as 32-bit files with an alpha
    // channel declare them (ImageMagick's among them). The masks follow a
    // 40-byte header, or lie inside a larger one, where the alpha mask is too.
    if (compression == kBitFields) {
        // This reads ahead of the length test below but stays inside the 512-byte block. Behind a
        // 40-byte header alpha counts as 0, since bytes 66 to 69 may already be pixels.
        const uint32_t alpha = infoSize > 40 ? Le32(h + kMasksAt + 12) : 0;
        if (want < kMasksAt + 16 || Le32(h + kMasksAt) != 0x00FF0000 || Le32(h + kMasksAt + 4) != 0x0000FF00 ||
            Le32(h + kMasksAt + 8) != 0x000000FF || (alpha != 0xFF000000 && alpha != 0))
            return 3;
    }
    const int32_t rawWidth = static_cast<int32_t>(Le32(h + 18));
    const int32_t rawHeight = static_cast<int32_t>(Le32(h + 22));
    m_bottomUp = rawHeight > 0 ? 1 : 0;
    const int64_t width = rawWidth;
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart. A negative
    // height marks rows stored top down.
    const int64_t height = rawHeight < 0 ? -static_cast<int64_t>(rawHeight) : rawHeight;
    if (width < 1 || height < 1 || width > 0xFFFFF || height > 0xFFFFF)
        return 5;
    const uint64_t lineBytes = RynFourcc(code).GetLineBytes(static_cast<unsigned>(width));
    // Counts padded rows: 15 line bytes take 16 in the file. At 4 bytes a pixel the side limits
    // above keep the product under 2^42.
    const uint64_t imageBytes = RowStride(lineBytes) * static_cast<uint64_t>(height);
    // The pixels must fit in the file behind the headers, and in one image.
    if (static_cast<int64_t>(imageBytes) > RynDataVideoImage::kMaxPixelBytes ||
        imageBytes + kHeaderBytes > static_cast<uint64_t>(fileSize))
        return 5;
    const uint64_t headerOffset = Le32(h + 10);
    const uint64_t lastStart = static_cast<uint64_t>(fileSize) - imageBytes;
    // An offset too far back to leave room for the image is pulled in to the last start that does:
    // with 16 image bytes in a 70-byte file, 60 becomes 54.
    m_dataOffset = static_cast<uint32_t>(headerOffset < lastStart ? headerOffset : lastStart);

    m_media.SetType64(RynDataMedia::kWidth, width);
    m_media.SetType64(RynDataMedia::kHeight, height);
    m_media.SetType64(RynDataMedia::kVideoCode, code);
    m_media.SetType64(RynDataMedia::kRowBytes, static_cast<int64_t>(lineBytes));
    m_media.SetType64(RynDataMedia::kFrameCount, 1);
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, 1, 1));
    m_media.SetType64(RynDataMedia::kFieldMode, 0);
    return 0;
}

int RynFileBmp::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    int64_t code = 0, width = 0, height = 0, bottomUp = 0, size = 0, address = 0, pitch = 0;
    data->QueryType64(RynDataVideoImage::kPixelFormat, &code);
    data->QueryType64(RynDataVideoImage::kWidth, &width);
    data->QueryType64(RynDataVideoImage::kHeight, &height);
    data->QueryType64(RynDataVideoImage::kBottomUp, &bottomUp);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &size);
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kRowBytes, &pitch);
    if ((size != 0 && address == 0) || (code != k24BG && code != kBGRA))
        return kRynWrongKind;
    if (width < 1 || height < 1 || width > 0xFFFFF || height > 0xFFFFF)
        return kRynNotSupported;
    const RynFourcc fourcc(static_cast<uint32_t>(code));
    const uint64_t lineBytes = fourcc.GetLineBytes(static_cast<unsigned>(width));
    const uint64_t stride = RowStride(lineBytes);
    // No pitch means packed rows. The last row needs just its line bytes, so 3 rows of 15 bytes at
    // pitch 16 need 2 x 16 + 15 = 47 bytes.
    if (pitch <= 0)
        pitch = static_cast<int64_t>(lineBytes);
    // Every row is read from the buffer: it must hold them all.
    if (address == 0 || static_cast<uint64_t>(pitch) < lineBytes ||
        static_cast<uint64_t>(size) < static_cast<uint64_t>(pitch) * static_cast<uint64_t>(height - 1) + lineBytes)
        return kRynNotSupported;
    const uint64_t imageBytes = stride * static_cast<uint64_t>(height);

    AlignedBlock header(4096, 4096);
    if (!header.p)
        return kRynIoFailure;
    uint8_t* h = header.p;
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(imageBytes + kHeaderBytes));
    Put32(h + 10, kHeaderBytes);
    Put32(h + 14, 40);
    Put32(h + 18, static_cast<uint32_t>(width));
    // A negative height tells readers the rows run top down; 2 rows become 0xFFFFFFFE, which
    // OpenRead turns back into -2.
    Put32(h + 22, static_cast<uint32_t>(bottomUp ? height : -height));
    Put16(h + 26, 1);
    Put16(h + 28, static_cast<uint32_t>(fourcc.GetBitsPerPixel()));
    if (!WriteBytes(h, kHeaderBytes, 0, false))
        return kRynIoFailure;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
    // When neither side pads, the buffer already is the file's pixel data and goes out in one
    // write. The size check above has then covered exactly imageBytes.
    if (stride == lineBytes && static_cast<uint64_t>(pitch) == lineBytes)
        return WriteBytes(const_cast<uint8_t*>(source), imageBytes, 0, false) ? kRynOk : kRynIoFailure;
    // Rows padded to 4 bytes, gathered in pieces to keep the writes large.
    const uint64_t rowsPerPiece = stride >= (1u << 20) ? 1 : (1u << 20) / stride;
    // About 1 MiB of rows: a stride of 5,760 gives 182 of them. The zeros set here stay in the
    // padding, because the copy below touches just lineBytes of each row.
    std::vector<uint8_t> piece(static_cast<size_t>(stride * rowsPerPiece), 0);
    for (int64_t row = 0; row < height;) {
        uint64_t n = 0;
        // Advances row for the outer loop too, which has no step of its own. The last piece may be
        // short, so n and not rowsPerPiece sizes the write.
        for (; n < rowsPerPiece && row < height; ++n, ++row)
            std::memcpy(piece.data() + n * stride, source + row * pitch, static_cast<size_t>(lineBytes));
        if (!WriteBytes(piece.data(), n * stride, 0, false))
            return kRynIoFailure;
    }
    return kRynOk;
}

int RynFileBmp::Read(RynData* data)
{
    if (!m_open || !data || !data->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    int64_t frame = 0;
    data->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    data->Restamp();
    data->SetType64(RynDataVideoImage::kFrameNumber, frame);
    const int64_t fileSize = GetFileSize();
    if (fileSize <= 0 || Seek(true, 0) != 0)
        return kRynIoFailure;
    data->SetType64(RynDataVideoImage::kPixelBytes, fileSize);
    int64_t address = 0, used = 0;
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &used);
    // A refused resize leaves nowhere to read the file to.
    if (address == 0 || used < fileSize)
        return kRynNotSupported;
    if (!ReadBytes(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), static_cast<uint64_t>(fileSize), 0))
        return kRynIoFailure;
    int64_t lineBytes = 0, code = 0, width = 0, height = 0, fieldMode = 0;
    m_media.QueryType64(RynDataMedia::kRowBytes, &lineBytes);
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kWidth, &width);
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kFieldMode, &fieldMode);
    RynRect aspect;
    m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    data->SetType64(RynDataVideoImage::kTimeCode, frame);
    data->SetType64(RynDataVideoImage::kRowBytes, static_cast<int64_t>(RowStride(static_cast<uint64_t>(lineBytes))));
    data->SetType64(RynDataVideoImage::kPixelFormat, code);
    data->SetType64(RynDataVideoImage::kWidth, width);
    data->SetType64(RynDataVideoImage::kHeight, height);
    data->SetTypeRect(RynDataVideoImage::kPixelAspect, aspect);
    data->SetType64(RynDataVideoImage::kBottomUp, m_bottomUp);
    data->SetType64(RynDataVideoImage::kFieldMode, fieldMode);
    // The buffer begins with the file's headers, so users of the image must add this offset to
    // reach the first stored row.
    data->SetType64(RynDataVideoImage::kBufferOffset, m_dataOffset);
    return kRynOk;
}
