// CineForm codec module: shared loaders, trial compression at Open and the
// coding hooks.
#include "media/processing/codecs/RynCodecCineform.h"

#include "base/system/ZAVAutoLock.h"
#include "media/core/RynCodecLocks.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynDataVideoImage.h"
#include "media/processing/codecs/DynlibCineform.h"

#include <cstring>

namespace {

// Loads the CineForm encoder and decoder once per process, publishes a feature row for each one
// that is usable, and codes single frames through them. The first Open creates the two loaders,
// later ones add to the use counts, and the last Close deletes the loaders. Open tries the encoder
// by calling Compress on a grey frame. Compress and Decompress reach the loaders through shared()
// and trade sizes, formats and buffer addresses with the images as 64-bit values under integer
// keys.
constexpr uint32_t F(const char (&s)[5]) { return RynFourcc::Code(s); }

// Shared by every instance; guarded by the CineForm lock.
struct Shared {
    // A loader object exists from the first Open to the last Close even when its library could not
    // be opened, so a non-null pointer does not prove that the library is there; the availability
    // flags tell that.
    DynlibCineform* decoder = nullptr;
    int decoderUses = 0;
    DynlibCineform* encoder = nullptr;
    int encoderUses = 0;
    bool decoderAvailable = false;
    bool encoderAvailable = false;
};

// The static is built on the first call. This function takes no lock itself, so callers hold the
// CineForm lock when they change the counts or pointers.
Shared& shared()
{
    static Shared s;
    return s;
}

// The value starts at 0, so a key for which the query writes nothing reads as 0, and the callers'
// tests for a null address or a zero size catch it.
int64_t get(RynData* d, int key)
{
    int64_t v = 0;
    d->QueryType64(key, &v);
    return v;
}

} // namespace

RynCodecCineform::RynCodecCineform() : m_open(false)
{
    SetName("RynCodecCineform");
}

// Gives back the object's uses if its owner did not call Close. The call names the class because
// virtual dispatch no longer reaches a derived override here.
RynCodecCineform::~RynCodecCineform()
{
    if (m_open)
        RynCodecCineform::Close();
}

// The two flags add up: field order 1 at height 486 gives 1 + 4 = 5, field order 2 at 1080 gives
// 1, and field order 0 at 720 gives 0.
int RynCodecCineform::EncodeFlags(int64_t fieldOrder, int64_t height)
{
    return ((fieldOrder == 1 || fieldOrder == 2) ? 1 : 0) + (height <= 625 ? 4 : 0);
}

int RynCodecCineform::DecoderUses()
{
    ZAVAutoLock lock(&RynCodecLocks::Cineform());
    return shared().decoderUses;
}

int RynCodecCineform::EncoderUses()
{
    ZAVAutoLock lock(&RynCodecLocks::Cineform());
    return shared().encoderUses;
}

