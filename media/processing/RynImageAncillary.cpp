// Image-ancillary module: captions between ancillary data objects and the
// pixels of 4:2:2 video. One line is moved between '2vuy' and the image's
// own layout by the image conversion module; the caption library draws
// and reads the line-21 waveform and builds the CEA-708 packets.
#include "media/processing/RynImageAncillary.h"

#include "captions/CaptionData.h"
#include "media/core/RynColor.h"
#include "media/core/RynData.h"
#include "media/core/RynFourcc.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/data/RynDataAncillary.h"
#include "media/core/data/RynDataFrame.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/image/RynImageConv.h"
#include "sdk/include/VRDEnums.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Pixel codes of the format table: the three layouts the module handles.
constexpr int kPixelV210 = 1;
constexpr int kPixel2vuy = 2;
constexpr int kPixelYuy2 = 6;

// The SDK frame rate of a framework frame-rate code (ascending rates).
VRDFrameRate RateCodeToVrdFrameRate(int code)
{
    static const VRDFrameRate kRates[] = {
        VRD_FRAMERATE_UNKNOWN, VRD_FRAMERATE_1498, VRD_FRAMERATE_1500, VRD_FRAMERATE_1798, VRD_FRAMERATE_1800,
        VRD_FRAMERATE_1898,    VRD_FRAMERATE_1900, VRD_FRAMERATE_2398, VRD_FRAMERATE_2400, VRD_FRAMERATE_2500,
        VRD_FRAMERATE_2997,    VRD_FRAMERATE_3000, VRD_FRAMERATE_4795, VRD_FRAMERATE_4800, VRD_FRAMERATE_5000,
        VRD_FRAMERATE_5994,    VRD_FRAMERATE_6000,
    };
    return code >= 1 && code <= 16 ? kRates[code] : VRD_FRAMERATE_UNKNOWN;
}

// One reading of an image's geometry. pixels is a borrowed address into the image's own buffer, so
// it must be read again once the image's size has been set anew. Fields start at zero, and
// LinesFit refuses a zero width, height or address.
struct Image {
    int64_t width = 0, height = 0, rowBytes = 0, size = 0, vanc = 0, bottomUp = 0;
    uint32_t fourcc = 0;
    int pixelCode = 0;
    uint8_t* pixels = nullptr;
};

Image Describe(RynData* image)
{
    Image d;
    image->QueryType64(RynDataVideoImage::kWidth, &d.width);
    image->QueryType64(RynDataVideoImage::kHeight, &d.height);
    image->QueryType64(RynDataVideoImage::kRowBytes, &d.rowBytes);
    image->QueryType64(RynDataVideoImage::kPixelBytes, &d.size);
    image->QueryType64(RynDataVideoImage::kAncillaryLines, &d.vanc);
    image->QueryType64(RynDataVideoImage::kBottomUp, &d.bottomUp);
    int64_t code = 0, address = 0;
    image->QueryType64(RynDataVideoImage::kPixelFormat, &code);
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    d.fourcc = static_cast<uint32_t>(code);
    d.pixelCode = RynFourcc(d.fourcc).GetPixelCode();
    d.pixels = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
    return d;
}

bool Is422(int pixelCode)
{
    return pixelCode == kPixelV210 || pixelCode == kPixel2vuy || pixelCode == kPixelYuy2;
}

// Bytes that one line of this layout needs for its width.
int64_t LineBytesNeeded(int pixelCode, int64_t width)
{
    // v210 packs 6 pixels into 16 bytes and rounds up to whole groups: 1280 pixels make 214
    // groups, 3424 bytes. The 8-bit layouts round up to pixel pairs of 4 bytes, so 721 pixels need
    // 1444.
    if (pixelCode == kPixelV210)
        return (width + 5) / 6 * 16;
    return (width + 1) / 2 * 4;
}

// Whether every line the geometry describes lies inside the buffer.
bool LinesFit(const Image& d)
{
    // The methods below compute row addresses from rowBytes and a line index, so this must hold
    // before they touch pixels. The last line counts with its full rowBytes, padding included.
    return d.pixels && d.width > 0 && d.height > 0 && d.rowBytes >= LineBytesNeeded(d.pixelCode, d.width) &&
           d.size >= d.rowBytes * d.height;
}

