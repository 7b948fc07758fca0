// Audio block: key table, sample buffer and copies.
#include "media/core/data/RynDataBlip.h"

#include "media/core/RynBuffer.h"

#include <cstring>

struct RynDataBlip::Payload {
    RynBuffer samples;
    ZAVAudioBase format;
    ZAVTimeBase frameRate;
    int64_t frameNumber = 0;
};

RynDataBlip::RynDataBlip() : m_payload(new Payload)
{
    SetName("RynDataBlip");
}

RynDataBlip::~RynDataBlip()
{
    delete m_payload;
}

void RynDataBlip::ReservedC(int64_t) {}

int RynDataBlip::SetTypeAudioBase(int key, ZAVAudioBase value)
{
    if (key != kAudioFormat)
        return 3;
    m_payload->format = value;
    return 0;
}

int RynDataBlip::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    if (key != kFrameRate)
        return 3;
    m_payload->frameRate = value;
    return 0;
}

int RynDataBlip::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    const uint32_t low = static_cast<uint32_t>(value);
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kSampleBytes:
        if (value < 0 || value > kMaxBytes)
            return 4;
        p.samples.Resize(static_cast<uint32_t>(value));
        return (value > 0 && !p.samples.data) ? 4 : 0;
    case kFrameNumber: p.frameNumber = value; return 0;
    case kSampleRate: p.format.SetSampleRate(static_cast<int32_t>(low)); return 0;
    case kBytesPerSample: p.format.SetBytesPerSample(static_cast<int32_t>(low)); return 0;
    case kChannels: p.format.SetChannels(static_cast<int32_t>(low > 16 ? 16 : low)); return 0;
    case kBigEndian: p.format.SetBigEndian(low != 0); return 0;
    case kFloat: p.format.SetFloat(low != 0); return 0;
    case kInterleaved: p.format.SetInterleaved(low != 0); return 0;
    default: return 3;
    }
}

int RynDataBlip::QueryTypeAudioBase(int key, ZAVAudioBase* value)
{
    if (key != kAudioFormat || !value)
        return 3;
    *value = m_payload->format;
    return 0;
}

int RynDataBlip::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kFrameRate || !value)
        return 3;
    *value = m_payload->frameRate;
    return 0;
}

int RynDataBlip::QueryType64(int key, int64_t* value)
{
    if (!value)
        return 3;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    case kSampleAddress:
        *value = (p.samples.size && p.samples.data)
                     ? static_cast<int64_t>(reinterpret_cast<uintptr_t>(p.samples.data))
                     : 0;
        return 0;
    case kSampleBytes: *value = p.samples.size; return 0;
    case kFrameNumber: *value = p.frameNumber; return 0;
    case kSampleRate: *value = static_cast<uint32_t>(p.format.GetSampleRate()); return 0;
    case kBytesPerSample: *value = static_cast<uint32_t>(p.format.GetBytesPerSample()); return 0;
    case kChannels: *value = static_cast<uint32_t>(p.format.GetChannels()); return 0;
    case kBigEndian: *value = p.format.GetBigEndian() ? 1 : 0; return 0;
    case kFloat: *value = p.format.GetFloat() ? 1 : 0; return 0;
    case kInterleaved: *value = p.format.GetInterleaved() ? 1 : 0; return 0;
    default: return 3;
    }
}

int RynDataBlip::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return 3;
    switch (key) {
    case kTimeStamp: return RynData::CopyKey(source, target, kTimeStamp);
    case kSampleAddress: {
        const int64_t n = source->Get64(kSampleBytes);
        const int status = target->SetType64(kSampleBytes, n);
        const int64_t from = source->Get64(kSampleAddress);
        const int64_t to = target->Get64(kSampleAddress);
        if (status == 0 && from && to && n > 0)
            std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(to)),
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(from)), static_cast<size_t>(n));
        return status;
    }
    case kSampleBytes:
    case kFrameNumber: return target->SetType64(key, source->Get64(key));
    case kAudioFormat: return target->SetTypeAudioBase(kAudioFormat, source->GetAudioBase(kAudioFormat));
    case kFrameRate: return target->SetTypeTimeBase(kFrameRate, source->GetTimeBase(kFrameRate));
    default: return 3;   // 6 to 11 travel with key 4
    }
}

int RynDataBlip::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return 3;
    for (int key = 1; key <= 11; ++key)
        CopyKey(source, target, key);
    return target->SetType64(kTimeStamp, source->Get64(kTimeStamp));
}

void RynDataBlip::CopyMainKey(RynData* source, RynData* target)
{
    CopyKey(source, target, kFrameNumber);
}

int RynDataBlip::Restamp()
{
    RynData::Restamp();
    delete m_payload;
    m_payload = new Payload;
    return 0;
}

int RynDataBlip::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataBlip*>(source);
    auto* to = dynamic_cast<RynDataBlip*>(target);
    if (!from || !to)
        return 3;
    RynData::Copy(source, target);
    if (from == to)
        return 0;
    const Payload& s = *from->m_payload;
    Payload& t = *to->m_payload;
    t.samples.Reallocate(s.samples.size);
    int status = 0;
    if (s.samples.size) {
        if (t.samples.data && s.samples.data)
            std::memcpy(t.samples.data, s.samples.data, s.samples.size);
        else
            status = 4;
    }
    t.format = s.format;
    t.frameRate = s.frameRate;
    t.frameNumber = s.frameNumber;
    return status;
}
