// Viewer options: flags, values and the frame rate.
#include "media/core/data/RynDataFramework.h"

namespace {

enum class Kind { None, Flag, Signed64, Signed32, Unsigned32, Rate };

Kind KindOf(int key)
{
    switch (key) {
    case 1: case 2: case 7: case 8: case 9: case 11: case 12: case 13: case 14: case 16: case 22:
        return Kind::Flag;
    case 3: case 10: case 18: case 19: case 20: case 21: return Kind::Signed64;
    case 17: return Kind::Signed32;
    case 23: case 24: case 25: return Kind::Unsigned32;
    case 4: case 5: case 15: return Kind::Rate;
    default: return Kind::None;
    }
}

const char kName[] = "RynDataFramework";

} // namespace

RynDataFramework::RynDataFramework()
{
    SetName(kName);
    for (int key : {kFlag2, kVideoOn, kAudioOn, kDesktopDisplay, kFlag11, kFlag12, kCaptionDisplay, kDesktopCaptions,
                    kFlag16})
        m_values[key] = 1;
    for (int key : {kMarkIn, kMarkOut, kMediaIn, kMediaOut})
        m_values[key] = -1;
}

int RynDataFramework::Set(RynData* other)
{
    if (!other || !other->IsName(kName))
        return kRynNotSupported;
    return Copy(other, this);
}

int RynDataFramework::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    if (key != kFrameRate)
        return kRynNotSupported;
    m_rate = value;
    return kRynOk;
}

int RynDataFramework::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kFrameRate || !value)
        return kRynNotSupported;
    *value = m_rate;
    return kRynOk;
}

int RynDataFramework::SetType64(int key, int64_t value)
{
    if (key == kTimeStamp)
        return RynData::SetType64(key, value);
    switch (KindOf(key)) {
    case Kind::None: return kRynNotSupported;
    case Kind::Flag: m_values[key] = value != 0; return kRynOk;
    case Kind::Signed64: m_values[key] = value; return kRynOk;
    case Kind::Signed32: m_values[key] = static_cast<int32_t>(value); return kRynOk;
    case Kind::Unsigned32: m_values[key] = static_cast<uint32_t>(value); return kRynOk;
    case Kind::Rate:
        if (key == kTimeScale)
            m_rate.SetFrameTime(value, m_rate.GetFrameDuration());
        else if (key == kFrameDuration)
            m_rate.SetFrameTime(m_rate.GetFrameTimeScale(), value);
        else
            m_rate.SetAudioRate(value);
        return kRynOk;
    }
    return kRynNotSupported;
}

int RynDataFramework::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    if (key == kTimeStamp)
        return RynData::QueryType64(key, value);
    switch (KindOf(key)) {
    case Kind::None: return kRynNotSupported;
    case Kind::Rate:
        *value = key == kTimeScale       ? m_rate.GetFrameTimeScale()
                 : key == kFrameDuration ? m_rate.GetFrameDuration()
                                         : m_rate.GetAudioRate();
        return kRynOk;
    default:
        *value = key == kValue3 ? (m_values[3] != 0) : m_values[key];
        return kRynOk;
    }
}

int RynDataFramework::Copy(RynData* source, RynData* target)
{
    if (!source || !target || !source->IsName(kName) || !target->IsName(kName))
        return kRynNotSupported;
    auto* from = dynamic_cast<RynDataFramework*>(source);
    auto* to = dynamic_cast<RynDataFramework*>(target);
    if (!from || !to)
        return kRynNotSupported;
    if (from != to) {
        to->m_rate = from->m_rate;
        for (int i = 0; i < 26; ++i)
            to->m_values[i] = from->m_values[i];
    }
    return kRynOk;
}
