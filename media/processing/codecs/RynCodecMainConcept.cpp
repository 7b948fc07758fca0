// DV codec module: format table, Open over the two libraries, coding hooks.
#include "media/processing/codecs/RynCodecMainConcept.h"

#include "base/system/ZAVMemory.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/DynlibMainConcept.h"

#include <cstring>

namespace {

// Matches fourcc pairs and frame sizes to DV library settings through kFormats. Open loads a
// decoder and an encoder owned by this object and publishes the table rows of each library that
// opens. Compress picks its row by formats and size, codes into a scratch buffer, then copies the
// frame and an image description to the target. Decompress does not consult the table and lets the
// library write straight into the target. Open and Close replace or delete the loaders without a
// lock, so neither may run while this object is coding a frame.
constexpr uint32_t F(const char (&s)[5]) { return RynFourcc::Code(s); }
constexpr uint32_t U = RynCodecMainConcept::kPixelUyvy;

// A key for which the query writes nothing reads as 0, which the coding methods refuse as a
// missing address or size.
int64_t get(RynData* d, int key)
{
    int64_t v = 0;
    d->QueryType64(key, &v);
    return v;
}

} // namespace

// Each row has exactly one of decode and encode set, and Open relies on that. Several decode rows
// may share a fourcc and differ in size, as dvsd does with 480 and 576 lines, while each
// compressed format has a single encode row. The stored size can differ from the displayed one:
// dvh5 is encoded from 1440 x 1080 and shown as 1920 x 1080. Keep kFormatCount equal to the number
// of rows, since missing rows would be filled with zeros and still compile.
const RynCodecMainConcept::Format RynCodecMainConcept::kFormats[kFormatCount] = {
    {F("dvc "), F("2vuy"), true, false, "MC DV25 NTSC", 720, 480, 720, 486, 1, U, 0},
    {F("dv25"), F("2vuy"), true, false, "MC DV25 NTSC", 720, 480, 720, 486, 1, U, 0},
    {F("dvsd"), F("2vuy"), true, false, "MC DV25 NTSC", 720, 480, 720, 486, 1, U, 0},
    {F("2vuy"), F("dvc "), false, true, "MC DV25 NTSC", 720, 480, 720, 486, 1, U, 0x0A},
    {F("dvcp"), F("2vuy"), true, false, "MC DV25 PAL", 720, 576, 720, 576, 1, U, 0},
    {F("dvsd"), F("2vuy"), true, false, "MC DV25 PAL", 720, 576, 720, 576, 1, U, 0},
    {F("2vuy"), F("dvcp"), false, true, "MC DV25 PAL", 720, 576, 720, 576, 1, U, 0x0A},
    {F("dv5n"), F("2vuy"), true, false, "MC DVCPRO50 NTSC", 720, 480, 720, 486, 1, U, 0},
    {F("2vuy"), F("dv5n"), false, true, "MC DVCPRO50 NTSC", 720, 480, 720, 486, 1, U, 0x10A},
    {F("dv5p"), F("2vuy"), true, false, "MC DVCPRO50 PAL", 720, 576, 720, 576, 1, U, 0},
    {F("2vuy"), F("dv5p"), false, true, "MC DVCPRO50 PAL", 720, 576, 720, 576, 1, U, 0x10A},
    {F("dvh5"), F("2vuy"), true, false, "MC DVCPRO HD 1080i50", 1920, 1080, 1920, 1080, 2, U, 0},
    {F("dvh5"), F("2vuy"), true, false, "MC DVCPRO HD 1080i50", 1440, 1080, 1920, 1080, 2, U, 0},
    {F("2vuy"), F("dvh5"), false, true, "MC DVCPRO HD 1080i50", 1440, 1080, 1920, 1080, 2, U, 0x442},
    {F("dvh6"), F("2vuy"), true, false, "MC DVCPRO HD 1080i60", 1920, 1080, 1920, 1080, 2, U, 0},
    {F("dvh6"), F("2vuy"), true, false, "MC DVCPRO HD 1080i60", 1280, 1080, 1920, 1080, 2, U, 0},
    {F("2vuy"), F("dvh6"), false, true, "MC DVCPRO HD 1080i60", 1280, 1080, 1920, 1080, 2, U, 0x402},
    {F("dvhq"), F("2vuy"), true, false, "MC DVCPRO HD 720p50", 1280, 720, 1280, 720, 0, U, 0},
    {F("dvhq"), F("2vuy"), true, false, "MC DVCPRO HD 720p50", 960, 720, 1280, 720, 0, U, 0},
    {F("2vuy"), F("dvhq"), false, true, "MC DVCPRO HD 720p50", 960, 720, 1280, 720, 0, U, 0x442},
    {F("dvhp"), F("2vuy"), true, false, "MC DVCPRO HD 720p60", 1280, 720, 1280, 720, 0, U, 0},
    {F("dvhp"), F("2vuy"), true, false, "MC DVCPRO HD 720p60", 960, 720, 1280, 720, 0, U, 0},
    {F("2vuy"), F("dvhp"), false, true, "MC DVCPRO HD 720p60", 960, 720, 1280, 720, 0, U, 0x402},
};

