// Edit-list formats: rows of two texts and two values.
#include "media/core/data/RynDataEdlFeatures.h"

RynDataEdlFeatures::RynDataEdlFeatures() : m_rows(nullptr)
{
    Init();
}

RynDataEdlFeatures::~RynDataEdlFeatures()
{
    delete m_rows;
}

void RynDataEdlFeatures::Init()
{
    SetName("RynDataEdlFeatures");
    delete m_rows;
    m_rows = new std::vector<extEdlEntry>;
}

int RynDataEdlFeatures::PrepareIndex(int key, unsigned row)
{
    if (row >= kMaxRows || key < kExtension || key > kValue4)
        return kRynOutOfRange;
    if (m_rows->size() <= row)
        m_rows->resize(row + 1);
    return kRynOk;
}

int RynDataEdlFeatures::CheckIndex(int key, unsigned row)
{
    if (key >= kExtension && key <= kValue4)
        return row < m_rows->size() ? kRynOk : kRynOutOfRange;
    if (key == kRows)
        return row == 0 ? kRynOk : kRynOutOfRange;
    return row == static_cast<unsigned>(-1) ? kRynOk : kRynOutOfRange;
}

int RynDataEdlFeatures::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    // A value key is refused before the list grows, so nothing changes.
    if (index < kMaxRows && (key == kValue3 || key == kValue4))
        return kRynNotSupported;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    if (!value)
        return kRynNotSupported;
    RynPath& field = key == kExtension ? (*m_rows)[index].text1 : (*m_rows)[index].text2;
    if (&field != value)
        field = *value;
    return kRynOk;
}

int RynDataEdlFeatures::SetType64N(int key, int64_t value, unsigned index)
{
    if (index < kMaxRows && (key == kExtension || key == kDescription))
        return kRynNotSupported;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    (key == kValue3 ? (*m_rows)[index].value3 : (*m_rows)[index].value4) = value;
    return kRynOk;
}

int RynDataEdlFeatures::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if ((key != kExtension && key != kDescription) || !value)
        return kRynNotSupported;
    *value = key == kExtension ? (*m_rows)[index].text1 : (*m_rows)[index].text2;
    return kRynOk;
}

int RynDataEdlFeatures::QueryType64N(int key, int64_t* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if ((key != kValue3 && key != kValue4) || !value)
        return kRynNotSupported;
    *value = key == kValue3 ? (*m_rows)[index].value3 : (*m_rows)[index].value4;
    return kRynOk;
}

int RynDataEdlFeatures::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    if (key == kTimeStamp)
        return RynData::QueryType64(key, value);
    if (key != kRows)
        return kRynNotSupported;
    *value = static_cast<int64_t>(m_rows->size());
    return kRynOk;
}

void RynDataEdlFeatures::Append(const RynDataEdlFeatures& other)
{
    if (&other == this) {
        const std::vector<extEdlEntry> copy = *m_rows;
        m_rows->insert(m_rows->end(), copy.begin(), copy.end());
        return;
    }
    m_rows->insert(m_rows->end(), other.m_rows->begin(), other.m_rows->end());
}

int RynDataEdlFeatures::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataEdlFeatures*>(source);
    auto* to = dynamic_cast<RynDataEdlFeatures*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from == to)
        return kRynOk;
    to->Init();
    *to->m_rows = *from->m_rows;
    return kRynOk;
}
