// How a device module reports its current frame stamp (key 1, unsigned) and
// a small transfer-state code (key 2, 0 to 3) to the playback engine.
#pragma once

#include "media/core/RynData.h"

class RynDataStamp : public RynData {
public:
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