RynCodecMainConcept::RynCodecMainConcept() : m_encoder(nullptr), m_decoder(nullptr)
{
    SetName("RynCodecMainConcept");
}

// Either pointer may be null here, after Close or when Open never ran, and deleting null does
// nothing.
RynCodecMainConcept::~RynCodecMainConcept()
{
    delete m_encoder;
    delete m_decoder;
}

// Runs the same steps twice, for the decoder and then for the encoder. One library that opens is
// enough for success.
int RynCodecMainConcept::Open()
{
    Message("Open: %s\n", m_typeName);
    const bool wide = Is64Bit();
    SetAboutText("MainConcept Codec found");
    unsigned published = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const bool decode = pass == 0;
        // A reference to the member pointer, so that the loop body replaces the member itself.
        // Deleting the old loader first lets Open be called again without leaking it.
        DynlibMainConcept*& loader = decode ? m_decoder : m_encoder;
        delete loader;
        loader = new DynlibMainConcept;
        const int variant = decode ? (wide ? DynlibMainConcept::kDecoder64 : DynlibMainConcept::kDecoder32)
                                   : (wide ? DynlibMainConcept::kEncoder64 : DynlibMainConcept::kEncoder32);
        if (!loader->Open(variant))
            continue;   // the loader stays, without a library
        for (const Format& f : kFormats) {
            // Testing decode alone is enough in both passes, because a row that does not decode is
            // an encode row.
            if (f.decode != decode)
                continue;
            FeatureRow r;
            r.input = f.input;
            r.output = f.output;
            r.width = f.width;
            r.height = f.height;
            r.name = f.name;
            r.direction = decode ? 2 : 1;
            r.family = "mainconcept";
            r.displayWidth = f.displayWidth;
            r.displayHeight = f.displayHeight;
            r.fieldOrder = f.fieldOrder;
            AddFeatureRow(r);
            ++published;
        }
    }
    // Without any row the two loaders are of no use. Close deletes them, so later coding calls
    // find null pointers and answer kRynNotSupported.
    if (published == 0) {
        Close();
        return kRynNotSupported;
    }
    return kRynOk;
}

