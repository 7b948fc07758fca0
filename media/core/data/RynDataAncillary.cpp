// Ancillary data of a frame: values, CEA-608 caption record, packet bytes.
#include "media/core/data/RynDataAncillary.h"

#include "media/core/RynBuffer.h"

#include <cstring>

// Stores a frame's ancillary values, caption record and packet bytes in one heap payload that the
// object owns and reaches through numbered keys. Plain values sit in an array indexed by key,
// while the caption and packet keys are translated to their own members. CopyKey and CopyKeys work
// through the key interface and so carry only what the keys can express; Copy works on the
// payloads directly and carries the whole caption record. Restamp swaps in a fresh payload.
struct RynDataAncillary::Payload {
    Payload()
    {
        // Every pair not valid with bytes 0: what a frame without captions holds.
        caption.f1_got608CaptionData = caption.f2_got608CaptionData = caption.got30to24Data = false;
        caption.f1_char1 = caption.f1_char2 = caption.f2_char1 = caption.f2_char2 = 0;
        caption.char30to24_1 = caption.char30to24_2 = 0;
    }

    int64_t values[13] = {};   // by key; 8, 9 and 10 unused here
    CaptionData caption;
    RynBuffer packet;
};

namespace {

// A pair carries a caption when either byte is neither 0 nor the 608 null
// with odd parity.
bool CarriesCaption(uint8_t a, uint8_t b)
{
    // 0x80 is a zero byte with its odd parity bit set. The pair 0x80 0x80 is therefore empty,
    // while 0x94 0x2C carries a caption.
    auto real = [](uint8_t c) { return c != 0x00 && c != 0x80; };
    return real(a) || real(b);
}

} // namespace

RynDataAncillary::RynDataAncillary() : m_payload(new Payload)
{
    SetName("RynDataAncillary");
}

RynDataAncillary::RynDataAncillary(const RynDataAncillary& other) : RynData(other), m_payload(new Payload)
{
    // The payload has to exist before this call, as Copy writes into it. The cast is needed
    // because Copy takes non-const pointers; the source is only read.
    Copy(const_cast<RynDataAncillary*>(&other), this);
}

RynDataAncillary::~RynDataAncillary()
{
    delete m_payload;
}

void RynDataAncillary::SetCaptionData(const CaptionData& data)
{
    m_payload->caption = data;
}

void RynDataAncillary::GetCaptionData(CaptionData* out)
{
    if (out)
        *out = m_payload->caption;
}

int RynDataAncillary::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kCaptionBytes: {
        // Only the low 32 bits count. The value 0x2C94 gives field 1 the bytes 0x94 and 0x2C and
        // marks it valid, while field 2 gets zeros and is marked not valid.
        const uint32_t v = static_cast<uint32_t>(value);
        CaptionData& c = p.caption;
        c.f1_char1 = static_cast<uint8_t>(v);
        c.f1_char2 = static_cast<uint8_t>(v >> 8);
        c.f2_char1 = static_cast<uint8_t>(v >> 16);
        c.f2_char2 = static_cast<uint8_t>(v >> 24);
        c.f1_got608CaptionData = CarriesCaption(c.f1_char1, c.f1_char2);
        c.f2_got608CaptionData = CarriesCaption(c.f2_char1, c.f2_char2);
        // The 32-bit value has no room for the extra pair, so setting this key clears it.
        c.got30to24Data = false;
        c.char30to24_1 = c.char30to24_2 = 0;
        return kRynOk;
    }
    case kPacketAddress: return kRynNotSupported;
    case kPacketBytes:
        if (value < 0 || value > kMaxPacketBytes)
            return kRynNoMemory;
        // Resizing may leave no memory behind, so the result is judged by the data pointer; for
        // size 0 a null pointer is fine.
        p.packet.Resize(static_cast<uint32_t>(value));
        return (value > 0 && !p.packet.data) ? kRynNoMemory : kRynOk;
    default:
        if (key >= kValue1 && key <= kDropFrame) {
            p.values[key] = value;
            return kRynOk;
        }
        return kRynNotSupported;
    }
}

int RynDataAncillary::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kCaptionBytes: {
        const CaptionData& c = p.caption;
        *value = static_cast<int64_t>(uint32_t(c.f1_char1) | uint32_t(c.f1_char2) << 8 |
                                      uint32_t(c.f2_char1) << 16 | uint32_t(c.f2_char2) << 24);
        return kRynOk;
    }
    // The address stays owned by this object and must not be kept across a resize, a Restamp or a
    // Copy into it.
    case kPacketAddress:
        *value = (p.packet.size && p.packet.data)
                     ? static_cast<int64_t>(reinterpret_cast<uintptr_t>(p.packet.data))
                     : 0;
        return kRynOk;
    case kPacketBytes: *value = p.packet.size; return kRynOk;
    default:
        if (key >= kValue1 && key <= kDropFrame) {
            *value = p.values[key];
            return kRynOk;
        }
        return kRynNotSupported;
    }
}

int RynDataAncillary::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target || key < kValue1 || key > kDropFrame)
        return kRynNotSupported;
    if (key != kPacketAddress)
        return target->SetType64(key, source->Get64(key));
    // Copying the address key means copying the packet itself: the target is sized first, and its
    // address is asked for only afterwards so that it belongs to the resized buffer. With an empty
    // source nothing is copied and the target's size becomes 0.
    const int64_t n = source->Get64(kPacketBytes);
    const int status = target->SetType64(kPacketBytes, n);
    const int64_t from = source->Get64(kPacketAddress);
    const int64_t to = target->Get64(kPacketAddress);
    if (status == 0 && from && to && n > 0)
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(to)),
                    reinterpret_cast<const void*>(static_cast<uintptr_t>(from)), static_cast<size_t>(n));
    return status;
}

int RynDataAncillary::CopyKeys(RynData* source, RynData* target)
{
    int status = 3;
    // Key 8 passes the captions as four bytes, so the valid flags are worked out anew and the
    // extra pair is lost. Key 9 moves the packet and key 10 sets the same size again. The status
    // returned is that of key 12.
    for (int key = 1; key <= 12; ++key)
        status = CopyKey(source, target, key);
    return status;
}

int RynDataAncillary::Restamp()
{
    RynData::Restamp();
    delete m_payload;
    // The new payload starts with zero values, no valid caption pair and no packet.
    m_payload = new Payload;
    return kRynOk;
}

int RynDataAncillary::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataAncillary*>(source);
    auto* to = dynamic_cast<RynDataAncillary*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Copying an object to itself must stop here, before its own packet buffer is reallocated as
    // the target.
    if (from == to)
        return kRynOk;
    const Payload& s = *from->m_payload;
    Payload& t = *to->m_payload;
    for (int i = 0; i < 13; ++i)
        t.values[i] = s.values[i];
    t.caption = s.caption;
    // Values and captions are already in the target by now, so a kRynNoMemory result below leaves
    // them copied without the packet bytes.
    t.packet.Reallocate(s.packet.size);
    if (s.packet.size == 0)
        return kRynOk;
    if (!t.packet.data || !s.packet.data)
        return kRynNoMemory;
    std::memcpy(t.packet.data, s.packet.data, s.packet.size);
    return kRynOk;
}
