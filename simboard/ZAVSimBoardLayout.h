// Byte layout of one simulated board's shared-memory object. Every process
// that opens the board maps the same object; all changes happen under
// `lock` (a robust process-shared mutex), so each driver call is atomic.
//
//   [SimBoardHeader][registers][virtual registers][ring state][flash][window 1][window 2][frame memory]
//
// Offsets are kept in the header, page aligned; the frame memory is sparse
// until written. The flash is stored inverted (byte XOR 0xFF) so that an
// erased flash is all zero pages and costs no memory.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "simboard/ZAVSimBoardModel.h"

namespace zavsim {

constexpr uint32_t kBoardMagic = 0x5A534244;  // 'ZSBD'
constexpr uint32_t kBoardLayoutVersion = 1;

constexpr uint32_t kNumRegisters = 8192;          // card registers 0..8191 (covers 5120-5568)
constexpr uint32_t kVirtualBase = 10000;
constexpr uint32_t kNumVirtualRegisters = 4096;   // 10000..14095
constexpr uint32_t kNumCirculationCodes = 19;
constexpr uint32_t kRingStateBytes = 512;         // per circulation code, room for the Ringflow engine
constexpr uint64_t kWindowBytes = 1u << 20;
constexpr uint32_t kMaxOpeners = 64;
constexpr uint32_t kNumInterruptTypes = 41;

// Clock-derived vertical interrupts of one channel: the count is
// baseCount + floor((now - baseNs) * rateNum / (rateDen * 1e9)); a change of
// the channel's format rebases it so that the count never goes back.
struct ChannelClock {
  int64_t baseNs;
  uint64_t baseCount;
  uint32_t rateNum;  // interrupts per second = rateNum / rateDen
  uint32_t rateDen;
  uint32_t fieldBased;  // 1: two interrupts per frame (interlaced, PsF)
  uint32_t pad;
};

// One open of the board by a process (a driver handle): its interrupt enables
// are its own, so one program's disable does not starve another's waits.
struct OpenerSlot {
  int32_t pid;  // 0 = free
  uint32_t handleId;
  uint32_t exclusive;
  uint32_t pad;
  uint64_t enableMask;  // bit t: interrupt type t enabled by this opener
};

// State of one Ringflow circulation code. The engine that moves frames is a
// later addition; the control commands and status already use this record.
struct RingState {
  uint32_t state;  // 0 idle, 1 initialised, 2 running, 3 paused
  uint32_t startFrame;
  uint32_t endFrame;
  uint32_t activeFrame;
  uint32_t audioSystem;
  uint32_t channels;
  uint8_t options[8];
  uint32_t framesProcessed;
  uint32_t framesDropped;
  uint32_t bufferLevel;
  uint32_t pad;
  int64_t startNs;
  uint8_t reserved[kRingStateBytes - 56];
};
static_assert(sizeof(RingState) == kRingStateBytes, "ring state");

struct SimBoardHeader {
  uint32_t magic;
  uint32_t version;
  uint32_t id;       // registry id; the object is named "board.<id>"
  uint32_t removed;  // set when the board is removed: every call fails from then on
  ZAVSimBoardModel model;
  pthread_mutex_t lock;  // every driver call
  int64_t epochNs;       // CLOCK_MONOTONIC at creation
  uint64_t totalBytes;
  uint64_t registersOffset;
  uint64_t virtualOffset;
  uint64_t ringOffset;
  uint64_t flashOffset;
  uint64_t window1Offset;
  uint64_t window2Offset;
  uint64_t frameOffset;
  uint64_t frameBytes;
  ChannelClock clocks[ZAVSimBoardModel::kMaxChannels];
  // Interrupts that are not clock-derived (DMA, UART, change event, hot plug
  // ...): raised by board operations or by the command-line tool. 32-bit so
  // that a waiter can sleep on the word (futex).
  uint32_t signalCount[kNumInterruptTypes];
  uint32_t nextHandleId;
  OpenerSlot openers[kMaxOpeners];
  // Flash engine.
  uint32_t flashWriteEnabled;
  uint32_t flashStatus;
  uint32_t flashPageWords;
  uint32_t flashPage[64];
  uint32_t claimCount;  // virtual register 10055
};

}  // namespace zavsim