// Clears each pointer after deleting it, so Close may be called again, or after a failed Open.
int RynCodecMainConcept::Close()
{
    if (m_encoder) {
        m_encoder->Close();
        delete m_encoder;
        m_encoder = nullptr;
    }
    if (m_decoder) {
        m_decoder->Close();
        delete m_decoder;
        m_decoder = nullptr;
    }
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

// Refuses with kRynNotSupported when no table row fits or the source buffer is too small. It
// answers 3 when the library codes nothing or the target has no pixel address.
int RynCodecMainConcept::Compress(RynData* source, RynData* target)
{
    if (!m_encoder)
        return kRynNotSupported;
    const auto* in =
        reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(get(source, RynDataVideoImage::kPixelAddress)));
    const int width = int(get(source, RynDataVideoImage::kWidth)),
              height = int(get(source, RynDataVideoImage::kHeight));
    const int64_t pitch = get(source, RynDataVideoImage::kRowBytes);
    const uint32_t fourcc = uint32_t(get(source, RynDataVideoImage::kPixelFormat)),
                   wanted = uint32_t(get(target, RynDataVideoImage::kPixelFormat));
    const Format* row = nullptr;
    // Width and height must match the stored size exactly. A 2vuy source of 1440 x 1080 with
    // target dvh5 finds encoder format 0x442, whereas 1920 x 1080 finds no row and has to be
    // scaled by the caller first.
    for (const Format& f : kFormats)
        if (!row && f.encode && f.input == fourcc && f.width == width && f.height == height && f.output == wanted)
            row = &f;
    if (!row)
        return kRynNotSupported;
    // The library reads pitch x height bytes: the source must hold them.
    if (!in || pitch < int64_t(RynFourcc(fourcc).GetLineBytes(unsigned(width))) ||
        get(source, RynDataVideoImage::kPixelBytes) < pitch * height)
        return kRynNotSupported;
    // The coded size is known only after the call, so the library writes here first and is told
    // the capacity. From this point on there is no early return, so that the buffer is freed on
    // each path.
    auto* scratch = static_cast<uint8_t*>(ZAVMemory::AllocateAligned(kScratchBytes, 4096));
    if (!scratch)
        return kRynNotSupported;
    const int size = m_encoder->CompressBuffer(in, int(pitch), scratch, kScratchBytes, width, height, 0,
                                               row->encoderFormat, row->pixelFormat, 0, 0);
    int result = 3;
    if (size > 0) {
        // The size is set before the address is read, so the address belongs to a target that
        // already knows how much it must hold.
        target->SetType64(RynDataVideoImage::kPixelBytes, size);
        if (uint8_t* out =
                reinterpret_cast<uint8_t*>(static_cast<intptr_t>(get(target, RynDataVideoImage::kPixelAddress)))) {
            std::memcpy(out, scratch, size_t(size));
            target->SetType64(RynDataVideoImage::kBottomUp, 0);
            // A compressed frame has no rows, hence no row pitch.
            target->SetType64(RynDataVideoImage::kRowBytes, 0);
            for (int key : {RynDataVideoImage::kWidth, RynDataVideoImage::kHeight, RynDataVideoImage::kFrameNumber,
                            RynDataVideoImage::kFrameRate, RynDataVideoImage::kFieldMode, RynDataVideoImage::kTimeCode,
                            RynDataVideoImage::kValue13, RynDataVideoImage::kValue14, RynDataVideoImage::kCaptureTime})
                target->CopyKeyFrom(source, key);
            // The description size is recorded even when the target has no attachment address; the
            // description itself is then skipped and the frame still counts as coded.
            target->SetType64(RynDataVideoImage::kAttachmentBytes, ImageDescriptionSize(1));
            if (uint8_t* desc = reinterpret_cast<uint8_t*>(
                    static_cast<intptr_t>(get(target, RynDataVideoImage::kAttachmentAddress)))) {
                RynRect aspect;
                source->QueryTypeRect(RynDataVideoImage::kPixelAspect, &aspect);
                WriteImageDescription(desc, uint32_t(ImageDescriptionSize(1)), F("appl"), row->name, wanted, width,
                                      height, uint32_t(aspect.GetWidth()), uint32_t(aspect.GetHeight()),
                                      int(get(source, RynDataVideoImage::kFieldMode)), 0, 1024, 24, 1);
            }
            result = 0;
        }
    }
    ZAVMemory::FreeAligned(scratch);
    return result;
}

// Takes the raster from the source's keys, fills in the target's format, then decodes in place.
int RynCodecMainConcept::Decompress(RynData* source, RynData* target)
{
    const auto* in =
        reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(get(source, RynDataVideoImage::kPixelAddress)));
    if (!m_decoder || !in)
        return kRynNotSupported;
    const int64_t size = get(source, RynDataVideoImage::kPixelBytes);
    const int width = int(get(source, RynDataVideoImage::kWidth)),
              height = int(get(source, RynDataVideoImage::kHeight));
    // A negative width becomes 0 before the conversion to unsigned, which would otherwise turn it
    // into a huge number.
    const int64_t pitch = RynFourcc(F("2vuy")).GetLineBytes(unsigned(width > 0 ? width : 0));
    // These keys and the ones below are written before the buffer is checked, so a refused frame
    // still changes the target.
    for (int key : {RynDataVideoImage::kWidth, RynDataVideoImage::kHeight, RynDataVideoImage::kFrameNumber,
                    RynDataVideoImage::kFrameRate, RynDataVideoImage::kTimeCode, RynDataVideoImage::kValue14})
        target->CopyKeyFrom(source, key);
    target->SetType64(RynDataVideoImage::kBottomUp, 0);
    target->SetType64(RynDataVideoImage::kPixelFormat, F("2vuy"));
    target->SetType64(RynDataVideoImage::kRowBytes, pitch);
    target->SetType64(RynDataVideoImage::kPixelBytes, pitch * (height > 0 ? height : 0));
    target->SetType64(RynDataVideoImage::kFieldMode, 1);
    auto* out = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(get(target, RynDataVideoImage::kPixelAddress)));
    // The target's byte count is read back after being set, so a buffer that stayed too small is
    // refused before the library writes to it. The upper limit on size is there because the
    // library takes an int.
    if (!out || get(target, RynDataVideoImage::kPixelBytes) < pitch * height || size <= 0 || size > INT32_MAX)
        return kRynNotSupported;
    return m_decoder->DecompressBuffer(in, int(size), out, int(pitch), width, height, 0, kPixelUyvy, 0, 0)
               ? kRynOk
               : kRynNotSupported;
}
