// The driver's I/O-control contract: control codes and the fixed-layout
// records that travel through ZAVDriverPort::IoControl. Both sides of the
// port (the SDK's driver boundary and whatever board stands behind it) use
// these layouts, so they are checked byte by byte at compile time.
//
// Host addresses are 64 bits wide on this platform: where the legacy records
// kept a 32-bit host address (memory map, DMA, event records) the field is
// widened and the records grow accordingly; everything else keeps its place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zavdrv {

// Property set GUID {844B39E5-C98E-45A1-84DE-3BAF3F4F9F14} as stored in memory.
static constexpr uint8_t kPropertySet[16] = {0xE5, 0x39, 0x4B, 0x84, 0x8E, 0xC9, 0xA1, 0x45,
                                             0x84, 0xDE, 0x3B, 0xAF, 0x3F, 0x4F, 0x9F, 0x14};

constexpr uint32_t CodeForProperty(uint32_t n) { return 0x221800u + 4u * n; }

enum Property : uint32_t {
  kPropRegister = 0,
  kPropMapMemory = 2,
  kPropInterrupt = 3,
  kPropEventOld = 4,
  kPropDma = 5,
  kPropRingflowControl = 6,
  kPropRingflowStatus = 7,
  kPropRingflowFrameStamp = 8,
  kPropRingflowTransfer = 9,
  kPropEvent = 11,
  kPropRingflowTransferTC = 12,
  kPropDmaSegmented = 13,
  kPropRingflowTransferTCExt = 14,
  kPropRingflowFrameStampExt = 15,
  kPropRingflowCommand14 = 16,
  kPropBitfileInfo = 17,
  kPropRingflowInitMulti = 18,
  kPropDmaP2P = 19,
};

// Tagged message records (no property header; size from the record itself).
constexpr uint32_t kCodeMessage = 0x221850u;

enum Direction : uint32_t { kGet = 1, kSet = 2 };

// Event code with which the interrupt counter is asked for.
constexpr uint32_t kEventGetIntCount = 12;
constexpr uint32_t kNumInterruptTypes = 41;

#pragma pack(push, 4)
struct PropertyHeader {
  uint8_t set[16];
  uint32_t property;
  uint32_t direction;
};
static_assert(sizeof(PropertyHeader) == 24, "property header");

struct RegisterRecord {  // n 0
  PropertyHeader hdr;
  uint32_t reg;
  uint32_t value;
  uint32_t mask;
  uint32_t shift;
};
static_assert(sizeof(RegisterRecord) == 40, "register record");

// n 2. The legacy record had a 32-bit address at 24; here it is 64-bit.
struct MapRecord {
  PropertyHeader hdr;
  uint64_t address;
  uint32_t size;
  uint8_t kind;  // 0 frame buffers, 1 window 1, 2 window 2
  uint8_t pad[3];
  uint64_t sizeHigh;  // bytes above 4 GiB of a mapping (0 on every model)
};
static_assert(offsetof(MapRecord, address) == 24 && offsetof(MapRecord, size) == 32 &&
                  offsetof(MapRecord, kind) == 36 && sizeof(MapRecord) == 48,
              "map record");

struct InterruptRecord {  // n 3
  PropertyHeader hdr;
  uint32_t type;
  uint32_t zero;
};
static_assert(sizeof(InterruptRecord) == 32, "interrupt record");

// n 11 (and the older n 4). The event handle is 64-bit here.
struct EventRecord {
  PropertyHeader hdr;
  uint64_t handle;
  uint32_t code;
  uint32_t type;  // counter asked for; the driver writes the count back here
  uint32_t zero;
  uint32_t pad;
};
static_assert(offsetof(EventRecord, code) == 32 && offsetof(EventRecord, type) == 36 &&
                  sizeof(EventRecord) == 48,
              "event record");

