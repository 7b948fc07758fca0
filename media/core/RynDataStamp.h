// How a device module reports its current frame stamp and a small
// transfer-state code to the playback engine.
#pragma once

#include "media/core/RynData.h"

class RynDataStamp : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kStamp = 1,   // unsigned
        kState = 2,   // 0 to 3
    };

    struct Payload {
        uint32_t stamp = 0;
        int32_t state = 0;
    };

    RynDataStamp();
    RynDataStamp(const RynDataStamp&) = delete;
    RynDataStamp& operator=(const RynDataStamp&) = delete;
    ~RynDataStamp() override;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    virtual void Init();

private:
    Payload* m_payload;
};
