// Targa still-image reader and writer. Every offset and count taken from a
// file (image id, colour map, footer, extension area, run-length packets) is
// checked against the bytes read before it is used.
#include "media/formats/stills/RynFileTga.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {
constexpr uint32_t kBGRA = RynFourcc::Code("BGRA");
constexpr uint32_t k24BG = RynFourcc::Code("24BG");
constexpr char kSignature[] = "TRUEVISION-XFILE";

// Targa numbers are stored low byte first; building them from bytes works on any host and at any
// alignment. Bytes 80 07 (hex) give 0x0780, which is 1920.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more does
// not reach the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v)
{
    // Put16 keeps just the low 16 bits, so the full value can be passed for the lower half:
    // 0x00012345 is stored as 45 23 01 00.
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// One source pixel of b bytes as destination bytes: grey and 5-5-5 values
// become BGRA, 3 and 4 bytes are copied.
void ConvertPixel(uint8_t* out, const uint8_t* in, int b)
{
    // The caller provides b readable bytes and room for four output bytes. A grey value goes to
    // blue, green and red alike, with opaque alpha.
    if (b == 1) {
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
    } else if (b == 2) {
        // Blue sits in the low five bits, green in the next five, red above them; the top bit is
        // ignored and alpha is set opaque. Five bits become eight by a shift alone, so full red,
        // 0x7C00, gives 31 << 3 = 248.
        const uint16_t v = Le16(in);
        out[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        out[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
        out[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        out[3] = 255;
    } else {
        std::memcpy(out, in, static_cast<size_t>(b));
    }
}
} // namespace

RynFileTga::RynFileTga()
{
    SetName("RynFileTga");
    // The same two codes that OpenRead reports and Write accepts.
    const uint32_t codes[] = {kBGRA, k24BG};
    for (const char* ext : {"tga", "targa"}) {
        AddExtension(ext, "Targa File", 0x83, nullptr);
        AddFourccs(true, ext, codes, 2);
    }
    AddToolkit("ZAV Targa File Parser");
}

RynFileTga::~RynFileTga() = default;

// Nothing can be written yet: the header needs the size and format that arrive with the image in
// Write.
int RynFileTga::OpenWrite() { return 0; }

// Counts the bytes from source to the end of the file buffer, and gives 0 for a pointer outside it
// or at its very end. The decoders take this as their read limit, so a bad pointer ends as a short
// file rather than a stray read.
uint64_t RynFileTga::SourceLeft(const uint8_t* source) const
{
    if (!m_buffer || source < m_buffer || source > m_buffer + m_bufferLength)
        return 0;
    return static_cast<uint64_t>(m_buffer + m_bufferLength - source);
}

// Header, image id and colour map lie before the pixels. Map entries take whole bytes, so 15 bits
// count as 2: a 10-byte id and 256 entries of 24 bits give 18 + 10 + 768 = 796. The header must be
// known to be in the buffer before this is called.
uint64_t RynFileTga::PixelDataOffset() const
{
    const uint64_t mapLength = Le16(m_buffer + 5);
    const uint64_t mapEntryBits = m_buffer[7];
    return kHeaderBytes + m_buffer[0] + mapLength * ((mapEntryBits + 7) / 8);
}

int RynFileTga::OpenRead()
{
    // The base opens first, since every check below reads m_buffer and m_bufferLength.
    int status = RynFileSeq::OpenRead();
    if (status != 0)
        return status;
    if (m_bufferLength < kHeaderBytes)
        return 5;
    const uint8_t* h = m_buffer;
    // From here on 3 means a layout that is not taken, and 5 a file whose sizes do not fit.
    if (h[1] != 0)
        return 3;
    uint32_t code = 0;
    uint32_t bytesPerPixel = 0;
    switch (h[16]) {
    case 8:
    case 16:
    case 32:
        // 8-bit and 16-bit pixels are widened to four bytes by ConvertPixel, so the raster is
        // described as BGRA: a 16-bit row of 1920 pixels takes 3840 bytes in the file and 7680 in
        // the image.
        code = kBGRA;
        bytesPerPixel = 4;
        break;
    case 24:
        code = k24BG;
        bytesPerPixel = 3;
        break;
    default:
        return 3;
    }
    // The image id and colour map are skipped to find the pixels: they must
    // lie inside the file.
    if (PixelDataOffset() > m_bufferLength)
        return 5;
    const uint32_t width = Le16(h + 12);
    const uint32_t height = Le16(h + 14);
    // The product is taken in 64 bits: two 16-bit sides and four bytes a pixel can pass 32 bits. A
    // zero side gets through, and Read then succeeds with nothing to decode.
    if (static_cast<int64_t>(width) * height * bytesPerPixel > RynDataVideoImage::kMaxPixelBytes)
        return 5;
    // The pixel data must be able to fill the raster: all of it when
    // uncompressed, at least a packet byte for every 128 pixels when run-length
    // coded. A cut or damaged file is refused before an image is sized for it.
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    // Cannot wrap, because the offset was checked against the buffer length above.
    const uint64_t left = m_bufferLength - PixelDataOffset();
    // This quick bound comes before the packet walk. For 100 x 100 pixels, 24-bit uncompressed
    // data needs 30000 bytes, while run-length data needs at least 79, since 78 * 128 is only
    // 9984.
    if ((h[2] == 2 && pixels * (h[16] / 8) > left) || (h[2] == 10 && pixels > left * 128))
        return 5;
    // Run-length data is walked packet by packet: a file cut inside it is
    // refused here, as a cut uncompressed one is.
    if (h[2] == 10) {
        const uint8_t* data = m_buffer + PixelDataOffset();
        const uint64_t b = h[16] / 8;
        uint64_t in = 0, covered = 0;
        while (covered < pixels && in < left) {
            const uint8_t packet = data[in++];
            // The low seven bits hold the count less one, and the high bit marks a run, which
            // stores a single pixel. With 24-bit pixels, 0x85 is six pixels from 3 bytes and 0x05
            // is six pixels from 18.
            const uint64_t count = (packet & 0x7Fu) + 1u;
            const uint64_t bytes = (packet & 0x80) ? b : count * b;
            // A packet whose bytes run past the end is not counted, so the test after the loop
            // refuses the file. As in never exceeds left, the subtraction cannot wrap.
            if (left - in < bytes)
                break;
            in += bytes;
            // The last packet may carry the total past the raster; DecodeRleTrueColor stops at the
            // pixel count.
            covered += count;
        }
        if (covered < pixels)
            return 5;
    }
    m_media.SetType64(RynDataMedia::kVideoCode, code);
    m_media.SetTypeRect(RynDataMedia::kRaster,
                        RynRect(0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)));
    m_media.SetType64(RynDataMedia::kWidth, width);
    m_media.SetType64(RynDataMedia::kHeight, height);
    m_media.SetType64(RynDataMedia::kRowBytes, static_cast<int64_t>(width) * bytesPerPixel);
    m_media.SetType64(RynDataMedia::kFrameCount, 1);
    int numerator = 1, denominator = 1;
    // The raster size gives a first pixel aspect, or 1:1 when it yields none; an aspect in the
    // extension area replaces it below.
    if (!ZAVVideoFormat::GetPixelAspect(static_cast<int32_t>(width), static_cast<int32_t>(height), &numerator,
                                        &denominator, 0)) {
        numerator = 1;
        denominator = 1;
    }
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, numerator, denominator));
    m_media.SetType64(RynDataMedia::kFieldMode, 0);

    // Targa 2.0 footer; an extension area that does not lie wholly inside
    // the file before the footer is taken as absent (a Targa 1.0 file).
    if (m_bufferLength >= kHeaderBytes + kFooterBytes &&
        std::memcmp(m_buffer + m_bufferLength - 18, kSignature, 16) == 0) {
        // The footer's first four bytes hold the extension area's offset. A file without one
        // stores 0, which the lower limit rejects. The sum is made in 64 bits, so a huge offset
        // cannot wrap past the upper limit, and an area that ends right at the footer, as Write
        // places it, still passes.
        const uint64_t extension = Le32(m_buffer + m_bufferLength - kFooterBytes);
        if (extension >= kHeaderBytes && extension + kExtensionBytes <= m_bufferLength - kFooterBytes) {
            const uint8_t* e = m_buffer + extension;
            char text[325];
            RynMetadata metadata;
            // The terminator is set here, so a text that fills its field in the file still ends
            // inside the buffer. Metadata fields 1 and 3 are the ones Write stores at these same
            // offsets.
            std::memcpy(text, e + 2, 40);
            text[40] = 0;
            metadata.SetField(text, 1);
            std::memcpy(text, e + 43, 323);
            text[323] = 0;
            metadata.SetField(text, 3);
            m_media.SetTypeMetadata(RynDataMedia::kMetadata, &metadata);
            // Zero in either half means no aspect is given, and the one worked out from the raster
            // size stays.
            const uint16_t aspectNumerator = Le16(e + 474);
            const uint16_t aspectDenominator = Le16(e + 476);
            if (aspectNumerator != 0 && aspectDenominator != 0)
                m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, aspectNumerator, aspectDenominator));
        }
    }
    return 0;
}

