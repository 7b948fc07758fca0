// Deck-protocol setting: two rates, two flags, two values.
#include "media/core/data/RynDataProtocolSetting.h"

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
        return 3;
    return 0;
}

int RynDataProtocolSetting::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (!value)
        return 3;
    if (key == kDeckRate)
        *value = m_payload->deckRate;
    else if (key == kVideoRate)
        *value = m_payload->videoRate;
    else
        return 3;
    return 0;
}

int RynDataProtocolSetting::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kDeckFlag: p.fromDeck = value != 0; return 0;
    case kAskDeck: p.askDeck = value != 0; return 0;
    case kValue5: p.value5 = static_cast<int32_t>(value); return 0;
    case kValue6: p.value6 = static_cast<int32_t>(value); return 0;
    default: return 3;
    }
}

int RynDataProtocolSetting::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kDeckFlag: *value = p.fromDeck; return 0;
    case kAskDeck: *value = p.askDeck; return 0;
    case kValue5: *value = p.value5; return 0;
    case kValue6: *value = p.value6; return 0;
    default: return 3;
    }
}

int RynDataProtocolSetting::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataProtocolSetting*>(source);
    auto* to = dynamic_cast<RynDataProtocolSetting*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return 0;
}
