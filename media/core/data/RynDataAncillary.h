// The ancillary data of one frame period beside its image and audio: the
// CEA-608 caption bytes of both fields, one ancillary packet's bytes (such
// as a CEA-708 caption packet), the frame's time code and a set of values,
// all through SetType64/QueryType64. Restamp releases the packet memory.
#pragma once

#include "captions/CaptionData.h"
#include "media/core/RynData.h"

class RynDataAncillary : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kValue1 = 1,
        kValue2 = 2,
        kValue3 = 3,
        kValue4 = 4,
        kValue5 = 5,
        kValue6 = 6,
        kHasData = 7,        // the object holds data
        kCaptionBytes = 8,   // bits 0-7, 8-15 field 1's first and second byte, 16-23, 24-31 field 2's
        kPacketAddress = 9,  // query only, 0 while empty
        kPacketBytes = 10,   // used size, at most 16,384
        kTimeCode = 11,      // frame count
        kDropFrame = 12,
    };

    static constexpr int64_t kMaxPacketBytes = 16384;

    RynDataAncillary();
    RynDataAncillary(const RynDataAncillary& other);
    RynDataAncillary& operator=(const RynDataAncillary&) = delete;
    ~RynDataAncillary() override;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int CopyKey(RynData* source, RynData* target, int key) override;
    // Keys 1 to 12; the time stamp stays.
    int CopyKeys(RynData* source, RynData* target) override;
    int Restamp() override;
    int Copy(RynData* source, RynData* target) override;

    // Stores the caption record unchanged, the extra pair included.
    virtual void SetCaptionData(const CaptionData& data);
    virtual void GetCaptionData(CaptionData* out);

private:
    struct Payload;
    Payload* m_payload;
};
