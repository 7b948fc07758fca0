// DPX still-image reader and writer. Pixel words travel exactly as they lie
// in memory (the image code already says their byte order); only the header
// numbers are converted. The reader accepts only what it can hand on
// unchanged: one RGB element of 10-bit components filled into 32-bit words.
#include "media/formats/stills/RynFileDpx.h"
#include "base/common/ZAVTimeBase.h"
#include "base/common/ZAVTimeCode.h"
#include "media/core/RynFourcc.h"
#include "media/core/RynRect.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataMedia.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/core/data/RynMetadata.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Write takes the two codes with a capital R as big-endian words and the two with a small r as
// little-endian ones. OpenRead reports just R10k or r10k.
constexpr uint32_t kR10k = RynFourcc::Code("R10k");
constexpr uint32_t kR10g = RynFourcc::Code("R10g");
constexpr uint32_t kr10k = RynFourcc::Code("r10k");
constexpr uint32_t kr10g = RynFourcc::Code("r10g");
constexpr uint8_t kDescriptorRgb = 50;
constexpr uint8_t kBitSize = 10;
constexpr uint16_t kPackingFilledA = 1;
// Orientation codes: 0 left to right and top to bottom, 1 right to left,
// 2 bottom to top, 3 both; 4 to 7 store the picture transposed.
constexpr uint16_t kOrientMirrored = 1;
// In the accepted range 0 to 3 the orientation works as two independent bits, so Read tests this
// one and kOrientMirrored with a mask; 3 sets both.
constexpr uint16_t kOrientBottomUp = 2;
constexpr uint16_t kOrientLast = 3;
// Where the television header ends when present.
constexpr uint32_t kTvHeaderEnd = 2048;
// Larger rasters than any card carries are taken as a damaged header.


// The 1000/1001 rates a float field usually stands for.
const int64_t kDropRates[] = {24000, 30000, 48000, 60000, 120000};
} // namespace

// Turns a header rate into a scale/duration pair. The outputs are written only when it returns
// true, so on false the caller keeps the time base it had. A rate close to none of the 1001 rates
// is kept in thousandths: 12.5 becomes 12500/1000.
bool DpxRateToTimeBase(float framesPerSecond, int64_t* scale, int64_t* duration)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(framesPerSecond >= 1.0f && framesPerSecond < 120.0f))
        return false;
    const double fps = framesPerSecond;
    // A float carries about seven digits, so 23.976 may read 23.97599983:
    // truncating would give a rate no device runs at.
    for (int64_t rate : kDropRates) {
        // 29.97 lies about 0.00003 from 30000/1001 and is taken as that rate; 24.0 lies about
        // 0.024 from 24000/1001 and falls through to 24000/1000. The tolerance has to stay well
        // below that gap or whole rates would turn into 1001 ones.
        if (std::fabs(fps - static_cast<double>(rate) / 1001.0) < 0.002) {
            *scale = rate;
            *duration = 1001;
            return true;
        }
    }
    *scale = std::llround(fps * 1000.0);
    *duration = 1000;
    return true;
}

RynFileDpx::RynFileDpx() : RynFileStill(kHeaderBytes), m_swap(false), m_dataOffset(0)
{
    SetName("RynFileDpx");
    AddExtension("dpx", "DPX File", 0x83, nullptr);
    AddToolkit("ZAV DPX File Parser");
    AddFourcc(true, "dpx", kR10k);
}

RynFileDpx::~RynFileDpx() = default;

// The header fields go through the shared byte-ordered accessor.
StillHeaderFields RynFileDpx::Fields() const { return StillHeaderFields{m_header, kHeaderBytes, m_swap}; }
// The accessors build their view of m_header with the m_swap of that moment, so the byte order
// must be chosen before the first field is read or put. OpenRead and Write both call
// SelectByteOrder ahead of that.
uint16_t RynFileDpx::Field16(uint32_t offset) const { return Fields().Get16(offset); }
uint32_t RynFileDpx::Field32(uint32_t offset) const { return Fields().Get32(offset); }
float RynFileDpx::FieldFloat(uint32_t offset) const { return Fields().GetFloat(offset); }
void RynFileDpx::Put16(uint32_t offset, uint16_t value) { Fields().Put16(offset, value); }
void RynFileDpx::Put32(uint32_t offset, uint32_t value) { Fields().Put32(offset, value); }
void RynFileDpx::PutFloat(uint32_t offset, float value) { Fields().PutFloat(offset, value); }
void RynFileDpx::PutText(uint32_t offset, uint32_t width, const char* text) { Fields().PutText(offset, width, text); }

