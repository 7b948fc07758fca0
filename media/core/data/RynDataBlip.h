// The audio of one frame period: sample bytes (aligned to 4,096), their
// audio format, the frame rate they belong to and the frame's number.
// Unlike a video image, Restamp releases the sample memory.
#pragma once

#include "media/core/RynData.h"

class RynDataBlip : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kSampleAddress = 1,   // query only, 0 while empty
        kSampleBytes = 2,     // used size; resizes, at most 256 MiB
        kFrameNumber = 3,
        kAudioFormat = 4,     // audio base
        kFrameRate = 5,       // time base
        // Fields of the audio format:
        kSampleRate = 6,
        kBytesPerSample = 7,
        kChannels = 8,        // at most 16
        kBigEndian = 9,
        kFloat = 10,
        kInterleaved = 11,
    };

    static constexpr int64_t kMaxBytes = 268435456;   // as a video image's pixels

    RynDataBlip();
    RynDataBlip(const RynDataBlip&) = delete;
    RynDataBlip& operator=(const RynDataBlip&) = delete;
    ~RynDataBlip() override;

    int SetTypeAudioBase(int key, ZAVAudioBase value) override;
    int SetTypeTimeBase(int key, ZAVTimeBase value) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypeAudioBase(int key, ZAVAudioBase* value) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int QueryType64(int key, int64_t* value) override;
    int CopyKey(RynData* source, RynData* target, int key) override;
    int CopyKeys(RynData* source, RynData* target) override;
    void CopyMainKey(RynData* source, RynData* target) override;
    int Restamp() override;
    int Copy(RynData* source, RynData* target) override;

    // Kept for the object layout plug-ins see; does nothing.
    virtual void ReservedC(int64_t unused);

private:
    struct Payload;
    Payload* m_payload;
};
