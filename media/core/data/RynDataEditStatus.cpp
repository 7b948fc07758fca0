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
        return 8;
    if (key != kRowValue && key != kRowMessage)
        return 3;
    if (m_payload->rows.size() <= row)
        m_payload->rows.resize(row + 1);
    return 0;
}

int RynDataEditStatus::CheckIndex(int key, unsigned row)
{
    if (key == kRowValue || key == kRowMessage)
        return row < m_payload->rows.size() ? 0 : 8;
    return row == static_cast<unsigned>(-1) ? 0 : 8;
}

int RynDataEditStatus::SetMessage(int key, RynPath text)
{
    if (key != kMessage)
        return 3;
    m_payload->message = text;
    return 0;
}

int RynDataEditStatus::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    // The key is checked before the list grows, so a refused set changes nothing.
    if (index < kMaxRows && key == kRowValue)
        return 3;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    if (!value)
        return 3;
    RynPath& field = m_payload->rows[index].message;
    if (&field != value)
        field = *value;
    return 0;
}

int RynDataEditStatus::SetType64N(int key, int64_t value, unsigned index)
{
    if (index < kMaxRows && key == kRowMessage)
        return 3;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    m_payload->rows[index].value = value;
    return 0;
}

int RynDataEditStatus::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if (key != kRowMessage || !value)
        return 3;
    *value = m_payload->rows[index].message;
    return 0;
}

int RynDataEditStatus::QueryType64N(int key, int64_t* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if (key != kRowValue || !value)
        return 3;
    *value = m_payload->rows[index].value;
    return 0;
}

int RynDataEditStatus::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    if (key != kCurrentLine)
        return 3;
    m_payload->currentLine = value;
    return 0;
}

int RynDataEditStatus::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kCurrentLine: *value = m_payload->currentLine; return 0;
    case kRows: *value = static_cast<int64_t>(m_payload->rows.size()); return 0;
    default: return 3;
    }
}

int RynDataEditStatus::QueryTypePath(int key, RynPath* value)
{
    if (key != kMessage || !value)
        return 3;
    *value = m_payload->message;
    return 0;
}

int RynDataEditStatus::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataEditStatus*>(source);
    auto* to = dynamic_cast<RynDataEditStatus*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from == to)
        return 0;
    to->Init();
    *to->m_payload = *from->m_payload;
    return 0;
}

bool RynDataEditStatus::operator==(const RynDataEditStatus& other) const
{
    const Payload& a = *m_payload;
    const Payload& b = *other.m_payload;
    return a.message == b.message && a.unreached == b.unreached && a.currentLine == b.currentLine &&
           a.rows == b.rows;
}
