// An edit request for tape editing: what kind of edit, between which time
// codes, on which tracks, with how much preroll. Keys go through SetType64/
// QueryType64 unless their comment says otherwise.
#pragma once

#include "media/core/RynData.h"

class RynDataEdit : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kPreroll = 1,        // seconds (5; negative stored as 0)
        kFlag2 = 2,
        kEditType = 3,       // EditType, 0..5
        kFlag4 = 4,          // (true) which of the deck's two edit-start commands
        kRateId = 5,         // frame-rate identifier 0..19 (other values: 0 stored, answer 8)
        kFlag6 = 6,
        kFlag7 = 7,
        kName1 = 8,          // SetTypePath/QueryTypePath
        kName2 = 9,          // SetTypePath/QueryTypePath
        kTimingOffset = 10,  // frames, a real number (5.0; SetTypeDouble/QueryTypeDouble,
                             // or truncated toward zero through the 64-bit operations)
        kFlag11 = 11,
        kFlag12 = 12,
        kTrackCount = 13,    // number of track bits (query only)
        kTrackBit = 14,      // by index (SetType64N/QueryType64N; at most 1,024 tracks)
        kRecordIn = 15,      // time-code frame count
        kRecordOut = 16,     // time-code frame count
        kValue17 = 17,
        kTracks = 18,        // bit 0 video, bits 1-8 audio 1-8; negative stored as 0
        kFlag19 = 19,
        kRate = 20,          // frame rate of kRateId (QueryTypeTimeBase only)
    };
    enum EditType : int64_t {
        kUndefined = 0,
        kPrintToTape = 1,
        kInsertEdit = 2,
        kExtractFromTape = 3,
        kCaptureFromTape = 4,
        kCaptureFromDeck = 5,
    };

    static constexpr unsigned kMaxTracks = 1024;

    RynDataEdit();
    RynDataEdit(const RynDataEdit& other);
    RynDataEdit& operator=(const RynDataEdit& other);
    ~RynDataEdit() override;

    int SetTypePath(int key, const RynPath* value) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int QueryTypePath(int key, RynPath* value) override;
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int QueryType64(int key, int64_t* value) override;
    int QueryTypeDouble(int key, double* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Key 10 only, else 3.
    virtual int SetTypeDouble(int key, double value);

private:
    struct Payload;
    Payload* m_payload;
};