int RynFileTga::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage"))
        return kRynNotSupported;
    int64_t code = 0;
    data->QueryType64(RynDataVideoImage::kPixelFormat, &code);
    const RynFourcc fourcc(static_cast<uint32_t>(code));
    // The canonical code decides whether the format is taken, while line length and bit depth come
    // from the item's own code.
    const uint32_t canonical = fourcc.GetCanonical();
    if (canonical != kBGRA && canonical != k24BG)
        return kRynNotSupported;
    int64_t pitch = 0, width = 0, height = 0, address = 0, size = 0, bottomUp = 0;
    data->QueryType64(RynDataVideoImage::kRowBytes, &pitch);
    data->QueryType64(RynDataVideoImage::kWidth, &width);
    data->QueryType64(RynDataVideoImage::kHeight, &height);
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &size);
    data->QueryType64(RynDataVideoImage::kBottomUp, &bottomUp);
    // The header has 16 bits for each side. Cutting them before the line length and buffer size
    // are worked out keeps header and pixel data in agreement.
    width &= 0xFFFF;
    height &= 0xFFFF;
    const int64_t lineBytes = fourcc.GetLineBytes(static_cast<unsigned>(width));
    // A pitch below the line length would write memory past the image.
    if (address == 0 || size < height * pitch || pitch < lineBytes)
        return kRynNoMemory;
    // The header belongs at the very start, and the extension offset taken from Tell further down
    // counts from there.
    if (Seek(true, 0) != 0)
        return kRynIoFailure;

    // Fields left at zero mean no image id and no colour map, so the pixels follow the header
    // directly. Type 2 is uncompressed true colour.
    uint8_t header[kHeaderBytes] = {0};
    header[2] = 2;
    Put16(header + 12, static_cast<uint32_t>(width));
    Put16(header + 14, static_cast<uint32_t>(height));
    header[16] = static_cast<uint8_t>(fourcc.GetBitsPerPixel());
    // Bit 0x20 says the first row stored is the top one; Read tests the same bit to set the
    // bottom-up flag.
    header[17] = bottomUp ? 0 : 0x20;
    if (!WriteBytes(header, kHeaderBytes, 0, false))
        return kRynIoFailure;
    uint8_t* source = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    if (lineBytes == pitch) {
        if (!WriteBytes(source, static_cast<uint64_t>(height * pitch), 0, false))
            return kRynIoFailure;
    } else {
        // Row by row, because Targa has no field for a row pitch: padding would be read back as
        // pixels.
        for (int64_t line = 0; line < height; ++line)
            if (!WriteBytes(source + line * pitch, static_cast<uint64_t>(lineBytes), 0, false))
                return kRynIoFailure;
    }

    // The file position right after the last row. For 100 x 100 pixels of 24 bits it is 18 + 30000
    // = 30018.
    const int64_t extensionOffset = Tell();
    // Extension area and footer are built as one zeroed block, so fields not filled in below read
    // as unset and the footer's closing zero byte is already there.
    std::vector<uint8_t> tail(kExtensionBytes + kFooterBytes, 0);
    uint8_t* e = tail.data();
    Put16(e, kExtensionBytes);
    RynMetadata metadata;
    m_media.QueryTypeMetadata(RynDataMedia::kMetadata, &metadata);
    char text[400];
    metadata.GetField(text, sizeof text, 1);
    // strnlen holds each copy to the width of its field, so a long text cannot spill into the
    // field after it.
    std::memcpy(e + 2, text, strnlen(text, 41));
    metadata.GetField(text, sizeof text, 3);
    std::memcpy(e + 43, text, strnlen(text, 324));
    const std::time_t opened = static_cast<std::time_t>(CreationTime1970());
    std::tm local{};
    // localtime_r fills the caller's own structure; localtime's shared one could be overwritten by
    // another thread.
    localtime_r(&opened, &local);
    // tm_mon counts from 0 and tm_year from 1900, so 5 and 124 are stored as 6 and 2024.
    Put16(e + 367, static_cast<uint32_t>(local.tm_mon + 1));
    Put16(e + 369, static_cast<uint32_t>(local.tm_mday));
    Put16(e + 371, static_cast<uint32_t>(local.tm_year + 1900));
    Put16(e + 373, static_cast<uint32_t>(local.tm_hour));
    Put16(e + 375, static_cast<uint32_t>(local.tm_min));
    Put16(e + 377, static_cast<uint32_t>(local.tm_sec));
    std::memcpy(e + 426, m_typeName, strnlen(m_typeName, 41));
    Put16(e + 467, 100);
    RynRect aspect;
    // Without a recorded aspect both halves become 0, which OpenRead takes as none given.
    if (m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect) != 0)
        aspect = RynRect(0, 0, 0, 0);
    // The aspect is the rectangle's width to its height, matching the (0, 0, numerator,
    // denominator) form OpenRead stores. Widening first keeps the difference of two 32-bit edges
    // from overflowing.
    Put16(e + 474, static_cast<uint32_t>(std::llabs(static_cast<int64_t>(aspect.right) - aspect.left)));
    Put16(e + 476, static_cast<uint32_t>(std::llabs(static_cast<int64_t>(aspect.bottom) - aspect.top)));
    uint8_t* footer = e + kExtensionBytes;
    Put32(footer, static_cast<uint32_t>(extensionOffset));
    // Eight bytes in, which puts the signature 18 bytes before the end of the file, where OpenRead
    // looks for it.
    std::memcpy(footer + 8, kSignature, 16);
    footer[24] = '.';
    return WriteBytes(tail.data(), tail.size(), 0, false) ? kRynOk : kRynIoFailure;
}

