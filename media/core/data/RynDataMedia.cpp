// Media description: key table, copies and the DNxHD profile-code test.
#include "media/core/data/RynDataMedia.h"

#include <cstdlib>

struct RynDataMedia::Payload {
    RynRect raster;                 // key 1 (13, 14)
    RynFourcc video;                // key 2
    int64_t rowBytes = 0;           // key 3
    RynFourcc audio;                // key 4
    int64_t frameCount = 0;         // key 5
    ZAVTimeBase frameRate;          // key 6
    ZAVAudioBase audioFormat;       // key 7 (15)
    RynRect pixelAspect;            // key 8
    int64_t fieldMode = 0;          // key 9
    int64_t startTimeCode = 0;      // key 10
    RynMetadata metadata;           // key 11
    int64_t creationTime = 0;       // key 12
    bool flag16 = false;
    int64_t audioSamples = 0;       // key 17
    int64_t value18 = 0x320000;
    int64_t value19 = 0;
    bool hasCaptions = false;       // key 20
    bool dropFrame = false;         // key 21
    int64_t rateMultiplier = 0;     // key 22
    RynFourcc profile;              // key 23
};

RynDataMedia::RynDataMedia() : m_payload(nullptr)
{
    Reinit();
}

RynDataMedia::RynDataMedia(const RynDataMedia& other) : RynData(other), m_payload(new Payload(*other.m_payload)) {}

RynDataMedia& RynDataMedia::operator=(const RynDataMedia& other)
{
    if (this != &other) {
        RynData::operator=(other);
        *m_payload = *other.m_payload;
    }
    return *this;
}

RynDataMedia::~RynDataMedia()
{
    delete m_payload;
}

void RynDataMedia::Reinit()
{
    delete m_payload;
    m_payload = new Payload;
    SetName("RynDataMedia");
}

int RynDataMedia::SetTypeMetadata(int key, const RynMetadata* value)
{
    if (key != 11 || !value)
        return 3;
    m_payload->metadata = *value;
    return 0;
}

int RynDataMedia::SetTypeRect(int key, RynRect value)
{
    if (key == 1)
        m_payload->raster = value;
    else if (key == 8)
        m_payload->pixelAspect = value;
    else
        return 3;
    return 0;
}

int RynDataMedia::SetTypeAudioBase(int key, ZAVAudioBase value)
{
    if (key != 7)
        return 3;
    m_payload->audioFormat = value;
    return 0;
}

int RynDataMedia::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    if (key != 6)
        return 3;
    m_payload->frameRate = value;
    return 0;
}

int RynDataMedia::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    const uint32_t low = static_cast<uint32_t>(value);
    switch (key) {
    case 0:
        return RynData::SetType64(key, value);
    case 2: p.video.Set(low); return 0;
    case 4: p.audio.Set(low); return 0;
    case 23: p.profile.Set(low); return 0;
    case 3:
    case 5: {
        int64_t& field = key == 3 ? p.rowBytes : p.frameCount;
        field = value < 0 ? 0 : value;
        return value < 0 ? 8 : 0;
    }
    case 9:
        p.fieldMode = (value >= 0 && value <= 2) ? value : 0;
        return (value >= 0 && value <= 2) ? 0 : 8;
    case 13:
        p.raster.SetLeftRight(int64_t(0), value < 0 ? int64_t(0) : value);
        return value < 0 ? 8 : 0;
    case 14:
        p.raster.SetTopBottom(int64_t(0), value < 0 ? int64_t(0) : value);
        return value < 0 ? 8 : 0;
    case 10: p.startTimeCode = value; return 0;
    case 12: p.creationTime = value; return 0;
    case 15: p.audioFormat.SetSampleRate(static_cast<int32_t>(low)); return 0;
    case 16: p.flag16 = value != 0; return 0;
    case 17: p.audioSamples = value; return 0;
    case 18: p.value18 = value; return 0;
    case 19: p.value19 = value; return 0;
    case 20: p.hasCaptions = value != 0; return 0;
    case 21: p.dropFrame = value != 0; return 0;
    case 22: p.rateMultiplier = value; return 0;
    default: return 3;
    }
}

int RynDataMedia::QueryTypeMetadata(int key, RynMetadata* value)
{
    if (key != 11 || !value)
        return 3;
    *value = m_payload->metadata;
    return 0;
}

int RynDataMedia::QueryTypeAudioBase(int key, ZAVAudioBase* value)
{
    if (key != 7 || !value)
        return 3;
    *value = m_payload->audioFormat;
    return 0;
}

int RynDataMedia::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != 6 || !value)
        return 3;
    *value = m_payload->frameRate;
    return 0;
}

int RynDataMedia::QueryTypeRect(int key, RynRect* value)
{
    if (!value)
        return 3;
    if (key == 1)
        *value = m_payload->raster;
    else if (key == 8)
        *value = m_payload->pixelAspect;
    else
        return 3;
    return 0;
}

int RynDataMedia::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case 0: return RynData::QueryType64(key, value);
    case 2: *value = p.video.GetCode(); return 0;
    case 3: *value = p.rowBytes; return 0;
    case 4: *value = p.audio.GetCode(); return 0;
    case 5: *value = p.frameCount; return 0;
    case 9: *value = p.fieldMode; return 0;
    case 10: *value = p.startTimeCode; return 0;
    case 12: *value = p.creationTime; return 0;
    case 13: *value = p.raster.GetWidth(); return 0;
    case 14: *value = p.raster.GetHeight(); return 0;
    case 15: *value = static_cast<uint32_t>(p.audioFormat.GetSampleRate()); return 0;
    case 16: *value = p.flag16 ? 1 : 0; return 0;
    case 17: *value = p.audioSamples; return 0;
    case 18: *value = p.value18; return 0;
    case 19: *value = p.value19; return 0;
    case 20: *value = p.hasCaptions ? 1 : 0; return 0;
    case 21: *value = p.dropFrame ? 1 : 0; return 0;
    case 22: *value = p.rateMultiplier; return 0;
    case 23: *value = p.profile.GetCode(); return 0;
    default: return 3;
    }
}

int RynDataMedia::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return 3;
    switch (key) {
    case 0:
        return RynData::CopyKey(source, target, 0);
    case 1:
    case 8:
        return target->SetTypeRect(key, source->GetRect(key));
    case 6:
        return target->SetTypeTimeBase(key, source->GetTimeBase(key));
    case 7:
        return target->SetTypeAudioBase(key, source->GetAudioBase(key));
    case 11: {
        RynMetadata m = source->GetMetadata(key);
        return target->SetTypeMetadata(key, &m);
    }
    case 21:
    case 22:
        // The key-by-key copy leaves drop frame and rate multiplier to the
        // whole-object copy.
        return 3;
    default:
        if ((key >= 2 && key <= 5) || (key >= 9 && key <= 10) || (key >= 12 && key <= 20) || key == 23)
            return target->SetType64(key, source->Get64(key));
        return 3;
    }
}

int RynDataMedia::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return 3;
    for (int key = 1; key <= 23; ++key)
        CopyKey(source, target, key);
    return target->SetType64(0, source->Get64(0));
}

int RynDataMedia::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataMedia*>(source);
    auto* to = dynamic_cast<RynDataMedia*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from != to)
        *to->m_payload = *from->m_payload;
    return 0;
}

bool IsDnxProfileFourcc(uint32_t code)
{
    return (code >= 0x464B4E31 && code <= 0x464B4E39) || (code >= 0x464B4831 && code <= 0x464B4839);
}
