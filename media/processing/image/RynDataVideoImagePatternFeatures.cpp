// The offered-pattern list of the pattern generator.
#include "media/processing/image/RynDataVideoImagePatternFeatures.h"

// Keeps a growing table of pattern entries addressed by key and row index. The setters call
// EnsureRow, so writing to a new index creates it, while the indexed queries go through CheckRow
// and never grow the list. The row count is read with kRows.
RynDataVideoImagePatternFeatures::RynDataVideoImagePatternFeatures()
{
    Reset();
}

void RynDataVideoImagePatternFeatures::Reset()
{
    SetName("RynDataVideoImagePatternFeatures");
    m_rows.clear();
}

int RynDataVideoImagePatternFeatures::EnsureRow(unsigned index)
{
    // Tested before the addition below, so the largest unsigned index cannot wrap to 0 and a huge
    // one cannot cause a large allocation.
    if (index >= kMaxRows)
        return kRynOutOfRange;
    // Only ever grows: writing index 4 to a list of two rows makes five, with rows 2 and 3 left at
    // their defaults.
    if (m_rows.size() < index + 1)
        m_rows.resize(index + 1);
    return kRynOk;
}

int RynDataVideoImagePatternFeatures::CheckRow(int key, unsigned index) const
{
    if (key >= kFormat && key <= kFlag10)
        return index < m_rows.size() ? kRynOk : kRynOutOfRange;
    return index == 0 ? kRynOk : kRynOutOfRange;
}

int RynDataVideoImagePatternFeatures::SetType64N(int key, int64_t value, unsigned index)
{
    // kName has to be refused here, since the default case below would turn key 5 into flag index
    // -1.
    if (key < kFormat || key > kFlag10 || key == kName)
        return kRynNotSupported;
    if (const int status = EnsureRow(index))
        return status;
    // Taken only after EnsureRow, because growing the vector can move its entries and leave an
    // earlier reference dangling.
    imagePatternEntry& row = m_rows[index];
    switch (key) {
    case kFormat: row.format = static_cast<uint32_t>(value); break;
    case kPattern: row.pattern = static_cast<int32_t>(value); break;
    case kWidth: row.width = static_cast<uint32_t>(value); break;
    case kHeight: row.height = static_cast<uint32_t>(value); break;
    // Keys 6 to 10 map to flags 0 to 4.
    default: row.flags[key - 6] = value != 0; break;
    }
    return kRynOk;
}

int RynDataVideoImagePatternFeatures::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    if (key != kName || !value)
        return kRynNotSupported;
    if (const int status = EnsureRow(index))
        return status;
    m_rows[index].name = *value;
    return kRynOk;
}

int RynDataVideoImagePatternFeatures::QueryType64N(int key, int64_t* value, unsigned index)
{
    if (!value || key < kFormat || key > kRows || key == kName)
        return kRynNotSupported;
    if (const int status = CheckRow(key, index))
        return status;
    // Answered before any row is touched: CheckRow accepts kRows with index 0 even when the list
    // is empty, so indexing m_rows first would read past its end.
    if (key == kRows) {
        *value = static_cast<int64_t>(m_rows.size());
        return kRynOk;
    }
    const imagePatternEntry& row = m_rows[index];
    switch (key) {
    case kFormat: *value = row.format; break;
    case kPattern: *value = row.pattern; break;
    case kWidth: *value = row.width; break;
    case kHeight: *value = row.height; break;
    default: *value = row.flags[key - 6] ? 1 : 0; break;
    }
    return kRynOk;
}

int RynDataVideoImagePatternFeatures::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    if (key != kName || !value)
        return kRynNotSupported;
    if (const int status = CheckRow(key, index))
        return status;
    *value = m_rows[index].name;
    return kRynOk;
}

int RynDataVideoImagePatternFeatures::QueryType64(int key, int64_t* value)
{
    // Gives the count without an index; a null value or another key falls through to the base
    // class.
    if (key == kRows && value) {
        *value = static_cast<int64_t>(m_rows.size());
        return kRynOk;
    }
    return RynData::QueryType64(key, value);
}

int RynDataVideoImagePatternFeatures::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataVideoImagePatternFeatures*>(source);
    auto* to = dynamic_cast<RynDataVideoImagePatternFeatures*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from != to)
        to->m_rows = from->m_rows;
    return kRynOk;
}