int RynFileTga::Read(RynData* data)
{
    if (!m_open || !data || !data->IsName("RynDataVideoImage") || !m_buffer || m_bufferLength < kHeaderBytes)
        return kRynNotSupported;
    int64_t frame = 0;
    data->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    int64_t width = 0, height = 0, code = 0, fieldMode = 0, lineBytes = 0;
    // The format is taken from m_media rather than the header, so the item gets the widened pixel
    // format and the aspect settled at opening.
    m_media.QueryType64(RynDataMedia::kWidth, &width);
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kFieldMode, &fieldMode);
    m_media.QueryType64(RynDataMedia::kRowBytes, &lineBytes);
    RynRect aspect;
    m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    data->SetType64(RynDataVideoImage::kTimeCode, frame);
    data->SetType64(RynDataVideoImage::kWidth, width);
    data->SetType64(RynDataVideoImage::kHeight, height);
    data->SetType64(RynDataVideoImage::kPixelFormat, code);
    data->SetType64(RynDataVideoImage::kFieldMode, fieldMode);
    data->SetType64(RynDataVideoImage::kRowBytes, lineBytes);
    data->SetTypeRect(RynDataVideoImage::kPixelAspect, aspect);
    // The decoders keep the file's row order, so this flag is what tells a user of the image which
    // way up it is.
    data->SetType64(RynDataVideoImage::kBottomUp, (m_buffer[17] & 0x20) ? 0 : 1);
    const uint8_t type = m_buffer[2];
    // Image types without a decoder here need no image memory.
    if (type == 1 || type == 3 || type == 9 || type == 11)
        return kRynNotSupported;
    const int64_t size = height * lineBytes;
    // Setting the byte count asks the item for that much memory; address and count are then read
    // back to see what it really holds.
    data->SetType64(RynDataVideoImage::kPixelBytes, size);
    int64_t address = 0, used = 0;
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &used);
    // A refused resize leaves nothing to decode into.
    if (size > 0 && (address == 0 || used < size))
        return kRynNotSupported;
    uint8_t* dest = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    const uint8_t* source = m_buffer + PixelDataOffset();
    const int bytesPerPixel = m_buffer[16] / 8;
    const uint32_t destSize = static_cast<uint32_t>(size);
    // An image with a zero side is complete as it is, and its address may be null, so no decoder
    // may run.
    if (size == 0)
        return kRynOk;
    switch (type) {
    case 1: return DecodeColorMapped(dest, source, destSize, bytesPerPixel);
    case 2: return DecodeTrueColor(dest, source, destSize, bytesPerPixel);
    case 3: return DecodeBlackAndWhite(dest, source, destSize, bytesPerPixel);
    case 9: return DecodeRleColorMapped(dest, source, destSize, bytesPerPixel);
    case 10: return DecodeRleTrueColor(dest, source, destSize, bytesPerPixel);
    case 11: return DecodeRleBlackAndWhite(dest, source, destSize, bytesPerPixel);
    // Type 0, which carries no image data, and unlisted types end up here.
    default: return DecodeNoImage(dest, source, destSize, bytesPerPixel);
    }
}

