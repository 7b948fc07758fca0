// Which card to open and how, its video and pixel formats, its state and
// its frame-ring counters, exchanged between the engines and the device
// module, all through SetType64/QueryType64. 32-bit fields keep the low
// 32 bits; the counters, the signature and keys 20 and 21 read back
// zero-extended, the other 32-bit keys sign-extended.
#pragma once

#include "media/core/RynData.h"

class RynDataDevice : public RynData {
public:
    enum Key : int {
        kTimeStamp = 0,
        kBoardIndex = 1,          // -1 by default
        kOpenMode = 2,
        kSignature = 3,           // application signature code
        kDirection = 4,           // Direction
        kTransfer = 5,            // transfer flags
        kPixelFormat = 6,         // index 0..36 (outside: 0 stored, answer 8)
        kVideoFormat = 7,         // index 0..77 (outside: 0 stored, answer 8)
        kFramesProcessed = 8,
        kFramesDropped = 9,
        kFramesWaiting = 10,
        kRingFrames = 11,         // frames in the ring
        kProgressiveOff = 12,
        kTestPattern = 13,        // test-pattern format 0..3
        kStoredVideoFormat = 14,
        kDefaultDevice = 15,
        kLevelKind = 16,          // level kind of the video format
        kVancMode = 17,           // flag
        kCaptions = 18,           // flag (true)
        kRasterVariant = 19,
        kRingDepth = 20,          // (8)
        kRateMultiplier = 21,
    };
    enum Direction : int64_t {
        kNoDirection = 0,
        kOutput = 1,
        kInput = 2,   // capture
    };

    static constexpr int64_t kMaxPixelFormat = 36;
    static constexpr int64_t kMaxVideoFormat = 77;

    RynDataDevice();
    RynDataDevice(const RynDataDevice&) = delete;
    RynDataDevice& operator=(const RynDataDevice&) = delete;
    ~RynDataDevice() override;

    int SetType64(int key, int64_t value) override;
    int QueryType64(int key, int64_t* value) override;
    int Copy(RynData* source, RynData* target) override;

    // The frame rate of the video format of key 7.
    virtual void GetVideoFormatTimeBase(ZAVTimeBase* out);

    // Type name and every default.
    void Init();

private:
    struct Payload;
    Payload* m_payload;
};
