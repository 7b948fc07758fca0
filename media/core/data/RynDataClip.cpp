// Clip settings: key table, parser-preference rows and copies.
#include "media/core/data/RynDataClip.h"

#include <utility>
#include <vector>

// Keeps the settings of a clip in one heap payload: its path, which kinds of data are used, frame
// rate, pixel aspect, and a list of parser preferences. The typed setters and queries map keys to
// payload members and refuse a key that belongs to another type. Preference rows pair a parser
// with an extension, each half set through its own key at the same index. CopyKeys passes single
// settings through the keys but leaves the rows out; Copy assigns the whole payload, rows
// included.
struct RynDataClip::Payload {
    int32_t digits = 8;
    bool video = true;
    bool audio = true;
    bool ancillary = false;
    RynPath path;
    std::vector<std::pair<RynPath, RynPath>> preferences;   // key 6, key 7
    int64_t overrides = 0;
    bool bottomUp = false;
    ZAVTimeBase frameRate;
    int32_t fieldMode = 0;
    RynRect pixelAspect{0, 0, 1, 1};
};

// The pointer has to be null before Reinit runs, because Reinit starts by deleting it.
RynDataClip::RynDataClip() : m_payload(nullptr)
{
    Reinit();
}

RynDataClip::~RynDataClip()
{
    delete m_payload;
}

// Puts back the defaults written in Payload, such as 8 digits with video and audio on and
// ancillary data off. The path and the preference rows are dropped too.
void RynDataClip::Reinit()
{
    delete m_payload;
    m_payload = new Payload;
    SetName("RynDataClip");
}

int RynDataClip::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    // Stored as 32 bits with no range test, so a caller has to pass a sensible count.
    case kFrameDigits: p.digits = static_cast<int32_t>(value); return kRynOk;
    case kVideoUsed: p.video = value != 0; return kRynOk;
    case kAudioUsed: p.audio = value != 0; return kRynOk;
    case kAncillaryUsed: p.ancillary = value != 0; return kRynOk;
    case kPreferenceRows:
        // The list holds at most as many rows as the other list objects.
        if (value < 0 || value > static_cast<int64_t>(kMaxRows))
            return kRynOutOfRange;
        // Shrinking drops rows from the end, and growing adds rows with both halves default-made.
        p.preferences.resize(static_cast<size_t>(value));
        return kRynOk;
    case kOverrides: p.overrides = value; return kRynOk;
    case kBottomUp: p.bottomUp = value != 0; return kRynOk;
    case kFieldMode: p.fieldMode = static_cast<int32_t>(value); return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataClip::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kFrameDigits: *value = p.digits; return kRynOk;
    case kVideoUsed: *value = p.video; return kRynOk;
    case kAudioUsed: *value = p.audio; return kRynOk;
    case kAncillaryUsed: *value = p.ancillary; return kRynOk;
    case kPreferenceRows: *value = static_cast<int64_t>(p.preferences.size()); return kRynOk;
    case kOverrides: *value = p.overrides; return kRynOk;
    case kBottomUp: *value = p.bottomUp; return kRynOk;
    case kFieldMode: *value = p.fieldMode; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataClip::SetTypePath(int key, const RynPath* value)
{
    if (key != kPath || !value)
        return kRynNotSupported;
    // The pointer may be the stored path itself, in which case there is nothing to copy.
    if (value != &m_payload->path)
        m_payload->path = *value;
    return kRynOk;
}

int RynDataClip::QueryTypePath(int key, RynPath* value)
{
    if (key != kPath || !value)
        return kRynNotSupported;
    if (value != &m_payload->path)
        *value = m_payload->path;
    return kRynOk;
}

int RynDataClip::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    if ((key != kPreferredParser && key != kPreferredExtension) || !value)
        return kRynNotSupported;
    // The limit is tested before the list grows, so a refused index leaves the rows unchanged.
    if (index >= kMaxRows)
        return kRynOutOfRange;
    auto& rows = m_payload->preferences;
    // Rows may be written in any order: index 2 on an empty list makes three rows, of which 0 and
    // 1 hold default paths until they are set.
    if (rows.size() <= index)
        rows.resize(index + 1);
    RynPath& field = key == kPreferredParser ? rows[index].first : rows[index].second;
    if (&field != value)
        field = *value;
    return kRynOk;
}

int RynDataClip::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    if ((key != kPreferredParser && key != kPreferredExtension) || !value)
        return kRynNotSupported;
    auto& rows = m_payload->preferences;
    // Unlike the setter, a query does not grow the list; an index at or past the row count is out
    // of range and leaves the caller's path unchanged.
    if (index >= rows.size())
        return kRynOutOfRange;
    const RynPath& field = key == kPreferredParser ? rows[index].first : rows[index].second;
    if (&field != value)
        *value = field;
    return kRynOk;
}

int RynDataClip::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kFrameRate || !value)
        return kRynNotSupported;
    *value = m_payload->frameRate;
    return kRynOk;
}

int RynDataClip::QueryTypeRect(int key, RynRect* value)
{
    if (key != kPixelAspect || !value)
        return kRynNotSupported;
    *value = m_payload->pixelAspect;
    return kRynOk;
}

int RynDataClip::SetTypeRect(int key, const RynRect* value)
{
    if (key != kPixelAspect || !value)
        return kRynNotSupported;
    m_payload->pixelAspect = *value;
    return kRynOk;
}

int RynDataClip::SetTypeTimeBase(int key, const ZAVTimeBase* value)
{
    if (key != kFrameRate || !value)
        return kRynNotSupported;
    m_payload->frameRate = *value;
    return kRynOk;
}

int RynDataClip::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return kRynNotSupported;
    // Null when the target is of another type. The frame rate and pixel aspect then give
    // kRynNotSupported, as their setters are called on RynDataClip, while the other supported keys
    // go through the base interface.
    auto* to = dynamic_cast<RynDataClip*>(target);
    switch (key) {
    case kTimeStamp: return RynData::CopyKey(source, target, kTimeStamp);
    case kFrameDigits:
    case kVideoUsed:
    case kAudioUsed:
    case kAncillaryUsed:
    case kOverrides:
    case kBottomUp:
    case kFieldMode: return target->SetType64(key, source->Get64(key));
    case kPath: {
        // A local copy is needed because the setter takes a pointer.
        RynPath path = source->GetPath(kPath);
        return target->SetTypePath(kPath, &path);
    }
    case kPreferredParser:
        // The preference rows travel only with the whole-object copy.
        return kRynOk;
    case kFrameRate: {
        ZAVTimeBase rate = source->GetTimeBase(kFrameRate);
        return to ? to->SetTypeTimeBase(kFrameRate, &rate) : kRynNotSupported;
    }
    case kPixelAspect: {
        RynRect aspect = source->GetRect(kPixelAspect);
        return to ? to->SetTypeRect(kPixelAspect, &aspect) : kRynNotSupported;
    }
    default: return kRynNotSupported;
    }
}

int RynDataClip::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return kRynNotSupported;
    // Statuses of the single keys are not kept, since some keys in this range are not copied one
    // by one. The time stamp goes last, and its status is the result.
    for (int key = 1; key <= 13; ++key)
        CopyKey(source, target, key);
    return target->SetType64(kTimeStamp, source->Get64(kTimeStamp));
}

int RynDataClip::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataClip*>(source);
    auto* to = dynamic_cast<RynDataClip*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Assigning the payload copies its members by value, so the two objects keep separate paths
    // and preference lists and each still owns its own payload.
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}