// Only rewinds: the header depends on the raster and byte order of the picture, which are first
// known in Write.
int RynFileDpx::OpenWrite() { return Seek(true, 0) == 0 ? 0 : 5; }

// Checks the header and leaves its findings in m_media and m_dataOffset; no pixels are read here.
// Read depends on these and also looks up the orientation in m_header, so the header bytes must
// stay in place after a successful open. Returns 0, or 5 for a file it refuses.
int RynFileDpx::OpenRead()
{
    std::memset(m_header, 0, kHeaderBytes);
    const int64_t fileSize = GetFileSize();
    if (fileSize < static_cast<int64_t>(kMinHeaderBytes))
        return 5;
    // Files whose image data starts before byte 4096 may be shorter than a
    // full header: read what is there, the absent fields stay zero.
    const uint64_t want = fileSize < static_cast<int64_t>(kHeaderBytes) ? static_cast<uint64_t>(fileSize) : kHeaderBytes;
    if (Seek(true, 0) != 0 || !ReadBytes(m_header, want, 0)) {
        std::memset(m_header, 0, kHeaderBytes);
        return 5;
    }
    // The magic is one 32-bit word, so the order of its letters tells the byte order of the
    // numbers that follow. It has to be settled before the first Field16 or Field32.
    if (std::memcmp(m_header, "SDPX", 4) == 0)
        SelectByteOrder(true);
    else if (std::memcmp(m_header, "XPDS", 4) == 0)
        SelectByteOrder(false);
    else
        return 5;

    // Only data that can be handed on unconverted as 10-bit RGB words.
    const uint16_t elements = Field16(770);
    const uint32_t width = Field32(772);
    const uint32_t height = Field32(776);
    // The value at 806 must be 0, DPX's mark for data without run-length encoding: encoded lines
    // would not have the fixed length computed below.
    if (elements < 1 || elements > 8 || m_header[800] != kDescriptorRgb || m_header[803] != kBitSize ||
        Field16(804) != kPackingFilledA || Field16(806) != 0)
        return 5;
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
        return 5;
    // Three 10-bit components share one 32-bit word, hence four bytes a pixel: 1920 x 1080 gives
    // 7680 bytes a line and 8294400 for the image. The width is widened first so the products are
    // formed in 64 bits.
    const uint64_t lineBytes = static_cast<uint64_t>(width) * 4;
    const uint64_t imageBytes = lineBytes * height;
    m_dataOffset = Field32(4);
    // The image must lie wholly between the minimum header and the end of the file. Its size is
    // bounded before the offset is added, so the sum cannot wrap.
    if (m_dataOffset < kMinHeaderBytes || imageBytes > static_cast<uint64_t>(RynDataVideoImage::kMaxPixelBytes) ||
        m_dataOffset + imageBytes > static_cast<uint64_t>(fileSize))
        return 5;
    // A transposed picture cannot be handed on as lines.
    if (Field16(768) > kOrientLast)
        return 5;
    // The television header is there only when the header
    // sizes and the image offset leave room for them; otherwise their bytes
    // are pixels (or nothing) and say nothing of time code or fields.
    uint64_t headerEnd = m_dataOffset;
    const uint32_t genericSize = Field32(24), industrySize = Field32(28);
    // A size of all ones is undefined, and then the image offset alone sets the limit. With a
    // generic size of 1664 and an industry size of 0 the header ends at 1664, short of 2048, so
    // the television fields are ignored even if the image starts at 4096.
    if (genericSize != 0xFFFFFFFFu && industrySize != 0xFFFFFFFFu)
        headerEnd = std::min<uint64_t>(headerEnd, static_cast<uint64_t>(genericSize) + industrySize);
    const bool tvHeader = headerEnd >= kTvHeaderEnd;

    RynMetadata metadata;
    char text[201];
    // A text that fills its field may have no terminator, so one byte less than the field is
    // copied and the zero added by hand.
    std::memcpy(text, m_header + 160, 99);
    text[99] = 0;
    metadata.SetField(text, 1);
    std::memcpy(text, m_header + 460, 199);
    text[199] = 0;
    metadata.SetField(text, 2);
    m_media.SetTypeMetadata(RynDataMedia::kMetadata, &metadata);

    m_media.SetType64(RynDataMedia::kFrameCount, 1);
    m_media.SetType64(RynDataMedia::kVideoCode, m_swap ? kR10k : kr10k);
    m_media.SetType64(RynDataMedia::kRowBytes, static_cast<int64_t>(lineBytes));
    m_media.SetType64(RynDataMedia::kWidth, width);
    m_media.SetType64(RynDataMedia::kHeight, height);
    m_media.SetType64(RynDataMedia::kCreationTime, 0);

    // The time base must be final before the time code is converted further down, since the frame
    // count depends on the rate. The default stands when the television header is absent or its
    // rate is unusable.
    ZAVTimeBase timeBase;
    timeBase.SetToDefault();
    int64_t scale = 0;
    int64_t duration = 0;
    const uint32_t rateBits = tvHeader ? Field32(1940) : 0;
    if (rateBits != 0 && rateBits != 0xFFFFFFFFu && DpxRateToTimeBase(FieldFloat(1940), &scale, &duration))
        timeBase.SetFrameTime(scale, duration);
    m_media.SetTypeTimeBase(RynDataMedia::kFrameRate, timeBase);

    // The aspect is looked up from the raster size rather than taken from the header, with square
    // pixels as the fallback.
    int numerator = 1;
    int denominator = 1;
    if (!ZAVVideoFormat::GetPixelAspect(static_cast<int32_t>(width), static_cast<int32_t>(height), &numerator,
                                        &denominator, 0)) {
        numerator = 1;
        denominator = 1;
    }
    // The ratio travels as a rectangle at the origin: right is the numerator, bottom the
    // denominator. Write recovers them as differences of the edges.
    m_media.SetTypeRect(RynDataMedia::kPixelAspect, RynRect(0, 0, numerator, denominator));

    // Without a television header, 0xFF stands in for both bytes. It matches none of the explicit
    // cases, so the choice falls to the raster lookup, whose mode 3 is turned into 0.
    const uint8_t interlace = tvHeader ? m_header[1928] : 0xFF;
    const uint8_t fieldNumber = tvHeader ? m_header[1929] : 0xFF;
    int fieldMode = 0;
    if (interlace == 0)
        fieldMode = 0;
    else if (interlace == 1 && fieldNumber == 0)
        fieldMode = 1;
    else if (interlace == 1 && fieldNumber == 1)
        fieldMode = 2;
    else if (!ZAVVideoFormat::GetFieldModeForRaster(m_swap ? kR10k : kr10k, static_cast<int32_t>(width),
                                                    static_cast<int32_t>(height), &fieldMode) ||
             fieldMode == 3)
        fieldMode = 0;
    m_media.SetType64(RynDataMedia::kFieldMode, fieldMode);

    // All ones is the header's "undefined": no time code.
    const uint32_t code = tvHeader ? Field32(1920) : 0xFFFFFFFFu;
    int64_t start = 0;
    if (code != 0xFFFFFFFFu) {
        // Lowest byte first, the order in which Write packs bcd[0] to bcd[3]: 0x01020304 yields
        // 04, 03, 02, 01.
        const uint8_t bytes[4] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
                                  static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 24)};
        ZAVTimeCode timeCode;
        timeCode.SetSMPTEBytes(bytes, timeBase);
        start = timeCode.GetFrame();
    }
    // An undefined time code is stored as 0, which makes Read stamp the picture with its frame
    // number instead.
    m_media.SetType64(RynDataMedia::kFirstTimeCode, start);
    return 0;
}