// A repeated Open returns early so that one object never holds more than one use of each library.
// The object counts as open even when the answer is kRynNotSupported, so Close or the destructor
// still has to return its uses.
int RynCodecCineform::Open()
{
    Message("Open: %s\n", m_typeName);
    if (m_open)
        return kRynOk;
    m_open = true;
    const bool wide = Is64Bit();
    Shared& s = shared();
    {
        ZAVAutoLock lock(&RynCodecLocks::Cineform());
        if (s.decoderUses == 0) {
            s.decoder = new DynlibCineform;
            if (s.decoder->Open(wide ? DynlibCineform::kDecoder64 : DynlibCineform::kDecoder32))
                s.decoderAvailable = true;
        }
        // Counted even if the library failed to open, because Close takes one use off both counts
        // without asking which library loaded.
        ++s.decoderUses;
    }
    SetAboutText("CineForm codec\nWavelet compression of 2vuy frames");
    if (s.decoderAvailable) {
        FeatureRow r;
        r.input = F("CFHD");
        r.output = F("2vuy");
        r.direction = 2;
        r.name = "Cineform Decoder";
        r.family = "cineform";
        AddFeatureRow(r);
    }
    {
        ZAVAutoLock lock(&RynCodecLocks::Cineform());
        if (s.encoderUses == 0) {
            s.encoder = new DynlibCineform;
            if (s.encoder->Open(wide ? DynlibCineform::kEncoder64 : DynlibCineform::kEncoder32)) {
                // A trial frame proves the encoder really works.
                RynDataVideoImage source, target;
                // 2vuy takes two bytes a pixel: 3840 x 2 = 7680 bytes a row, and 7680 x 2160 =
                // 16588800 bytes in all. The address is read only after the byte count is set, and
                // a null address skips the trial.
                source.SetType64(RynDataVideoImage::kWidth, 3840);
                source.SetType64(RynDataVideoImage::kHeight, 2160);
                source.SetType64(RynDataVideoImage::kPixelFormat, F("2vuy"));
                source.SetType64(RynDataVideoImage::kRowBytes, 7680);
                source.SetType64(RynDataVideoImage::kPixelBytes, 16588800);
                if (uint8_t* p = reinterpret_cast<uint8_t*>(
                        static_cast<intptr_t>(get(&source, RynDataVideoImage::kPixelAddress)))) {
                    // 128 in each luma and chroma byte is a plain mid grey.
                    std::memset(p, 128, 16588800);
                    // Compress takes the CineForm lock that this thread already holds, so the lock
                    // must allow the same thread to enter twice. It also needs the encoder pointer
                    // stored above.
                    if (Compress(&source, &target) == 0)
                        s.encoderAvailable = true;
                }
            }
        }
        ++s.encoderUses;
    }
    if (s.encoderAvailable) {
        FeatureRow r;
        r.input = F("2vuy");
        r.output = F("CFHD");
        r.direction = 1;
        r.name = "Cineform Encoder";
        r.family = "cineform";
        AddFeatureRow(r);
    }
    // One working library is enough; the feature rows tell callers which direction is offered.
    return (s.decoderAvailable || s.encoderAvailable) ? kRynOk : kRynNotSupported;
}

// The m_open test keeps a second Close from taking off a use that belongs to another object.
int RynCodecCineform::Close()
{
    if (m_open) {
        ZAVAutoLock lock(&RynCodecLocks::Cineform());
        Shared& s = shared();
        // With two users the count drops to 1 and the loader stays. The last user deletes it and
        // clears the pointer, which is what Compress and Decompress test.
        if (s.decoderUses > 0 && --s.decoderUses == 0) {
            delete s.decoder;   // closes the library
            s.decoder = nullptr;
        }
        if (s.encoderUses > 0 && --s.encoderUses == 0) {
            delete s.encoder;
            s.encoder = nullptr;
        }
        m_open = false;
    }
    Message("Close: %s\n", m_typeName);
    return kRynOk;
}

int RynCodecCineform::Compress(RynData* source, RynData* target)
{
    // Held for the whole frame, because preparing, encoding and fetching the sample are three
    // calls on one shared encoder, and another object's frame must not come between them.
    ZAVAutoLock lock(&RynCodecLocks::Cineform());
    DynlibCineform* encoder = shared().encoder;
    if (!encoder || uint32_t(get(source, RynDataVideoImage::kPixelFormat)) != F("2vuy"))
        return kRynNotSupported;
    const void* in =
        reinterpret_cast<const void*>(static_cast<intptr_t>(get(source, RynDataVideoImage::kPixelAddress)));
    const int64_t width = get(source, RynDataVideoImage::kWidth), height = get(source, RynDataVideoImage::kHeight),
                  pitch = get(source, RynDataVideoImage::kRowBytes);
    // For 1920 x 1080 the pitch must be at least 3840 and the buffer at least 3840 x 1080 =
    // 4147200 bytes. A negative pitch is refused.
    if (!in || width <= 0 || height <= 0 || pitch <= 0 || width > 65535 || height > 65535)
        return kRynNotSupported;
    // The library reads pitch x height bytes.
    if (pitch < width * 2 || get(source, RynDataVideoImage::kPixelBytes) < pitch * height)
        return kRynNotSupported;
    if (!encoder->PrepareToEncode(int(width), int(height), F("2vuy"), 0,
                                  EncodeFlags(get(source, RynDataVideoImage::kFieldMode), height), 3))
        return kRynLibraryFailure;
    // The encoder supplies this pointer and nothing here frees it; the sample is copied out before
    // the lock is released.
    void* sample = nullptr;
    int size = 0;
    if (!encoder->EncodeSample(in, int(pitch)) || !encoder->GetSampleData(&sample, &size))
        return kRynLibraryFailure;
    target->SetType64(RynDataVideoImage::kPixelBytes, size);
    uint8_t* out = reinterpret_cast<uint8_t*>(static_cast<intptr_t>(get(target, RynDataVideoImage::kPixelAddress)));
    if (!out || !sample || size <= 0)
        return kRynNotSupported;
    std::memcpy(out, sample, size_t(size));
    // The description is optional: a target with no attachment address still gets its frame and
    // kRynOk.
    const int descSize = ImageDescriptionSize(1);
    target->SetType64(RynDataVideoImage::kAttachmentBytes, descSize);
    if (uint8_t* desc =
            reinterpret_cast<uint8_t*>(static_cast<intptr_t>(get(target, RynDataVideoImage::kAttachmentAddress)))) {
        RynRect aspect;
        source->QueryTypeRect(RynDataVideoImage::kPixelAspect, &aspect);
        WriteImageDescription(desc, uint32_t(descSize), F("cine"), "GoPro-CineForm Codec", F("CFHD"), int(width),
                              int(height), uint32_t(aspect.GetWidth()), uint32_t(aspect.GetHeight()),
                              int(get(source, RynDataVideoImage::kFieldMode)), 0, 1024, 24, 1);
    }
    return kRynOk;
}

