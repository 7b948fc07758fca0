// What a piece of media contains as a whole: raster, pixel aspect, video and
// audio formats, row pitch, frame count and rate, field mode, start time
// code, creation time, drop frame and the metadata texts. Parsers fill it on
// open, writers take it before they create a file, the clip merges the video
// and audio parsers' answers into one.
//
// Keys: 0 time stamp; 1 raster (rect); 2 video code; 3 row bytes; 4 audio
// code; 5 frame count; 6 frame rate (time base); 7 audio format (audio base);
// 8 pixel aspect (rect: right numerator, bottom denominator); 9 field mode
// (0, 1 lower first, 2 upper first); 10 first time code; 11 metadata;
// 12 creation time (s since 1970); 13 width; 14 height; 15 audio sample rate;
// 16 flag; 17 audio samples in the file; 18, 19 values; 20 has captions;
// 21 drop frame; 22 rate multiplier; 23 codec profile code.
#pragma once

#include "media/core/RynData.h"
#include "media/core/RynFourcc.h"
#include "media/core/data/RynMetadata.h"

class RynDataMedia : public RynData {
public:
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
