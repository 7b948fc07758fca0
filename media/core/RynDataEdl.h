// A whole edit decision list or batch list: up to 1,024 events (one row per
// edit or clip) and up to 1,024 name/value text pairs. The key names the
// column and the index the row.
#pragma once

#include "media/core/RynData.h"
#include "media/core/cmdEntry.h"

#include <utility>
#include <vector>

class RynDataEdl : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kDropFrame = 1,
        kEvents = 2,        // number of events
        // By event (texts through SetTypePathN/QueryTypePathN):
        kEventNumber = 3,
        kClipName = 4,
        kDescription = 5,
        kComments = 6,
        kTake = 7,
        kScene = 8,
        kReel = 9,
        kRecordIn = 10,
        kRecordOut = 11,
        kDuration = 12,
        kTracks = 13,       // track flags (SetType64N/QueryType64N)
        kSourceIn = 14,
        kSourceOut = 15,
        kRateCode = 16,     // 0..19 (SetType64N/QueryType64N)
        kText17 = 17,
        kText18 = 18,
        kIncomplete = 19,   // flag (SetType64N/QueryType64N)
        kPairs = 20,        // number of name/value pairs
        kPairName = 21,     // by pair
        kPairValue = 22,    // by pair
    };

    static constexpr unsigned kMaxRows = 1024;

    struct Payload {
        int64_t dropFrame = 0;   // key 1
        std::vector<cmdEntry> events;
        std::vector<std::pair<RynPath, RynPath>> pairs;   // keys 21 and 22
    };

    RynDataEdl();
    RynDataEdl(const RynDataEdl&) = delete;
    RynDataEdl& operator=(const RynDataEdl& other);
    ~RynDataEdl() override;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int SetType64N(int key, int64_t value, unsigned index) override;
    int QueryType64N(int key, int64_t* value, unsigned index) override;
    int Copy(RynData* source, RynData* target) override;

    virtual void Init();
    virtual int EnsureRow(int key, unsigned index);
    virtual int CheckRow(int key, unsigned index);

private:
    RynPath* TextField(int key, unsigned index);

    Payload* m_payload;
};
