// One video image travelling between modules: pixel memory (aligned to
// 4,096 bytes), pixel format, raster and row pitch, the frame's number,
// rate, field mode, time code, capture time, and a small attachment buffer.
// Fillers keep the object between frames: Restamp resets every key but
// keeps the memory, so the steady state allocates nothing per frame.
// Keys go through SetType64/QueryType64 unless their comment says otherwise.
// Addresses are 0 while the used size is 0 or the memory could not be had.
#pragma once

#include "media/core/RynData.h"

class RynBuffer;

class RynDataVideoImage : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kWidth = 1,
        kHeight = 2,             // ancillary lines included
        kImageRect = 3,          // rect
        kPixelFormat = 4,        // four-character code
        kRowBytes = 5,
        kFrameNumber = 6,
        kBottomUp = 7,           // flag
        kPixelAddress = 8,       // buffer address + offset (query only)
        kFrameRate = 9,          // time base
        kPixelBytes = 10,        // used size; resizes, offset back to 0
        kFieldMode = 11,         // 0 progressive, 1 lower first, 2 upper first
        kTimeCode = 12,          // frame count
        kValue13 = 13,           // carried unchanged
        kValue14 = 14,           // carried unchanged
        kAttachmentBytes = 15,   // used size; resizes
        kAttachmentAddress = 16, // query only
        kPixelAspect = 17,       // rect: right numerator, bottom denominator
        kCaptureTime = 18,       // us
        kAncillaryLines = 19,
        kDropFrame = 20,         // flag
        kBufferAddress = 21,     // pixel address without the offset (query only)
        kBufferOffset = 22,
        kPixelCapacity = 23,     // query only
        kProcessingLevel = 24,
        kRateMultiplier = 25,
        kValue26 = 26,           // carried unchanged
    };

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

    // Exchanges the picture's pixel memory with `pixels` (no bytes copied):
    // the picture then holds what `pixels` held, its used size included,
    // from offset 0. For a node that keeps the pictures it is given.
    void SwapPixels(RynBuffer& pixels);

private:
    struct Payload;
    void Reset();
    int CopyBytes(RynData* source, RynData* target, int sizeKey, int addressKey);

    Payload* m_payload;
};
