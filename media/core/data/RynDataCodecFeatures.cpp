// Codec features: conversion rows and texts.
#include "media/core/data/RynDataCodecFeatures.h"

namespace {

bool IsRowKey(int key)
{
    return key >= 1 && key <= 15;
}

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

void RynDataCodecFeatures::Init()
{
    SetName("RynDataCodecFeatures");
    delete m_payload;
    m_payload = new Payload;
}

int RynDataCodecFeatures::PrepareIndex(int key, unsigned row)
{
    if (row >= kMaxRows)
        return 8;
    if (IsRowKey(key) && m_payload->rows.size() <= row)
        m_payload->rows.resize(row + 1);
    else if (key == kText && m_payload->texts.size() <= row)
        m_payload->texts.resize(row + 1);
    return 0;
}

int RynDataCodecFeatures::CheckIndex(int key, unsigned row)
{
    if (IsRowKey(key))
        return row < m_payload->rows.size() ? 0 : 8;
    if (key == kText)
        return row < m_payload->texts.size() ? 0 : 8;
    return row == 0 ? 0 : 8;
}

int RynDataCodecFeatures::SetType64N(int key, int64_t value, unsigned index)
{
    // Keys this operation does not store are refused before any list grows.
    if (!IsRowKey(key) || IsRowText(key))
        return index >= kMaxRows ? 8 : 3;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    codecEntry& e = m_payload->rows[index];
    switch (key) {
    case kFieldOrder: e.fieldOrder.Set(static_cast<int32_t>(value)); return 0;
    case kDirection:
        if (value != 1 && value != 2) {
            e.direction = 0;
            return 8;
        }
        e.direction = static_cast<int32_t>(value);
        return 0;
    case kConfigDialog: e.hasConfig = value != 0; return 0;
    case kAboutBox: e.hasAbout = value != 0; return 0;
    case kValue12: e.value12 = value; return 0;
    case kValue13: e.value13 = value; return 0;
    case kPosition: e.position = static_cast<int32_t>(value); return 0;
    default: e.values[key - 1] = static_cast<uint32_t>(value); return 0;   // 1 to 6
    }
}

int RynDataCodecFeatures::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    if (!IsRowText(key) && key != kText)
        return index >= kMaxRows ? 8 : 3;
    const int status = PrepareIndex(key, index);
    if (status != 0)
        return status;
    if (!value)
        return 3;
    RynPath& field = key == kText ? m_payload->texts[index]
                     : key == kDisplayName ? m_payload->rows[index].name
                                : m_payload->rows[index].family;
    if (&field != value)
        field = *value;
    return 0;
}

int RynDataCodecFeatures::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kRows: *value = static_cast<int64_t>(m_payload->rows.size()); return 0;
    case kTexts: *value = static_cast<int64_t>(m_payload->texts.size()); return 0;
    default: return 3;
    }
}

int RynDataCodecFeatures::QueryType64N(int key, int64_t* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if (!value)
        return 3;
    if (key == kRows || key == kTexts)
        return QueryType64(key, value);
    if (!IsRowKey(key) || IsRowText(key))
        return 3;
    const codecEntry& e = m_payload->rows[index];
    switch (key) {
    case kFieldOrder: *value = e.fieldOrder.Get(); return 0;
    case kDirection: *value = e.direction; return 0;
    case kConfigDialog: *value = e.hasConfig ? 1 : 0; return 0;
    case kAboutBox: *value = e.hasAbout ? 1 : 0; return 0;
    case kValue12: *value = e.value12; return 0;
    case kValue13: *value = e.value13; return 0;
    case kPosition: *value = e.position; return 0;
    default: *value = e.values[key - 1]; return 0;
    }
}

int RynDataCodecFeatures::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    const int status = CheckIndex(key, index);
    if (status != 0)
        return status;
    if ((!IsRowText(key) && key != kText) || !value)
        return 3;
    *value = key == kText ? m_payload->texts[index]
             : key == kDisplayName ? m_payload->rows[index].name
                        : m_payload->rows[index].family;
    return 0;
}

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
        return 3;
    RynData::Copy(source, target);
    if (from == to)
        return 0;
    to->Init();
    *to->m_payload = *from->m_payload;
    return 0;
}