// Builds a new header from the picture and m_media, then writes it and the lines from the start of
// the file. The format and raster checks come before the first byte is written, so a refused
// picture puts nothing in the file.
int RynFileDpx::Write(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage") || !m_header)
        return kRynNotSupported;
    int64_t code = 0;
    data->QueryType64(RynDataVideoImage::kPixelFormat, &code);
    const bool bigEndian = code == kR10k || code == kR10g;
    if (!bigEndian && code != kr10k && code != kr10g)
        return kRynNotSupported;
    if (Seek(true, 0) != 0)
        return kRynIoFailure;
    // The header numbers follow the byte order of the pixel words, because the magic declares one
    // order for the whole file and OpenRead derives the image code from it.
    SelectByteOrder(bigEndian);

    ImageRaster raster;
    if (!ReadImageRaster(data, code, &raster))
        return kRynNotSupported;
    const int64_t width = raster.width, height = raster.height, pitch = raster.pitch;
    const uint64_t lineBytes = raster.lineBytes, imageBytes = raster.imageBytes;
    const RynFourcc fourcc(static_cast<uint32_t>(code));

    RynMetadata metadata;
    m_media.QueryTypeMetadata(RynDataMedia::kMetadata, &metadata);
    RynRect aspect;
    if (m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect) != 0)
        aspect = RynRect(0, 0, 1, 1);
    ZAVTimeBase timeBase;
    if (m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase) != 0)
        timeBase.SetToDefault();
    const float fps = timeBase.GetFramesPerSecond();
    int64_t frame = 0, startCode = 0, bottomUp = 0, fieldMode = 0;
    data->QueryType64(RynDataVideoImage::kFrameNumber, &frame);
    data->QueryType64(RynDataVideoImage::kBottomUp, &bottomUp);
    data->QueryType64(RynDataVideoImage::kFieldMode, &fieldMode);
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &startCode);

    // Clears what an earlier picture left, so fields not set below are zero. The texts, rate and
    // start code come from m_media and do not depend on the old bytes.
    std::memset(m_header, 0, kHeaderBytes);
    std::memcpy(m_header, bigEndian ? "SDPX" : "XPDS", 4);
    Put32(4, kHeaderBytes);
    std::memcpy(m_header + 8, "v1.0", 4);
    // Header plus image: 4096 + 8294400 = 8298496 for a 1920 x 1080 picture.
    Put32(16, static_cast<uint32_t>(kHeaderBytes + imageBytes));
    Put32(20, 1);
    // 1664 + 384 = 2048, exactly kTvHeaderEnd. With smaller sizes OpenRead would ignore the time
    // code and rate written below.
    Put32(24, 1664);
    Put32(28, 384);
    Put32(32, 0);
    char text[201];
    metadata.GetField(text, sizeof text, 1);
    PutText(160, 100, text);
    metadata.GetField(text, sizeof text, 2);
    PutText(460, 200, text);
    Put32(660, 0xFFFFFFFFu);
    // The picture's row order is recorded here, and Read turns the bit back into kBottomUp.
    Put16(768, bottomUp ? kOrientBottomUp : 0);
    Put16(770, 1);
    Put32(772, static_cast<uint32_t>(width));
    Put32(776, static_cast<uint32_t>(height));
    // 1023 is the largest value ten bits can hold.
    Put32(792, 1023);
    Put32(796, 0x4002F1AAu);
    m_header[800] = kDescriptorRgb;
    m_header[803] = static_cast<uint8_t>(fourcc.GetBitsPerComponent());
    Put16(804, kPackingFilledA);
    Put32(808, kHeaderBytes);
    // These fields carry no value. They need the all-ones mark because the zeros from the clearing
    // above would read as real numbers.
    for (uint32_t o = 1408; o < 1432; o += 4)
        Put32(o, 0xFFFFFFFFu);
    for (uint32_t o = 1620; o < 1628; o += 2)
        Put16(o, 0xFFFF);
    // Edge distances, so a rectangle away from the origin or with swapped edges still gives a
    // positive ratio. The 64-bit subtraction keeps extreme edges from overflowing.
    Put32(1628, static_cast<uint32_t>(std::llabs(static_cast<int64_t>(aspect.right) - aspect.left)));
    Put32(1632, static_cast<uint32_t>(std::llabs(static_cast<int64_t>(aspect.bottom) - aspect.top)));
    PutFloat(1724, fps);
    uint8_t bcd[4] = {0, 0, 0, 0};
    // The picture's own number is counted on from the start code: start 90000 and frame 5 give
    // 90005, converted to digits at the rate of timeBase.
    ZAVTimeCode timeCode(static_cast<uint32_t>(frame + startCode));
    timeCode.QuerySMPTEBytes(bcd, timeBase, false);
    Put32(1920, (uint32_t(bcd[3]) << 24) | (uint32_t(bcd[2]) << 16) | (uint32_t(bcd[1]) << 8) | bcd[0]);
    m_header[1928] = (fieldMode == 1 || fieldMode == 2) ? 1 : 0;
    PutFloat(1940, fps);

    // The header goes out first and fills exactly the 4096 bytes announced as the image offset, so
    // the lines follow directly behind it.
    if (!WriteBytes(m_header, kHeaderBytes, 0, false))
        return kRynIoFailure;
    return WriteImageLines(data, lineBytes, height, pitch);
}

