// QuickTime codec module: component table, enumeration, sequences and the
// settings dialog.
#include "media/processing/codecs/RynCodecQt.h"

#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVMemory.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataCodecFeatures.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/QtPlatformAbsent.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// Drives QuickTime through the QtPlatform interface: Open lists the installed components and
// publishes the known ones as feature rows, and the coding methods run one sequence at a time.
// Compress and Decompress both call Prepare, which keeps the current sequence while nothing has
// changed and otherwise tears it down and makes new buffers. Pixels pass through m_frame, the
// memory behind the GWorld: Compress copies the source into it before coding, and Decompress
// copies the result out of it. Decompress accepts only codecs found in the feature rows, so Open
// has to come first. m_codingLock covers the two coding methods but not Open, Close or Configure.
constexpr uint32_t F(const char (&s)[5]) { return RynFourcc::Code(s); }
// Component types: imdc marks decompressors and imco compressors. The other two codes are
// manufacturers.
constexpr QtOSType kImdc = F("imdc");
constexpr QtOSType kImco = F("imco");
constexpr QtOSType kAppl = F("appl");
constexpr QtOSType kAvid = F("AVID");

// Only the low 16 bits carry the error. A status of -50 is 0xFFFFFFCE, whose low half 0xFFCE is
// not zero, so it fails; 0x10000 would count as success.
bool ok(int32_t status) { return (status & 0xFFFF) == 0; }

// A key for which the query writes nothing reads as 0, so address() then gives a null pointer.
int64_t get(RynData* d, int key)
{
    int64_t v = 0;
    d->QueryType64(key, &v);
    return v;
}

template <typename T>
T* address(RynData* d, int key)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(get(d, key)));
}

// Most significant byte first: the value 2 is stored as 00 00 00 02.
void putBe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// The description header is in the processor's order, as the codec base
// writes it; its extension atoms are big-endian.
void putLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Keeps only the low 16 bits of the value, least significant byte first, so 720 (0x02D0) is stored
// as D0 02.
void putLe16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Media type 1 is taken as raw pixels. Enumerate uses this to tell the plain side of a conversion
// from the compressed side.
bool isPixelFormat(uint32_t code) { return RynFourcc(code).GetMediaType() == 1; }

// Codecs whose frames carry no description of their own get these.
const QtOSType kAvidTypes[] = {F("AV1x"), F("AVdn"), F("AVDJ"), F("AVUI"), F("AVmp"), F("AVup"), F("AVrp")};

} // namespace