// Component k of a line in '2vuy' order (Cb Y Cr Y ...) inside a v210
// line: three 10-bit components in each 32-bit little-endian word.
void V210Slot(int64_t k, int64_t* byteOffset, int* shift)
{
    // Twelve components, or 6 pixels, fill one 16-byte group of four words. Component 5 lies in
    // the second word (byte 4) at bit 20; component 13 is in the next group, at byte 16 and bit
    // 10.
    const int64_t group = k / 12, j = k % 12;
    *byteOffset = group * 16 + (j / 3) * 4;
    *shift = 10 * static_cast<int>(j % 3);
}

uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Store32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Replaces one component and keeps the other two in the same word, which belong to neighbouring
// samples of the line. The value is cut to 10 bits so it cannot spill into them.
void SetV210(uint8_t* line, int64_t k, uint32_t value)
{
    int64_t at;
    int shift;
    V210Slot(k, &at, &shift);
    uint32_t w = Load32(line + at);
    w = (w & ~(0x3FFu << shift)) | (value & 0x3FF) << shift;
    Store32(line + at, w);
}

// A byte as a 10-bit ancillary word: bit 8 even parity of bits 0-7, bit 9 its inverse.
uint16_t WithParity(uint8_t byte)
{
    // An odd number of ones sets bit 8 and clears bit 9, an even number does the reverse: 0x61 has
    // three ones and becomes 0x161, 0x03 has two and becomes 0x203.
    const int ones = __builtin_popcount(byte);
    const uint16_t b8 = (ones & 1) ? 0x100 : 0;
    return static_cast<uint16_t>(byte | b8 | (b8 ? 0 : 0x200));
}

// Gives the destination the source's layout with a new height and VANC count. The row length stays
// the same, so callers can move whole blocks of lines with one memcpy. The bottom-up flag is
// cleared because both callers refuse bottom-up sources.
void CopyGeometry(RynData* source, RynData* destination, const Image& d, int64_t height, int64_t vanc)
{
    destination->SetType64(RynDataVideoImage::kPixelFormat, d.fourcc);
    destination->SetType64(RynDataVideoImage::kAncillaryLines, vanc);
    destination->SetType64(RynDataVideoImage::kRowBytes, d.rowBytes);
    destination->SetType64(RynDataVideoImage::kWidth, d.width);
    destination->SetType64(RynDataVideoImage::kHeight, height);
    destination->SetType64(RynDataVideoImage::kBottomUp, 0);
    for (int key : {RynDataVideoImage::kFieldMode, RynDataVideoImage::kFrameNumber, RynDataVideoImage::kTimeCode,
                    RynDataVideoImage::kDropFrame})
        destination->CopyKeyFrom(source, key);
    ZAVTimeBase rate;
    if (source->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &rate) == 0)
        destination->SetTypeTimeBase(RynDataVideoImage::kFrameRate, rate);
    RynRect rect;
    if (source->QueryTypeRect(RynDataVideoImage::kPixelAspect, &rect) == 0)
        destination->SetTypeRect(RynDataVideoImage::kPixelAspect, rect);
    // Set last, as this gives the destination its pixel memory. The status is not passed on;
    // callers check the address from PixelsOf for null instead.
    destination->SetType64(RynDataVideoImage::kPixelBytes, d.rowBytes * height);
}

uint8_t* PixelsOf(RynData* image)
{
    int64_t address = 0;
    image->QueryType64(RynDataVideoImage::kPixelAddress, &address);
    return reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address));
}

RynData* LastItem(RynData* frame, const char* typeName)
{
    auto* container = dynamic_cast<RynDataFrame*>(frame);
    if (!container)
        return nullptr;
    const unsigned count = container->CountItems(typeName);
    return count ? container->FindItem(typeName, count - 1) : nullptr;
}

} // namespace

RynImageAncillary::RynImageAncillary()
{
    SetName("RynImageAncillary");
}

