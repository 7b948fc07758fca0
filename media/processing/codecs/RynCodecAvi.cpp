// Video for Windows codec module: driver enumeration, connections and the
// driver dialogs.
#include "media/processing/codecs/RynCodecAvi.h"

#include "base/system/ZAVAutoLock.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/VfwPlatformAbsent.h"

#include <string>

namespace {

// Publishes Video for Windows drivers as feature rows, then codes single frames through a driver
// connection that stays open between calls. Open probes the drivers and fills the rows; decoding
// looks its output format up in them, so Open has to run before Decompress. Compress and
// Decompress both go through Prepare, which keeps or replaces the connection and fills the two
// bitmap headers handed to the driver. Connection, headers and size limit are shared by both
// directions, so each coding call holds the coding lock throughout. Dialogs use a short-lived
// handle of their own.
constexpr uint32_t F(const char (&s)[5]) { return RynFourcc::Code(s); }

// The value starts at 0, so a key for which the query stores nothing reads as 0; callers test for
// 0 rather than for a status.
int64_t get(RynData* d, int key)
{
    int64_t v = 0;
    d->QueryType64(key, &v);
    return v;
}

// Pixel addresses travel as 64-bit integers in the data object; a stored 0 comes back as a null
// pointer, which the coding hooks check before use.
template <typename T>
T* address(RynData* d, int key)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(get(d, key)));
}

// The platform's UTF-16 texts hold plain ASCII names; others become '?'.
std::string narrow(const char16_t* text, size_t capacity)
{
    // The loop ends at the capacity or at the first zero, whichever comes first, so a text that
    // fills its whole array needs no terminator.
    std::string s;
    for (size_t i = 0; i < capacity && text[i]; ++i)
        s += text[i] < 128 ? char(text[i]) : '?';
    return s;
}

VfwBitmapHeader header(int32_t width, int32_t height, uint32_t compression, uint16_t bitCount)
{
    VfwBitmapHeader h;
    h.size = 40;
    h.width = width;
    h.height = height;
    h.compression = compression;
    h.bitCount = bitCount;
    return h;
}

intptr_t pointer(void* p) { return reinterpret_cast<intptr_t>(p); }

} // namespace

// Order matters: Prepare takes the first entry whose fourcc matches, and Open adds rows in this
// order. Compression 0 is plain RGB, told apart only by its bit count. Both YUY2 entries share one
// system fourcc, so a driver accepting both yields two rows with the same code.
const RynCodecAvi::Candidate RynCodecAvi::kCandidates[kCandidateCount] = {
    {0, 24, F("24BG")},
    {0, 32, F("RGBA")},
    {0x59565955, 16, F("2vuy")},   // "UYVY"
    {0x32595559, 16, F("YUY2")},   // "YUY2"
    {0x56595559, 16, F("YUY2")},   // "YUYV"
};

RynCodecAvi::RynCodecAvi() : RynCodecAvi(nullptr) {}

RynCodecAvi::RynCodecAvi(VfwPlatform* platform)
    : m_platform(platform), m_ownedPlatform(nullptr), m_direction(0), m_width(0), m_height(0), m_plainFourcc(0),
      m_codedFourcc(0), m_maxCompressedSize(0), m_connection(0)
{
    SetName("RynCodecAvi");
    if (!m_platform)
        m_platform = m_ownedPlatform = new VfwPlatformAbsent;
}

RynCodecAvi::~RynCodecAvi()
{
    // The connection is closed through the platform, so this must precede the delete. The delete
    // does nothing for a caller's platform, because m_ownedPlatform is then null.
    RynCodecAvi::Close();
    delete m_ownedPlatform;
}

// Reverses the four bytes, so the same call converts either way: "UYVY" is 0x55595659 in the
// system's order and 0x59565955 in the platform's.
uint32_t RynCodecAvi::Swap(uint32_t code)
{
    return __builtin_bswap32(code);
}