// The list of components that may be offered. An installed component without an entry here is
// written to the message log but gets no feature row. A codec that works both ways needs two
// entries, one for each type.
const RynCodecQt::Component RynCodecQt::kComponents[kComponentCount] = {
    {kImdc, "Planar RGB", F("8BPS"), kAppl},
    {kImdc, "ZAV v210", F("v210"), F("Zavv")},
    {kImdc, "Avid 1:1x", F("AV1x"), kAvid},
    {kImdc, "Avid Meridien Compressed", F("AVDJ"), kAvid},
    {kImdc, "Avid Meridien Uncompressed", F("AVUI"), kAvid},
    {kImdc, "Avid DV100 Codec", F("AVd1"), kAvid},
    {kImdc, "Avid DV Codec", F("AVdv"), kAvid},
    {kImdc, "Avid AVCIntra Decoder", F("AVin"), kAvid},
    {kImdc, "Avid MPEG2 50 mbit", F("AVmp"), kAvid},
    {kImdc, "Avid RGBPacked Codec", F("AVrp"), kAvid},
    {kImdc, "Avid Packed Codec", F("AVup"), kAvid},
    {kImdc, "CineForm HD/4K/3D", F("CFHD"), F("cine")},
    {kImdc, "Sorenson Video", F("SVQ1"), F("SVis")},
    {kImdc, "Sorenson Video 3", F("SVQ3"), F("SMI ")},
    {kImdc, "BMP", F("WRLE"), kAppl},
    {kImdc, "Apple ProRes 4444", F("ap4h"), kAppl},
    {kImdc, "Apple ProRes 422 (HQ)", F("apch"), kAppl},
    {kImdc, "Apple ProRes 422", F("apcn"), kAppl},
    {kImdc, "Apple ProRes 422 (Proxy)", F("apco"), kAppl},
    {kImdc, "Apple ProRes 422 (LT)", F("apcs"), kAppl},
    {kImdc, "H.264", F("avc1"), kAppl},
    {kImdc, "Motion JPEG AVR", F("avr "), kAppl},
    {kImdc, "Cinepak", F("cvid"), kAppl},
    {kImdc, "Motion JPEG OpenDML", F("dmb1"), kAppl},
    {kImdc, "AVC0 Media", F("drmi"), kAppl},
    {kImdc, "DV/DVCPRO - NTSC", F("dvc "), kAppl},
    {kImdc, "DV - PAL", F("dvcp"), kAppl},
    {kImdc, "DVCPRO - PAL", F("dvpp"), kAppl},
    {kImdc, "H.261", F("h261"), kAppl},
    {kImdc, "H.263", F("h263"), kAppl},
    {kImdc, "YUV420 codec", F("j420"), kAppl},
    {kImdc, "Photo - JPEG", F("jpeg"), kAppl},
    {kImdc, "Photo CD", F("kpcd"), kAppl},
    {kImdc, "Motion JPEG A", F("mjpa"), kAppl},
    {kImdc, "Motion JPEG B", F("mjpb"), kAppl},
    {kImdc, "MPEG-4 Video", F("mp4v"), kAppl},
    {kImdc, "Microsoft Video 1", F("msvc"), kAppl},
    {kImdc, "YUV420 codec", F("myuv"), kAppl},
    {kImdc, "Component r408", F("r408"), kAppl},
    {kImdc, "Animation", F("rle "), kAppl},
    {kImdc, "Video", F("rpza"), kAppl},
    {kImco, "Avid 1:1x", F("AV1x"), kAvid},
    {kImco, "Avid Meridien Compressed", F("AVDJ"), kAvid},
    {kImco, "Avid Meridien Uncompressed", F("AVUI"), kAvid},
    {kImco, "Avid DV100 Codec", F("AVd1"), kAvid},
    {kImco, "Avid DV Codec", F("AVdv"), kAvid},
    {kImco, "Avid MPEG2 50 mbit", F("AVmp"), kAvid},
    {kImco, "Avid RGBPacked Codec", F("AVrp"), kAvid},
    {kImco, "Avid Packed Codec", F("AVup"), kAvid},
    {kImco, "None", F("raw "), kAppl},
    {kImdc, "None", F("raw "), kAppl},
};

RynCodecQt::RynCodecQt() : RynCodecQt(nullptr) {}

// A platform passed in stays the caller's and must outlive this object, since the destructor still
// uses it. Without one, a QtPlatformAbsent is created and owned here, so m_platform is never null.
RynCodecQt::RynCodecQt(QtPlatform* platform)
    : m_platform(platform), m_ownedPlatform(nullptr), m_direction(0), m_sequence(0), m_description(0),
      m_frame(nullptr), m_frameFormat(0), m_frameSize(0), m_rowBytes(0), m_codecType(0), m_maxCompressedSize(0),
      m_world(0)
{
    SetName("RynCodecQt");
    if (!m_platform)
        m_platform = m_ownedPlatform = new QtPlatformAbsent;
}

RynCodecQt::~RynCodecQt()
{
    // Must come before the delete, because closing releases the sequence, handles and GWorld
    // through the platform.
    RynCodecQt::Close();
    delete m_ownedPlatform;
}

// All four values have to match, the name without regard to case. A null name matches nothing and
// is tested first, because strcasecmp must not be given one.
bool RynCodecQt::IsKnownComponent(QtOSType type, const char* name, QtOSType subType, QtOSType manufacturer)
{
    for (const Component& c : kComponents)
        if (c.type == type && c.subType == subType && c.manufacturer == manufacturer && name &&
            strcasecmp(c.name, name) == 0)
            return true;
    return false;
}

// Enumerate applies this to both sides of a pair, so these codes are offered neither as input nor
// as output.
bool RynCodecQt::IsExcludedFourcc(uint32_t fourcc)
{
    return fourcc == F("yuvx") || fourcc == F("myuv") || fourcc == F("syv9") || fourcc == F("R10k");
}

