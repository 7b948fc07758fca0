// Deck-protocol status: texts, rate and two values.
#include "media/core/data/RynDataProtocolStatus.h"

// Keeps the deck rate, a resizable list of texts and two plain values in a heap Payload that each
// object owns and deletes itself. Setters and getters choose the field by key and answer
// kRynNotSupported for a key they do not handle. The list must be sized through kTextCount before
// SetTypePathN can store a text, because storing never grows it. The time stamp is left to the
// base class.
RynDataProtocolStatus::RynDataProtocolStatus() : m_payload(new Payload)
{
    SetName("RynDataProtocolStatus");
}

RynDataProtocolStatus::~RynDataProtocolStatus()
{
    delete m_payload;
}

int RynDataProtocolStatus::SetTimeBase(int key, ZAVTimeBase value)
{
    if (key != kDeckRate)
        return kRynNotSupported;
    m_payload->deckRate = value;
    return kRynOk;
}

int RynDataProtocolStatus::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kDeckRate || !value)
        return kRynNotSupported;
    *value = m_payload->deckRate;
    return kRynOk;
}

int RynDataProtocolStatus::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kTextCount:
        if (value < 0 || value > static_cast<int64_t>(kMaxRows))
            return kRynOutOfRange;
        // Replaces every entry with an empty text, even if the count stays the same. After a count
        // of 3, indexes 0 to 2 can be stored and 3 answers kRynWrongKind.
        p.texts.assign(static_cast<size_t>(value), RynPath());
        return kRynOk;
    case kState4: p.value4 = value; return kRynOk;
    case kState5: p.value5 = value; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataProtocolStatus::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kTextCount: *value = static_cast<int64_t>(p.texts.size()); return kRynOk;
    case kState4: *value = p.value4; return kRynOk;
    case kState5: *value = p.value5; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataProtocolStatus::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    if (key != kText || !value)
        return kRynNotSupported;
    if (index >= m_payload->texts.size())
        return kRynWrongKind;
    if (&m_payload->texts[index] != value)
        m_payload->texts[index] = *value;
    return kRynOk;
}

int RynDataProtocolStatus::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    if (key != kText || !value)
        return kRynNotSupported;
    if (index >= m_payload->texts.size())
        return kRynWrongKind;
    if (&m_payload->texts[index] != value)
        *value = m_payload->texts[index];
    return kRynOk;
}

int RynDataProtocolStatus::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataProtocolStatus*>(source);
    auto* to = dynamic_cast<RynDataProtocolStatus*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Assigns the contents, not the pointer: both destructors delete their own Payload, so the two
    // objects must never share one.
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
