// Edit request: clamped values, names, offset and the track bit set.
#include "media/core/data/RynDataEdit.h"

#include <cmath>
#include <vector>

struct RynDataEdit::Payload {
    int64_t preroll = 5;
    bool flag2 = false;
    int64_t editType = 0;
    bool flag4 = true;
    int32_t rateId = 0;
    bool flag6 = false;
    bool flag7 = false;
    RynPath name8;
    RynPath name9;
    double offset = 5.0;
    bool flag11 = false;
    bool flag12 = false;
    std::vector<bool> tracks;
    int64_t recordIn = 0;
    int64_t recordOut = 0;
    int64_t value17 = 0;
    int64_t trackSelection = 0;
    bool flag19 = false;
};

namespace {

int64_t NotNegative(int64_t v)
{
    return v < 0 ? 0 : v;
}

// Truncates toward zero; values no int64 holds saturate (NaN gives 0).
int64_t Truncate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return INT64_MAX;
    if (v <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

} // namespace

RynDataEdit::RynDataEdit() : m_payload(new Payload)
{
    SetName("RynDataEdit");
}

RynDataEdit::RynDataEdit(const RynDataEdit& other) : RynData(other), m_payload(new Payload(*other.m_payload)) {}

RynDataEdit& RynDataEdit::operator=(const RynDataEdit& other)
{
    if (this != &other) {
        RynData::operator=(other);
        *m_payload = *other.m_payload;
    }
    return *this;
}

RynDataEdit::~RynDataEdit()
{
    delete m_payload;
}

int RynDataEdit::SetTypePath(int key, const RynPath* value)
{
    if ((key != 8 && key != 9) || !value)
        return 3;
    RynPath& field = key == 8 ? m_payload->name8 : m_payload->name9;
    if (&field != value)
        field = *value;
    return 0;
}

int RynDataEdit::QueryTypePath(int key, RynPath* value)
{
    if ((key != 8 && key != 9) || !value)
        return 3;
    const RynPath& field = key == 8 ? m_payload->name8 : m_payload->name9;
    if (&field != value)
        *value = field;
    return 0;
}

int RynDataEdit::SetType64N(int key, int64_t value, unsigned index)
{
    if (key != 14)
        return 3;
    if (index >= kMaxTracks)
        return 8;
    auto& tracks = m_payload->tracks;
    if (tracks.size() <= index)
        tracks.resize(index + 1, false);
    tracks[index] = value != 0;
    return 0;
}

int RynDataEdit::QueryType64N(int key, int64_t* value, unsigned index)
{
    if (key != 14 || !value)
        return 3;
    if (index >= m_payload->tracks.size())
        return 8;
    *value = m_payload->tracks[index] ? 1 : 0;
    return 0;
}

int RynDataEdit::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    const bool on = value != 0;
    switch (key) {
    case 0: return RynData::SetType64(key, value);
    case 1: p.preroll = NotNegative(value); return 0;
    case 2: p.flag2 = on; return 0;
    case 3: p.editType = value < 0 ? 0 : (value > 5 ? 5 : value); return 0;
    case 4: p.flag4 = on; return 0;
    case 5:
        if (value < 0 || value > 19) {
            p.rateId = 0;
            return 8;
        }
        p.rateId = static_cast<int32_t>(value);
        return 0;
    case 6: p.flag6 = on; return 0;
    case 7: p.flag7 = on; return 0;
    case 10: p.offset = static_cast<double>(value); return 0;
    case 11: p.flag11 = on; return 0;
    case 12: p.flag12 = on; return 0;
    case 15: p.recordIn = NotNegative(value); return 0;
    case 16: p.recordOut = NotNegative(value); return 0;
    case 17: p.value17 = NotNegative(value); return 0;
    case 18: p.trackSelection = NotNegative(value); return 0;
    case 19: p.flag19 = on; return 0;
    default: return 3;
    }
}

int RynDataEdit::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case 0: return RynData::QueryType64(key, value);
    case 1: *value = p.preroll; return 0;
    case 2: *value = p.flag2; return 0;
    case 3: *value = p.editType; return 0;
    case 4: *value = p.flag4; return 0;
    case 5: *value = p.rateId; return 0;
    case 6: *value = p.flag6; return 0;
    case 7: *value = p.flag7; return 0;
    case 10: *value = Truncate(p.offset); return 0;
    case 11: *value = p.flag11; return 0;
    case 12: *value = p.flag12; return 0;
    case 13: *value = static_cast<int64_t>(p.tracks.size()); return 0;
    case 15: *value = p.recordIn; return 0;
    case 16: *value = p.recordOut; return 0;
    case 17: *value = p.value17; return 0;
    case 18: *value = p.trackSelection; return 0;
    case 19: *value = p.flag19; return 0;
    default: return 3;
    }
}

int RynDataEdit::SetTypeDouble(int key, double value)
{
    if (key != 10)
        return 3;
    m_payload->offset = value;
    return 0;
}

int RynDataEdit::QueryTypeDouble(int key, double* value)
{
    if (key != 10 || !value)
        return 3;
    *value = m_payload->offset;
    return 0;
}

int RynDataEdit::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != 20 || !value)
        return 3;
    ZAVTimeBase rate;
    rate.SetFromFrameRateId(m_payload->rateId);
    *value = rate;
    return 0;
}

int RynDataEdit::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataEdit*>(source);
    auto* to = dynamic_cast<RynDataEdit*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return 0;
}
