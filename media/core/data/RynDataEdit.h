// An edit request for tape editing: what kind of edit, between which time
// codes, on which tracks, with how much preroll.
//
// Keys (SetType64/QueryType64 unless noted):
//   1 preroll in seconds (5; negative stored as 0)
//   2 flag              3 edit type 0..5 (0 "Undefined", 1 "Print To Tape",
//                          2 "Insert Edit", 3 "Extract From Tape", 4 "Capture From Tape")
//   4 flag (true)       5 frame-rate identifier 0..19 (other values: 0 stored, answer 8)
//   6, 7 flags          8, 9 names (SetTypePath/QueryTypePath)
//  10 timing offset in frames, a real number (5.0; SetTypeDouble/QueryTypeDouble,
//     or as an integer through the 64-bit operations, truncated toward zero)
//  11, 12 flags        13 number of track bits (query only)
//  14 track bits by index (SetType64N/QueryType64N; at most 1,024 tracks)
//  15 record in, 16 record out (time-code frame counts), 17 value,
//  18 track selection (bit 0 video, bits 1-8 audio 1-8): negative stored as 0
//  19 flag             20 frame rate of key 5 (QueryTypeTimeBase only)
#pragma once

#include "media/core/RynData.h"

class RynDataEdit : public RynData {
public:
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
