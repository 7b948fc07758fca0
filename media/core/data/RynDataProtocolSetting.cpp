// Deck-protocol setting: two rates, two flags, two values.
#include "media/core/data/RynDataProtocolSetting.h"

// Keeps the deck settings in a payload that the constructor allocates and the destructor frees;
// copying by constructor or assignment is deleted, so it has one owner. Rates travel through
// SetTimeBase and QueryTypeTimeBase, flags and numbers through the 64-bit calls, and Copy carries
// all of them at once.
RynDataProtocolSetting::RynDataProtocolSetting() : m_payload(new Payload)
{
    SetName("RynDataProtocolSetting");
}

RynDataProtocolSetting::~RynDataProtocolSetting()
{
    delete m_payload;
}

int RynDataProtocolSetting::SetTimeBase(int key, ZAVTimeBase value)
{
    if (key == kDeckRate)
        m_payload->deckRate = value;
    else if (key == kVideoRate)
        m_payload->videoRate = value;
    else
        return kRynNotSupported;
    return kRynOk;
}

int RynDataProtocolSetting::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (!value)
        return kRynNotSupported;
    if (key == kDeckRate)
        *value = m_payload->deckRate;
    else if (key == kVideoRate)
        *value = m_payload->videoRate;
    else
        return kRynNotSupported;
    return kRynOk;
}

// Any nonzero value sets a flag. The two numbers keep only 32 bits, so 0x100000005 is stored as 5.
int RynDataProtocolSetting::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kDeckFlag: p.fromDeck = value != 0; return kRynOk;
    case kAskDeck: p.askDeck = value != 0; return kRynOk;
    case kValue5: p.value5 = static_cast<int32_t>(value); return kRynOk;
    case kValue6: p.value6 = static_cast<int32_t>(value); return kRynOk;
    default: return kRynNotSupported;
    }
}

// Flags read back as 0 or 1. The two numbers are signed and widen with their sign, so a stored -1
// comes back as -1.
int RynDataProtocolSetting::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kDeckFlag: *value = p.fromDeck; return kRynOk;
    case kAskDeck: *value = p.askDeck; return kRynOk;
    case kValue5: *value = p.value5; return kRynOk;
    case kValue6: *value = p.value6; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataProtocolSetting::Copy(RynData* source, RynData* target)
{
    // Null or another type fails the cast and is refused before the base copy runs.
    auto* from = dynamic_cast<RynDataProtocolSetting*>(source);
    auto* to = dynamic_cast<RynDataProtocolSetting*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
