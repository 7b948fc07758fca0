// One video image travelling between modules: pixel memory (aligned to
// 4,096 bytes), pixel format, raster and row pitch, the frame's number,
// rate, field mode, time code, capture time, and a small attachment buffer.
// Fillers keep the object between frames: Restamp resets every key but
// keeps the memory, so the steady state allocates nothing per frame.
//
// Keys (SetType64/QueryType64 unless noted):
//   0 time stamp          1 width                2 height (ancillary lines included)
//   3 image rect (rect)   4 pixel format code    5 row bytes
//   6 frame number        7 bottom-up flag       8 pixel address + offset (query only)
//   9 frame rate (time base)                     10 pixel bytes used (resizes, offset to 0)
//  11 field mode 0/1/2   12 time code (frames)   13, 14 carried values
//  15 attachment bytes used (resizes)            16 attachment address (query only)
//  17 pixel aspect (rect: right numerator, bottom denominator)
//  18 capture time (us)  19 ancillary lines      20 drop-frame flag
//  21 pixel address without offset (query only)  22 buffer offset
//  23 pixel capacity (query only)                24 processing level
//  25 rate multiplier    26 carried value
// Addresses are 0 while the used size is 0 or the memory could not be had.
#pragma once

#include "media/core/RynData.h"

class RynDataVideoImage : public RynData {
public:
    static constexpr int64_t kMaxPixelBytes = 268435456;    // 256 MiB
    static constexpr int64_t kMaxAttachmentBytes = 1048576; // 1 MiB

    RynDataVideoImage();
    RynDataVideoImage(const RynDataVideoImage&) = delete;
    RynDataVideoImage& operator=(const RynDataVideoImage&) = delete;
    ~RynDataVideoImage() override;

    int SetTypeRect(int key, RynRect value) override;
    int SetTypeTimeBase(int key, ZAVTimeBase value) override;
    int SetType64(int key, int64_t value) override;
    int QueryTypeTimeBase(int key, ZAVTimeBase* value) override;
    int QueryTypeRect(int key, RynRect* value) override;
    int QueryType64(int key, int64_t* value) override;
    int CopyKey(RynData* source, RynData* target, int key) override;
    int CopyKeys(RynData* source, RynData* target) override;
    void CopyMainKey(RynData* source, RynData* target) override;
    int Restamp() override;
    int Copy(RynData* source, RynData* target) override;

    // The picture's bytes from its address (key 8) on: the used size less
    // the buffer offset (a reader may leave bytes before the picture); 0
    // for an offset outside the used size.
    static int64_t BytesFromAddress(RynData* image);

private:
    struct Payload;
    void Reset();
    int CopyBytes(RynData* source, RynData* target, int sizeKey, int addressKey);

    Payload* m_payload;
};
