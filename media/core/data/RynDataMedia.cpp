// Media description: key table, copies and the DNxHD profile-code test.
#include "media/core/data/RynDataMedia.h"

#include <cstdlib>

// Stores one media description in a heap payload and moves its values in and out by integer key.
// Each typed setter and getter accepts the keys of its own value type and refuses the rest;
// SetType64 and QueryType64 carry the scalar keys. Some keys share storage: 13 and 14 edit the
// raster of key 1, and 15 edits the audio format of key 7. CopyKey and CopyKeys go through these
// typed calls, while Copy needs two RynDataMedia objects and takes the payload whole. The methods
// use the payload pointer unchecked, relying on the constructors to have set it.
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
    // Starts nonzero, unlike the other plain numbers here: an unset key 18 reads back 3276800.
    int64_t value18 = 0x320000;
    int64_t value19 = 0;
    bool hasCaptions = false;       // key 20
    bool dropFrame = false;         // key 21
    int64_t rateMultiplier = 0;     // key 22
    RynFourcc profile;              // key 23
};

// The pointer starts null because Reinit deletes the old payload first, and deleting null does
// nothing.
RynDataMedia::RynDataMedia() : m_payload(nullptr)
{
    Reinit();
}

// Copies the payload's contents, not the pointer, so each object can free its own in the
// destructor.
RynDataMedia::RynDataMedia(const RynDataMedia& other) : RynData(other), m_payload(new Payload(*other.m_payload)) {}

// Replaces the contents inside the payload this object already owns, so no ownership changes
// hands.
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
        return kRynNotSupported;
    m_payload->metadata = *value;
    return kRynOk;
}

int RynDataMedia::SetTypeRect(int key, RynRect value)
{
    if (key == kRaster)
        m_payload->raster = value;
    else if (key == kPixelAspect)
        m_payload->pixelAspect = value;
    else
        return kRynNotSupported;
    return kRynOk;
}

int RynDataMedia::SetTypeAudioBase(int key, ZAVAudioBase value)
{
    if (key != kAudioFormat)
        return kRynNotSupported;
    m_payload->audioFormat = value;
    return kRynOk;
}

int RynDataMedia::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    if (key != kFrameRate)
        return kRynNotSupported;
    m_payload->frameRate = value;
    return kRynOk;
}

// A value that fails a range check is still stored, as 0, while the call answers kRynOutOfRange,
// so the old value is lost. An unknown key changes nothing.
int RynDataMedia::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    // Codes and the sample rate keep only the low 32 bits: 0x100000002 is stored as 2.
    const uint32_t low = static_cast<uint32_t>(value);
    switch (key) {
    case kTimeStamp:
        return RynData::SetType64(key, value);
    case kVideoCode: p.video.Set(low); return kRynOk;
    case kAudioCode: p.audio.Set(low); return kRynOk;
    case kProfileCode: p.profile.Set(low); return kRynOk;
    case kRowBytes:
    case kFrameCount: {
        int64_t& field = key == kRowBytes ? p.rowBytes : p.frameCount;
        field = value < 0 ? 0 : value;
        return value < 0 ? kRynOutOfRange : kRynOk;
    }
    case kFieldMode:
        p.fieldMode = (value >= 0 && value <= 2) ? value : 0;
        return (value >= 0 && value <= 2) ? kRynOk : kRynOutOfRange;
    // Puts the left edge at 0 and the right edge at the width, so 1920 gives 0 to 1920 whatever
    // left edge a rect set through key 1 had.
    case kWidth:
        p.raster.SetLeftRight(int64_t(0), value < 0 ? int64_t(0) : value);
        return value < 0 ? kRynOutOfRange : kRynOk;
    case kHeight:
        p.raster.SetTopBottom(int64_t(0), value < 0 ? int64_t(0) : value);
        return value < 0 ? kRynOutOfRange : kRynOk;
    case kFirstTimeCode: p.startTimeCode = value; return kRynOk;
    case kCreationTime: p.creationTime = value; return kRynOk;
    // Changes the rate inside the stored audio format, so a later set of kAudioFormat replaces it.
    case kSampleRate: p.audioFormat.SetSampleRate(static_cast<int32_t>(low)); return kRynOk;
    case kFlag16: p.flag16 = value != 0; return kRynOk;
    case kAudioSamples: p.audioSamples = value; return kRynOk;
    case kValue18: p.value18 = value; return kRynOk;
    case kValue19: p.value19 = value; return kRynOk;
    case kHasCaptions: p.hasCaptions = value != 0; return kRynOk;
    case kDropFrame: p.dropFrame = value != 0; return kRynOk;
    case kRateMultiplier: p.rateMultiplier = value; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataMedia::QueryTypeMetadata(int key, RynMetadata* value)
{
    if (key != kMetadata || !value)
        return kRynNotSupported;
    *value = m_payload->metadata;
    return kRynOk;
}

int RynDataMedia::QueryTypeAudioBase(int key, ZAVAudioBase* value)
{
    if (key != kAudioFormat || !value)
        return kRynNotSupported;
    *value = m_payload->audioFormat;
    return kRynOk;
}

int RynDataMedia::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kFrameRate || !value)
        return kRynNotSupported;
    *value = m_payload->frameRate;
    return kRynOk;
}

