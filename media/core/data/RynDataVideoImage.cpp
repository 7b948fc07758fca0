// Video image: key table, the two resizable buffers and the copy rules.
#include "media/core/data/RynDataVideoImage.h"

#include "media/core/RynBuffer.h"
#include "media/core/RynFourcc.h"

#include <cstdlib>
#include <cstring>

// Stores one picture's description next to two resizable buffers, and serves it through typed
// setters and getters that switch on the key. Setting a size key resizes its buffer, after which
// the matching address key gives the place to write to. Restamp empties the object for the next
// frame. There are two ways to copy: Copy needs two objects of this class and duplicates the
// Payload directly, while CopyKey and CopyKeys go through the key interface of whatever data
// objects they are given. The pixel offset belongs to the current pixel memory, so it returns to 0
// when that memory is resized or swapped.
struct RynDataVideoImage::Payload {
    RynBuffer pixels;
    RynRect rect;
    RynFourcc format;
    int32_t rowBytes = 0;
    int64_t frameNumber = 0;
    int64_t timeCode = 0;
    bool bottomUp = false;
    ZAVTimeBase frameRate;
    int32_t fieldMode = 0;
    int32_t value13 = 0;
    int64_t value14 = 0;
    RynBuffer attachment;
    RynRect pixelAspect{0, 0, 1, 1};
    int64_t captureTime = 0;
    uint32_t ancillaryLines = 0;
    bool dropFrame = false;
    int64_t offset = 0;
    uint32_t processingLevel = 0;
    uint32_t rateMultiplier = 0;
    uint32_t value26 = 0;
};

namespace {

// A buffer's address as a number; 0 when no bytes are in use or held.
int64_t Address(const RynBuffer& b, int64_t offset)
{
    if (b.size == 0 || !b.data)
        return 0;
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(b.data) + static_cast<uintptr_t>(offset));
}

// Refuses sizes outside 0..limit (the buffer stays as it was) and reports a
// failed allocation, which leaves the buffer empty; both answer 4.
int ResizeBuffer(RynBuffer& b, int64_t value, int64_t limit)
{
    if (value < 0 || value > limit)
        return 4;
    // The range check has to come before this cast, which keeps only the low 32 bits: 4294967296
    // would turn into a size of 0.
    b.Resize(static_cast<uint32_t>(value));
    // Size 0 is a valid request that may leave no memory behind, so a null pointer counts as a
    // failure only for a larger size.
    return (value > 0 && !b.data) ? 4 : 0;
}

// Replaces the buffer by one of exactly the source's used size and its bytes.
int CopyBuffer(RynBuffer& to, const RynBuffer& from)
{
    to.Reallocate(from.size);
    // An empty source is a success and must be answered before the null checks, since an empty
    // buffer may have no memory.
    if (from.size == 0)
        return 0;
    if (!to.data || !from.data)
        return 4;
    std::memcpy(to.data, from.data, from.size);
    return 0;
}

} // namespace

RynDataVideoImage::RynDataVideoImage() : m_payload(new Payload)
{
    SetName("RynDataVideoImage");
    Reset();
}

RynDataVideoImage::~RynDataVideoImage()
{
    // Payload is complete only in this source file, so the delete has to stay here and not move
    // into the header.
    delete m_payload;
}

// The fields are listed by hand. A new Payload member needs a line here and another in Copy, or a
// value from the previous frame would survive Restamp.
void RynDataVideoImage::Reset()
{
    Payload& p = *m_payload;
    // Clears the used size only; the pointer and the capacity stay for the next resize. Until then
    // Address answers 0, although the memory is still held.
    p.pixels.size = 0;
    p.rect = RynRect();
    p.format.Set(0);
    p.rowBytes = 0;
    p.frameNumber = 0;
    p.timeCode = 0;
    p.bottomUp = false;
    p.frameRate = ZAVTimeBase();
    p.fieldMode = 0;
    p.value13 = 0;
    p.value14 = 0;
    p.attachment.size = 0;
    p.pixelAspect = RynRect(0, 0, 1, 1);
    p.captureTime = 0;
    p.ancillaryLines = 0;
    p.dropFrame = false;
    p.offset = 0;
    p.processingLevel = 0;
    p.rateMultiplier = 0;
    p.value26 = 0;
}

int RynDataVideoImage::SetTypeRect(int key, RynRect value)
{
    if (key == kImageRect)
        m_payload->rect = value;
    else if (key == kPixelAspect)
        m_payload->pixelAspect = value;
    else
        return kRynNotSupported;
    return kRynOk;
}

int RynDataVideoImage::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    if (key != kFrameRate)
        return kRynNotSupported;
    m_payload->frameRate = value;
    return kRynOk;
}

