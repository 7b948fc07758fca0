// How a deck protocol is to run: the deck's frame rate (as the protocol
// found it), whether to ask the deck for it, the video frame rate the deck
// follows, and flags. The by-value SetTypeTimeBase every data object has
// answers 3 here.
#pragma once

#include "media/core/RynData.h"

class RynDataProtocolSetting : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kDeckRate = 1,    // SetTimeBase/QueryTypeTimeBase
        kDeckFlag = 2,    // flag from the deck
        kAskDeck = 3,     // ask the deck for its rate
        kVideoRate = 4,   // as kDeckRate
        kValue5 = 5,      // (2)
        kValue6 = 6,
    };

    RynDataProtocolSetting();
    RynDataProtocolSetting(const RynDataProtocolSetting&) = delete;
    RynDataProtocolSetting& operator=(const RynDataProtocolSetting&) = delete;
    ~RynDataProtocolSetting() override;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int Copy(RynData* source, RynData* target) override;

    // Keys 1 and 4, else 3.
    virtual int SetTimeBase(int key, ZAVTimeBase value);

private:
    struct Payload {
        ZAVTimeBase deckRate;
        bool fromDeck = false;
        bool askDeck = false;
        ZAVTimeBase videoRate;
        int32_t value5 = 2;
        int32_t value6 = 0;
    };
    Payload* m_payload;
};
