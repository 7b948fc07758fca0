// Decoder of an SMPTE ST 352 video payload identifier: the four bytes, the
// first in the most significant position, tell the transport standard and
// the sampling structure of an SDI signal.
#pragma once

#include <cstdint>

class CVRDVPID
{
public:
    CVRDVPID() = default;
    explicit CVRDVPID(uint32_t vpid) : mVpid(vpid) {}

    void SetVPID(uint32_t vpid) { mVpid = vpid; }
    uint32_t GetVPID() const { return mVpid; }
    // Byte 1, low 7 bits (the high bit marks the identifier's version).
    int GetStandard() const { return int((mVpid >> 24) & 0x7F); }
    // Bits 8-11 (byte 3's low nibble).
    int GetSampling() const { return int((mVpid >> 8) & 0xF); }

private:
    uint32_t mVpid = 0;
};