RynImageAncillary::~RynImageAncillary()
{
    Close();
}

// Can be called again: each helper object is made only when it is missing. A caption encoder that
// could not be created does not fail Open; InsertCea708 checks for it when it needs one.
int RynImageAncillary::Open()
{
    RynImage::Open();
    if (!m_captioner)
        m_captioner = new CVRDLine21Captioner();
    if (!m_converter) {
        m_converter = new RynImageConv;
        // Without the image primitives (12) it converts with its own code.
        m_converter->Open();
    }
    if (m_encoder.IsNull())
        CVRDCaptionEncoder708::Create(m_encoder);
    m_open = true;
    return kRynOk;
}

// Also run by the destructor, so it has to work when nothing is open: the converter is tested for
// null, deleting a null captioner does nothing, and the pointers are cleared so that a later Open
// makes new objects.
int RynImageAncillary::Close()
{
    if (m_converter) {
        m_converter->Close();
        delete m_converter;
        m_converter = nullptr;
    }
    delete m_captioner;
    m_captioner = nullptr;
    m_encoder.Reset();
    m_open = false;
    return RynImage::Close();
}

// Writes one '2vuy' line into the image's own layout. A layout other than '2vuy' goes through the
// converter as an image one line high, and the result is copied only after success, so a failure
// leaves the target line as it was. line must hold (width + 1) / 2 * 4 bytes.
bool RynImageAncillary::LineFrom2vuy(const uint8_t* line, int64_t width, uint32_t fourcc, uint8_t* target,
                                     int64_t rowBytes)
{
    if (RynFourcc(fourcc).GetPixelCode() == kPixel2vuy) {
        std::memcpy(target, line, static_cast<size_t>((width + 1) / 2 * 4));
        return true;
    }
    if (!m_converter)
        return false;
    RynDataVideoImage from, to;
    const int64_t fromBytes = (width + 1) / 2 * 4;
    from.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("2vuy"));
    from.SetType64(RynDataVideoImage::kWidth, width);
    from.SetType64(RynDataVideoImage::kHeight, 1);
    from.SetType64(RynDataVideoImage::kRowBytes, fromBytes);
    if (from.SetType64(RynDataVideoImage::kPixelBytes, fromBytes) != 0 || !PixelsOf(&from))
        return false;
    std::memcpy(PixelsOf(&from), line, static_cast<size_t>(fromBytes));
    to.SetType64(RynDataVideoImage::kPixelFormat, fourcc);
    if (m_converter->Do(&from, &to) != 0 || !PixelsOf(&to))
        return false;
    // The image's own row length, as far as the converted line reaches.
    std::memcpy(target, PixelsOf(&to),
                static_cast<size_t>(std::min(rowBytes, to.Get64(RynDataVideoImage::kPixelBytes))));
    return true;
}

// The reverse of LineFrom2vuy. The input line is passed with its full rowBytes, padding included,
// so that many bytes must be readable; target receives at most (width + 1) / 2 * 4 bytes.
bool RynImageAncillary::LineTo2vuy(const uint8_t* line, int64_t width, uint32_t fourcc, int64_t rowBytes,
                                   uint8_t* target)
{
    const int64_t toBytes = (width + 1) / 2 * 4;
    if (RynFourcc(fourcc).GetPixelCode() == kPixel2vuy) {
        std::memcpy(target, line, static_cast<size_t>(toBytes));
        return true;
    }
    if (!m_converter)
        return false;
    RynDataVideoImage from, to;
    from.SetType64(RynDataVideoImage::kPixelFormat, fourcc);
    from.SetType64(RynDataVideoImage::kWidth, width);
    from.SetType64(RynDataVideoImage::kHeight, 1);
    from.SetType64(RynDataVideoImage::kRowBytes, rowBytes);
    if (from.SetType64(RynDataVideoImage::kPixelBytes, rowBytes) != 0 || !PixelsOf(&from))
        return false;
    std::memcpy(PixelsOf(&from), line, static_cast<size_t>(rowBytes));
    to.SetType64(RynDataVideoImage::kPixelFormat, RynFourcc::Code("2vuy"));
    if (m_converter->Do(&from, &to) != 0 || !PixelsOf(&to))
        return false;
    std::memcpy(target, PixelsOf(&to),
                static_cast<size_t>(std::min(toBytes, to.Get64(RynDataVideoImage::kPixelBytes))));
    return true;
}