// n 5. Host address widened to 64 bits; the other fields keep their order.
struct DmaRecord {
  PropertyHeader hdr;
  uint32_t engine;
  uint32_t pad0;
  uint64_t host;
  uint32_t frame;
  uint32_t bytes;
  uint32_t offset;
  uint32_t zero[3];
  uint8_t wait;
  uint8_t pad1[7];
};
static_assert(offsetof(DmaRecord, host) == 32 && offsetof(DmaRecord, frame) == 40 &&
                  offsetof(DmaRecord, bytes) == 44 && offsetof(DmaRecord, offset) == 48 &&
                  offsetof(DmaRecord, wait) == 64 && sizeof(DmaRecord) == 72,
              "dma record");

// n 13.
struct DmaSegmentedRecord {
  PropertyHeader hdr;
  uint32_t engine;
  uint32_t pad0;
  uint64_t host;
  uint32_t frame;
  uint32_t bytes;
  uint32_t offset;
  uint32_t zero[3];
  uint32_t segments;
  uint32_t hostPitch;
  uint32_t cardPitch;
  uint8_t wait;
  uint8_t pad1[3];
};
static_assert(offsetof(DmaSegmentedRecord, segments) == 64 && offsetof(DmaSegmentedRecord, wait) == 76 &&
                  sizeof(DmaSegmentedRecord) == 80,
              "segmented dma record");

// n 19 (no host address, layout as given).
struct DmaP2PRecord {
  PropertyHeader hdr;
  uint32_t engine;
  uint32_t channel;
  uint32_t args[6];
  uint32_t target[6];
};
static_assert(sizeof(DmaP2PRecord) == 80, "p2p record");

// n 6: Ringflow control commands.
struct RingflowControlRecord {
  PropertyHeader hdr;
  uint32_t command;
  uint32_t code;
  uint32_t value1;
  uint32_t value2;
  uint32_t value3;
  uint8_t options[8];
  uint32_t zero;
};
static_assert(offsetof(RingflowControlRecord, options) == 44 && sizeof(RingflowControlRecord) == 56,
              "ringflow control");

// n 18: init for more than one channel.
struct RingflowInitMultiRecord {
  PropertyHeader hdr;
  uint32_t command;
  uint32_t code;
  uint32_t value1;
  uint32_t value2;
  uint32_t value3;
  uint32_t value4;
  uint8_t zero1[24];
  uint8_t options[8];
  uint8_t zero2[8];
};
static_assert(offsetof(RingflowInitMultiRecord, options) == 72 && sizeof(RingflowInitMultiRecord) == 88,
              "ringflow init multi");

// n 7: status; the driver fills 80 bytes at 32.
struct RingflowStatusRecord {
  PropertyHeader hdr;
  uint32_t command;
  uint32_t code;
  uint8_t status[80];
};
static_assert(sizeof(RingflowStatusRecord) == 112, "ringflow status");

// n 8: frame stamp.
struct RingflowFrameStampRecord {
  PropertyHeader hdr;
  uint32_t command;
  uint32_t code;
  uint32_t frame;
  uint32_t zero;
  uint8_t stamp[128];
};
static_assert(sizeof(RingflowFrameStampRecord) == 168, "ringflow frame stamp");

// The 144-byte transfer descriptor (record A of the fixed-record transfers).
// Host addresses are 64 bits wide, so the audio byte count moves from 20 to
// 24 behind its widened address; words 2 and 3 keep their places. Byte counts
// bound every copy: the board never writes past them.
struct RingflowTransferDescriptor {
  uint32_t code;               // 0: circulation code of the ring
  uint32_t videoOffset;        // 4: start of the transfer within the card frame
  uint32_t videoBufferBytes;   // 8: size of the video buffer
  uint32_t videoBytes;         // 12: bytes to move, 0 = the whole buffer; never above the buffer
  uint64_t audioAddress;       // 16
  uint32_t audioBytes;         // 24: a multiple of 4
  uint32_t anc1Bytes;          // 28
  uint64_t videoAddress;       // 32
  uint64_t anc1Address;        // 40
  uint64_t anc2Address;        // 48
  uint32_t anc2Bytes;          // 56
  uint32_t segments[4];        // 60: count (below 2 = one block), active bytes, host pitch, card pitch
  uint32_t rp188[3];           // 76: playout RP188 time code (DBB, low, high)
  uint64_t userCookie;         // 88: playout cookie
  uint8_t reserved[48];        // 96: zero
};
static_assert(offsetof(RingflowTransferDescriptor, audioAddress) == 16 &&
                  offsetof(RingflowTransferDescriptor, audioBytes) == 24 &&
                  offsetof(RingflowTransferDescriptor, videoAddress) == 32 &&
                  offsetof(RingflowTransferDescriptor, segments) == 60 &&
                  offsetof(RingflowTransferDescriptor, userCookie) == 88 &&
                  sizeof(RingflowTransferDescriptor) == 144,
              "ringflow transfer descriptor");