int RynCodecAvi::Open()
{
    Message("Open: %s\n", m_typeName);
    for (uint32_t index = 0;; ++index) {
        VfwInfo info;
        if (!m_platform->ICInfo(0, index, &info))
            break;
        const std::string driver = narrow(info.driver, 128);
        if (driver == "Serixvfw.dll" || driver == "ZavVFW.dll")
            continue;
        const VfwHandle query = m_platform->ICOpen(info.type, info.handler, VfwPlatform::kModeQuery);
        if (!query)
            continue;
        VfwInfo details;
        // The driver returns the number of bytes it filled in. A short answer would leave some
        // details unset, so only a full structure of a video type is accepted below.
        const int32_t filled = m_platform->ICGetInfo(query, &details, int32_t(sizeof details));
        const uint32_t m = Swap(details.handler);
        if (filled == int32_t(sizeof details) && RynFourcc(m).GetMediaType() != 1 &&
            (details.type == Swap(F("vidc")) || details.type == Swap(F("VIDC")))) {
            const std::string name = narrow(details.description, 128);
            VfwBitmapHeader coded = header(kProbeWidth, kProbeHeight, details.handler, 0);
            for (const Candidate& c : kCandidates) {
                VfwBitmapHeader plain = header(kProbeWidth, kProbeHeight, c.compression, c.bitCount);
                // A window of -1 with a second parameter of 1 asks whether the dialog exists
                // without showing it; 0 means it does.
                const bool configure = m_platform->ICSendMessage(query, VfwPlatform::kConfigure, -1, 1) == 0;
                const bool about = m_platform->ICSendMessage(query, VfwPlatform::kAbout, -1, 1) == 0;
                FeatureRow r;
                r.name = name.c_str();
                r.family = "avi";
                r.hasConfigure = configure;
                r.hasAbout = about;
                // The enumeration index is kept in the row because ShowDialog finds its driver by
                // that same index.
                r.id12 = index;
                r.id13 = index;
                // Both directions are asked separately, and r is reused with only input, output
                // and direction rewritten. A driver that accepts all five candidates both ways
                // adds ten rows.
                if (m_platform->ICSendMessage(query, VfwPlatform::kDecompressQuery, pointer(&coded),
                                              pointer(&plain)) == 0) {
                    r.input = m;
                    r.output = c.fourcc;
                    r.direction = 2;
                    AddFeatureRow(r);
                }
                if (m_platform->ICSendMessage(query, VfwPlatform::kCompressQuery, pointer(&plain),
                                              pointer(&coded)) == 0) {
                    r.input = c.fourcc;
                    r.output = m;
                    r.direction = 1;
                    AddFeatureRow(r);
                }
            }
        }
        m_platform->ICClose(query);
    }
    return kRynOk;
}

void RynCodecAvi::CloseConnection()
{
    if (m_connection) {
        m_platform->ICClose(m_connection);
        // Zero marks the connection as gone, which makes a second close harmless and forces
        // Prepare to locate a new one.
        m_connection = 0;
    }
}

int RynCodecAvi::Close()
{
    Message("Close: %s\n", m_typeName);
    CloseConnection();
    return kRynOk;
}

int RynCodecAvi::ShowDialog(uint32_t driverLow, uint32_t, uint32_t windowLow, uint32_t windowHigh, int configure)
{
    VfwInfo info;
    // driverLow is an enumeration index, not a fourcc. A driver that can't be found or opened
    // gives 3; once it is open the result is 0, whatever the dialog itself answers.
    if (!m_platform->ICInfo(0, driverLow, &info))
        return 3;
    const VfwHandle h = m_platform->ICOpen(info.type, info.handler, VfwPlatform::kModeQuery);
    if (!h)
        return 3;
    // The window handle arrives in two halves: high 1 and low 0x10 give 0x100000010. The high half
    // is widened before the shift so its bits are not lost.
    const intptr_t window = intptr_t(uint64_t(windowHigh) << 32 | windowLow);
    m_platform->ICSendMessage(h, configure ? VfwPlatform::kConfigure : VfwPlatform::kAbout, window, 0);
    m_platform->ICClose(h);
    return 0;
}