int RynImageAncillary::Query(RynData*)
{
    return kRynNotSupported;
}

int RynImageAncillary::Set(RynData*)
{
    return kRynNotSupported;
}

int RynImageAncillary::Read(RynData*)
{
    return kRynNotSupported;
}

int RynImageAncillary::VancLinesForHeight(int64_t height)
{
    if (height == 720)
        return 20;
    return height > 740 ? 32 : 0;
}

int RynImageAncillary::Cea708Line(RynData* image)
{
    int64_t height = 0;
    image->QueryType64(RynDataVideoImage::kHeight, &height);
    if (height == 740)
        return 4;
    if (height != 1112)
        return -1;
    ZAVTimeBase rate;
    image->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &rate);
    const double fps = rate.GetFrameDuration() > 0
                           ? static_cast<double>(rate.GetFrameTimeScale()) / static_cast<double>(rate.GetFrameDuration())
                           : 0.0;
    // Codes up to 11 are rates of at most 30 frames per second. The 1112-line picture uses row 8
    // for those and row 0 for faster ones such as 59.94.
    return ZAVVideoFormat::RateToCode(fps) <= 11 ? 8 : 0;
}

// Chooses the work by the type names of the two objects. A lone image and an ancillary object
// exchange line-21 captions. A frame container as source means building a picture with its
// captions, and as target it means taking one apart.
int RynImageAncillary::Do(RynData* source, RynData* target)
{
    if (!source || !target || !m_open)
        return kRynNotSupported;
    if (source->IsName("RynDataVideoImage") && target->IsName("RynDataAncillary"))
        return ReadLine21(source, target);
    if (source->IsName("RynDataAncillary") && target->IsName("RynDataVideoImage"))
        return DrawLine21(source, target);
    if (source->IsName("RynDataFrame") && target->IsName("RynDataVideoImage")) {
        RynData* video = LastItem(source, "RynDataVideoImage");
        RynData* ancillary = LastItem(source, "RynDataAncillary");
        if (!video)
            return kRynNotSupported;
        // The target image has to be built first, since its VANC count decides whether the
        // captions go in as a packet or as a waveform, and both are written into its pixels.
        const int added = AddVancLines(video, target);
        if (added != 0 || !ancillary)
            return added;
        return target->Get64(RynDataVideoImage::kAncillaryLines) != 0 ? InsertCea708(ancillary, target)
                                                                      : DrawLine21(ancillary, target);
    }
    if (source->IsName("RynDataVideoImage") && target->IsName("RynDataFrame")) {
        RynData* video = LastItem(target, "RynDataVideoImage");
        RynData* ancillary = LastItem(target, "RynDataAncillary");
        // The status of the caption reading is not used: a picture without captions is still
        // stripped and delivered.
        if (ancillary) {
            if (source->Get64(RynDataVideoImage::kAncillaryLines) != 0)
                ReadCea708(source, ancillary);
            else
                ReadLine21(source, ancillary);
        }
        return video ? StripVancLines(source, video) : kRynNotSupported;
    }
    return kRynNotSupported;
}

