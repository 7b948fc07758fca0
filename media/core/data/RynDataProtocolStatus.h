// What a deck protocol reports: status texts, the deck's frame rate and two
// state values.
#pragma once

#include "media/core/RynData.h"

#include <vector>

class RynDataProtocolStatus : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kDeckRate = 1,    // SetTimeBase/QueryTypeTimeBase
        kText = 2,        // status texts by index (an index beyond the list answers 18)
        kTextCount = 3,   // setting it empties the list and sizes it, at most 1,024
        kState4 = 4,
        kState5 = 5,
    };

    static constexpr unsigned kMaxRows = 1024;

    RynDataProtocolStatus();
    RynDataProtocolStatus(const RynDataProtocolStatus&) = delete;
    RynDataProtocolStatus& operator=(const RynDataProtocolStatus&) = delete;
    ~RynDataProtocolStatus() override;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int SetTypePathN(int key, const RynPath* value, unsigned index) override;
    int QueryTypePathN(int key, RynPath* value, unsigned index) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Key 1 only, else 3.
    virtual int SetTimeBase(int key, ZAVTimeBase value);

private:
    struct Payload {
        ZAVTimeBase deckRate;
        std::vector<RynPath> texts;
        int64_t value4 = 0;
        int64_t value5 = 0;
    };
    Payload* m_payload;
};
