// Level analysis result: a list of per-channel levels.
#include "media/core/data/RynDataAnalyze.h"

#include <cmath>

// Keeps one float level per channel in a list, beside the time stamp held by the base class. The
// list can be sized through kChannels or grown by writing a level past its end; both ways stop at
// kMaxChannels. Reading past the end fails and does not grow it.
RynDataAnalyze::RynDataAnalyze()
{
    Init();
}

void RynDataAnalyze::Init()
{
    SetName("RynDataAnalyze");
    m_levels.clear();
}

int RynDataAnalyze::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    if (key != kChannels)
        return kRynNotSupported;
    if (value < 0 || value > static_cast<int64_t>(kMaxChannels))
        return kRynOutOfRange;
    m_levels.resize(static_cast<size_t>(value), 0.0f);
    return kRynOk;
}

int RynDataAnalyze::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    if (key == kTimeStamp)
        return RynData::QueryType64(key, value);
    if (key != kChannels)
        return kRynNotSupported;
    *value = static_cast<int64_t>(m_levels.size());
    return kRynOk;
}

int RynDataAnalyze::SetTypeFloatN(int key, float value, unsigned index)
{
    if (key == kTimeStamp) {
        // Only values an int64 can hold become a stamp.
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18f)
            return kRynOutOfRange;
        // The cast drops the fraction, so -2.7 becomes -2. The 9.2e18 bound lies just below 2^63,
        // where the cast would become undefined.
        m_timeStamp = static_cast<int64_t>(value);
        return kRynOk;
    }
    if (key != kLevel)
        return kRynNotSupported;
    if (index >= kMaxChannels)
        return kRynOutOfRange;
    // Writing index 5 to an empty list gives six levels, the first five being 0.0.
    if (m_levels.size() <= index)
        m_levels.resize(index + 1, 0.0f);
    m_levels[index] = value;
    return kRynOk;
}

int RynDataAnalyze::QueryTypeFloatN(int key, float* value, unsigned index)
{
    if (!value)
        return kRynNotSupported;
    // A float has 24 significant bits, so a large stamp comes back rounded: 16777217 reads as
    // 16777216.
    if (key == kTimeStamp) {
        *value = static_cast<float>(m_timeStamp);
        return kRynOk;
    }
    if (key != kLevel)
        return kRynNotSupported;
    if (index >= m_levels.size())
        return kRynOutOfRange;
    *value = m_levels[index];
    return kRynOk;
}

int RynDataAnalyze::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataAnalyze*>(source);
    auto* to = dynamic_cast<RynDataAnalyze*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    if (from != to)
        to->m_levels = from->m_levels;
    return kRynOk;
}