// Fills the raster with zeros: black, and in BGRA with zero alpha too.
int RynFileTga::DecodeNoImage(uint8_t* dest, const uint8_t*, uint32_t size, int)
{
    std::memset(dest, 0, size);
    return 0;
}

int RynFileTga::DecodeColorMapped(uint8_t*, const uint8_t*, uint32_t, int) { return 3; }
int RynFileTga::DecodeBlackAndWhite(uint8_t*, const uint8_t*, uint32_t, int) { return 3; }
int RynFileTga::DecodeRleColorMapped(uint8_t*, const uint8_t*, uint32_t, int) { return 3; }
int RynFileTga::DecodeRleBlackAndWhite(uint8_t*, const uint8_t*, uint32_t, int) { return 3; }

// Here size counts bytes of the finished raster. Pixels of 3 and 4 bytes have the same layout in
// file and raster, so they go across in one copy; smaller ones are widened one at a time.
int RynFileTga::DecodeTrueColor(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel)
{
    const uint64_t left = SourceLeft(source);
    if (bytesPerPixel == 3 || bytesPerPixel == 4) {
        // A file cut short of its pixels is an error, not a half image.
        if (left < size)
            return 5;
        std::memcpy(dest, source, size);
        return 0;
    }
    if (bytesPerPixel != 1 && bytesPerPixel != 2)
        return 3;
    // One pixel for each four output bytes, rounded up. A 1920 x 1080 raster of 8294400 bytes is
    // 2073600 pixels, which at 16 bits need 4147200 source bytes.
    const uint64_t pixels = (static_cast<uint64_t>(size) + 3) / 4;
    if (left < pixels * static_cast<uint64_t>(bytesPerPixel))
        return 5;
    for (uint64_t i = 0; i < pixels; ++i) {
        // Converted in a scratch pixel first, so that a last pixel with fewer than four bytes of
        // room can be cut to fit.
        uint8_t out[4];
        ConvertPixel(out, source + i * bytesPerPixel, bytesPerPixel);
        const uint64_t at = i * 4;
        std::memcpy(dest + at, out, size - at < 4 ? size - at : 4);
    }
    return 0;
}

