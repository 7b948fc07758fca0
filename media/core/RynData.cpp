#include "media/core/RynData.h"

#include "base/common/ZAVTime.h"

RynData::RynData() : m_timeStamp(ZAVTime::GetSystemCounter()), m_lastResult(0)
{
    SetName("RynData");
}

RynData::~RynData() = default;

int RynData::Query(RynData* other)
{
    if (!other || !IsSameNameAs(other))
        return 3;
    return Copy(this, other);
}

int RynData::Set(RynData* other)
{
    if (!other || !IsSameNameAs(other))
        return 3;
    return Copy(other, this);
}

int RynData::SetTypeMetadata(int, const RynMetadata*) { return 3; }
int RynData::SetTypeRect(int, RynRect) { return 3; }
int RynData::SetTypePath(int, const RynPath*) { return 3; }
int RynData::SetTypeAudioBase(int, ZAVAudioBase) { return 3; }
int RynData::SetTypeTimeBase(int, ZAVTimeBase) { return 3; }
int RynData::SetTypeColor(int, RynColor) { return 3; }
int RynData::SetTypePathN(int, const RynPath*, unsigned) { return 3; }
int RynData::SetTypeFloatN(int, float, unsigned) { return 3; }
int RynData::SetType64N(int, int64_t, unsigned) { return 3; }

int RynData::SetType64(int key, int64_t value)
{
    if (key != kTimeStamp)
        return 3;
    m_timeStamp = value;
    return 0;
}

int RynData::SetTypeFloat(int, float) { return 3; }
int RynData::QueryTypeMetadata(int, RynMetadata*) { return 3; }
int RynData::QueryTypeAudioBase(int, ZAVAudioBase*) { return 3; }
int RynData::QueryTypeTimeBase(int, ZAVTimeBase*) { return 3; }
int RynData::QueryTypeRect(int, RynRect*) { return 3; }
int RynData::QueryTypePath(int, RynPath*) { return 3; }
int RynData::QueryTypeColor(int, RynColor*) { return 3; }
int RynData::QueryTypePathN(int, RynPath*, unsigned) { return 3; }
int RynData::QueryTypeFloatN(int, float*, unsigned) { return 3; }
int RynData::QueryType64N(int, int64_t*, unsigned) { return 3; }

int RynData::QueryType64(int key, int64_t* value)
{
    if (key != kTimeStamp || !value)
        return 3;
    *value = m_timeStamp;
    return 0;
}

int RynData::QueryTypeDouble(int, double*) { return 3; }

int RynData::CopyFrom(RynData* source, int key)
{
    if (!source)
        return 3;
    return CopyKeyFrom(source, key);
}

int RynData::CopyKeyFrom(RynData* source, int key)
{
    return CopyKey(source, this, key);
}

int RynData::CopyKey(RynData* source, RynData* target, int key)
{
    if (key != kTimeStamp || !source || !target)
        return 3;
    int64_t stamp = 0;
    source->m_lastResult = source->QueryType64(kTimeStamp, &stamp);
    return target->SetType64(kTimeStamp, stamp);
}

int RynData::CopyKeys(RynData* source, RynData* target)
{
    return RynData::CopyKey(source, target, kTimeStamp);
}

void RynData::CopyMainKey(RynData*, RynData*) {}

int32_t RynData::GetInt(int key)
{
    int64_t v = 0;
    m_lastResult = QueryType64(key, &v);
    return m_lastResult == 0 ? static_cast<int32_t>(v) : 0;
}

uint32_t RynData::GetUInt(int key)
{
    return static_cast<uint32_t>(GetInt(key));
}

int RynData::AddItem(RynData*, uint8_t) { return 3; }
RynData* RynData::GetItem(unsigned) { return nullptr; }
unsigned RynData::GetCount() { return 0; }
int64_t RynData::GetValue64() { return 0; }
int64_t RynData::ReservedA() { return 0; }
int64_t RynData::ReservedB() { return 0; }

int RynData::Restamp()
{
    m_timeStamp = ZAVTime::GetSystemCounter();
    m_lastResult = 0;
    return 0;
}

int RynData::AddType64(int key, int64_t delta)
{
    int64_t v = 0;
    int status = QueryType64(key, &v);
    if (status != 0)
        return status;
    // 64-bit wrap-around, computed unsigned to stay defined.
    return SetType64(key, static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(delta)));
}

int RynData::Copy(RynData* source, RynData* target)
{
    if (!source || !target)
        return 3;
    target->m_timeStamp = source->m_timeStamp;
    return 0;
}

int64_t RynData::Get64(int key)
{
    int64_t v = 0;
    m_lastResult = QueryType64(key, &v);
    return m_lastResult == 0 ? v : 0;
}

bool RynData::GetBool(int key)
{
    return GetInt(key) != 0;
}

ZAVTimeBase RynData::GetTimeBase(int key)
{
    ZAVTimeBase v;
    m_lastResult = QueryTypeTimeBase(key, &v);
    return m_lastResult == 0 ? v : ZAVTimeBase();
}

ZAVAudioBase RynData::GetAudioBase(int key)
{
    ZAVAudioBase v;
    m_lastResult = QueryTypeAudioBase(key, &v);
    return m_lastResult == 0 ? v : ZAVAudioBase();
}

RynPath RynData::GetPath(int key)
{
    RynPath v;
    m_lastResult = QueryTypePath(key, &v);
    return m_lastResult == 0 ? v : RynPath();
}

RynRect RynData::GetRect(int key)
{
    RynRect v;
    m_lastResult = QueryTypeRect(key, &v);
    return m_lastResult == 0 ? v : RynRect();
}
