// Which card to open and how, its video and pixel formats, its state and
// its frame-ring counters, exchanged between the engines and the device
// module.
//
// Keys (SetType64/QueryType64; 32-bit fields keep the low 32 bits):
//   1 board index (-1)            2 open mode                  3 application signature code
//   4 direction (1 capture, 2 playout)                         5 value
//   6 pixel format index 0..36    7 video format index 0..77   (outside: 0 stored, answer 8)
//   8 frames processed            9 frames dropped            10 frames waiting
//  11 frames in the ring         12 progressive off           13 test-pattern format 0..3
//  14 stored video format        15 default device            16 value
//  17 VANC mode (flag)           18 flag (true)               19 raster variant
//  20 value (8)                  21 rate multiplier
// Keys 3, 8 to 11, 20 and 21 read back zero-extended, the other 32-bit keys
// sign-extended.
#pragma once

#include "media/core/RynData.h"

class RynDataDevice : public RynData {
public:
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
