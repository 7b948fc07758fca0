// Byte layout of one simulated board's shared-memory object. Every process
// that opens the board maps the same object; all changes happen under
// `lock` (a robust process-shared mutex), so each driver call is atomic.
//
//   [SimBoardHeader][registers][virtual registers][ring state][flash][window 1][window 2]
//   [frame extras][played-frame history][frame memory]
//
// Frame extras hold, per card frame number, what travels with a frame besides
// its picture (time stamp, time codes, audio, ancillary data); the history
// keeps the last frames each output channel played, for read-back by tests.
//
// Offsets are kept in the header, page aligned; the frame memory is sparse
// until written. The flash region is unused: the flash image is a file of its
// own (ZAVSimFlash). The mapped register window (memory kind 1) is the
// register file itself.
#pragma once

#include <cstdint>
#include <pthread.h>

#include "simboard/ZAVSimBoardModel.h"
#include "simboard/ZAVSimUart.h"

namespace zavsim {

constexpr uint32_t kBoardMagic = 0x5A534244;  // 'ZSBD'
constexpr uint32_t kBoardLayoutVersion = 4;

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
// the channel's format rebases it so that the count never goes back. The
// frame tick (what live input and Ringflow count) has its own base in frames,
// so a change between a field and a frame format of one rate keeps it running
// on: tick = baseTick + (count >> fieldBased) - (baseCount >> fieldBased).
struct ChannelClock {
  int64_t baseNs;
  uint64_t baseCount;
  uint32_t rateNum;  // interrupts per second = rateNum / rateDen
  uint32_t rateDen;
  uint32_t fieldBased;  // 1: two interrupts per frame (interlaced, PsF)
  uint32_t pad;
  uint64_t baseTick;  // frame tick at baseNs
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

// Picture layout of a channel's frames: what the Ringflow engine generates
// and copies. frameBytes is the card frame buffer's size (frame n starts at
// n * frameBytes); imageBytes = rowBytes * height is what a frame holds.
struct ZAVSimRaster {
  uint32_t width;
  uint32_t height;
  uint32_t rowBytes;
  uint32_t pixelFormat;  // frame-buffer format code of the SDK
  uint32_t frameBytes;
  uint32_t rateNum;  // frames per second = rateNum / rateDen
  uint32_t rateDen;
  uint32_t interlaced;
};

// Ringflow states, as the status records report them.
enum ZAVSimRingState : uint32_t {
  kRingDisabled = 0,
  kRingInitializing = 1,  // initialised, waiting for start
  kRingStarting = 2,      // starts at the next frame
  kRingPaused = 3,
  kRingStopping = 4,      // stops at the next frame
  kRingRunning = 5,
  kRingStartingAtTime = 6,
};

// State of one Ringflow circulation code. Slots are the frames start..end of
// card memory; the ring holds `level` frames from slot `readSlot` on.
struct RingState {
  uint32_t state;
  uint32_t startFrame;
  uint32_t endFrame;
  uint32_t activeFrame;
  uint32_t audioSystem;
  uint32_t channels;
  uint8_t options[8];
  uint32_t framesProcessed;
  uint32_t framesDropped;
  uint32_t bufferLevel;
  uint32_t readSlot;
  int64_t startNs;       // board time the ring began running
  int64_t startAtNs;     // start time asked for (command 10)
  int64_t lastFrameNs;   // board time of the last frame processed
  uint64_t lastTick;     // last frame tick processed
  uint64_t startTick;    // first tick that runs (Starting)
  uint32_t channel;      // 0-7
  uint32_t isInput;
  uint32_t lastPlayed;   // playout: frame on the output (repeated when starved)
  uint32_t lastTransferred;
  ZAVSimRaster raster;
  uint8_t reserved[kRingStateBytes - 136];
};
static_assert(sizeof(RingState) == kRingStateBytes, "ring state");

// What travels with a card frame besides its picture.
constexpr uint32_t kNumTimecodes = 19;
constexpr uint32_t kMaxAudioBytes = 0x1A000;  // 16 channels x 1602 samples x 4 bytes, rounded up
constexpr uint32_t kMaxAncBytes = 0x1000;     // per field
// The generated picture a card frame holds as the board drew it, so that the
// next frame drawn there changes only what moves. It holds while the frame's
// generation and the board's count of host writes into card memory are the
// ones noted; a ring's init forgets it for the ring's frames (a program may
// have written them through the mapped frame memory).
struct ZAVSimPictureMark {
  uint32_t drawn;  // 1: the frame holds picture `count` of the raster below
  uint32_t generation;
  uint32_t cardWrites;
  uint32_t width, height, rowBytes, pixelFormat;
  uint32_t pad;
  uint64_t count;
};
struct ZAVSimFrameMeta {
  int64_t frameNs;        // board time of the frame
  uint64_t cookie;        // user cookie given with a played frame
  uint64_t tick;          // frame tick of the channel clock it was captured at
  uint32_t generation;    // bumped on every write of the frame by Ringflow
  uint32_t audioBytes;
  uint32_t audioStartSample;
  uint32_t audioChannels;
  uint32_t anc1Bytes;
  uint32_t anc2Bytes;
  uint32_t timecodes[kNumTimecodes][3];  // DBB, low, high; all -1 = none
  uint32_t rp188[3];                     // the channel's RP188 time code
  uint32_t pad;
  ZAVSimPictureMark picture;  // zero on boards made before it existed: drawn whole
};
constexpr uint64_t kFrameExtraBytes = 4096 + kMaxAudioBytes + 2 * kMaxAncBytes;
static_assert(sizeof(ZAVSimFrameMeta) <= 4096, "frame extras: the audio starts 4096 bytes in");
constexpr uint32_t kMaxExtraFrames = 512;

// One frame an output channel played.
struct ZAVSimPlayedFrame {
  uint64_t tick;        // frame tick of the output's clock
  int64_t frameNs;      // board time it went out
  uint64_t cookie;
  uint32_t frame;       // card frame number
  uint32_t generation;  // of the frame when played (read-back checks it)
  uint32_t rp188[3];
  uint32_t repeat;      // 1: the ring was empty and the last frame repeated
  uint32_t audioBytes;
  uint32_t pad;
};
constexpr uint32_t kHistoryFrames = 128;
struct ZAVSimOutputHistory {
  uint64_t count;  // frames recorded so far; entry i lives at i % kHistoryFrames
  ZAVSimPlayedFrame frames[kHistoryFrames];
};

// What an input channel's ring captures: the board's own moving test signal,
// or the picture, time code and audio another channel is playing.
enum ZAVSimInputKind : uint32_t { kInputGenerator = 0, kInputLoopback = 1 };
struct ZAVSimInputSource {
  uint32_t kind;
  uint32_t sourceChannel;  // loopback: output channel 0-7
};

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
  uint32_t claimCount;  // virtual register kVRegClaimCount
  // Board clock: CLOCK_MONOTONIC, or (controlled) a time that stands still
  // until advanced, for tests that step the board frame by frame.
  uint32_t clockControlled;
  uint32_t pad2;
  int64_t clockNs;
  uint64_t extrasOffset;
  uint64_t historyOffset;
  uint32_t extrasFrames;
  uint32_t pad3;
  ZAVSimInputSource inputs[ZAVSimBoardModel::kMaxChannels];
  // Flash busy times (ns) of an erase and of a page program or status write
  // (ZAV_SIMBOARD_FLASH_BUSY_US at creation), and when the current command
  // ends: bit 8 of register 58 reads 1 until then.
  uint32_t flashEraseNs;
  uint32_t flashProgramNs;
  int64_t flashBusyUntilNs;
  UartState uart1;
  // Host writes into card memory (DMA and segmented DMA towards the card):
  // a picture the board drew stays valid only while this stands still. In
  // the header's page padding, zero on boards made before it existed.
  uint32_t cardWrites;
  uint32_t pad4;
};
// Boards made by earlier builds have the registers 12288 bytes in: the header
// grows only inside that page padding.
static_assert(sizeof(SimBoardHeader) <= 12288, "board header");

}  // namespace zavsim
