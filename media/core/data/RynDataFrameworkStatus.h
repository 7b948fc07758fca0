// What an engine reports to the viewer: dropped frames, coding errors, the
// current position, the engine state and a format-change flag. The viewer
// clears a counter or flag once it has reported it.
//
// Keys (SetType64/QueryType64): 0 status value (this class has no time-stamp
// key); 1 dropped frames; 2 coding errors; 3 to 7 status values; 8 current
// position in frames; 9 engine state (1; 2 and 4 mean running, 32-bit);
// 10 flag; 11 to 13 status values (32-bit); 15 status value (-1); 16 the
// input video format changed. 32-bit values and flags read back
// zero-extended. SetType64 answers 15 when the value did not change.
#pragma once

#include "media/core/RynData.h"

class RynDataFrameworkStatus : public RynData {
public:
    RynDataFrameworkStatus();

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    // Every status value back to its default; the time stamp stays.
    int Restamp() override;
    int Copy(RynData* source, RynData* target) override;

private:
    int64_t m_values[17] = {};   // by key; 14 unused
};