int RynDataMedia::QueryTypeRect(int key, RynRect* value)
{
    if (!value)
        return kRynNotSupported;
    if (key == kRaster)
        *value = m_payload->raster;
    else if (key == kPixelAspect)
        *value = m_payload->pixelAspect;
    else
        return kRynNotSupported;
    return kRynOk;
}

int RynDataMedia::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kVideoCode: *value = p.video.GetCode(); return kRynOk;
    case kRowBytes: *value = p.rowBytes; return kRynOk;
    case kAudioCode: *value = p.audio.GetCode(); return kRynOk;
    case kFrameCount: *value = p.frameCount; return kRynOk;
    case kFieldMode: *value = p.fieldMode; return kRynOk;
    case kFirstTimeCode: *value = p.startTimeCode; return kRynOk;
    case kCreationTime: *value = p.creationTime; return kRynOk;
    case kWidth: *value = p.raster.GetWidth(); return kRynOk;
    case kHeight: *value = p.raster.GetHeight(); return kRynOk;
    // The unsigned cast zero-extends the result: a stored rate of -1 reads back as 4294967295.
    case kSampleRate: *value = static_cast<uint32_t>(p.audioFormat.GetSampleRate()); return kRynOk;
    case kFlag16: *value = p.flag16 ? 1 : 0; return kRynOk;
    case kAudioSamples: *value = p.audioSamples; return kRynOk;
    case kValue18: *value = p.value18; return kRynOk;
    case kValue19: *value = p.value19; return kRynOk;
    case kHasCaptions: *value = p.hasCaptions ? 1 : 0; return kRynOk;
    case kDropFrame: *value = p.dropFrame ? 1 : 0; return kRynOk;
    case kRateMultiplier: *value = p.rateMultiplier; return kRynOk;
    case kProfileCode: *value = p.profile.GetCode(); return kRynOk;
    default: return kRynNotSupported;
    }
}

// Picks the getter and setter that match the key's value type and works through the base
// interface, so neither object has to be a RynDataMedia.
int RynDataMedia::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return kRynNotSupported;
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
        return kRynNotSupported;
    default:
        // These are the 64-bit keys 2 to 5, 9 and 10, 12 to 20, and 23. The rect, time base, audio
        // base and metadata keys have their own cases above; 24 or -1 ends in the refusal.
        if ((key >= kVideoCode && key <= kFrameCount) || (key >= kFieldMode && key <= kFirstTimeCode) ||
            (key >= kCreationTime && key <= kHasCaptions) || key == kProfileCode)
            return target->SetType64(key, source->Get64(key));
        return kRynNotSupported;
    }
}

int RynDataMedia::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return kRynNotSupported;
    // Ascending order matters: keys 1 and 7 bring the whole raster and audio format before 13, 14
    // and 15 write into them. The answers are dropped, so a key that is refused is passed over and
    // the loop goes on.
    for (int key = 1; key <= 23; ++key)
        CopyKey(source, target, key);
    // The time stamp goes last, and its status is the only one the caller gets.
    return target->SetType64(kTimeStamp, source->Get64(kTimeStamp));
}

int RynDataMedia::Copy(RynData* source, RynData* target)
{
    // A null pointer or an object of another type gives null here, so the copy is refused before
    // even the base part is touched.
    auto* from = dynamic_cast<RynDataMedia*>(source);
    auto* to = dynamic_cast<RynDataMedia*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // Takes every payload field at once, including keys 21 and 22, which CopyKey refuses.
    if (from != to)
        *to->m_payload = *from->m_payload;
    return kRynOk;
}

bool IsDnxProfileFourcc(uint32_t code)
{
    // The digit sits in the low byte, so each family is one unbroken range: 0x464B4E31 is 'FKN1'
    // and 0x464B4E39 is 'FKN9', while 'FKN0' ends in 0x30 and fails.
    return (code >= 0x464B4E31 && code <= 0x464B4E39) || (code >= 0x464B4831 && code <= 0x464B4839);
}
