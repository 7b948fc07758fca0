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
    if (key == 1)
        m_payload->deckRate = value;
    else if (key == 4)
        m_payload->videoRate = value;
    else
        return 3;
    return 0;
}

int RynDataProtocolSetting::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (!value)
        return 3;
    if (key == 1)
        *value = m_payload->deckRate;
    else if (key == 4)
        *value = m_payload->videoRate;
    else
        return 3;
    return 0;
}

int RynDataProtocolSetting::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    switch (key) {
    case 0: return RynData::SetType64(key, value);
    case 2: p.fromDeck = value != 0; return 0;
    case 3: p.askDeck = value != 0; return 0;
    case 5: p.value5 = static_cast<int32_t>(value); return 0;
    case 6: p.value6 = static_cast<int32_t>(value); return 0;
    default: return 3;
    }
}

int RynDataProtocolSetting::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case 0: return RynData::QueryType64(key, value);
    case 2: *value = p.fromDeck; return 0;
    case 3: *value = p.askDeck; return 0;
    case 5: *value = p.value5; return 0;
    case 6: *value = p.value6; return 0;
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
