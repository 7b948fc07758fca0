// What a piece of media contains as a whole: raster, pixel aspect, video and
// audio formats, row pitch, frame count and rate, field mode, start time
// code, creation time, drop frame and the metadata texts. Parsers fill it on
// open, writers take it before they create a file, the clip merges the video
// and audio parsers' answers into one.
#pragma once

#include "media/core/RynData.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynMetadata.h"

class RynDataMedia : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kRaster = 1,          // rect
        kVideoCode = 2,       // four-character code
        kRowBytes = 3,
        kAudioCode = 4,       // four-character code
        kFrameCount = 5,
        kFrameRate = 6,       // time base
        kAudioFormat = 7,     // audio base
        kPixelAspect = 8,     // rect: right numerator, bottom denominator
        kFieldMode = 9,       // 0, 1 lower first, 2 upper first
        kFirstTimeCode = 10,  // frame count
        kMetadata = 11,       // metadata
        kCreationTime = 12,   // s since 1970
        kWidth = 13,
        kHeight = 14,
        kSampleRate = 15,     // of the audio format
        kFlag16 = 16,
        kAudioSamples = 17,   // audio samples in the file
        kValue18 = 18,
        kValue19 = 19,
        kHasCaptions = 20,
        kDropFrame = 21,
        kRateMultiplier = 22,
        kProfileCode = 23,    // codec profile, a four-character code
    };

    RynDataMedia();
    RynDataMedia(const RynDataMedia& other);
    RynDataMedia& operator=(const RynDataMedia& other);
    ~RynDataMedia() override;

    int SetTypeMetadata(int key, const RynMetadata* value) override;
    int SetTypeRect(int key, RynRect value) override;
    int SetTypeAudioBase(int key, ZAVAudioBase value) override;
    int SetTypeTimeBase(int key, ZAVTimeBase value) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypeMetadata(int key, RynMetadata* value) override;
    int QueryTypeAudioBase(int key, ZAVAudioBase* value) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int QueryTypeRect(int key, RynRect* value) override;
    int QueryType64(int key, int64_t* value) override;
    int CopyKey(RynData* source, RynData* target, int key) override;
    int CopyKeys(RynData* source, RynData* target) override;
    int Copy(RynData* source, RynData* target) override;

    // Frees the payload and makes a new one with every default.
    void Reinit();

private:
    struct Payload;
    Payload* m_payload;
};

// True for the DNxHD profile codes 'FKN1'..'FKN9' and 'FKH1'..'FKH9'; the
// recorder keeps such a code in key 23 and writes 'AVdn' into key 2.
bool IsDnxProfileFourcc(uint32_t code);
