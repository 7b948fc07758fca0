// A data object that points at bytes somebody else owns: how a module hands
// a block of bytes, or a text, to another module's Read or Write.
#pragma once

#include "media/core/RynData.h"

class RynDataBuffer : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kFill = 1,          // set only
        kData = 2,          // data pointer
        kSize = 3,
        kTransferred = 4,   // bytes transferred
    };

    struct Payload {
        uint8_t* data = nullptr;
        int64_t size = 0;
        int64_t transferred = 0;
    };

    RynDataBuffer();
    RynDataBuffer(const RynDataBuffer&) = delete;
    RynDataBuffer& operator=(const RynDataBuffer&) = delete;
    ~RynDataBuffer() override;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    virtual void Init();

    uint8_t* GetData() const { return m_payload->data; }
    int64_t GetSize() const { return m_payload->size; }
    int64_t GetTransferred() const { return m_payload->transferred; }

private:
    Payload* m_payload;
};