// Expands run and raw packets into one stream of pixels, so a packet may cross from one row into
// the next. Both the source bytes left and the pixels still wanted limit each step, which keeps
// damaged counts from reading or writing out of bounds.
int RynFileTga::DecodeRleTrueColor(uint8_t* dest, const uint8_t* source, uint32_t size, int bytesPerPixel)
{
    if (bytesPerPixel < 1 || bytesPerPixel > 4)
        return 3;
    // 24-bit pixels stay three bytes wide; 8-bit, 16-bit and 32-bit ones take four in the raster.
    const uint64_t outBytes = bytesPerPixel == 3 ? 3 : 4;
    const uint64_t pixels = size / outBytes;
    const uint64_t left = SourceLeft(source);
    const uint64_t b = static_cast<uint64_t>(bytesPerPixel);
    uint64_t in = 0;
    uint64_t produced = 0;
    // Each turn uses up at least the packet byte, so the loop ends even when a packet yields no
    // pixel.
    while (produced < pixels && in < left) {
        const uint8_t packet = source[in++];
        const uint64_t count = (packet & 0x7F) + 1u;
        if (packet & 0x80) {
            if (left - in < b)
                break;
            uint8_t out[4];
            // A run's pixel is converted once and then repeated: 0x82 and one pixel give three
            // copies.
            ConvertPixel(out, source + in, bytesPerPixel);
            in += b;
            for (uint64_t i = 0; i < count && produced < pixels; ++i, ++produced)
                std::memcpy(dest + produced * outBytes, out, outBytes);
        } else {
            // A raw packet converts pixel by pixel, so one cut off by the end of the file still
            // delivers the whole pixels it has.
            for (uint64_t i = 0; i < count && produced < pixels && left - in >= b; ++i, ++produced) {
                uint8_t out[4];
                ConvertPixel(out, source + in, bytesPerPixel);
                in += b;
                std::memcpy(dest + produced * outBytes, out, outBytes);
            }
        }
    }
    // A file cut short of its pixels is an error, as it is uncompressed;
    // the pixels it did not carry are black rather than stale memory.
    if (produced * outBytes < size) {
        std::memset(dest + produced * outBytes, 0, size - produced * outBytes);
        // Bytes left over after the last whole pixel are cleared as well but are no error; only
        // missing pixels are.
        return produced < pixels ? 5 : 0;
    }
    return 0;
}