// Returns the output of the first decode row for the codec, so probing order decides the decoded
// format. 0 means that no row decodes it.
uint32_t RynCodecAvi::OutputFourccFor(uint32_t codecFourcc)
{
    const unsigned rows = FeatureRowCount();
    for (unsigned r = 0; r < rows; ++r)
        if (FeatureValue(r, RynDataCodecFeatures::kDirection) == 2 &&
            uint32_t(FeatureValue(r, RynDataCodecFeatures::kInputCode)) == codecFourcc)
            return uint32_t(FeatureValue(r, RynDataCodecFeatures::kOutputCode));
    return 0;
}

int RynCodecAvi::Prepare(RynData* source, RynData* target, int direction)
{
    if (!source || !target)
        return 3;
    RynData* plain = direction == 1 ? source : target;
    RynData* coded = direction == 1 ? target : source;
    const int64_t width = get(source, RynDataVideoImage::kWidth), height = get(source, RynDataVideoImage::kHeight);
    const uint32_t plainFourcc = uint32_t(get(plain, RynDataVideoImage::kPixelFormat)),
                   codedFourcc = uint32_t(get(coded, RynDataVideoImage::kPixelFormat));
    // A run of frames with the same direction, raster and formats keeps its connection; any
    // difference closes it and locates a driver again.
    if (m_connection && direction == m_direction && width == m_width && height == m_height &&
        plainFourcc == m_plainFourcc && codedFourcc == m_codedFourcc)
        return 0;
    CloseConnection();
    // The bitmap header holds 32-bit signed sizes, so larger values are refused before the casts.
    // The old connection is already closed by then.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return 3;
    m_sourceHeader =
        header(int32_t(width), int32_t(height), Swap(uint32_t(get(source, RynDataVideoImage::kPixelFormat))), 0);
    m_sourceHeader.sizeImage = uint32_t(get(source, RynDataVideoImage::kPixelBytes));
    m_targetHeader = header(int32_t(width), int32_t(height), 0, 0);
    m_targetHeader.planes = 1;
    m_maxCompressedSize = 0;
    if (direction == 2) {
        const uint32_t d = OutputFourccFor(uint32_t(get(source, RynDataVideoImage::kPixelFormat)));
        if (d != 0) {
            m_targetHeader.compression = Swap(d);
            m_targetHeader.sizeImage = uint32_t(RynFourcc(d).GetLineBytes(unsigned(width)) * uint64_t(height));
            // The swapped fourcc is only a default. Formats in the candidate table need the
            // platform's own code: 24BG becomes compression 0 with 24 bits, and 2vuy becomes
            // 0x59565955.
            for (const Candidate& c : kCandidates)
                if (c.fourcc == d) {
                    m_targetHeader.compression = c.compression;
                    m_targetHeader.bitCount = c.bitCount;
                    break;
                }
            m_sourceHeader.bitCount = 24;
            m_sourceHeader.planes = 1;
            m_connection = m_platform->ICLocate(Swap(F("vidc")), Swap(codedFourcc), &m_sourceHeader,
                                                &m_targetHeader, VfwPlatform::kModeDecompress);
        }
    } else {
        // A compressor for the target's codec at the source's raster.
        for (const Candidate& c : kCandidates)
            if (c.fourcc == plainFourcc) {
                m_sourceHeader.compression = c.compression;
                m_sourceHeader.bitCount = c.bitCount;
                break;
            }
        m_sourceHeader.planes = 1;
        m_targetHeader.compression = Swap(codedFourcc);
        m_targetHeader.bitCount = 24;
        m_connection = m_platform->ICLocate(Swap(F("vidc")), Swap(codedFourcc), &m_sourceHeader, &m_targetHeader,
                                            VfwPlatform::kModeCompress);
        // Asks for the largest size a compressed frame can take with these headers; Compress
        // requests a target buffer of that size and gives up if the answer is not positive.
        if (m_connection)
            m_maxCompressedSize = m_platform->ICSendMessage(m_connection, VfwPlatform::kCompressGetSize,
                                                            pointer(&m_sourceHeader), pointer(&m_targetHeader));
    }
    // The key is stored even when no driver was found. The reuse test also needs a connection, so
    // a failed attempt is tried again on the next call.
    m_direction = direction;
    m_width = width;
    m_height = height;
    m_plainFourcc = plainFourcc;
    m_codedFourcc = codedFourcc;
    return m_connection ? 0 : 3;
}

