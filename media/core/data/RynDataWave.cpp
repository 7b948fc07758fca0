// Tone request: three clamped values.
#include "media/core/data/RynDataWave.h"

// Holds three values that the setter forces into range instead of refusing, so a reader gets
// usable numbers without checking them again. The defaults apply until a key is set.
RynDataWave::RynDataWave()
{
    SetName("RynDataWave");
}

int RynDataWave::SetType64(int key, int64_t value)
{
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    // For example, -5 is stored as 0 and 7 as 2, both with kRynOk; a caller learns of the change
    // only by querying.
    case kWaveform: m_waveform = value < 0 ? 0 : (value > 2 ? 2 : value); return kRynOk;
    case kLevel: m_level = value < 0 ? 0 : (value > 65536 ? 65536 : value); return kRynOk;
    // There is a lower bound only, which keeps the period from being zero or negative.
    case kPeriod: m_period = value < 1 ? 1 : value; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataWave::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kWaveform: *value = m_waveform; return kRynOk;
    case kLevel: *value = m_level; return kRynOk;
    case kPeriod: *value = m_period; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataWave::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataWave*>(source);
    auto* to = dynamic_cast<RynDataWave*>(target);
    if (!from || !to)
        return kRynNotSupported;
    to->m_waveform = from->m_waveform;
    to->m_level = from->m_level;
    to->m_period = from->m_period;
    return kRynOk;
}