// Describes the picture from what OpenRead stored, then loads the samples into the memory of data
// and undoes mirroring there. The description is set before the pixels are read, so a failed read
// can leave data already changed.
int RynFileDpx::Read(RynData* data)
{
    if (!data || !data->IsName("RynDataVideoImage") || !m_open || !m_header)
        return kRynNotSupported;
    const int64_t frame = RestampImage(data);

    int64_t width = 0, height = 0, lineBytes = 0, code = 0, fieldMode = 0, startCode = 0;
    m_media.QueryType64(RynDataMedia::kWidth, &width);
    m_media.QueryType64(RynDataMedia::kHeight, &height);
    m_media.QueryType64(RynDataMedia::kRowBytes, &lineBytes);
    m_media.QueryType64(RynDataMedia::kVideoCode, &code);
    m_media.QueryType64(RynDataMedia::kFieldMode, &fieldMode);
    m_media.QueryType64(RynDataMedia::kFirstTimeCode, &startCode);
    ZAVTimeBase timeBase;
    m_media.QueryTypeTimeBase(RynDataMedia::kFrameRate, &timeBase);
    RynRect aspect;
    m_media.QueryTypeRect(RynDataMedia::kPixelAspect, &aspect);
    // These stay zero when m_media holds no raster, and then there is nothing to size the buffer
    // with.
    if (width < 1 || height < 1 || lineBytes < 1)
        return kRynNotSupported;

    if (Seek(true, m_dataOffset) != 0)
        return kRynNotSupported;
    const int64_t imageBytes = lineBytes * height;
    data->SetType64(RynDataVideoImage::kFieldMode, fieldMode);
    data->SetType64(RynDataVideoImage::kRowBytes, lineBytes);
    data->SetType64(RynDataVideoImage::kPixelFormat, code);
    data->SetType64(RynDataVideoImage::kWidth, width);
    data->SetType64(RynDataVideoImage::kHeight, height);
    // This size request can change the pixel memory, so the address is queried only afterwards;
    // one fetched earlier could be stale.
    data->SetType64(RynDataVideoImage::kPixelBytes, imageBytes);
    data->SetType64(RynDataVideoImage::kBufferOffset, 0);
    const uint16_t orientation = Field16(768);
    // Bottom-up rows need no copying because the image has a flag for them; mirrored lines are
    // reversed in memory below.
    data->SetType64(RynDataVideoImage::kBottomUp, (orientation & kOrientBottomUp) ? 1 : 0);
    data->SetType64(RynDataVideoImage::kTimeCode, startCode != 0 ? startCode : frame);
    data->SetTypeTimeBase(RynDataVideoImage::kFrameRate, timeBase);
    data->SetTypeRect(RynDataVideoImage::kPixelAspect, aspect);
    // A refused resize leaves no memory to read into.
    int64_t address = 0, used = 0;
    data->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    data->QueryType64(RynDataVideoImage::kPixelBytes, &used);
    if (address == 0 || used < imageBytes)
        return kRynNotSupported;
    uint8_t* pixels = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
    if (!ReadBytes(pixels, static_cast<uint64_t>(imageBytes), 0))
        return kRynNotSupported;
    // Lines stored right to left are turned round: one 32-bit word a pixel.
    if (orientation & kOrientMirrored) {
        // Whole words are swapped, so the components inside a pixel keep their places in either
        // byte order: pixels A B C become C B A. OpenRead sets lineBytes to width * 4, so line +
        // width is exactly the end of the row.
        for (int64_t y = 0; y < height; ++y) {
            uint32_t* line = reinterpret_cast<uint32_t*>(pixels + y * lineBytes);
            std::reverse(line, line + width);
        }
    }
    return kRynOk;
}