// Logs the component in the shape of a table row, whether or not it is known.
void RynCodecQt::ReportComponent(const char* name, QtOSType type, QtOSType subType, QtOSType manufacturer, bool)
{
    // Accepts the characters 33 to 122 only. A space is 32, so a code such as 'rle ' is logged as
    // the number 1919706400 instead of four letters.
    auto printable = [](QtOSType c) {
        for (int i = 0; i < 4; ++i) {
            const int ch = int((c >> (24 - 8 * i)) & 0xFF);
            if (ch < 33 || ch > 122)
                return false;
        }
        return true;
    };
    auto ch = [](QtOSType c, int i) { return char((c >> (24 - 8 * i)) & 0xFF); };
    char sub[64], man[64];
    if (printable(subType))
        std::snprintf(sub, sizeof sub, "ZAV_FOURCC('%c','%c','%c','%c'),   ", ch(subType, 0), ch(subType, 1),
                      ch(subType, 2), ch(subType, 3));
    else
        std::snprintf(sub, sizeof sub, "%d, ", int32_t(subType));
    if (printable(manufacturer))
        std::snprintf(man, sizeof man, "ZAV_FOURCC('%c','%c','%c','%c')   ", ch(manufacturer, 0),
                      ch(manufacturer, 1), ch(manufacturer, 2), ch(manufacturer, 3));
    else
        std::snprintf(man, sizeof man, "%d  ", int32_t(manufacturer));
    Message("{%s\"%s\", %s%s},\n", type == kImdc ? "decompressorComponentType," : "compressorComponentType,  ",
            name ? name : "", sub, man);
}

// Publishes one feature row for each usable pixel format of each known component of the given
// type.
void RynCodecQt::Enumerate(QtOSType type, bool compressor)
{
    QtComponentDescription looking;
    looking.type = type;
    QtComponent component = 0;
    int number = 0;
    // Passing 0 starts the search and passing the last component continues it; 0 as the answer
    // ends it.
    while ((component = m_platform->FindNextComponent(component, &looking)) != 0) {
        // Counts each component found, including those skipped below. Configure walks the same
        // unfiltered list to its ordinal, so counting after the filters would lead it to a
        // different component.
        ++number;
        QtComponentDescription d;
        if (!ok(m_platform->GetComponentInfo(component, &d, 0, 0, 0)))
            continue;
        QtCodecInfo info;
        if (!ok(m_platform->GetCodecInfo(&info, d.subType, component)))
            continue;
        char name[257];
        // The name is a Pascal string: the first byte holds the length and the text follows. It is
        // copied and terminated because the comparison and the log need a C string.
        const size_t length = std::min<size_t>(info.typeName[0], 255);
        std::memcpy(name, info.typeName + 1, length);
        name[length] = 0;
        const bool known = IsKnownComponent(d.type, name, d.subType, d.manufacturer);
        ReportComponent(name, d.type, d.subType, d.manufacturer, known);
        if (!known)
            continue;
        int64_t widthLimit = 0, heightLimit = 0;
        // Only a minimum height above 400 is published as a size. A component with a minimum of
        // 1920 x 1080 gives those numbers, and one with 16 x 16 leaves both at 0.
        if (info.minimumHeight > 400) {
            widthLimit = info.minimumWidth;
            heightLimit = info.minimumHeight;
        }
        std::vector<uint32_t> formats;
        QtHandle resource = 0;
        // The cpix resource lists the component's pixel formats, four bytes each. An incomplete
        // entry at the end is ignored, so 10 bytes give two formats.
        if (ok(m_platform->GetComponentPublicResource(component, F("cpix"), 1, &resource))) {
            const int32_t size = m_platform->GetHandleSize(resource);
            const uint8_t* bytes = m_platform->HandleBytes(resource);
            for (int32_t i = 0; bytes && i + 4 <= size; i += 4) {
                uint32_t v;
                std::memcpy(&v, bytes + i, 4);
                formats.push_back(v);
            }
            m_platform->DisposeHandle(resource);
        } else {
            // With no list, the component is taken to handle format 32, QuickTime's 32-bit ARGB.
            formats.push_back(32);
        }
        bool configure = false;
        if (compressor) {
            QtInstance instance = 0;
            // Whether there is a settings dialog can only be asked of an open instance, so one is
            // opened for the question and closed again. If it cannot be opened, the rows are still
            // published, without Configure.
            if (ok(m_platform->OpenComponent(component, &instance))) {
                configure = m_platform->ComponentFunctionImplemented(instance,
                                                                     QtPlatform::kRequestSettingsSelector) != 0;
                m_platform->CloseComponent(instance);
            }
        }
        for (uint32_t b : formats) {
            // Keeps only pairs with raw pixels on one side and a compressed format on the other.
            if (!isPixelFormat(b) || isPixelFormat(d.subType) || IsExcludedFourcc(b) || IsExcludedFourcc(d.subType))
                continue;
            FeatureRow r;
            // A compressor goes from pixel format to codec, a decompressor the other way round.
            r.input = compressor ? b : d.subType;
            r.output = compressor ? d.subType : b;
            r.name = name;
            r.direction = compressor ? 1 : 2;
            r.width = widthLimit;
            r.height = heightLimit;
            r.family = "quicktime";
            r.hasConfigure = configure;
            r.hasAbout = false;
            r.id12 = number;
            AddFeatureRow(r);
        }
    }
}

