// Drives a tape deck by speaking the Sony 9-pin RS-422 protocol itself, one
// command and one reply at a time, through its linked module 1 (the card's
// serial I/O module or any module that moves RynDataBuffer bytes). No thread,
// no lock of its own: each operation runs on the caller's thread.
#pragma once

#include "media/processing/RynProtocol.h"

#include <cstdint>

class RynProtocolSony : public RynProtocol {
public:
    RynProtocolSony();
    ~RynProtocolSony() override;

    int Query(RynData* data) override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    int Do(RynData* source, RynData* target) override;

    // One exchange: 0, 4 (more than 15 data bytes), 5 (no serial module), the
    // serial module's answer, or 7 (a reply shorter than its header announced,
    // or a checksum mismatch).
    virtual int SendCommand(uint8_t group, uint8_t second, const uint8_t* data, int count, uint8_t* replyGroup,
                            uint8_t* replySecond, uint8_t* replyData, int* replyCount);
    virtual void ParseTimecode(const uint8_t bytes[4], bool* drop, int* hours, int* minutes, int* seconds,
                               int* frames);
    virtual void BuildTimecode(bool drop, int hours, int minutes, int seconds, int frames, uint8_t out[4]);
    virtual int GetDropFrame(bool* drop);
    virtual int Edit(int type);
    virtual int Probe(int type);
    virtual int GetStatus(int* state);

private:
    int Simple(uint8_t group, uint8_t second, const uint8_t* data = nullptr, int count = 0);
    int SendTime(uint8_t group, uint8_t second, int64_t frames, const ZAVTimeBase& timeBase, bool drop);
    int ReadBytes(RynLib* serial, uint8_t* out, int count);
    int ReadPosition(RynData* control);
};