int RynDataVideoImage::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    // The 32-bit fields keep only the low half of the value. Setting -1 reads back as -1 from the
    // signed kRowBytes, but as 4294967295 from the unsigned kAncillaryLines.
    const uint32_t low = static_cast<uint32_t>(value);
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kWidth: p.rect.SetLeftRight(int64_t(0), value); return kRynOk;
    case kHeight: p.rect.SetTopBottom(int64_t(0), value); return kRynOk;
    case kPixelFormat: p.format.Set(low); return kRynOk;
    case kRowBytes: p.rowBytes = static_cast<int32_t>(low); return kRynOk;
    case kFrameNumber: p.frameNumber = value; return kRynOk;
    case kBottomUp: p.bottomUp = value != 0; return kRynOk;
    case kPixelBytes: {
        // If the size is in range but the allocation fails, the status is 4 and the offset is
        // still cleared, because the buffer is empty by then.
        const int status = ResizeBuffer(p.pixels, value, kMaxPixelBytes);
        // A refused size leaves the buffer, and the offset into it, as it was.
        if (value >= 0 && value <= kMaxPixelBytes)
            p.offset = 0;
        return status;
    }
    case kFieldMode:
        // A refused mode still changes the object: setting 3 stores 0 and answers kRynOutOfRange.
        if (value < 0 || value > 2) {
            p.fieldMode = 0;
            return kRynOutOfRange;
        }
        p.fieldMode = static_cast<int32_t>(value);
        return kRynOk;
    case kTimeCode: p.timeCode = value; return kRynOk;
    case kValue13: p.value13 = static_cast<int32_t>(low); return kRynOk;
    case kValue14: p.value14 = value; return kRynOk;
    case kAttachmentBytes: return ResizeBuffer(p.attachment, value, kMaxAttachmentBytes);
    case kCaptureTime: p.captureTime = value; return kRynOk;
    case kAncillaryLines: p.ancillaryLines = low; return kRynOk;
    case kDropFrame: p.dropFrame = value != 0; return kRynOk;
    case kBufferOffset: p.offset = value; return kRynOk;
    case kProcessingLevel: p.processingLevel = low; return kRynOk;
    case kRateMultiplier: p.rateMultiplier = low; return kRynOk;
    case kValue26: p.value26 = low; return kRynOk;
    // Also reached by the query-only keys 8, 16, 21 and 23, and by keys 3, 9 and 17, which have
    // their own typed setters.
    default: return kRynNotSupported;
    }
}

int RynDataVideoImage::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kFrameRate || !value)
        return kRynNotSupported;
    *value = m_payload->frameRate;
    return kRynOk;
}

int RynDataVideoImage::QueryTypeRect(int key, RynRect* value)
{
    if (!value)
        return kRynNotSupported;
    if (key == kImageRect)
        *value = m_payload->rect;
    else if (key == kPixelAspect)
        *value = m_payload->pixelAspect;
    else
        return kRynNotSupported;
    return kRynOk;
}

int RynDataVideoImage::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    // Widened to 64 bits before subtracting, and made positive so that a mirrored rect also gives
    // a width: left 1920 and right 0 answer 1920.
    case kWidth: *value = std::abs(int64_t(p.rect.right) - p.rect.left); return kRynOk;
    case kHeight: *value = std::abs(int64_t(p.rect.bottom) - p.rect.top); return kRynOk;
    case kPixelFormat: *value = p.format.GetCode(); return kRynOk;
    case kRowBytes: *value = p.rowBytes; return kRynOk;
    case kFrameNumber: *value = p.frameNumber; return kRynOk;
    case kBottomUp: *value = p.bottomUp ? 1 : 0; return kRynOk;
    case kPixelAddress: *value = Address(p.pixels, p.offset); return kRynOk;
    case kPixelBytes: *value = p.pixels.size; return kRynOk;
    case kFieldMode: *value = p.fieldMode; return kRynOk;
    case kTimeCode: *value = p.timeCode; return kRynOk;
    case kValue13: *value = p.value13; return kRynOk;
    case kValue14: *value = p.value14; return kRynOk;
    case kAttachmentBytes: *value = p.attachment.size; return kRynOk;
    case kAttachmentAddress: *value = Address(p.attachment, 0); return kRynOk;
    case kCaptureTime: *value = p.captureTime; return kRynOk;
    case kAncillaryLines: *value = p.ancillaryLines; return kRynOk;
    case kDropFrame: *value = p.dropFrame ? 1 : 0; return kRynOk;
    case kBufferAddress: *value = Address(p.pixels, 0); return kRynOk;
    case kBufferOffset: *value = p.offset; return kRynOk;
    case kPixelCapacity: *value = p.pixels.capacity; return kRynOk;
    case kProcessingLevel: *value = p.processingLevel; return kRynOk;
    case kRateMultiplier: *value = p.rateMultiplier; return kRynOk;
    case kValue26: *value = p.value26; return kRynOk;
    default: return kRynNotSupported;
    }
}