// Builds a picture with blank VANC lines on top and the source image below them. A 720-line image
// gets 20 such lines, so its own pixels start at byte 20 * rowBytes. With no VANC lines the result
// is a plain copy.
int RynImageAncillary::AddVancLines(RynData* source, RynData* destination)
{
    if (!source || !destination)
        return 3;
    const Image d = Describe(source);
    if (!Is422(d.pixelCode) || d.bottomUp)
        return 3;
    if (!LinesFit(d))
        return 3;   // a picture smaller than its geometry is not read past
    const int64_t vanc = VancLinesForHeight(d.height);
    CopyGeometry(source, destination, d, d.height + vanc, vanc);
    uint8_t* to = PixelsOf(destination);
    if (!to)
        return 3;
    std::memcpy(to + vanc * d.rowBytes, d.pixels, static_cast<size_t>(d.rowBytes * d.height));
    if (vanc > 0) {
        RynColor black;
        black.SetValues(16, 16, 16, 255, 0);
        // Only the first line is coloured and cleaned; the loop copies it to the other VANC lines.
        RynFourcc(d.fourcc).FillColor(to, static_cast<unsigned>(d.width), &black);
        // No byte of the blank lines may start an ancillary data flag.
        std::replace(to, to + d.rowBytes, uint8_t(0x00), uint8_t(0x0A));
        for (int64_t line = 1; line < vanc; ++line)
            std::memcpy(to + line * d.rowBytes, to, static_cast<size_t>(d.rowBytes));
    }
    return 0;
}

// Copies the picture below the VANC lines into the destination and records a VANC count of 0
// there: 1112 lines with 32 of VANC leave 1080, read from row 32 on.
int RynImageAncillary::StripVancLines(RynData* source, RynData* destination)
{
    if (!source || !destination)
        return 3;
    const Image d = Describe(source);
    if (!Is422(d.pixelCode) || d.bottomUp)
        return 3;
    // The image says how many VANC lines it carries; its height alone
    // cannot tell a 1080-line picture from one with VANC lines above it.
    if (d.vanc < 0 || d.vanc >= d.height || !LinesFit(d))
        return 3;
    const int64_t picture = d.height - d.vanc;
    CopyGeometry(source, destination, d, picture, 0);
    uint8_t* to = PixelsOf(destination);
    if (!to)
        return 3;
    std::memcpy(to, d.pixels + d.vanc * d.rowBytes, static_cast<size_t>(d.rowBytes * picture));
    return 0;
}

bool RynImageAncillary::GetLine21LineIndex(RynData* image, int field, int* index)
{
    if (!index)
        return false;
    *index = 0;
    if (!image || field < 0 || field > 1)
        return false;
    const int64_t height = image->Get64(RynDataVideoImage::kHeight);
    int line;
    // The index grows with the extra lines of the taller heights: 508 has 22 more than 486, and 1
    // + 22 is 23; 514 has 28 more, giving 29. Field 1 uses the line after that.
    switch (height) {
    case 486: line = 1; break;
    case 508: line = 23; break;
    case 514: line = 29; break;
    default: return false;
    }
    line += field;
    if (image->Get64(RynDataVideoImage::kBottomUp))
        line = static_cast<int>(height) - line - 1;
    *index = line;
    return true;
}

// Writes the caption bytes as a waveform over two lines, one for each field. Ancillary data
// without captions is a success that leaves the image unchanged. A missing pixel buffer gives 4,
// unsuitable geometry or layout 3.
int RynImageAncillary::DrawLine21(RynData* ancillary, RynData* image)
{
    if (!ancillary || !image || !m_captioner)
        return 3;
    if (!ancillary->Get64(RynDataAncillary::kHasData))
        return 0;
    const Image d = Describe(image);
    if (!d.pixels)
        return 4;
    if (!LinesFit(d) || !Is422(d.pixelCode))
        return 3;
    const uint32_t bytes = static_cast<uint32_t>(ancillary->Get64(RynDataAncillary::kCaptionBytes));
    // One line in '2vuy' order, with chroma at even bytes and luma at odd ones, so 128 and 16 make
    // black.
    std::vector<uint8_t> line(static_cast<size_t>((d.width + 1) / 2 * 4));
    for (int field = 0; field < 2; ++field) {
        int index = 0;
        if (!GetLine21LineIndex(image, field, &index))
            return 3;
        // Field 0 uses the low two bytes and field 1 the high two: 0x44434241 gives 0x41, 0x42 and
        // then 0x43, 0x44. ReadLine21 packs them the same way.
        const uint8_t b1 = static_cast<uint8_t>(bytes >> (16 * field));
        const uint8_t b2 = static_cast<uint8_t>(bytes >> (16 * field + 8));
        const uint8_t* drawn = m_captioner->EncodeLine(b1, b2);
        if (!drawn)
            return 0;
        // The waveform is 720 pixels; a wider line stays black beyond it.
        for (size_t k = 0; k < line.size(); ++k)
            line[k] = k < static_cast<size_t>(CVRDLine21Captioner::kLineBytes) ? drawn[k] : ((k & 1) ? 16 : 128);
        uint8_t* target = d.pixels + index * d.rowBytes;
        if (!LineFrom2vuy(line.data(), d.width, d.fourcc, target, d.rowBytes))
            return 3;
    }
    return 0;
}

