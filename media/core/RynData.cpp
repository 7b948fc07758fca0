/*
 * Implements the property protocol shared by data objects. The typed setters and queries here
 * refuse their keys, apart from the 64-bit pair, which serves the time stamp; a subclass overrides
 * the types it stores and passes the time stamp back to this class. The value getters and
 * AddType64 are built on those virtual calls, so they work on a subclass's keys without being
 * overridden. Query and Set exchange whole objects: they match type names and then call the
 * virtual Copy, which a subclass extends with its own payload.
 */
#include "media/core/RynData.h"

#include "base/common/ZAVTime.h"

RynData::RynData() : m_timeStamp(ZAVTime::GetSystemCounter()), m_lastResult(0)
{
    // A subclass constructor runs after this one and replaces the name with its own; without that,
    // Query and Set would treat the object as a plain RynData.
    SetName("RynData");
}

RynData::~RynData() = default;

int RynData::Query(RynData* other)
{
    // Query fills the other object from this one, while Set below copies the opposite way. The
    // type names must match exactly, so a base object and a subclass object refuse each other.
    if (!other || !IsSameNameAs(other))
        return kRynNotSupported;
    return Copy(this, other);
}

int RynData::Set(RynData* other)
{
    if (!other || !IsSameNameAs(other))
        return kRynNotSupported;
    return Copy(other, this);
}

int RynData::SetTypeMetadata(int, const RynMetadata*) { return kRynNotSupported; }
int RynData::SetTypeRect(int, RynRect) { return kRynNotSupported; }
int RynData::SetTypePath(int, const RynPath*) { return kRynNotSupported; }
int RynData::SetTypeAudioBase(int, ZAVAudioBase) { return kRynNotSupported; }
int RynData::SetTypeTimeBase(int, ZAVTimeBase) { return kRynNotSupported; }
int RynData::SetTypeColor(int, RynColor) { return kRynNotSupported; }
int RynData::SetTypePathN(int, const RynPath*, unsigned) { return kRynNotSupported; }
int RynData::SetTypeFloatN(int, float, unsigned) { return kRynNotSupported; }
int RynData::SetType64N(int, int64_t, unsigned) { return kRynNotSupported; }

int RynData::SetType64(int key, int64_t value)
{
    if (key != kTimeStamp)
        return kRynNotSupported;
    m_timeStamp = value;
    return kRynOk;
}

int RynData::SetTypeFloat(int, float) { return kRynNotSupported; }
int RynData::QueryTypeMetadata(int, RynMetadata*) { return kRynNotSupported; }
int RynData::QueryTypeAudioBase(int, ZAVAudioBase*) { return kRynNotSupported; }
int RynData::QueryTypeTimeBase(int, ZAVTimeBase*) { return kRynNotSupported; }
int RynData::QueryTypeRect(int, RynRect*) { return kRynNotSupported; }
int RynData::QueryTypePath(int, RynPath*) { return kRynNotSupported; }
int RynData::QueryTypeColor(int, RynColor*) { return kRynNotSupported; }
int RynData::QueryTypePathN(int, RynPath*, unsigned) { return kRynNotSupported; }
int RynData::QueryTypeFloatN(int, float*, unsigned) { return kRynNotSupported; }
int RynData::QueryType64N(int, int64_t*, unsigned) { return kRynNotSupported; }

int RynData::QueryType64(int key, int64_t* value)
{
    if (key != kTimeStamp || !value)
        return kRynNotSupported;
    *value = m_timeStamp;
    return kRynOk;
}

int RynData::QueryTypeDouble(int, double*) { return kRynNotSupported; }

int RynData::CopyFrom(RynData* source, int key)
{
    if (!source)
        return kRynNotSupported;
    return CopyKeyFrom(source, key);
}

int RynData::CopyKeyFrom(RynData* source, int key)
{
    return CopyKey(source, this, key);
}

int RynData::CopyKey(RynData* source, RynData* target, int key)
{
    if (key != kTimeStamp || !source || !target)
        return kRynNotSupported;
    int64_t stamp = 0;
    // The read status stays in the source's last result; the caller receives the status of the
    // write to the target.
    source->m_lastResult = source->QueryType64(kTimeStamp, &stamp);
    return target->SetType64(kTimeStamp, stamp);
}

int RynData::CopyKeys(RynData* source, RynData* target)
{
    // The qualified name bypasses overrides of CopyKey, so this carries over the time stamp alone,
    // even when called on a subclass.
    return RynData::CopyKey(source, target, kTimeStamp);
}

void RynData::CopyMainKey(RynData*, RynData*) {}

int32_t RynData::GetInt(int key)
{
    int64_t v = 0;
    m_lastResult = QueryType64(key, &v);
    // Keeps only the low 32 bits, so pointers and large sizes need Get64. A returned 0 may be a
    // stored zero or a failure; GetLastResult tells them apart.
    return m_lastResult == 0 ? static_cast<int32_t>(v) : 0;
}

uint32_t RynData::GetUInt(int key)
{
    // Reinterprets the signed result: a stored -1 comes back as 4294967295.
    return static_cast<uint32_t>(GetInt(key));
}

int RynData::AddItem(RynData*, uint8_t) { return kRynNotSupported; }
RynData* RynData::GetItem(unsigned) { return nullptr; }
unsigned RynData::GetCount() { return 0; }
int64_t RynData::GetValue64() { return 0; }
int64_t RynData::ReservedA() { return 0; }
int64_t RynData::ReservedB() { return 0; }

int RynData::Restamp()
{
    m_timeStamp = ZAVTime::GetSystemCounter();
    m_lastResult = 0;
    return kRynOk;
}

int RynData::AddType64(int key, int64_t delta)
{
    int64_t v = 0;
    int status = QueryType64(key, &v);
    // A key that can't be read is never written. The status is returned directly and the last
    // result stays as it was, unlike in the getters.
    if (status != 0)
        return status;
    // 64-bit wrap-around, computed unsigned to stay defined.
    return SetType64(key, static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(delta)));
}

int RynData::Copy(RynData* source, RynData* target)
{
    if (!source || !target)
        return kRynNotSupported;
    // The last result is not copied, since it describes calls made on each object itself.
    target->m_timeStamp = source->m_timeStamp;
    return kRynOk;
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
    // Returns a fresh default on failure, so anything a failing override left in v does not reach
    // the caller. The getters below follow the same pattern.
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