// Answers kRynNotSupported only when the platform is absent. If no known component is installed
// the answer is still kRynOk, but there are no rows.
int RynCodecQt::Open()
{
    if (!m_platform->Present())
        return kRynNotSupported;
    Message("Open: %s\n", m_typeName);
    Enumerate(kImdc, false);
    Enumerate(kImco, true);
    uint8_t info[QtPlatform::kPixelFormatInfoSize] = {};
    const int32_t size = QtPlatform::kPixelFormatInfoSize;
    // The structure starts with its own size, in the processor's byte order. The result of
    // registering v210 is not tested, so a refusal does not fail Open.
    std::memcpy(info, &size, 4);
    info[8] = 32;   // first bits-per-pixel entry
    std::memset(info + 36, 0xFF, 4);
    m_platform->ICMSetPixelFormatInfo(F("v210"), info);
    return kRynOk;
}

// Releases in order of dependence: the sequence uses the description and the GWorld, and the
// GWorld points into m_frame, so the memory goes last. Each value is cleared, which makes repeated
// calls harmless and forces Prepare to build afresh.
void RynCodecQt::EndSequence()
{
    if (m_sequence) {
        m_platform->CDSequenceEnd(m_sequence);
        m_sequence = 0;
    }
    if (m_description) {
        m_platform->DisposeHandle(m_description);
        m_description = 0;
    }
    if (m_world) {
        m_platform->DisposeGWorld(m_world);
        m_world = 0;
    }
    ZAVMemory::FreeAligned(m_frame);
    m_frame = nullptr;
    m_frameSize = 0;
}

