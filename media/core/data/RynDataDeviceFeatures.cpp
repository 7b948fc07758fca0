// Card features: name, two value lists, feature bits, audio format.
#include "media/core/data/RynDataDeviceFeatures.h"

// Stores a card's description in one owned payload and hands it out by key, with a different
// operation for each kind of value. Both number lists are reached through List, which turns a key
// into a vector or null, so indexed reads and writes share one key test. Writes grow a list on
// demand, reads never do, and the list lengths are computed from the vectors instead of being
// stored.
RynDataDeviceFeatures::RynDataDeviceFeatures() : m_payload(nullptr)
{
    Init();
}

RynDataDeviceFeatures::~RynDataDeviceFeatures()
{
    delete m_payload;
}

void RynDataDeviceFeatures::Init()
{
    // This is the one-argument SetName of the base. It is visible here only through the using
    // declaration in the class, since the two-argument SetName would otherwise hide it.
    SetName("RynDataDeviceFeatures");
    delete m_payload;
    m_payload = new Payload;
}

// The pointer leads into the current payload, so it must not be kept across Init, which replaces
// that payload.
std::vector<int32_t>* RynDataDeviceFeatures::List(int key)
{
    if (key == kList3)
        return &m_payload->list3;
    if (key == kList5)
        return &m_payload->list5;
    return nullptr;
}

int RynDataDeviceFeatures::SetName(int key, RynPath name)
{
    if (key != kName)
        return 3;
    m_payload->name = name;
    return 0;
}

int RynDataDeviceFeatures::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    // The two count keys can be queried but not set; a list changes length through SetType64N.
    if (key != kFeatures)
        return kRynNotSupported;
    m_payload->features = value;
    return kRynOk;
}

int RynDataDeviceFeatures::SetType64N(int key, int64_t value, unsigned index)
{
    std::vector<int32_t>* list = List(key);
    if (!list)
        return kRynNotSupported;
    if (index >= kMaxRows)
        return kRynOutOfRange;
    // Gaps are filled with zeros: index 4 on an empty list makes its length 5, with entries 0 to 3
    // reading 0. A later read cannot tell such a zero from one that was set.
    if (list->size() <= index)
        list->resize(index + 1, 0);
    (*list)[index] = static_cast<int32_t>(value);
    return kRynOk;
}

int RynDataDeviceFeatures::SetTypeAudioBase(int key, ZAVAudioBase value)
{
    if (key != kAudioFormat)
        return kRynNotSupported;
    m_payload->audio = value;
    return kRynOk;
}

int RynDataDeviceFeatures::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kList3Count: *value = static_cast<int64_t>(m_payload->list3.size()); return kRynOk;
    case kList5Count: *value = static_cast<int64_t>(m_payload->list5.size()); return kRynOk;
    case kFeatures: *value = m_payload->features; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataDeviceFeatures::QueryType64N(int key, int64_t* value, unsigned index)
{
    std::vector<int32_t>* list = List(key);
    if (!list || !value)
        return kRynNotSupported;
    // A missing row is a failed query, as for every other list object, so a
    // caller that checks the answer never takes its own default for a value.
    if (index >= list->size())
        return kRynOutOfRange;
    *value = (*list)[index];
    return kRynOk;
}

int RynDataDeviceFeatures::QueryTypePath(int key, RynPath* value)
{
    if (key != kName || !value)
        return kRynNotSupported;
    *value = m_payload->name;
    return kRynOk;
}

int RynDataDeviceFeatures::QueryTypeAudioBase(int key, ZAVAudioBase* value)
{
    if (key != kAudioFormat || !value)
        return kRynNotSupported;
    *value = m_payload->audio;
    return kRynOk;
}

int RynDataDeviceFeatures::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataDeviceFeatures*>(source);
    auto* to = dynamic_cast<RynDataDeviceFeatures*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // The target keeps its own payload object and only the contents are assigned, so the two
    // objects never share one.
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
