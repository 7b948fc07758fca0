// Video image: key table, the two resizable buffers and the copy rules.
#include "media/core/data/RynDataVideoImage.h"

#include "media/core/RynBuffer.h"
#include "media/core/RynFourcc.h"

#include <cstdlib>
#include <cstring>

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
    b.Resize(static_cast<uint32_t>(value));
    return (value > 0 && !b.data) ? 4 : 0;
}

// Replaces the buffer by one of exactly the source's used size and its bytes.
int CopyBuffer(RynBuffer& to, const RynBuffer& from)
{
    to.Reallocate(from.size);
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
    delete m_payload;
}

void RynDataVideoImage::Reset()
{
    Payload& p = *m_payload;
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
    if (key == 3)
        m_payload->rect = value;
    else if (key == 17)
        m_payload->pixelAspect = value;
    else
        return 3;
    return 0;
}

int RynDataVideoImage::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    if (key != 9)
        return 3;
    m_payload->frameRate = value;
    return 0;
}

int RynDataVideoImage::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    const uint32_t low = static_cast<uint32_t>(value);
    switch (key) {
    case 0: return RynData::SetType64(key, value);
    case 1: p.rect.SetLeftRight(int64_t(0), value); return 0;
    case 2: p.rect.SetTopBottom(int64_t(0), value); return 0;
    case 4: p.format.Set(low); return 0;
    case 5: p.rowBytes = static_cast<int32_t>(low); return 0;
    case 6: p.frameNumber = value; return 0;
    case 7: p.bottomUp = value != 0; return 0;
    case 10: {
        const int status = ResizeBuffer(p.pixels, value, kMaxPixelBytes);
        // A refused size leaves the buffer, and the offset into it, as it was.
        if (value >= 0 && value <= kMaxPixelBytes)
            p.offset = 0;
        return status;
    }
    case 11:
        if (value < 0 || value > 2) {
            p.fieldMode = 0;
            return 8;
        }
        p.fieldMode = static_cast<int32_t>(value);
        return 0;
    case 12: p.timeCode = value; return 0;
    case 13: p.value13 = static_cast<int32_t>(low); return 0;
    case 14: p.value14 = value; return 0;
    case 15: return ResizeBuffer(p.attachment, value, kMaxAttachmentBytes);
    case 18: p.captureTime = value; return 0;
    case 19: p.ancillaryLines = low; return 0;
    case 20: p.dropFrame = value != 0; return 0;
    case 22: p.offset = value; return 0;
    case 24: p.processingLevel = low; return 0;
    case 25: p.rateMultiplier = low; return 0;
    case 26: p.value26 = low; return 0;
    default: return 3;
    }
}

int RynDataVideoImage::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != 9 || !value)
        return 3;
    *value = m_payload->frameRate;
    return 0;
}

int RynDataVideoImage::QueryTypeRect(int key, RynRect* value)
{
    if (!value)
        return 3;
    if (key == 3)
        *value = m_payload->rect;
    else if (key == 17)
        *value = m_payload->pixelAspect;
    else
        return 3;
    return 0;
}

int RynDataVideoImage::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case 0: return RynData::QueryType64(key, value);
    case 1: *value = std::abs(int64_t(p.rect.right) - p.rect.left); return 0;
    case 2: *value = std::abs(int64_t(p.rect.bottom) - p.rect.top); return 0;
    case 4: *value = p.format.GetCode(); return 0;
    case 5: *value = p.rowBytes; return 0;
    case 6: *value = p.frameNumber; return 0;
    case 7: *value = p.bottomUp ? 1 : 0; return 0;
    case 8: *value = Address(p.pixels, p.offset); return 0;
    case 10: *value = p.pixels.size; return 0;
    case 11: *value = p.fieldMode; return 0;
    case 12: *value = p.timeCode; return 0;
    case 13: *value = p.value13; return 0;
    case 14: *value = p.value14; return 0;
    case 15: *value = p.attachment.size; return 0;
    case 16: *value = Address(p.attachment, 0); return 0;
    case 18: *value = p.captureTime; return 0;
    case 19: *value = p.ancillaryLines; return 0;
    case 20: *value = p.dropFrame ? 1 : 0; return 0;
    case 21: *value = Address(p.pixels, 0); return 0;
    case 22: *value = p.offset; return 0;
    case 23: *value = p.pixels.capacity; return 0;
    case 24: *value = p.processingLevel; return 0;
    case 25: *value = p.rateMultiplier; return 0;
    case 26: *value = p.value26; return 0;
    default: return 3;
    }
}

// Sizes the target like the source and copies the bytes. Only bytes inside
// both buffers move: a source offset shortens what follows it.
int RynDataVideoImage::CopyBytes(RynData* source, RynData* target, int sizeKey, int addressKey)
{
    const int64_t used = source->Get64(sizeKey);
    const int status = target->SetType64(sizeKey, used);
    if (status != 0)
        return status;
    int64_t available = used;
    if (addressKey == 8) {
        const int64_t offset = source->Get64(22);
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
        return 3;
    switch (key) {
    case 0: return RynData::CopyKey(source, target, 0);
    case 3:
    case 17: return target->SetTypeRect(key, source->GetRect(key)) == 0 ? 0 : 3;
    case 9: return target->SetTypeTimeBase(key, source->GetTimeBase(key)) == 0 ? 0 : 3;
    case 8: return CopyBytes(source, target, 10, 8);
    case 16: return CopyBytes(source, target, 15, 16);
    case 21: return 0;
    case 23: return 3;
    default:
        if (key >= 1 && key <= 26)
            return target->SetType64(key, source->Get64(key));
        return 3;
    }
}

int RynDataVideoImage::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return 3;
    for (int key = 1; key <= 26; ++key)
        CopyKey(source, target, key);
    return target->SetType64(0, source->Get64(0));
}

void RynDataVideoImage::CopyMainKey(RynData* source, RynData* target)
{
    CopyKey(source, target, 6);
}

int64_t RynDataVideoImage::BytesFromAddress(RynData* image)
{
    if (!image)
        return 0;
    const int64_t used = image->Get64(10), offset = image->Get64(22);
    return offset >= 0 && offset < used ? used - offset : 0;
}

int RynDataVideoImage::Restamp()
{
    RynData::Restamp();
    Reset();
    return 0;
}

int RynDataVideoImage::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataVideoImage*>(source);
    auto* to = dynamic_cast<RynDataVideoImage*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from == to)
        return 0;
    const Payload& s = *from->m_payload;
    Payload& t = *to->m_payload;
    int status = CopyBuffer(t.pixels, s.pixels);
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
    t.offset = s.offset;
    t.processingLevel = s.processingLevel;
    t.rateMultiplier = s.rateMultiplier;
    t.value26 = s.value26;
    return status;
}