// The 160-byte transfer result (record B), filled after a frame moved.
struct RingflowTransferResult {
  uint32_t state;              // 0
  uint32_t frame;              // 4: card frame that moved
  uint32_t bufferLevel;        // 8
  uint32_t framesProcessed;    // 12
  uint32_t framesDropped;      // 16
  uint32_t audioBytes;         // 20: audio bytes moved
  uint32_t audioStartSample;   // 24
  uint32_t anc1Bytes;          // 28
  uint32_t anc2Bytes;          // 32
  uint32_t rp188[3];           // 36: the frame's RP188 time code
  int64_t frameTime;           // 48
  uint64_t userCookie;         // 56
  uint8_t reserved[96];        // 64
};
static_assert(offsetof(RingflowTransferResult, frameTime) == 48 && sizeof(RingflowTransferResult) == 160,
              "ringflow transfer result");

// The 516-byte time-code block (record C): 19 time codes of three words
// (DBB, low, high; all ones = none), the rest zero. Playout takes the given
// ones; the first entry is the descriptor's RP188.
constexpr uint32_t kTransferTimecodeBytes = 516;
constexpr uint32_t kTransferTimecodeCount = 19;

// n 9, 12, 14: transfers; input sizes 336 / 856 / 888, output 160. The port
// has one buffer per call, so the 160-byte result area follows the input
// record in the same buffer: the driver writes it at buffer + inBytes.
// The descriptor and result travel as the layouts below.
struct RingflowTransferRecord {
  PropertyHeader hdr;
  uint32_t command;
  uint8_t descriptor[144];
  uint8_t rest[164];                // zero, up to 336
  uint8_t timecodes[516];           // n 12 and 14: 336..851
  uint8_t extension[36];            // n 14: 852..887
};
static_assert(offsetof(RingflowTransferRecord, descriptor) == 28 &&
                  offsetof(RingflowTransferRecord, timecodes) == 336 &&
                  offsetof(RingflowTransferRecord, extension) == 852 && sizeof(RingflowTransferRecord) == 888,
              "ringflow transfer");
constexpr uint32_t kTransferInBytes[3] = {336, 856, 888};
constexpr uint32_t kTransferOutBytes = 160;

// n 15 / 16.
struct RingflowStampExtRecord {
  PropertyHeader hdr;
  uint32_t command;
  uint32_t code;
  uint32_t value1;
  uint32_t zero;
  uint8_t stamp[128];
  uint8_t extension[36];
  uint8_t pad[4];
};
static_assert(offsetof(RingflowStampExtRecord, extension) == 168 && sizeof(RingflowStampExtRecord) == 208,
              "ringflow stamp ext");

// n 17.
struct BitfileInfoRequest {
  PropertyHeader hdr;
  uint8_t info[1028];
  uint8_t pad[4];
};
static_assert(sizeof(BitfileInfoRequest) == 1056, "bitfile request");

#pragma pack(pop)

inline void FillHeader(PropertyHeader& h, uint32_t property, uint32_t direction) {
  for (int i = 0; i < 16; ++i) h.set[i] = kPropertySet[i];
  h.property = property;
  h.direction = direction;
}

inline bool HeaderMatches(const PropertyHeader& h) {
  for (int i = 0; i < 16; ++i)
    if (h.set[i] != kPropertySet[i]) return false;
  return true;
}

}  // namespace zavdrv