// The dialog settings in m_settings are kept, so they are still there after a new Open.
int RynCodecQt::Close()
{
    EndSequence();
    m_direction = 0;
    m_codecType = 0;
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

// The caller must dispose of the handle. A size of 0 gives an empty handle, and a failed
// allocation gives 0.
QtHandle RynCodecQt::CopyToHandle(const uint8_t* bytes, size_t size)
{
    const QtHandle h = m_platform->NewHandle(int32_t(size));
    if (h && size)
        std::memcpy(m_platform->HandleBytes(h), bytes, size);
    return h;
}

// Makes the frame buffer, GWorld and empty description ready for one direction: 1 compresses, 2
// decompresses. It answers 0 when ready, 3 for missing images or an unusable size or format, and 7
// when the buffer or GWorld cannot be made. Starting the sequence itself is left to the caller.
int RynCodecQt::Prepare(RynData* source, RynData* target, int direction)
{
    if (!source || !target)
        return 3;
    // Both directions use the same code below: plain is the side with raw pixels, coded the
    // compressed side. The size is read from the source either way.
    RynData* plain = direction == 1 ? source : target;
    RynData* coded = direction == 1 ? target : source;
    const int64_t width = get(source, RynDataVideoImage::kWidth), height = get(source, RynDataVideoImage::kHeight);
    const QtOSType plainFourcc = QtOSType(get(plain, RynDataVideoImage::kPixelFormat)),
                   codedFourcc = QtOSType(get(coded, RynDataVideoImage::kPixelFormat));
    const int64_t attachmentSize = get(source, RynDataVideoImage::kAttachmentBytes);
    const uint8_t* attachment = address<const uint8_t>(source, RynDataVideoImage::kAttachmentAddress);
    // Only a decompression is described by the source's attachment; an
    // uncompressed source carries none, and comparing it with the
    // compressor's description would end the sequence on every frame.
    const bool sameDescription = direction == 1 ||
        (int64_t(m_descriptionCopy.size()) == attachmentSize &&
        (attachmentSize == 0 || (attachment && std::memcmp(m_descriptionCopy.data(), attachment,
                                                           size_t(attachmentSize)) == 0)));
    // Starting a sequence for each frame would be wasteful and would lose what the codec keeps
    // between frames, so an unchanged request leaves everything in place.
    if (m_frame && m_rect.right == width && m_rect.bottom == height && m_direction == direction &&
        plainFourcc == m_frameFormat && codedFourcc == m_codecType && sameDescription)
        return 0;
    EndSequence();
    // Stays 0 until the caller has started its sequence. If that start fails, the next frame does
    // not match the test above and everything is rebuilt.
    m_codecType = 0;
    const int64_t rowBytes = RynFourcc(plainFourcc).GetLineBytes(unsigned(std::max<int64_t>(width, 0)));
    // QtRect holds 16-bit signed values, so 32767 is the largest side. A row size of 0 means that
    // the format has no usable pixel layout.
    if (rowBytes == 0 || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return 3;
    int result = 0;
    m_rowBytes = rowBytes;
    m_frameSize = rowBytes * height;
    m_frame = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(size_t(m_frameSize), 4096));
    m_frameFormat = plainFourcc;
    m_rect = QtRect();
    m_rect.bottom = int16_t(height);
    m_rect.right = int16_t(width);
    // The GWorld wraps m_frame instead of owning pixels, so the codec reads and writes this buffer
    // directly.
    if (!m_frame ||
        !ok(m_platform->QTNewGWorldFromPtr(&m_world, plainFourcc, &m_rect, 0, 0, 0, m_frame, int32_t(rowBytes))))
        result = 7;
    else
        m_direction = direction;
    // 86 bytes is the fixed part of a QuickTime image description, without extensions. The
    // compressor fills it in when its sequence begins; Decompress writes it by hand.
    m_description = m_platform->NewHandle(86);
    return result;
}

// Answers Prepare's code or kRynNotOpen when the frame cannot be set up, and 1 when the codec
// fails or the target has no pixel address.
int RynCodecQt::Compress(RynData* source, RynData* target)
{
    ZAVAutoLock lock(&m_codingLock);
    const int prepared = Prepare(source, target, 1);
    if (prepared != 0)
        return prepared;
    const int64_t height = get(source, RynDataVideoImage::kHeight), pitch = get(source, RynDataVideoImage::kRowBytes);
    const QtOSType codecType = QtOSType(get(target, RynDataVideoImage::kPixelFormat));
    const uint8_t* in = address<const uint8_t>(source, RynDataVideoImage::kPixelAddress);
    if (!in || !m_frame)
        return kRynNotOpen;
    // The source may pad its rows. With a source pitch of 7936 and frame rows of 7680, 7680 bytes
    // are copied from each row; taking the smaller value keeps the copy inside both buffers.
    const int64_t line = std::min(pitch, m_rowBytes);
    if (pitch <= 0 || get(source, RynDataVideoImage::kPixelBytes) < pitch * height)
        return kRynNotOpen;
    for (int64_t y = 0; y < height; ++y)
        std::memcpy(m_frame + m_rowBytes * y, in + pitch * y, size_t(line));
    const QtPixMap pixmap = m_platform->GetGWorldPixMap(m_world);
    // Runs for the first frame after Prepare has rebuilt; later frames go on with the open
    // sequence.
    if (!m_sequence) {
        QtComponentDescription looking;
        looking.type = kImco;
        looking.subType = codecType;
        looking.manufacturer = kAppl;
        const QtComponent codec = m_platform->FindNextComponent(0, &looking);
        if (!ok(m_platform->CompressSequenceBegin(&m_sequence, pixmap, 0, &m_rect, nullptr, 0, codecType, codec,
                                                  1023, 0, 0, 0, 512, m_description)))
            return kRynNotOpen;
        // Asks with the same quality and codec as the sequence, so that the answer bounds the
        // frames it will produce.
        if (!ok(m_platform->GetMaxCompressionSize(pixmap, &m_rect, 0, 1023, codecType, codec, &m_maxCompressedSize)) ||
            m_maxCompressedSize <= 0)
            return kRynNotOpen;
        m_codecType = codecType;
        const uint8_t* d = m_platform->HandleBytes(m_description);
        // A null pointer gives an empty copy, because the length added to it is then 0 as well.
        m_descriptionCopy.assign(d, d + (d ? m_platform->GetHandleSize(m_description) : 0));
    }
    // The frame's size is not known until it is coded, so it first goes into a buffer of the
    // largest possible size.
    auto* buffer = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(size_t(m_maxCompressedSize), 4096));
    if (!buffer)
        return kRynNotOpen;
    int32_t dataSize = 0;
    uint8_t similarity = 0;
    int result = 1;
    // A size of 0 or beyond the buffer counts as a failure, so the copy below stays within what
    // was allocated.
    if (ok(m_platform->CompressSequenceFrame(m_sequence, pixmap, &m_rect, 0, buffer, &dataSize, &similarity,
                                             nullptr)) &&
        dataSize > 0 && dataSize <= m_maxCompressedSize) {
        target->SetType64(RynDataVideoImage::kPixelBytes, dataSize);
        if (uint8_t* out = address<uint8_t>(target, RynDataVideoImage::kPixelAddress)) {
            std::memcpy(out, buffer, size_t(dataSize));
            for (int key : {RynDataVideoImage::kWidth, RynDataVideoImage::kHeight, RynDataVideoImage::kFrameNumber,
                            RynDataVideoImage::kBottomUp, RynDataVideoImage::kFrameRate, RynDataVideoImage::kFieldMode,
                            RynDataVideoImage::kTimeCode, RynDataVideoImage::kValue13, RynDataVideoImage::kValue14,
                            RynDataVideoImage::kCaptureTime})
                target->CopyKeyFrom(source, key);
            // Read again after the frame, so the target receives the description as it stands now
            // and not as it was when the sequence began.
            const uint8_t* d = m_platform->HandleBytes(m_description);
            m_descriptionCopy.assign(d, d + (d ? m_platform->GetHandleSize(m_description) : 0));
            target->SetType64(RynDataVideoImage::kAttachmentBytes, int64_t(m_descriptionCopy.size()));
            if (uint8_t* att = address<uint8_t>(target, RynDataVideoImage::kAttachmentAddress))
                std::memcpy(att, m_descriptionCopy.data(), m_descriptionCopy.size());
            result = 0;
        }
    }
    ZAVMemory::FreeAligned(buffer);
    return result;
}

