// A clip as the user set it up: its path, the parser preferences, which
// streams are used, and values that override what the media says.
//
// The frame rate and pixel aspect are set through the pointer forms below;
// the by-value forms every data object has answer 3 for this class.
#pragma once

#include "media/core/RynData.h"

class RynDataClip : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kFrameDigits = 1,          // digits of the frame number in still-sequence file names
        kVideoUsed = 2,
        kAudioUsed = 3,
        kAncillaryUsed = 4,
        kPath = 5,                 // path
        kPreferredParser = 6,      // by row: the parser's type name
        kPreferredExtension = 7,   // by row: the file extension it is preferred for
        kPreferenceRows = 8,       // setting it resizes
        kOverrides = 9,            // Override bits
        kBottomUp = 10,
        kFrameRate = 11,           // time base
        kFieldMode = 12,
        kPixelAspect = 13,         // rect
    };
    // Bits of kOverrides: which of the clip's values replace the file's.
    enum Override : int64_t {
        kOverrideBottomUp = 1,
        kOverrideFrameRate = 2,
        kOverrideFieldMode = 4,
        kOverridePixelAspect = 8,
    };

    static constexpr unsigned kMaxRows = 1024;

    RynDataClip();
    RynDataClip(const RynDataClip&) = delete;
    RynDataClip& operator=(const RynDataClip&) = delete;
    ~RynDataClip() override;

    using RynData::SetTypeRect;
    using RynData::SetTypeTimeBase;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int SetTypePath(int key, const RynPath* value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int QueryTypeRect(int key, RynRect* value) override;
    int CopyKey(RynData* source, RynData* target, int key) override;
    int CopyKeys(RynData* source, RynData* target) override;
    int Copy(RynData* source, RynData* target) override;

    // Key 13 only, else 3.
    virtual int SetTypeRect(int key, const RynRect* value);
    // Key 11 only, else 3.
    virtual int SetTypeTimeBase(int key, const ZAVTimeBase* value);

    // Frees the payload and makes a new one with every default.
    void Reinit();

private:
    struct Payload;
    Payload* m_payload;
};
