// Audio block: key table, sample buffer and copies.
#include "media/core/data/RynDataBlip.h"

#include "media/core/RynBuffer.h"

#include <cstring>

// Holds the audio of one frame as a heap payload of sample bytes, audio format, frame rate and
// frame number, reached through numbered keys. The format can be set whole through kAudioFormat or
// field by field through kSampleRate to kInterleaved, and both routes change the same member.
// CopyKey moves one item through the key interface, with the sample bytes travelling under
// kSampleAddress, while Copy works on the two payloads directly. Restamp replaces the payload,
// which ends the life of an address queried before.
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
        return kRynNotSupported;
    m_payload->format = value;
    return kRynOk;
}

int RynDataBlip::SetTypeTimeBase(int key, ZAVTimeBase value)
{
    if (key != kFrameRate)
        return kRynNotSupported;
    m_payload->frameRate = value;
    return kRynOk;
}

int RynDataBlip::SetType64(int key, int64_t value)
{
    Payload& p = *m_payload;
    // The format fields below use the low 32 bits only, while the byte count and frame number are
    // taken from the full value.
    const uint32_t low = static_cast<uint32_t>(value);
    switch (key) {
    case kTimeStamp: return RynData::SetType64(key, value);
    case kSampleBytes:
        // The limit is tested on the 64-bit value, before the cast to 32 bits could fold a huge
        // size into a small one. A negative size gets the same status as one that is too large.
        if (value < 0 || value > kMaxBytes)
            return kRynNoMemory;
        p.samples.Resize(static_cast<uint32_t>(value));
        return (value > 0 && !p.samples.data) ? kRynNoMemory : kRynOk;
    case kFrameNumber: p.frameNumber = value; return kRynOk;
    case kSampleRate: p.format.SetSampleRate(static_cast<int32_t>(low)); return kRynOk;
    case kBytesPerSample: p.format.SetBytesPerSample(static_cast<int32_t>(low)); return kRynOk;
    // The comparison is unsigned, so 20 is cut to 16 and so is -1, which reads as 4294967295.
    case kChannels: p.format.SetChannels(static_cast<int32_t>(low > 16 ? 16 : low)); return kRynOk;
    case kBigEndian: p.format.SetBigEndian(low != 0); return kRynOk;
    case kFloat: p.format.SetFloat(low != 0); return kRynOk;
    case kInterleaved: p.format.SetInterleaved(low != 0); return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataBlip::QueryTypeAudioBase(int key, ZAVAudioBase* value)
{
    if (key != kAudioFormat || !value)
        return kRynNotSupported;
    *value = m_payload->format;
    return kRynOk;
}

int RynDataBlip::QueryTypeTimeBase(int key, ZAVTimeBase* value)
{
    if (key != kFrameRate || !value)
        return kRynNotSupported;
    *value = m_payload->frameRate;
    return kRynOk;
}

int RynDataBlip::QueryType64(int key, int64_t* value)
{
    if (!value)
        return kRynNotSupported;
    const Payload& p = *m_payload;
    switch (key) {
    case kTimeStamp: return RynData::QueryType64(key, value);
    // Gives 0 unless there is both a used size and memory, so callers can test the address alone.
    // Setting this key is not supported, as the object owns the memory.
    case kSampleAddress:
        *value = (p.samples.size && p.samples.data)
                     ? static_cast<int64_t>(reinterpret_cast<uintptr_t>(p.samples.data))
                     : 0;
        return kRynOk;
    case kSampleBytes: *value = p.samples.size; return kRynOk;
    case kFrameNumber: *value = p.frameNumber; return kRynOk;
    // Going through uint32_t keeps the result from being negative: a stored -1 would read as
    // 4294967295.
    case kSampleRate: *value = static_cast<uint32_t>(p.format.GetSampleRate()); return kRynOk;
    case kBytesPerSample: *value = static_cast<uint32_t>(p.format.GetBytesPerSample()); return kRynOk;
    case kChannels: *value = static_cast<uint32_t>(p.format.GetChannels()); return kRynOk;
    case kBigEndian: *value = p.format.GetBigEndian() ? 1 : 0; return kRynOk;
    case kFloat: *value = p.format.GetFloat() ? 1 : 0; return kRynOk;
    case kInterleaved: *value = p.format.GetInterleaved() ? 1 : 0; return kRynOk;
    default: return kRynNotSupported;
    }
}

int RynDataBlip::CopyKey(RynData* source, RynData* target, int key)
{
    if (!source || !target)
        return kRynNotSupported;
    switch (key) {
    case kTimeStamp: return RynData::CopyKey(source, target, kTimeStamp);
    case kSampleAddress: {
        // The target takes the source's size first, and its address is read after that so it
        // points to the resized memory. The bytes are copied only when the resize succeeded and
        // both addresses are set.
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
    // Passes the six format fields in one step, which is why the single-field keys are not copied
    // on their own.
    case kAudioFormat: return target->SetTypeAudioBase(kAudioFormat, source->GetAudioBase(kAudioFormat));
    case kFrameRate: return target->SetTypeTimeBase(kFrameRate, source->GetTimeBase(kFrameRate));
    default: return kRynNotSupported;   // 6 to 11 travel with key 4
    }
}

int RynDataBlip::CopyKeys(RynData* source, RynData* target)
{
    if (!source || !target)
        return kRynNotSupported;
    // Results are not looked at here, as keys 6 to 11 report kRynNotSupported by design. Key 1
    // brings the samples and their size, and key 2 then sets the same size again.
    for (int key = 1; key <= 11; ++key)
        CopyKey(source, target, key);
    // The loop leaves out key 0, so the time stamp is passed here, and its status is the one
    // returned.
    return target->SetType64(kTimeStamp, source->Get64(kTimeStamp));
}

void RynDataBlip::CopyMainKey(RynData* source, RynData* target)
{
    // Only the frame number counts as the main key; samples, format and time stamp of the target
    // stay as they are.
    CopyKey(source, target, kFrameNumber);
}

int RynDataBlip::Restamp()
{
    RynData::Restamp();
    delete m_payload;
    // Format, frame rate and frame number go back to their initial values along with the samples.
    m_payload = new Payload;
    return kRynOk;
}

int RynDataBlip::Copy(RynData* source, RynData* target)
{
    auto* from = dynamic_cast<RynDataBlip*>(source);
    auto* to = dynamic_cast<RynDataBlip*>(target);
    if (!from || !to)
        return kRynNotSupported;
    RynData::Copy(source, target);
    // With one object on both sides, the reallocation below would act on the very buffer that is
    // to be read.
    if (from == to)
        return kRynOk;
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
