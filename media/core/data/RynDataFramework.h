// The viewer's playback and preview options, changed one key at a time and
// handed to the capture or playback engine, all through SetType64/
// QueryType64 but the frame rate. Flags read back 0 or 1 and are true by
// default unless noted. The copies leave the time stamp.
#pragma once

#include "media/core/RynData.h"

class RynDataFramework : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kFlag1 = 1,             // (false)
        kFlag2 = 2,
        kValue3 = 3,            // reads back 1 when not 0
        kTimeScale = 4,         // of the frame rate
        kFrameDuration = 5,     // of the frame rate
        kFrameRate = 6,         // SetTypeTimeBase/QueryTypeTimeBase only
        kVideoOn = 7,
        kAudioOn = 8,
        kDesktopDisplay = 9,
        kPreviewRate = 10,
        kFlag11 = 11,
        kFlag12 = 12,
        kCaptionDisplay = 13,
        kDesktopCaptions = 14,  // captions on the desktop preview
        kAudioRate = 15,        // of the frame rate
        kFlag16 = 16,
        kLoop = 17,             // loop playback (32-bit, signed)
        kMarkIn = 18,           // frames, -1 not set
        kMarkOut = 19,          // frames, -1 not set
        kMediaIn = 20,          // frames, -1 not set
        kMediaOut = 21,         // frames, -1 not set
        kFlag22 = 22,           // (false)
        kValue23 = 23,          // unsigned 32-bit
        kOptionKind = 24,       // unsigned 32-bit
        kOptionValue = 25,      // unsigned 32-bit
    };

    RynDataFramework();

    int Set(RynData* other) override;
    int SetTypeTimeBase(int key, ZAVTimeBase value) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

private:
    ZAVTimeBase m_rate;           // keys 4, 5, 6, 15
    int64_t m_values[26] = {};    // other keys, narrowed as they are kept
};
