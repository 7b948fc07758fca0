// Clip settings: key table, parser-preference rows and copies.
#include "media/core/data/RynDataClip.h"

#include <utility>
#include <vector>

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

RynDataClip::RynDataClip() : m_payload(nullptr)
{
    Reinit();
}

RynDataClip::~RynDataClip()
{
    delete m_payload;
}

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
    case 0: return RynData::SetType64(key, value);
    case 1: p.digits = static_cast<int32_t>(value); return 0;
    case 2: p.video = value != 0; return 0;
    case 3: p.audio = value != 0; return 0;
    case 4: p.ancillary = value != 0; return 0;
    case 8:
        // The list holds at most as many rows as the other list objects.
        if (value < 0 || value > static_cast<int64_t>(kMaxRows))
            return 8;
        p.preferences.resize(static_cast<size_t>(value));
        return 0;
    case 9: p.overrides = value; return 0;
    case 10: p.bottomUp = value != 0; return 0;
    case 12: p.fieldMode = static_cast<int32_t>(value); return 0;
    default: return 3;
    }
}

int RynDataClip::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case 0: return RynData::QueryType64(key, value);
    case 1: *value = p.digits; return 0;
    case 2: *value = p.video; return 0;
    case 3: *value = p.audio; return 0;
    case 4: *value = p.ancillary; return 0;
    case 8: *value = static_cast<int64_t>(p.preferences.size()); return 0;
    case 9: *value = p.overrides; return 0;
    case 10: *value = p.bottomUp; return 0;
    case 12: *value = p.fieldMode; return 0;
    default: return 3;
    }
}

int RynDataClip::SetTypePath(int key, const RynPath* value)
{
    if (key != 5 || !value)
        return 3;
    if (value != &m_payload->path)
        m_payload->path = *value;
    return 0;
}

int RynDataClip::QueryTypePath(int key, RynPath* value)
{
    if (key != 5 || !value)
        return 3;
    if (value != &m_payload->path)
        *value = m_payload->path;
    return 0;
}

int RynDataClip::SetTypePathN(int key, const RynPath* value, unsigned index)
{
    if ((key != 6 && key != 7) || !value)
        return 3;
    if (index >= kMaxRows)
        return 8;
    auto& rows = m_payload->preferences;
    if (rows.size() <= index)
        rows.resize(index + 1);
    RynPath& field = key == 6 ? rows[index].first : rows[index].second;
    if (&field != value)
        field = *value;
    return 0;
}

int RynDataClip::QueryTypePathN(int key, RynPath* value, unsigned index)
{
    if ((key != 6 && key != 7) || !value)
        return 3;
    auto& rows = m_payload->preferences;
    if (index >= rows.size())
        return 8;
    const RynPath& field = key == 6 ? rows[index].first : rows[index].second;
    if (&field != value)
        *value = field;
    return 0;
}

int RynDataClip::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != 11 || !value)
        return 3;
    *value = m_payload->frameRate;
    return 0;
}

int RynDataClip::QueryTypeRect(int key, RynRect* value)
{
    if (key != 13 || !value)
        return 3;
    *value = m_payload->pixelAspect;
    return 0;
}

int RynDataClip::SetTypeRect(int key, const RynRect* value)
{
    if (key != 13 || !value)
        return 3;
    m_payload->pixelAspect = *value;
    return 0;
}

int RynDataClip::SetTypeTimeBase(int key, const ZAVTimeBase* value)
{
    if (key != 11 || !value)
        return 3;
    m_payload->frameRate = *value;
    return 0;
}

int RynDataClip::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return 3;
    auto* to = dynamic_cast<RynDataClip*>(target);
    switch (key) {
    case 0: return RynData::CopyKey(source, target, 0);
    case 1: case 2: case 3: case 4: case 9: case 10: case 12:
        return target->SetType64(key, source->Get64(key));
    case 5: {
        RynPath path = source->GetPath(5);
        return target->SetTypePath(5, &path);
    }
    case 6:
        // The preference rows travel only with the whole-object copy.
        return 0;
    case 11: {
        ZAVTimeBase rate = source->GetTimeBase(11);
        return to ? to->SetTypeTimeBase(11, &rate) : 3;
    }
    case 13: {
        RynRect aspect = source->GetRect(13);
        return to ? to->SetTypeRect(13, &aspect) : 3;
    }
    default: return 3;
    }
}

int RynDataClip::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return 3;
    for (int key = 1; key <= 13; ++key)
        CopyKey(source, target, key);
    return target->SetType64(0, source->Get64(0));
}

int RynDataClip::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataClip*>(source);
    auto* to = dynamic_cast<RynDataClip*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return 0;
}
