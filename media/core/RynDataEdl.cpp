/*
 * Keeps an edit list as two growable tables, events and name/value pairs, reached through integer
 * keys and row indexes. Indexed writes go through EnsureRow, which adds missing rows, while
 * indexed reads go through CheckRow, which leaves the tables as they are; TextField or a switch on
 * the key then picks the column. Both tables live in one heap Payload that the object owns, which
 * Init replaces with an empty one and Copy fills from another object.
 */
#include "media/core/RynDataEdl.h"

namespace {

// The range also takes in the numeric columns 13, 16 and 19, so passing this test does not make a
// key a text key; TextField returns null for those three.
bool IsEventKey(int key)
{
    return key >= 3 && key <= 19;
}

bool IsPairKey(int key)
{
    return key == 21 || key == 22;
}

} // namespace

RynDataEdl::RynDataEdl() : m_payload(nullptr)
{
    Init();
}

RynDataEdl::~RynDataEdl()
{
    delete m_payload;
}

RynDataEdl& RynDataEdl::operator=(const RynDataEdl& other)
{
    // Copy takes non-const pointers, hence the cast; the payload step there only reads from the
    // source.
    Copy(const_cast<RynDataEdl*>(&other), this);
    return *this;
}

void RynDataEdl::Init()
{
    SetName("RynDataEdl");
    // The constructor sets m_payload to null before calling Init, so the first delete does
    // nothing. Later calls drop all rows, and pointers into the old payload die with it.
    delete m_payload;
    m_payload = new Payload;
}

int RynDataEdl::EnsureRow(int key, unsigned index)
{
    // The limit is tested before the key, so index 1024 gives kRynOutOfRange even for a key that
    // has no rows.
    if (index >= kMaxRows)
        return kRynOutOfRange;
    if (IsEventKey(key)) {
        // Rows are added but not removed: index 4 on an empty list makes five rows, 0 to 3 with
        // default contents, and index 2 after that changes nothing.
        if (m_payload->events.size() <= index)
            m_payload->events.resize(index + 1);
        return kRynOk;
    }
    if (IsPairKey(key)) {
        if (m_payload->pairs.size() <= index)
            m_payload->pairs.resize(index + 1);
        return kRynOk;
    }
    return kRynNotSupported;
}

int RynDataEdl::CheckRow(int key, unsigned index)
{
    if (IsEventKey(key))
        return index < m_payload->events.size() ? kRynOk : kRynOutOfRange;
    if (IsPairKey(key))
        return index < m_payload->pairs.size() ? kRynOk : kRynOutOfRange;
    // A key without rows, such as 2, ends here as out of range, whereas EnsureRow answers
    // kRynNotSupported for it.
    return kRynOutOfRange;
}

// Does no bounds check, so EnsureRow or CheckRow must have accepted the same key and index first.
RynPath* RynDataEdl::TextField(int key, unsigned index)
{
    if (IsPairKey(key)) {
        auto& pair = m_payload->pairs[index];
        return key == kPairName ? &pair.first : &pair.second;
    }
    cmdEntry& e = m_payload->events[index];
    switch (key) {
    case kEventNumber: return &e.eventNumber;
    case kClipName: return &e.clipName;
    case kDescription: return &e.description;
    case kComments: return &e.comments;
    case kTake: return &e.take;
    case kScene: return &e.scene;
    case kReel: return &e.reel;
    case kRecordIn: return &e.recordIn;
    case kRecordOut: return &e.recordOut;
    case kDuration: return &e.duration;
    case kSourceIn: return &e.sourceIn;
    case kSourceOut: return &e.sourceOut;
    case kText17: return &e.text17;
    case kText18: return &e.text18;
    default: return nullptr;
    }
}

int RynDataEdl::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    if (key == kDropFrame) {
        m_payload->dropFrame = value;
        return kRynOk;
    }
    // The row counts, keys 2 and 20, also end here: they can be queried but not set, because they
    // follow the sizes of the tables.
    return kRynNotSupported;
}

int RynDataEdl::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kDropFrame: *value = m_payload->dropFrame; return kRynOk;
    case kEvents: *value = static_cast<int64_t>(m_payload->events.size()); return kRynOk;
    case kPairs: *value = static_cast<int64_t>(m_payload->pairs.size()); return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataEdl::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    int status = EnsureRow(key, index);
    if (status != 0)
        return status;
    // Fetched only after EnsureRow, since a resize can move the rows and leave an earlier pointer
    // dangling.
    RynPath* field = TextField(key, index);
    if (!field || !value)
        return kRynNotSupported;
    if (field != value)
        *field = *value;
    return kRynOk;
}

int RynDataEdl::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    int status = CheckRow(key, index);
    if (status != 0)
        return status;
    RynPath* field = TextField(key, index);
    if (!field || !value)
        return kRynNotSupported;
    if (field != value)
        *value = *field;
    return kRynOk;
}

int RynDataEdl::SetType64N(int key, int64_t value, unsigned index)
{
    int status = EnsureRow(key, index);
    if (status != 0)
        return status;
    // Must come before the events lookup: for a pair key EnsureRow has sized the pairs table only,
    // so the event row may not exist.
    if (key != kTracks && key != kRateCode && key != kIncomplete)
        return kRynNotSupported;
    cmdEntry* e = &m_payload->events[index];
    switch (key) {
    case kTracks:
        e->trackFlags = value;
        return kRynOk;
    case kRateCode:
        if (value < 0 || value > 19) {
            // A bad code resets the row instead of keeping the old value: 20 stores 0 and reports
            // kRynOutOfRange.
            e->rateCode = 0;
            return kRynOutOfRange;
        }
        e->rateCode = static_cast<int32_t>(value);
        return kRynOk;
    case kIncomplete:
        e->incomplete = value != 0;
        return kRynOk;
    default:
        return kRynNotSupported;
    }
}

int RynDataEdl::QueryType64N(int key, int64_t* value, unsigned index)
{
    int status = CheckRow(key, index);
    if (status != 0)
        return status;
    if (!value || (key != kTracks && key != kRateCode && key != kIncomplete))
        return kRynNotSupported;
    const cmdEntry& e = m_payload->events[index];
    switch (key) {
    case kTracks: *value = e.trackFlags; return kRynOk;
    case kRateCode: *value = e.rateCode; return kRynOk;
    case kIncomplete: *value = e.incomplete ? 1 : 0; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataEdl::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataEdl*>(source);
    auto* to = dynamic_cast<RynDataEdl*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Self-copy has to stop here, because Init would delete the payload about to be read.
    if (from == to)
        return kRynOk;
    to->Init();
    *to->m_payload = *from->m_payload;
    return kRynOk;
}