// Sizes the target like the source and copies the bytes. Only bytes inside
// both buffers move: a source offset shortens what follows it.
int RynDataVideoImage::CopyBytes(RynData* source, RynData* target, int sizeKey, int addressKey)
{
    // The target must be resized before its address is read, since resizing may move the memory.
    const int64_t used = source->Get64(sizeKey);
    const int status = target->SetType64(sizeKey, used);
    if (status != 0)
        return status;
    int64_t available = used;
    if (addressKey == 8) {
        const int64_t offset = source->Get64(kBufferOffset);
        // With 1000 bytes used and an offset of 200, 800 bytes are copied. An offset outside the
        // used size copies nothing, yet the call still answers 0.
        available = (offset >= 0 && offset < used) ? used - offset : 0;
    }
    const int64_t from = source->Get64(addressKey);
    const int64_t to = target->Get64(addressKey);
    if (from != 0 && to != 0 && available > 0)
        std::memmove(reinterpret_cast<void*>(static_cast<uintptr_t>(to)),
                     reinterpret_cast<const void*>(static_cast<uintptr_t>(from)), static_cast<size_t>(available));
    return 0;
}

int RynDataVideoImage::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return kRynNotSupported;
    // Each key needs the accessor of its own type. The address keys copy the bytes behind them,
    // because handing over the number would leave the target pointing into the source's memory.
    switch (key) {
    case kTimeStamp: return RynData::CopyKey(source, target, kTimeStamp);
    case kImageRect:
    case kPixelAspect: return target->SetTypeRect(key, source->GetRect(key)) == 0 ? kRynOk : kRynNotSupported;
    case kFrameRate: return target->SetTypeTimeBase(key, source->GetTimeBase(key)) == 0 ? kRynOk : kRynNotSupported;
    case kPixelAddress: return CopyBytes(source, target, 10, 8);
    case kAttachmentAddress: return CopyBytes(source, target, 15, 16);
    // Nothing to do here: kPixelAddress already copies the pixel bytes.
    case kBufferAddress: return kRynOk;
    case kPixelCapacity: return kRynNotSupported;
    default:
        if (key >= kWidth && key <= kValue26)
            return target->SetType64(key, source->Get64(key));
        return kRynNotSupported;
    }
}

int RynDataVideoImage::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return kRynNotSupported;
    // Single results are dropped on purpose of the loop's reach: kPixelCapacity always answers
    // kRynNotSupported, and that must not stop the keys after it. The caller gets the status of
    // the time stamp only.
    for (int key = 1; key <= 26; ++key)
        CopyKey(source, target, key);
    return target->SetType64(kTimeStamp, source->Get64(kTimeStamp));
}

void RynDataVideoImage::CopyMainKey(RynData* source, RynData* target)
{
    CopyKey(source, target, kFrameNumber);
}

int64_t RynDataVideoImage::BytesFromAddress(RynData* image)
{
    if (!image)
        return 0;
    const int64_t used = image->Get64(kPixelBytes), offset = image->Get64(kBufferOffset);
    // Must stay in step with the count in CopyBytes, which applies the same rule to the offset.
    return offset >= 0 && offset < used ? used - offset : 0;
}

void RynDataVideoImage::SwapPixels(RynBuffer& pixels)
{
    m_payload->pixels.Swap(pixels);
    // The old offset was measured in the memory just handed away. Rect, format and row bytes are
    // not touched, so the caller has to set them to suit the new pixels.
    m_payload->offset = 0;
}

int RynDataVideoImage::Restamp()
{
    RynData::Restamp();
    Reset();
    return kRynOk;
}

int RynDataVideoImage::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataVideoImage*>(source);
    auto* to = dynamic_cast<RynDataVideoImage*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Needed before CopyBuffer, which would otherwise reallocate the very buffer it is about to
    // read from.
    if (from == to)
        return kRynOk;
    const Payload& s = *from->m_payload;
    Payload& t = *to->m_payload;
    int status = CopyBuffer(t.pixels, s.pixels);
    // A failure in either buffer makes the result 4, but copying goes on, so the target receives
    // all the plain fields even then.
    if (CopyBuffer(t.attachment, s.attachment) != 0)
        status = 4;
    t.rect = s.rect;
    t.format = s.format;
    t.rowBytes = s.rowBytes;
    t.frameNumber = s.frameNumber;
    t.timeCode = s.timeCode;
    t.bottomUp = s.bottomUp;
    t.frameRate = s.frameRate;
    t.fieldMode = s.fieldMode;
    t.value13 = s.value13;
    t.value14 = s.value14;
    t.pixelAspect = s.pixelAspect;
    t.captureTime = s.captureTime;
    t.ancillaryLines = s.ancillaryLines;
    t.dropFrame = s.dropFrame;
    // Stays valid because CopyBuffer copies from the start of the buffer, not from the offset, so
    // the same offset finds the same byte.
    t.offset = s.offset;
    t.processingLevel = s.processingLevel;
    t.rateMultiplier = s.rateMultiplier;
    t.value26 = s.value26;
    return status;
}
