// What an engine reports to the viewer: dropped frames, coding errors, the
// current position, the engine state and a format-change flag, all through
// SetType64/QueryType64. The viewer clears a counter or flag once it has
// reported it. 32-bit values and flags read back zero-extended. SetType64
// answers 15 when the value did not change.
#pragma once

#include "media/core/RynData.h"

class RynDataFrameworkStatus : public RynData {
public:
    enum Key : int {
        kValue0 = 0,          // a status value: this class has no time-stamp key
        kDroppedFrames = 1,
        kCodingErrors = 2,
        kValue3 = 3,
        kValue4 = 4,
        kValue5 = 5,
        kValue6 = 6,
        kValue7 = 7,
        kPosition = 8,        // current position in frames
        kEngineState = 9,     // (1) 32-bit
        kFlag10 = 10,
        kValue11 = 11,        // 32-bit
        kValue12 = 12,        // 32-bit
        kValue13 = 13,        // 32-bit
        kValue15 = 15,        // (-1)
        kFormatChanged = 16,  // the input video format changed
    };

    // Values of kEngineState: the viewer treats kStarted and kRunning as a
    // running engine.
    enum EngineState : int64_t {
        kIdle = 1,
        kStarted = 2,
        kOpened = 3,          // capture: open, not capturing
        kRunning = 4,         // capturing or playing
    };

    RynDataFrameworkStatus();

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    // Every status value back to its default; the time stamp stays.
    int Restamp() override;
    int Copy(RynData* source, RynData* target) override;

private:
    int64_t m_values[17] = {};   // by key; 14 unused
};