// Puts one caption packet into the luma of a VANC line. A ready payload in the ancillary object
// takes precedence; without one, the four line-21 bytes are handed to the encoder. An image
// without VANC lines is a success with nothing written.
int RynImageAncillary::InsertCea708(RynData* ancillary, RynData* image)
{
    if (!ancillary || !image)
        return 3;
    if (!ancillary->Get64(RynDataAncillary::kHasData))
        return 0;
    const Image d = Describe(image);
    if (!Is422(d.pixelCode))
        return 3;
    if (d.vanc == 0)
        return 0;
    const int packetLine = Cea708Line(image);
    // The packet row must lie inside the VANC area, otherwise the packet would overwrite picture
    // lines.
    if (!d.pixels || packetLine < 0 || !LinesFit(d) || packetLine >= d.vanc)
        return 3;

    std::vector<uint16_t> words;
    const int64_t payloadSize = ancillary->Get64(RynDataAncillary::kPacketBytes);
    if (payloadSize > 0) {
        int64_t address = 0;
        ancillary->QueryType64(RynDataAncillary::kPacketAddress, &address);
        const auto* payload = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(address));
        if (!payload)
            return 3;
        words = {0x000, 0x3FF, 0x3FF};
        for (int64_t i = 0; i < payloadSize; ++i)
            words.push_back(WithParity(payload[i]));
    } else {
        if (m_encoder.IsNull())
            return 3;
        const uint32_t bytes = static_cast<uint32_t>(ancillary->Get64(RynDataAncillary::kCaptionBytes));
        const CaptionData data(static_cast<uint8_t>(bytes), static_cast<uint8_t>(bytes >> 8),
                               static_cast<uint8_t>(bytes >> 16), static_cast<uint8_t>(bytes >> 24));
        m_encoder->Set608CaptionData(data);
        ZAVTimeBase rate;
        image->QueryTypeTimeBase(RynDataVideoImage::kFrameRate, &rate);
        const double fps = rate.GetFrameDuration() > 0 ? static_cast<double>(rate.GetFrameTimeScale()) /
                                                             static_cast<double>(rate.GetFrameDuration())
                                                       : 0.0;
        const uint16_t* made = nullptr;
        int count = 0;
        if (!m_encoder->MakeSMPTE334AncPacket(RateCodeToVrdFrameRate(ZAVVideoFormat::RateToCode(fps)), 1, made,
                                              count) ||
            !made || count <= 0)
            return 3;
        // Copied at once, so the words no longer depend on memory the encoder handed out.
        words.assign(made, made + count);
    }
    // A packet longer than the line is refused rather than cut.
    if (static_cast<int64_t>(words.size()) > d.width)
        return 3;
    uint8_t* line = d.pixels + packetLine * d.rowBytes;
    for (size_t i = 0; i < words.size(); ++i) {
        const int64_t k = 2 * static_cast<int64_t>(i) + 1;   // the luma component of pixel i
        switch (d.pixelCode) {
        // The 8-bit layouts keep only the low byte of a word, so 0x161 is stored as 0x61 and the
        // parity bits are lost.
        case kPixel2vuy: line[k] = static_cast<uint8_t>(words[i]); break;
        // This layout has luma first (Y Cb Y Cr), one byte before its place in '2vuy'.
        case kPixelYuy2: line[k - 1] = static_cast<uint8_t>(words[i]); break;
        default: SetV210(line, k, words[i]); break;
        }
    }
    return 0;
}

