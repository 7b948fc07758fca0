// Codec-preference list: rows by index and copies.
#include "media/core/data/RynDataPack.h"

// Keeps a list of codec and code pairs that is written and read by row number. SetType64N grows
// the list as needed, QueryType64N reads without growing it, and the calls without an index handle
// only the time stamp, the row count and a fixed -1 for kCodec.
RynDataPack::RynDataPack()
{
    SetName("RynDataPack");
}

RynDataPack::~RynDataPack() = default;

int RynDataPack::SetType64(int key, int64_t value)
{
    return key == kTimeStamp ? RynData::SetType64(key, value) : kRynNotSupported;
}

int RynDataPack::SetType64N(int key, int64_t value, unsigned index)
{
    if (key != kCodec && key != kCode)
        return kRynNotSupported;
    if (index >= kMaxRows)
        return kRynOutOfRange;
    // Skipped rows keep their defaults: setting row 3 of an empty list makes four rows, and rows 0
    // to 2 name no codec.
    if (m_rows.size() <= index)
        m_rows.resize(index + 1);
    if (key == kCodec)
        m_rows[index].codec = value;
    else
        m_rows[index].code = static_cast<uint32_t>(value);
    return kRynOk;
}

int RynDataPack::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kCodec: *value = -1; return kRynOk;
    case kRows: *value = static_cast<int64_t>(m_rows.size()); return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataPack::QueryType64N(int key, int64_t* value, unsigned index)
{
    if ((key != kCodec && key != kCode) || !value)
        return kRynNotSupported;
    if (index >= m_rows.size()) {
        *value = key == kCodec ? -1 : 0;
        return kRynOutOfRange;
    }
    *value = key == kCodec ? m_rows[index].codec : static_cast<int64_t>(m_rows[index].code);
    return kRynOk;
}

int RynDataPack::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataPack*>(source);
    auto* to = dynamic_cast<RynDataPack*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Replaces the whole list, so the target's extra rows go too.
    if (from != to)
        to->m_rows = from->m_rows;
    return kRynOk;
}
