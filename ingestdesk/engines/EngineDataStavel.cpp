// Engine choice record: three keys over one heap payload.
#include "ingestdesk/engines/EngineDataStavel.h"

// Keeps a kind, a deck flag and a clip path in one heap payload that the record owns from
// construction to destruction. The accessors serve their own keys and pass other keys to RynData.
// Set checks the name of its argument and hands over to Copy, which assigns field by field, so two
// records never share a payload.
EngineDataStavel::EngineDataStavel() : m_payload(new Payload)
{
    SetName("EngineDataStavel");
}

EngineDataStavel::~EngineDataStavel()
{
    delete m_payload;
}

int EngineDataStavel::Set(RynData* other)
{
    if (!other || !other->IsName("EngineDataStavel"))
        return kRynNotSupported;
    return Copy(other, this);
}

int EngineDataStavel::SetType64(int key, int64_t value)
{
    if (key == kKind) {
        m_payload->kind = value;
        return kRynOk;
    }
    if (key == kDeck) {
        m_payload->deck = value;
        return kRynOk;
    }
    return RynData::SetType64(key, value);
}

int EngineDataStavel::QueryType64(int key, int64_t* value)
{
    // A null value pointer fails this test even for an own key, so the base class answers that
    // call.
    if ((key == kKind || key == kDeck) && value) {
        *value = key == kKind ? m_payload->kind : m_payload->deck;
        return kRynOk;
    }
    return RynData::QueryType64(key, value);
}

int EngineDataStavel::SetPath(int key, RynPath path)
{
    if (key != kClipPath)
        return RynData::SetTypePath(key, &path);
    m_payload->path = path;
    return kRynOk;
}

int EngineDataStavel::QueryTypePath(int key, RynPath* value)
{
    if (key == kClipPath && value) {
        *value = m_payload->path;
        return kRynOk;
    }
    return RynData::QueryTypePath(key, value);
}

int EngineDataStavel::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<EngineDataStavel*>(source);
    auto* to = dynamic_cast<EngineDataStavel*>(target);
    // A null argument also ends here, because dynamic_cast turns null into null.
    if (!from || !to)
        return kRynNotSupported;
    if (from == to)
        return kRynOk;
    RynData::Copy(source, target);
    to->m_payload->path = from->m_payload->path;
    to->m_payload->kind = from->m_payload->kind;
    to->m_payload->deck = from->m_payload->deck;
    return kRynOk;
}