// The handle is disposed of right after the call, so the platform must have taken its own copy of
// the bytes by then.
void RynCodecQt::AddExtension(QtOSType type, const std::vector<uint8_t>& bytes)
{
    const QtHandle h = CopyToHandle(bytes.data(), bytes.size());
    m_platform->AddImageDescriptionExtension(m_description, h, type);
    m_platform->DisposeHandle(h);
}

int RynCodecQt::Decompress(RynData* source, RynData* target)
{
    ZAVAutoLock lock(&m_codingLock);
    const QtOSType codecType = QtOSType(get(source, RynDataVideoImage::kPixelFormat));
    const unsigned rows = FeatureRowCount();
    bool found = false;
    // Rows for compressors have a pixel format as input, and Enumerate refuses pixel formats as
    // codecs, so a compressed code can match decompressor rows only.
    for (unsigned r = 0; r < rows && !found; ++r)
        found = QtOSType(FeatureValue(r, RynDataCodecFeatures::kInputCode)) == codecType;
    if (!found)
        return kRynNotSupported;
    const int prepared = Prepare(source, target, 2);
    if (prepared != 0)
        return prepared;
    const uint8_t* data = address<const uint8_t>(source, RynDataVideoImage::kPixelAddress);
    const int64_t size = get(source, RynDataVideoImage::kPixelBytes);
    // The platform takes the size as a 32-bit signed value.
    if (!data || size <= 0 || size > INT32_MAX)
        return kRynNoMemory;
    const int64_t width = get(source, RynDataVideoImage::kWidth), height = get(source, RynDataVideoImage::kHeight);
    if (!m_sequence) {
        // Builds a description from the source's size and fourcc, for frames that come without
        // one. An attachment in the source replaces it further down.
        m_platform->SetHandleSize(m_description, 86);
        uint8_t* d = m_platform->HandleBytes(m_description);
        if (!d)
            return kRynNotOpen;
        std::memset(d, 0, 86);
        putLe32(d + 0, 86);
        putLe32(d + 4, codecType);
        putLe16(d + 16, 2);   // version
        putLe32(d + 28, 512);   // spatial quality
        putLe16(d + 32, uint32_t(width));
        putLe16(d + 34, uint32_t(height));
        // The resolution is 72 dots per inch in 16.16 fixed point: 72 x 65536 = 4718592.
        putLe32(d + 36, uint32_t(QtPlatform::Long2Fix(72)));
        putLe32(d + 40, uint32_t(QtPlatform::Long2Fix(72)));
        // One frame per sample, then a depth of 24 bits and a colour table id of -1, which means
        // no table.
        putLe16(d + 48, 1);
        putLe16(d + 82, 24);
        putLe16(d + 84, 0xFFFF);
        if (std::find(std::begin(kAvidTypes), std::end(kAvidTypes), codecType) != std::end(kAvidTypes)) {
            // Replaces the version and depth written above and adds the revision and vendor,
            // before the three atoms are attached.
            putLe16(d + 16, 1);
            putLe16(d + 18, 1);
            putLe32(d + 20, kAvid);
            putLe16(d + 82, 32);
            // Each atom starts with an eight-character tag and version, and its numbers follow in
            // big-endian order from byte 8.
            std::vector<uint8_t> aclr(16, 0), aprg(16, 0), ares(112, 0);
            std::memcpy(aclr.data(), "ACLR0001", 8);
            putBe32(&aclr[8], 2);
            std::memcpy(aprg.data(), "APRG0001", 8);
            putBe32(&aprg[8], 2);
            std::memcpy(ares.data(), "ARES0001", 8);
            // The frame's own compression id sits at byte 40 of its header;
            // a frame too short to hold it gives 0 rather than a read past it.
            if (size >= 44)
                std::memcpy(&ares[8], data + 40, 4);
            putBe32(&ares[12], uint32_t(width));
            // Half the frame height: 1080 lines are stored as 540, and an odd height rounds down.
            putBe32(&ares[16], uint32_t(height / 2));
            putBe32(&ares[20], 2);
            putBe32(&ares[28], 4);
            AddExtension(F("ACLR"), aclr);
            AddExtension(F("APRG"), aprg);
            AddExtension(F("ARES"), ares);
        }
        const int64_t attachmentSize = get(source, RynDataVideoImage::kAttachmentBytes);
        const uint8_t* attachment = address<const uint8_t>(source, RynDataVideoImage::kAttachmentAddress);
        // The source's own description wins over the one built above. It is remembered so that
        // Prepare can see when a later frame brings a different one and start a new sequence.
        if (attachment && attachmentSize > 0) {
            m_platform->DisposeHandle(m_description);
            m_description = CopyToHandle(attachment, size_t(attachmentSize));
            m_descriptionCopy.assign(attachment, attachment + attachmentSize);
        }
        // The GWorld is the destination, so each decoded frame lands in m_frame.
        if (!ok(m_platform->DecompressSequenceBeginS(&m_sequence, m_description, data, int32_t(size), m_world, 0,
                                                     nullptr, nullptr, 0, 0, 0, 512, 0)))
            return kRynNotOpen;
        m_codecType = codecType;
    }
    uint16_t outFlags = 0;
    if (!ok(m_platform->DecompressSequenceFrameS(m_sequence, data, int32_t(size), 0, &outFlags, nullptr)))
        return kRynNotOpen;
    // m_frame has no extra padding beyond m_rowBytes, so one copy moves the whole image and that
    // pitch is passed on to the target. Without a target address only the byte count is set.
    target->SetType64(RynDataVideoImage::kPixelBytes, m_frameSize);
    uint8_t* out = address<uint8_t>(target, RynDataVideoImage::kPixelAddress);
    if (out && m_frame) {
        std::memcpy(out, m_frame, size_t(m_frameSize));
        target->SetType64(RynDataVideoImage::kWidth, width);
        target->SetType64(RynDataVideoImage::kHeight, height);
        target->SetType64(RynDataVideoImage::kRowBytes, m_rowBytes);
        for (int key : {RynDataVideoImage::kBottomUp, RynDataVideoImage::kTimeCode, RynDataVideoImage::kFrameRate})
            target->CopyKeyFrom(source, key);
    }
    return kRynOk;
}

