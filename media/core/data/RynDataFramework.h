// The viewer's playback and preview options, changed one key at a time and
// handed to the capture or playback engine.
//
// Keys (SetType64/QueryType64; flags read back 0 or 1):
//   1 flag (false)   2 flag   3 value (reads back 1 when not 0)
//   4 frame time scale, 5 frame duration and 15 audio rate of the frame rate
//   6 frame rate (SetTypeTimeBase/QueryTypeTimeBase only)
//   7, 8 flags       9 desktop display   10 preview rate   11, 12 flags
//  13 caption display   14 captions on the desktop preview   16 flag
//  17 loop playback (32-bit, signed)   18 marked in, 19 marked out,
//  20 media in, 21 media out (frames, -1 not set)   22 flag (false)
//  23, 24, 25 values (unsigned 32-bit)
// Flags are true by default unless noted. The copies leave the time stamp.
#pragma once

#include "media/core/RynData.h"

class RynDataFramework : public RynData {
public:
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
