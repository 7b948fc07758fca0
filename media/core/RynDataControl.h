// The framework's command record: a command code (0 to 42) and its
// arguments, handed to a module's Write or Set; a module that answers with a
// value (a position, a size) writes it back into the same object. The object
// only stores and bounds values; each receiver decides what a code means.
#pragma once

#include "media/core/RynData.h"

class RynDataControl : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kCommand = 1,        // Command, 0..42 (43 or more: 0 stored, answer 8)
        kArgument = 2,       // position, offset, frame count or answered value
        kArgument2 = 3,      // length or sub-command
        kSpeed = 4,          // percent of normal play (100)
        kTimeBase = 5,       // of the positions (SetTimeBase/QueryTypeTimeBase)
        kMode = 6,           // clamped to 0..6
        kPath = 7,           // SetTypePath/QueryTypePath
        kArgument8 = 8,
        kArgument32 = 9,     // 32-bit
        kArgument10 = 10,    // (-1)
        kArgumentU32 = 11,   // 32-bit unsigned
        kArgument12 = 12,
        kArgument13 = 13,    // (-1)
    };

    static constexpr int64_t kMaxCommand = 42;

    // Command codes (key 1) that the modules of this system act on. Which
    // keys each receiver reads and writes is the receiver's own.
    enum Command : int64_t {
        kNone = 0,
        kSeekFromStart = 1,     // file: key 2 bytes from the start; engines, decks: go to key 2
        kSeekFromCurrent = 2,   // file: key 2 bytes on; playback: step key 2 frames
        kSeekFromEnd = 3,       // file: key 2 bytes from the end
        kTell = 4,              // file: position into key 2; decks: the position
        kSize = 5,              // file: size into key 2
        kStatus = 6,            // decks: the deck's status (Read)
        kPlay = 7,              // at the speed in key 4, also reading key 8
        kLoopPlay = 8,
        kChangeSpeed = 10,      // to key 4
        kStill = 11,            // playback: stop; decks: still; devices: pause the ring
        kStop = 12,             // capture: stop and reset its counters
        kStart = 13,            // capture: start; decks: record
        kEditStart = 14,        // decks: start the edit request's edit
        kEditEnd = 15,          // decks: end it
        kEject = 16,            // decks
        kRewind = 17,           // decks: ten times play speed backwards
        kFastForward = 18,      // decks: ten times play speed forwards
        kStep = 19,             // decks: by key 2 frames
        kShuttle = 20,          // decks: at key 4 percent of play speed
        kWaitVertical = 21,     // devices: wait for the next output vertical interval
        kResumePolling = 22,    // decks: status polling on again
        kPausePolling = 23,     // decks: status polling held
        kCueOutput = 26,        // decks: cue for output (the time-code type)
        kResumeRing = 28,       // devices
        kPauseRing = 29,        // devices
        kRingCommand6 = 30,     // devices: the ring's command 6
        kWaitVertical2 = 31,    // devices: on the second auxiliary channel
        kStartEdit = 32,        // edit engine: key 11 the callback, key 12 its context
        kStopEdit = 33,         // edit engine
        kConfigure = 34,        // devices: configure the channel
        kRingCommand15 = 35,    // devices: the ring's command 15
        kCancelEdit = 36,       // edit engine
        kClearLineText = 37,    // edit engine
        kSetLength = 38,        // file: logical length from key 2
        kConfigureDepth2 = 39,  // devices: configure with a ring of 2
        kConfigureDepth3 = 40,  // devices: configure with a ring of 3
        kConfigureDepth = 41,   // devices: configure with the record's ring depth
        kWaitVertical3 = 42,    // devices: on the third auxiliary channel
    };

    struct Payload {
        int64_t command = 0;    // key 1
        int64_t arg1 = 0;       // key 2
        int64_t arg2 = 0;       // key 3
        int64_t speed = 100;    // key 4, percent of normal play
        ZAVTimeBase timeBase;   // key 5
        int32_t mode = 0;       // key 6, 0..6
        RynPath path;           // key 7
        int32_t arg32 = 0;      // key 9
        int64_t arg10 = -1;     // key 10
        uint32_t argU32 = 0;    // key 11
        int64_t arg12 = 0;      // key 12
        int64_t arg8 = 0;       // key 8
        int64_t arg13 = -1;     // key 13
    };

    RynDataControl();
    RynDataControl(int key, int64_t value);
    RynDataControl(int key1, int64_t value1, int key2, int64_t value2);
    RynDataControl(const RynDataControl&) = delete;
    RynDataControl& operator=(const RynDataControl&) = delete;
    ~RynDataControl() override;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int SetTypePath(int key, const RynPath* value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int Copy(RynData* source, RynData* target) override;

    virtual void Init();
    // The time base is set only here; SetTypeTimeBase answers 3.
    virtual int SetTimeBase(int key, const ZAVTimeBase* value);
    virtual int QueryValue64(int key, int64_t* value);

private:
    Payload* m_payload;
};
