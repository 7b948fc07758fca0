// Codec features: conversion rows and texts.
#include "media/core/data/RynDataCodecFeatures.h"

namespace {

// Keeps a table of codec rows and a separate list of texts in one owned payload, and answers keyed
// reads and writes on them. A write first refuses keys it does not store, then lets PrepareIndex
// reject rows past the limit or grow the list the key belongs to, and then fills one field. A read
// goes through CheckIndex instead, which never grows anything, so asking for a missing row fails
// and leaves both lists as they were. Append and Copy work on whole payloads and bypass these
// index checks.
bool IsRowKey(int key)
{
    return key >= 1 && key <= 15;
}

// These two keys also pass IsRowKey, because their texts live inside the rows. The numeric
// operations therefore have to exclude them separately, while the path operations accept them
// along with kText.
bool IsRowText(int key)
{
    return key == 8 || key == 15;
}

} // namespace

RynDataCodecFeatures::RynDataCodecFeatures() : m_payload(nullptr)
{
    Init();
}

RynDataCodecFeatures::~RynDataCodecFeatures()
{
    delete m_payload;
}

// Serves both construction and reset. The constructor sets the pointer to null first, so the
// delete here does nothing on the first call. On later calls, references into the old rows or
// texts become invalid.
void RynDataCodecFeatures::Init()
{
    SetName("RynDataCodecFeatures");
    delete m_payload;
    m_payload = new Payload;
}

// Grows only as far as needed: row 4 on an empty table creates rows 0 to 4, the skipped ones with
// default values. A key that belongs to neither list gets kRynOk without any growth, so callers
// must filter keys themselves before they index.
int RynDataCodecFeatures::PrepareIndex(int key, unsigned row)
{
    if (row >= kMaxRows)
        return kRynOutOfRange;
    if (IsRowKey(key) && m_payload->rows.size() <= row)
        m_payload->rows.resize(row + 1);
    else if (key == kText && m_payload->texts.size() <= row)
        m_payload->texts.resize(row + 1);
    return kRynOk;
}

int RynDataCodecFeatures::CheckIndex(int key, unsigned row)
{
    if (IsRowKey(key))
        return row < m_payload->rows.size() ? kRynOk : kRynOutOfRange;
    if (key == kText)
        return row < m_payload->texts.size() ? kRynOk : kRynOutOfRange;
    // The count keys are single values, so they exist at row 0 only.
    return row == 0 ? kRynOk : kRynOutOfRange;
}

int RynDataCodecFeatures::SetType64N(int key, int64_t value, unsigned index)
{
    // Keys this operation does not store are refused before any list grows.
    if (!IsRowKey(key) || IsRowText(key))
        return index >= kMaxRows ? kRynOutOfRange : kRynNotSupported;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    codecEntry& e = m_payload->rows[index];
    switch (key) {
    case kFieldOrder: e.fieldOrder.Set(static_cast<int32_t>(value)); return kRynOk;
    case kDirection:
        if (value != 1 && value != 2) {
            // A bad direction also wipes the one stored before: after 1, setting 5 answers
            // kRynOutOfRange and the row then reads 0.
            e.direction = 0;
            return kRynOutOfRange;
        }
        e.direction = static_cast<int32_t>(value);
        return kRynOk;
    case kConfigDialog: e.hasConfig = value != 0; return kRynOk;
    case kAboutBox: e.hasAbout = value != 0; return kRynOk;
    case kValue12: e.value12 = value; return kRynOk;
    case kValue13: e.value13 = value; return kRynOk;
    case kPosition: e.position = static_cast<int32_t>(value); return kRynOk;
    // Keys 1 to 6 map to slots 0 to 5. The cast keeps the low 32 bits, so 4294967301 is stored as
    // 5.
    default: e.values[key - 1] = static_cast<uint32_t>(value); return kRynOk;   // 1 to 6
    }
}

int RynDataCodecFeatures::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    if (!IsRowText(key) && key != kText)
        return index >= kMaxRows ? kRynOutOfRange : kRynNotSupported;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    if (!value)
        return kRynNotSupported;
    RynPath& field = key == kText ? m_payload->texts[index]
                     : key == kDisplayName ? m_payload->rows[index].name
                                : m_payload->rows[index].family;
    if (&field != value)
        field = *value;
    return kRynOk;
}

int RynDataCodecFeatures::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kRows: *value = static_cast<int64_t>(m_payload->rows.size()); return kRynOk;
    case kTexts: *value = static_cast<int64_t>(m_payload->texts.size()); return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataCodecFeatures::QueryType64N(int key, int64_t* value, unsigned index)
{
    // The index is judged before the key and the pointer. With two texts, kText at index 2 answers
    // kRynOutOfRange, while at index 1 it passes here and is refused further down because a text
    // is not a number.
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if (!value)
        return kRynNotSupported;
    if (key == kRows || key == kTexts)
        return QueryType64(key, value);
    if (!IsRowKey(key) || IsRowText(key))
        return kRynNotSupported;
    const codecEntry& e = m_payload->rows[index];
    switch (key) {
    case kFieldOrder: *value = e.fieldOrder.Get(); return kRynOk;
    case kDirection: *value = e.direction; return kRynOk;
    case kConfigDialog: *value = e.hasConfig ? 1 : 0; return kRynOk;
    case kAboutBox: *value = e.hasAbout ? 1 : 0; return kRynOk;
    case kValue12: *value = e.value12; return kRynOk;
    case kValue13: *value = e.value13; return kRynOk;
    case kPosition: *value = e.position; return kRynOk;
    default: *value = e.values[key - 1]; return kRynOk;
    }
}

int RynDataCodecFeatures::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if ((!IsRowText(key) && key != kText) || !value)
        return kRynNotSupported;
    *value = key == kText ? m_payload->texts[index]
             : key == kDisplayName ? m_payload->rows[index].name
                        : m_payload->rows[index].family;
    return kRynOk;
}

// Rows and texts are appended independently, so their offsets can differ: onto 3 rows and 1 text,
// the other object's row 0 lands at 3 and its text 0 at 1. kMaxRows is not applied here; rows
// beyond it can be read, since CheckIndex goes by the real size, but not set.
void RynDataCodecFeatures::Append(const RynDataCodecFeatures& other)
{
    const Payload source = *other.m_payload;   // a copy, so appending to itself is safe
    m_payload->rows.insert(m_payload->rows.end(), source.rows.begin(), source.rows.end());
    m_payload->texts.insert(m_payload->texts.end(), source.texts.begin(), source.texts.end());
}

int RynDataCodecFeatures::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataCodecFeatures*>(source);
    auto* to = dynamic_cast<RynDataCodecFeatures*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // This must come before Init, which deletes the target's payload; for one and the same object
    // that would be the data still to be copied.
    if (from == to)
        return kRynOk;
    to->Init();
    *to->m_payload = *from->m_payload;
    return kRynOk;
}