int RynCodecCineform::Decompress(RynData* source, RynData* target)
{
    ZAVAutoLock lock(&RynCodecLocks::Cineform());
    DynlibCineform* decoder = shared().decoder;
    if (!decoder)
        return kRynNotSupported;
    const void* sample =
        reinterpret_cast<const void*>(static_cast<intptr_t>(get(source, RynDataVideoImage::kPixelAddress)));
    const int64_t size = get(source, RynDataVideoImage::kPixelBytes), width = get(source, RynDataVideoImage::kWidth),
                  height = get(source, RynDataVideoImage::kHeight);
    // The library takes the size as an int, so a larger value would be cut short.
    if (size < 0 || size > INT32_MAX)
        return kRynLibraryFailure;
    int actualWidth = 0, actualHeight = 0;
    uint32_t actualFormat = 0;
    if (!decoder->PrepareToDecode(int(width), int(height), F("2vuy"), 1, 0, sample, int(size), &actualWidth,
                                  &actualHeight, &actualFormat))
        return kRynLibraryFailure;
    if (!decoder->InitSampleMetadata(2, sample, int(size)))
        return kRynLibraryFailure;
    // The target follows the raster the decoder reports, not the one the source claims. An actual
    // width of 1920 gives a pitch of 3840.
    const int64_t pitch = int64_t(actualWidth) * 2;
    target->SetType64(RynDataVideoImage::kPixelBytes, pitch * actualHeight);
    target->SetType64(RynDataVideoImage::kWidth, actualWidth);
    target->SetType64(RynDataVideoImage::kHeight, actualHeight);
    target->SetType64(RynDataVideoImage::kPixelFormat, F("2vuy"));
    target->SetType64(RynDataVideoImage::kRowBytes, pitch);
    target->CopyKeyFrom(source, RynDataVideoImage::kFrameNumber);
    target->SetType64(RynDataVideoImage::kBottomUp, 0);
    target->CopyKeyFrom(source, RynDataVideoImage::kFrameRate);
    for (int key : {RynDataVideoImage::kTimeCode, RynDataVideoImage::kValue14, RynDataVideoImage::kCaptureTime})
        target->CopyKeyFrom(source, key);
    void* out = reinterpret_cast<void*>(static_cast<intptr_t>(get(target, RynDataVideoImage::kPixelAddress)));
    // The byte count is read back because the decoder writes pitch x height bytes, and a target
    // holding fewer would be overrun.
    if (!out || get(target, RynDataVideoImage::kPixelBytes) < pitch * actualHeight)
        return kRynLibraryFailure;
    return decoder->DecodeSample(sample, int(size), out, int(pitch)) ? kRynOk : kRynLibraryFailure;
}