int RynCodecAvi::Decompress(RynData* source, RynData* target)
{
    ZAVAutoLock lock(&m_codingLock);
    const int prepared = Prepare(source, target, 2);
    if (prepared != 0)
        return prepared;
    const uint32_t d = OutputFourccFor(uint32_t(get(source, RynDataVideoImage::kPixelFormat)));
    const int64_t line = RynFourcc(d).GetLineBytes(unsigned(m_width));
    // The size is requested before the target address is read, and is read back below to see
    // whether it was granted. With a line of 1440 bytes and 480 lines, 691200 bytes are needed.
    target->SetType64(RynDataVideoImage::kPixelBytes, line * m_height);
    target->SetType64(RynDataVideoImage::kPixelFormat, d);
    target->SetType64(RynDataVideoImage::kRowBytes, line);
    void* in = address<void>(source, RynDataVideoImage::kPixelAddress);
    void* out = address<void>(target, RynDataVideoImage::kPixelAddress);
    if (!in || !out || get(target, RynDataVideoImage::kPixelBytes) < line * m_height)
        return kRynMissing;
    if (m_platform->ICSendMessage(m_connection, VfwPlatform::kDecompressBegin, pointer(&m_sourceHeader),
                                  pointer(&m_targetHeader)) != 0)
        return kRynMissing;
    const int32_t answer = m_platform->ICDecompress(m_connection, 0, &m_sourceHeader, in, &m_targetHeader, out);
    // End pairs with the successful Begin, so it is sent before the decode answer is examined and
    // a failed frame doesn't leave the sequence open.
    m_platform->ICSendMessage(m_connection, VfwPlatform::kDecompressEnd, 0, 0);
    if (answer != 0)
        return kRynMissing;
    if (m_targetHeader.compression == 0) {
        // Uncompressed RGB from the driver is stored bottom to top; the base
        // keeps this flag rather than the source's.
        target->SetType64(RynDataVideoImage::kBottomUp, 1);
        KeepHookOrientation();
    }
    return kRynOk;
}

int RynCodecAvi::Compress(RynData* source, RynData* target)
{
    ZAVAutoLock lock(&m_codingLock);
    const int prepared = Prepare(source, target, 1);
    if (prepared != 0)
        return prepared;
    if (m_maxCompressedSize <= 0)
        return kRynNotSupported;
    target->SetType64(RynDataVideoImage::kPixelBytes, m_maxCompressedSize);
    void* in = address<void>(source, RynDataVideoImage::kPixelAddress);
    void* out = address<void>(target, RynDataVideoImage::kPixelAddress);
    if (!in || !out)
        return kRynNotSupported;
    if (m_platform->ICSendMessage(m_connection, VfwPlatform::kCompressBegin, pointer(&m_sourceHeader),
                                  pointer(&m_targetHeader)) != 0)
        return kRynNotSupported;
    // No previous frame is passed, so each frame is requested as a key frame that stands alone.
    uint32_t chunk = 0, flags = VfwPlatform::kKeyFrame;
    // The driver overwrites this field with the size it produced, so the limit must be put back
    // before each frame. If the limit is 691200 and the driver reports 50000, the target ends at
    // 50000 bytes; a report of 0 or above the limit leaves the target at the limit.
    m_targetHeader.sizeImage = uint32_t(m_maxCompressedSize);
    const int32_t answer =
        m_platform->ICCompress(m_connection, 1, &m_targetHeader, out, &m_sourceHeader, in, &chunk, &flags,
                               int32_t(get(source, RynDataVideoImage::kFrameNumber)), 0, 0, nullptr, nullptr);
    m_platform->ICSendMessage(m_connection, VfwPlatform::kCompressEnd, 0, 0);
    // The driver reports the size it produced in the output header.
    if (answer == 0 && m_targetHeader.sizeImage > 0 && m_targetHeader.sizeImage <= m_maxCompressedSize)
        target->SetType64(RynDataVideoImage::kPixelBytes, m_targetHeader.sizeImage);
    return answer == 0 ? kRynOk : kRynNotSupported;
}
