// Edit status: message, current line and per-line rows.
#include "media/core/data/RynDataEditStatus.h"

RynDataEditStatus::RynDataEditStatus() : m_payload(nullptr)
{
    Init();
}

RynDataEditStatus::~RynDataEditStatus()
{
    delete m_payload;
}

void RynDataEditStatus::Init()
{
    SetName("RynDataEditStatus");
    delete m_payload;
    m_payload = new Payload;
}

int RynDataEditStatus::PrepareIndex(int key, unsigned row)
{
    if (row >= kMaxRows)
        return kRynOutOfRange;
    if (key != kRowValue && key != kRowMessage)
        return kRynNotSupported;
    if (m_payload->rows.size() <= row)
        m_payload->rows.resize(row + 1);
    return kRynOk;
}

int RynDataEditStatus::CheckIndex(int key, unsigned row)
{
    if (key == kRowValue || key == kRowMessage)
        return row < m_payload->rows.size() ? kRynOk : kRynOutOfRange;
    return row == static_cast<unsigned>(-1) ? kRynOk : kRynOutOfRange;
}

int RynDataEditStatus::SetMessage(int key, RynPath text)
{
    if (key != kMessage)
        return kRynNotSupported;
    m_payload->message = text;
    return kRynOk;
}

int RynDataEditStatus::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    // The key is checked before the list grows, so a refused set changes nothing.
    if (index < kMaxRows && key == kRowValue)
        return kRynNotSupported;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    if (!value)
        return kRynNotSupported;
    RynPath& field = m_payload->rows[index].message;
    if (&field != value)
        field = *value;
    return kRynOk;
}

int RynDataEditStatus::SetType64N(int key, int64_t value, unsigned index)
{
    if (index < kMaxRows && key == kRowMessage)
        return kRynNotSupported;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    m_payload->rows[index].value = value;
    return kRynOk;
}

int RynDataEditStatus::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if (key != kRowMessage || !value)
        return kRynNotSupported;
    *value = m_payload->rows[index].message;
    return kRynOk;
}

int RynDataEditStatus::QueryType64N(int key, int64_t* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if (key != kRowValue || !value)
        return kRynNotSupported;
    *value = m_payload->rows[index].value;
    return kRynOk;
}

int RynDataEditStatus::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    if (key != kCurrentLine)
        return kRynNotSupported;
    m_payload->currentLine = value;
    return kRynOk;
}

int RynDataEditStatus::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kCurrentLine: *value = m_payload->currentLine; return kRynOk;
    case kRows: *value = static_cast<int64_t>(m_payload->rows.size()); return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataEditStatus::QueryTypePath(int key, RynPath* value)
{
    if (key != kMessage || !value)
        return kRynNotSupported;
    *value = m_payload->message;
    return kRynOk;
}

int RynDataEditStatus::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataEditStatus*>(source);
    auto* to = dynamic_cast<RynDataEditStatus*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from == to)
        return kRynOk;
    to->Init();
    *to->m_payload = *from->m_payload;
    return kRynOk;
}

bool RynDataEditStatus::operator==(const RynDataEditStatus& other) const
{
    const Payload& a = *m_payload;
    const Payload& b = *other.m_payload;
    return a.message == b.message && a.unreached == b.unreached && a.currentLine == b.currentLine &&
           a.rows == b.rows;
}
