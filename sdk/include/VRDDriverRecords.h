// Records that the driver interface hands to and gets from the driver besides
// the control records: the batched register-read element, the bitfile and
// build information, the Ringflow command record and the peer-to-peer record.
#ifndef VRDDRIVERRECORDS_H
#define VRDDRIVERRECORDS_H

#include <cstddef>
#include <cstdint>

#include "sdk/include/VRDMessageRecords.h"
#include "simboard/ZAVDriverProtocol.h"

#pragma pack(push, 4)

// Bitfile information (1,028 bytes), shared with the driver.
struct VRDBitFileInfo {
    uint32_t word0;
    uint32_t word1;
    uint32_t recordSize;  // 1028
    uint32_t bitstreamLength;
    char date[16];
    char time[16];
    char designName[20];
    uint32_t bitfileType;
    char partName[16];
    uint32_t word88;
    uint8_t rest[936];
};
static_assert(sizeof(VRDBitFileInfo) == 1028 && offsetof(VRDBitFileInfo, date) == 16 &&
                  offsetof(VRDBitFileInfo, designName) == 48 && offsetof(VRDBitFileInfo, bitfileType) == 68 &&
                  offsetof(VRDBitFileInfo, partName) == 72 && offsetof(VRDBitFileInfo, word88) == 88,
              "bitfile information");

// Build information (1,032 bytes), remote boards only.
struct VRDBuildInfo {
    uint32_t word0;
    uint32_t word1;
    uint8_t text[1024];
};
static_assert(sizeof(VRDBuildInfo) == 1032, "build information");

// Peer-to-peer description: size (32), one word, six target words.
struct CHANNEL_P2P_STRUCT {
    uint32_t p2pSize;
    uint32_t word1;
    uint32_t target[6];
};
static_assert(sizeof(CHANNEL_P2P_STRUCT) == 32, "p2p struct");

#pragma pack(pop)

// Records A and B of the fixed-record Ringflow transfers (layouts with the
// driver's records).
using VRDRingflowTransferDescriptor = zavdrv::RingflowTransferDescriptor;
using VRDRingflowTransferResult = zavdrv::RingflowTransferResult;

// The Ringflow command record handed to `Ringflow`.
struct VRDRingflowCommand {
    uint32_t command;
    uint32_t circulationCode;
    uint32_t value1;
    uint32_t value2;
    uint32_t value3;
    uint32_t value4;
    uint8_t options[8];
    void* a;
    void* b;
    void* c;
    void* d;
};

#endif