// Shows the settings dialog of the compressor at the given position, counting from 1, and stores
// what the component reports afterwards. It answers 0 once settings have been read back and 3
// otherwise. The signed test refuses 0 as well as values from 2147483648 up.
int RynCodecQt::Configure(uint32_t ordinal, uint32_t, uint32_t, uint32_t)
{
    if (int32_t(ordinal) < 1)
        return 3;
    QtComponentDescription looking;
    looking.type = kImco;
    QtComponent component = 0;
    // An ordinal of 3 steps three times from the start; running out of components earlier is an
    // error.
    for (uint32_t i = 0; i < ordinal; ++i)
        if ((component = m_platform->FindNextComponent(component, &looking)) == 0)
            return 3;
    QtInstance instance = 0;
    if (!ok(m_platform->OpenComponent(component, &instance)))
        return 3;
    QtComponentDescription d;
    m_platform->GetComponentInfo(component, &d, 0, 0, 0);
    QtCodecInfo info;
    m_platform->GetCodecInfo(&info, d.subType, component);
    // Settings are found by codec and manufacturer rather than by ordinal, so they stay with the
    // right component if the order of the list changes.
    auto saved = std::find_if(m_settings.begin(), m_settings.end(), [&](const SavedSettings& s) {
        return s.subType == d.subType && s.manufacturer == d.manufacturer;
    });
    int result = 3;
    // The second pass runs only if the dialog call answered -50. By then the settings read back in
    // the first pass are stored, so the component is offered its own data instead of an empty or
    // outdated handle.
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<uint8_t> none;
        const std::vector<uint8_t>& bytes = saved != m_settings.end() ? saved->bytes : none;
        const QtHandle settings = CopyToHandle(bytes.data(), bytes.size());
        QtRect rect;
        rect.top = 200;
        rect.bottom = 400;
        rect.right = 400;
        const int32_t answer = m_platform->ImageCodecRequestSettings(instance, settings, &rect, nullptr);
        m_platform->DisposeHandle(settings);
        const QtHandle fresh = m_platform->NewHandle(0);
        // Read back whatever the dialog answered, since the component holds the current settings
        // in either case.
        if (ok(m_platform->ImageCodecGetSettings(instance, fresh))) {
            const uint8_t* b = m_platform->HandleBytes(fresh);
            std::vector<uint8_t> copy(b, b + (b ? m_platform->GetHandleSize(fresh) : 0));
            if (saved != m_settings.end()) {
                saved->bytes = copy;
            } else {
                m_settings.push_back({d.subType, d.manufacturer, copy});
                // Adding an element may move the vector's storage and make the old iterator
                // invalid, so it is set again to the new last element for the second pass.
                saved = m_settings.end() - 1;
            }
            result = 0;
        }
        m_platform->DisposeHandle(fresh);
        if (answer != -50)
            break;
    }
    // No path between opening the instance and this line returns early, so the instance is closed
    // each time.
    m_platform->CloseComponent(instance);
    return result;
}
