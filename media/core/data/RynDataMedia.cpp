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
    if (key != kMetadata || !value)
        return 3;
    m_payload->metadata = *value;
    return 0;
}

int RynDataMedia::SetTypeRect(int key, RynRect value)
{
    if (key == kRaster)
        m_payload->raster = value;
    else if (key == kPixelAspect)
        m_payload->pixelAspect = value;
    else
        return 3;
    return 0;
}

int RynDataMedia::SetTypeAudioBase(int key, ZAVAudioBase value)
{
    if (key != kAudioFormat)
        return 3;
    m_payload->audioFormat = value;
    return 0;
}

int RynDataMedia::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    if (key != kFrameRate)
        return 3;
    m_payload->frameRate = value;
    return 0;
}

int RynDataMedia::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    const uint32_t low = static_cast<uint32_t>(value);
    switch (key) {
    case kTimeStamp:
        return RynData::SetType64(key, value);
    case kVideoCode: p.video.Set(low); return 0;
    case kAudioCode: p.audio.Set(low); return 0;
    case kProfileCode: p.profile.Set(low); return 0;
    case kRowBytes:
    case kFrameCount: {
        int64_t& field = key == kRowBytes ? p.rowBytes : p.frameCount;
        field = value < 0 ? 0 : value;
        return value < 0 ? 8 : 0;
    }
    case kFieldMode:
        p.fieldMode = (value >= 0 && value <= 2) ? value : 0;
        return (value >= 0 && value <= 2) ? 0 : 8;
    case kWidth:
        p.raster.SetLeftRight(int64_t(0), value < 0 ? int64_t(0) : value);
        return value < 0 ? 8 : 0;
    case kHeight:
        p.raster.SetTopBottom(int64_t(0), value < 0 ? int64_t(0) : value);
        return value < 0 ? 8 : 0;
    case kFirstTimeCode: p.startTimeCode = value; return 0;
    case kCreationTime: p.creationTime = value; return 0;
    case kSampleRate: p.audioFormat.SetSampleRate(static_cast<int32_t>(low)); return 0;
    case kFlag16: p.flag16 = value != 0; return 0;
    case kAudioSamples: p.audioSamples = value; return 0;
    case kValue18: p.value18 = value; return 0;
    case kValue19: p.value19 = value; return 0;
    case kHasCaptions: p.hasCaptions = value != 0; return 0;
    case kDropFrame: p.dropFrame = value != 0; return 0;
    case kRateMultiplier: p.rateMultiplier = value; return 0;
    default: return 3;
    }
}

int RynDataMedia::QueryTypeMetadata(int key, RynMetadata* value)
{
    if (key != kMetadata || !value)
        return 3;
    *value = m_payload->metadata;
    return 0;
}

int RynDataMedia::QueryTypeAudioBase(int key, ZAVAudioBase* value)
{
    if (key != kAudioFormat || !value)
        return 3;
    *value = m_payload->audioFormat;
    return 0;
}

int RynDataMedia::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kFrameRate || !value)
        return 3;
    *value = m_payload->frameRate;
    return 0;
}

int RynDataMedia::QueryTypeRect(int key, RynRect* value)
{
    if (!value)
        return 3;
    if (key == kRaster)
        *value = m_payload->raster;
    else if (key == kPixelAspect)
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
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kVideoCode: *value = p.video.GetCode(); return 0;
    case kRowBytes: *value = p.rowBytes; return 0;
    case kAudioCode: *value = p.audio.GetCode(); return 0;
    case kFrameCount: *value = p.frameCount; return 0;
    case kFieldMode: *value = p.fieldMode; return 0;
    case kFirstTimeCode: *value = p.startTimeCode; return 0;
    case kCreationTime: *value = p.creationTime; return 0;
    case kWidth: *value = p.raster.GetWidth(); return 0;
    case kHeight: *value = p.raster.GetHeight(); return 0;
    case kSampleRate: *value = static_cast<uint32_t>(p.audioFormat.GetSampleRate()); return 0;
    case kFlag16: *value = p.flag16 ? 1 : 0; return 0;
    case kAudioSamples: *value = p.audioSamples; return 0;
    case kValue18: *value = p.value18; return 0;
    case kValue19: *value = p.value19; return 0;
    case kHasCaptions: *value = p.hasCaptions ? 1 : 0; return 0;
    case kDropFrame: *value = p.dropFrame ? 1 : 0; return 0;
    case kRateMultiplier: *value = p.rateMultiplier; return 0;
    case kProfileCode: *value = p.profile.GetCode(); return 0;
    default: return 3;
    }
}

int RynDataMedia::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return 3;
    switch (key) {
    case kTimeStamp:
        return RynData::CopyKey(source, target, kTimeStamp);
    case kRaster:
    case kPixelAspect:
        return target->SetTypeRect(key, source->GetRect(key));
    case kFrameRate:
        return target->SetTypeTimeBase(key, source->GetTimeBase(key));
    case kAudioFormat:
        return target->SetTypeAudioBase(key, source->GetAudioBase(key));
    case kMetadata: {
        RynMetadata m = source->GetMetadata(key);
        return target->SetTypeMetadata(key, &m);
    }
    case kDropFrame:
    case kRateMultiplier:
        // The key-by-key copy leaves drop frame and rate multiplier to the
        // whole-object copy.
        return 3;
    default:
        if ((key >= kVideoCode && key <= kFrameCount) || (key >= kFieldMode && key <= kFirstTimeCode) ||
            (key >= kCreationTime && key <= kHasCaptions) || key == kProfileCode)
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
    return target->SetType64(kTimeStamp, source->Get64(kTimeStamp));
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