int RynImageAncillary::ReadLine21(RynData* image, RynData* ancillary)
{
    if (!image || !ancillary)
        return 3;
    // 0x80 is the null caption character with its odd parity bit; a field that cannot be read
    // keeps this pair.
    uint8_t bytes[4] = {0x80, 0x80, 0x80, 0x80};
    int result = 0;
    const Image d = Describe(image);
    std::vector<uint8_t> line(static_cast<size_t>(CVRDLine21Captioner::kLineBytes), 0);
    for (int field = 0; field < 2; ++field) {
        int index = 0;
        if (!GetLine21LineIndex(image, field, &index)) {
            result = 3;
            break;
        }
        // The line buffer holds 720 pixels, so a wider image is refused rather than written past
        // its end.
        if (!LinesFit(d) || !Is422(d.pixelCode) || d.width > CVRDLine21Captioner::kLinePixels) {
            result = 3;
            break;
        }
        // The decoder reads a whole 720-pixel line; a narrower one is padded black.
        for (size_t k = 0; k < line.size(); ++k)
            line[k] = (k & 1) ? 16 : 128;
        if (!LineTo2vuy(d.pixels + index * d.rowBytes, d.width, d.fourcc, d.rowBytes, line.data()))
            continue;
        CVRDLine21Captioner::DecodeCCBytes_NTSC(line.data(), bytes[2 * field], bytes[2 * field + 1]);
    }
    ancillary->SetType64(RynDataAncillary::kHasData, 1);
    ancillary->SetType64(RynDataAncillary::kCaptionBytes,
                         static_cast<int64_t>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                              uint32_t(bytes[3]) << 24));
    return result;
}

int RynImageAncillary::ReadCea708(RynData* image, RynData* ancillary)
{
    if (!image || !ancillary)
        return 3;
    const Image d = Describe(image);
    if (d.pixelCode != kPixel2vuy)
        return 3;
    if (d.vanc == 0)
        return 0;
    const int packetLine = Cea708Line(image);
    if (!d.pixels || packetLine < 0 || !LinesFit(d) || d.vanc > d.height)
        return 3;
    // The luma bytes from the packet line to the end of the VANC area.
    std::vector<uint8_t> luma;
    // The lines are joined into one run, so a packet is found on the packet line or on a later
    // VANC line. Luma sits at odd bytes, pixel x at 2 * x + 1.
    for (int64_t line = packetLine; line < d.vanc; ++line) {
        const uint8_t* p = d.pixels + line * d.rowBytes;
        for (int64_t x = 0; x < d.width; ++x)
            luma.push_back(p[2 * x + 1]);
    }
    // The data flag and the two identifiers of CEA-708 caption packets, as the low 8 bits of each
    // word; 0x3FF is 0xFF here.
    static const uint8_t kHeader[] = {0x00, 0xFF, 0xFF, 0x61, 0x01};
    const auto found = std::search(luma.begin(), luma.end(), std::begin(kHeader), std::end(kHeader));
    // Index of the count byte after the header: a header found at 100 puts it at 105 and the data
    // from 106 on. The test below also refuses a header that ends the area with no count byte
    // left.
    const size_t at = static_cast<size_t>(found - luma.begin()) + sizeof kHeader;
    if (found == luma.end() || at >= luma.size()) {
        ancillary->SetType64(RynDataAncillary::kHasData, 0);
        ancillary->SetType64(RynDataAncillary::kPacketBytes, 0);
        return 3;
    }
    // The count byte may promise more than the VANC area holds: copy only what is there.
    const size_t count = std::min<size_t>(luma[at], luma.size() - at - 1);
    ancillary->SetType64(RynDataAncillary::kHasData, 1);
    ancillary->SetType64(RynDataAncillary::kPacketBytes, static_cast<int64_t>(count));
    int64_t address = 0;
    ancillary->QueryType64(RynDataAncillary::kPacketAddress, &address);
    if (count && address)
        std::memcpy(reinterpret_cast<void*>(static_cast<intptr_t>(address)), &luma[at + 1], count);
    return 0;
}
