// Edit request: clamped values, names, offset and the track bit set.
#include "media/core/data/RynDataEdit.h"

#include <cmath>
#include <vector>

// Holds the values of one edit request and enforces their ranges as they are set, so queries can
// return them without further checks. Out-of-range input is treated in two ways: counts and the
// edit type are clamped and accepted, while a bad rate identifier is reset and refused. The timing
// offset is kept as a real number and converted when it passes through the 64-bit operations. The
// track bits and the track selection are separate values, and setting one does not update the
// other. Each object owns its payload, so copying duplicates the contents.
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
    // NaN fails both comparisons below and would reach the cast, whose result is undefined for it.
    if (std::isnan(v))
        return 0;
    // The constant is 2 to the power 63. INT64_MAX itself has no exact double and rounds up to
    // this value, so the test must include equality; casting 2 to the power 63 would already
    // overflow.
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

// A payload of its own is needed because each destructor deletes the one it holds.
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
    if ((key != kName1 && key != kName2) || !value)
        return kRynNotSupported;
    RynPath& field = key == kName1 ? m_payload->name8 : m_payload->name9;
    if (&field != value)
        field = *value;
    return kRynOk;
}

int RynDataEdit::QueryTypePath(int key, RynPath* value)
{
    if ((key != kName1 && key != kName2) || !value)
        return kRynNotSupported;
    const RynPath& field = key == kName1 ? m_payload->name8 : m_payload->name9;
    if (&field != value)
        *value = field;
    return kRynOk;
}

int RynDataEdit::SetType64N(int key, int64_t value, unsigned index)
{
    if (key != kTrackBit)
        return kRynNotSupported;
    if (index >= kMaxTracks)
        return kRynOutOfRange;
    auto& tracks = m_payload->tracks;
    // Writing a bit extends the set even when the bit is 0: clearing track 3 on an empty set gives
    // a kTrackCount of 4, all bits off. Nothing but copying from another object makes the set
    // shorter.
    if (tracks.size() <= index)
        tracks.resize(index + 1, false);
    tracks[index] = value != 0;
    return kRynOk;
}

int RynDataEdit::QueryType64N(int key, int64_t* value, unsigned index)
{
    if (key != kTrackBit || !value)
        return kRynNotSupported;
    // The bound is the current size, not kMaxTracks, so a track that was never reached by a write
    // is an error and not a 0.
    if (index >= m_payload->tracks.size())
        return kRynOutOfRange;
    *value = m_payload->tracks[index] ? 1 : 0;
    return kRynOk;
}

int RynDataEdit::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    const bool on = value != 0;
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kPreroll: p.preroll = NotNegative(value); return kRynOk;
    case kFlag2: p.flag2 = on; return kRynOk;
    // Clamping reports success: 9 is stored as 5 and -1 as 0, and the caller learns of the change
    // only by querying.
    case kEditType: p.editType = value < 0 ? 0 : (value > 5 ? 5 : value); return kRynOk;
    case kFlag4: p.flag4 = on; return kRynOk;
    case kRateId:
        if (value < 0 || value > 19) {
            // Unlike the clamped keys, a refused identifier replaces the earlier one, so kRate
            // then yields the rate of identifier 0.
            p.rateId = 0;
            return kRynOutOfRange;
        }
        p.rateId = static_cast<int32_t>(value);
        return kRynOk;
    case kFlag6: p.flag6 = on; return kRynOk;
    case kFlag7: p.flag7 = on; return kRynOk;
    // Whole numbers are exact here up to 2 to the power 53; larger ones may be rounded by the
    // conversion to double.
    case kTimingOffset: p.offset = static_cast<double>(value); return kRynOk;
    case kFlag11: p.flag11 = on; return kRynOk;
    case kFlag12: p.flag12 = on; return kRynOk;
    // The in and out points are not compared with each other, so they can be set in either order.
    case kRecordIn: p.recordIn = NotNegative(value); return kRynOk;
    case kRecordOut: p.recordOut = NotNegative(value); return kRynOk;
    case kValue17: p.value17 = NotNegative(value); return kRynOk;
    case kTracks: p.trackSelection = NotNegative(value); return kRynOk;
    case kFlag19: p.flag19 = on; return kRynOk;
    // The track count and the rate also end here, because both are derived and can only be
    // queried.
    default: return kRynNotSupported;
    }
}

int RynDataEdit::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kPreroll: *value = p.preroll; return kRynOk;
    case kFlag2: *value = p.flag2; return kRynOk;
    case kEditType: *value = p.editType; return kRynOk;
    case kFlag4: *value = p.flag4; return kRynOk;
    case kRateId: *value = p.rateId; return kRynOk;
    case kFlag6: *value = p.flag6; return kRynOk;
    case kFlag7: *value = p.flag7; return kRynOk;
    // A fraction set through SetTypeDouble is lost in this form: 5.9 reads as 5 and -5.9 as -5.
    // The stored value keeps it.
    case kTimingOffset: *value = Truncate(p.offset); return kRynOk;
    case kFlag11: *value = p.flag11; return kRynOk;
    case kFlag12: *value = p.flag12; return kRynOk;
    case kTrackCount: *value = static_cast<int64_t>(p.tracks.size()); return kRynOk;
    case kRecordIn: *value = p.recordIn; return kRynOk;
    case kRecordOut: *value = p.recordOut; return kRynOk;
    case kValue17: *value = p.value17; return kRynOk;
    case kTracks: *value = p.trackSelection; return kRynOk;
    case kFlag19: *value = p.flag19; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataEdit::SetTypeDouble(int key, double value)
{
    if (key != kTimingOffset)
        return kRynNotSupported;
    m_payload->offset = value;
    return kRynOk;
}

int RynDataEdit::QueryTypeDouble(int key, double* value)
{
    if (key != kTimingOffset || !value)
        return kRynNotSupported;
    *value = m_payload->offset;
    return kRynOk;
}

// The rate is not stored but built from the identifier on each query, so it follows the last
// kRateId written.
int RynDataEdit::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kRate || !value)
        return kRynNotSupported;
    ZAVTimeBase rate;
    rate.SetFromFrameRateId(m_payload->rateId);
    *value = rate;
    return kRynOk;
}

int RynDataEdit::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataEdit*>(source);
    auto* to = dynamic_cast<RynDataEdit*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Assigning the contents replaces the target's track bits as well, including their number, so
    // a longer set in the target does not survive.
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
