// One simulated board: its state in a named shared-memory object (layout in
// ZAVSimBoardLayout.h) and the driver-side behaviour of its registers,
// virtual registers, flash, interrupts, memory and Ringflow commands. Every
// operation takes the board's robust lock, so each is atomic across the
// processes that share the board.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simboard/ZAVSimBoardLayout.h"
#include "simboard/ZAVSimFlash.h"
#include "simboard/ZAVSimShm.h"

// Counts the CPU time of the calling thread from construction to
// destruction as the board's own work (ZAVSimBoard::WorkCpuNs).
class ZAVSimBoardWork {
public:
  ZAVSimBoardWork();
  ~ZAVSimBoardWork();
  ZAVSimBoardWork(const ZAVSimBoardWork&) = delete;
  ZAVSimBoardWork& operator=(const ZAVSimBoardWork&) = delete;

private:
  int64_t m_startNs;
};

class ZAVSimBoard {
public:
  // Shared-memory object name of board `id` (without the prefix).
  static std::string ObjectName(uint32_t id);
  // Whether `segments` copies of `bytes`, `cardPitch` apart from cardOffset,
  // fit in card memory of memoryBytes and stay a bounded amount of work: no
  // more bytes than the memory holds, no more segments than one per 256 bytes
  // of it. Checked before the board lock is taken, so that no caller holds
  // every other process up with an absurd count.
  static bool SegmentsFit(uint64_t memoryBytes, uint64_t cardOffset, uint64_t bytes, uint64_t segments,
                          uint64_t cardPitch);
  // The mapped object's full POSIX name ("/<prefix>board.<id>").
  const std::string& ObjectFullName() const { return m_shm.FullName(); }
  // Creates board `id` from `model`; fails when it exists.
  static std::unique_ptr<ZAVSimBoard> Create(uint32_t id, const ZAVSimBoardModel& model, std::string* error);
  // Maps an existing board.
  static std::unique_ptr<ZAVSimBoard> Attach(uint32_t id, std::string* error);
  // Marks the board removed (open handles fail from then on) and unlinks it.
  static bool Destroy(uint32_t id);

  uint32_t Id() const { return m_header->id; }
  ZAVSimBoardModel Model() const { return m_header->model; }
  bool IsRemoved() const;

  // Register access as the driver does it: a read answers (reg & mask) >> shift,
  // a write replaces the masked bits with value << shift. Registers 0-8191 and
  // virtual registers 10000-14095 exist; other numbers fail.
  bool ReadRegister(uint32_t reg, uint32_t mask, uint32_t shift, uint32_t* value);
  bool WriteRegister(uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift);

  // Opt-in write log of this process, for tests that check which registers a
  // program writes and in what order: while a log is set, every register
  // write that reaches an existing register of any board is appended to it
  // (board id, register, value, mask, shift as asked). nullptr stops logging.
  struct WriteLogEntry {
    uint32_t board, reg, value, mask, shift;
  };
  static void SetWriteLog(std::vector<WriteLogEntry>* log);

  // Openers (driver handles). AddOpener fails when the board is held
  // exclusively or `exclusive` is asked while others have it open.
  bool AddOpener(int32_t pid, bool exclusive, uint32_t* handleId);
  void RemoveOpener(uint32_t handleId);
  bool SetInterruptEnable(uint32_t handleId, uint32_t type, bool enable);
  // Enabled by at least one live opener.
  bool IsInterruptEnabled(uint32_t type);
  // Number of live openers.
  uint32_t OpenerCount();

  // The driver's own interrupt counter of `type`.
  bool InterruptCount(uint32_t type, uint64_t* count);
  // For clock-derived types: CLOCK_MONOTONIC time (ns) at which the counter
  // reaches `count`; false for the other types.
  bool TimeOfCount(uint32_t type, uint64_t count, int64_t* ns);
  // Raises a non-clock interrupt (wakes its waiters); false for clock types.
  bool Signal(uint32_t type);
  // Futex word of a non-clock interrupt, for waiters.
  uint32_t* SignalWord(uint32_t type);
  static bool IsClockInterrupt(uint32_t type);

  // Mapped memory of this process: frame memory, the register window (the
  // register file itself, so a table written through it reads back through
  // register reads), window 2.
  uint8_t* Memory(uint32_t kind, uint64_t* bytes);

  // Copies between host memory and card memory at `cardOffset` (absolute).
  bool CopyFrameMemory(bool toHost, void* host, uint64_t cardOffset, uint64_t bytes);
  // Copies `segments` segments of `bytes` each with the two pitches.
  bool CopySegments(bool toHost, uint8_t* host, uint64_t cardOffset, uint32_t bytes, uint32_t segments,
                    uint32_t hostPitch, uint32_t cardPitch);

  // ---- Board clock ------------------------------------------------------
  // The board's time in nanoseconds: CLOCK_MONOTONIC, or, once controlled, a
  // time that stands still until advanced. Vertical interrupts, field bits
  // and Ringflow all run on it, so tests can step a board frame by frame
  // (simboardctl: "clock <board> controlled|free|advance <ms>|frames <ch> <n>").
  int64_t ClockNs();
  bool SetClockControlled(bool controlled);
  bool IsClockControlled();
  // Moves a controlled clock on (false when the clock is free or ns < 0).
  bool AdvanceClock(int64_t ns);
  // Moves a controlled clock to the start of the frame `frames` frames after
  // the current one of `channel` (0-7).
  bool AdvanceFrames(uint32_t channel, uint32_t frames);
  // The frame of `channel` (0-7) the board clock is in now, or was in at
  // board time `ns`: the count its captured pictures carry (a reference that
  // equipment can lock to).
  uint64_t CurrentFrameTick(uint32_t channel);
  uint64_t FrameTickAt(uint32_t channel, int64_t ns);

  // ---- Inputs -------------------------------------------------------------
  // What input channel `channel` (0-7) captures: the board's generated signal
  // (picture with frame counter, time code, tones, captions) or a loopback of
  // an output channel's played frames.
  bool SetInputSource(uint32_t channel, const zavsim::ZAVSimInputSource& source);
  bool GetInputSource(uint32_t channel, zavsim::ZAVSimInputSource* source);

  // ---- Ringflow -----------------------------------------------------------
  // Control commands 0 (init; `raster` describes the channel's frames), 1,
  // 2, 3, 6, 7, 9, 10 of one circulation code. Time values of Ringflow
  // (start time of command 10, status times, frame times) are nanoseconds
  // of the board clock.
  bool RingflowCommand(uint32_t command, uint32_t code, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4,
                       const uint8_t options[8], const zavsim::ZAVSimRaster* raster = nullptr);
  // The ring's state after running it up to now.
  bool RingflowStatus(uint32_t code, zavsim::RingState* state);
  // Moves one frame between a ring and the buffers of a 600-byte 'xfer'
  // record (the code is the record's own), filling its transfer status.
  bool RingflowTransfer(uint8_t* xfer, uint32_t bytes);
  // The same through the fixed-record transfer: a 144-byte descriptor, an
  // optional 516-byte time-code block (playout), and the 160-byte result.
  bool RingflowTransferFixed(const uint8_t* descriptor, const uint8_t* timecodes, uint8_t* result);
  // The 128-byte frame stamp of card frame `frame` of the ring.
  bool RingflowFrameStamp(uint32_t code, uint32_t frame, uint8_t stamp[128]);
  static uint32_t ChannelOfCode(uint32_t code);
  // Draws input channel `channel`'s current frame of its source into card
  // frame `frame` (the frame its input-frame register names), so that frames
  // read by DMA outside Ringflow show the live input. Frames of a ring are
  // left alone.
  bool RefreshInputFrame(uint32_t channel, const zavsim::ZAVSimRaster& raster, uint32_t frame);
  static bool IsInputCode(uint32_t code);

  // ---- Output read-back -----------------------------------------------------
  // Frames played by output channel `channel` so far (Ringflow playout).
  uint64_t PlayedCount(uint32_t channel);
  // Played frame number `index` (0 = first; only the last 128 are kept):
  // its record, picture (up to videoBytes) and audio (up to audioBytes; the
  // bytes copied go to *audioCopied). False when gone or overwritten since.
  bool ReadPlayedFrame(uint32_t channel, uint64_t index, zavsim::ZAVSimPlayedFrame* info, void* video,
                       uint64_t videoBytes, void* audio, uint32_t audioBytes, uint32_t* audioCopied);
  // The picture of the frame channel `channel`'s output-frame register
  // selects, `bytes` of it at `frameBytes` per frame (frames sent by DMA).
  bool ReadOutputFrame(uint32_t channel, uint32_t frameBytes, void* video, uint64_t bytes);

  // Flash contents (for the bitfile record and the tool), `bytes` from `offset`.
  bool ReadFlash(uint32_t offset, void* out, uint32_t bytes);
  // Path of the flash image file (made on first use of the flash).
  std::string FlashPath() const;

  // UART 1, for the bridge: bytes put into the receive queue (raising
  // interrupt 15), and the transmit queue looked at and then taken.
  bool UartReceive(const uint8_t* bytes, size_t count);
  size_t UartPeekTransmit(uint8_t* out, size_t max);
  void UartConsumeTransmit(size_t count);

  // The board lock itself, for callers that must hold it across steps and for
  // tests of the lock's recovery.
  pthread_mutex_t* Mutex() { return &m_header->lock; }
  zavsim::SimBoardHeader* Header() { return m_header; }

  static int64_t NowNs();
  // CPU time (ns) the threads of this process spent on the board's own work:
  // drawing the live input and moving frame data between host and card
  // memory, which a real card does without the host's processor. Lets a
  // benchmark tell a program's cost from the simulated hardware's.
  static int64_t WorkCpuNs();

private:
  int64_t BoardNow() const;
  uint64_t FrameTick(uint32_t channel, int64_t now) const;
  uint64_t FrameTickOf(const zavsim::ChannelClock& k, int64_t now) const;
  int64_t TickNs(uint32_t channel, uint64_t tick) const;
  void FrameRate(uint32_t channel, uint32_t* num, uint32_t* den) const;
  zavsim::RingState* Ring(uint32_t code);
  zavsim::ZAVSimFrameMeta* Meta(uint32_t frame);
  uint8_t* MetaAudio(uint32_t frame);
  uint8_t* MetaAnc(uint32_t frame, uint32_t field);
  uint8_t* CardFrame(const zavsim::RingState& r, uint32_t frame, uint64_t* capacity);
  // The Ringflow command under the board lock; an init names the card
  // memory its frames span (`populate`, `populateBytes`).
  bool RingflowCommandHeld(uint32_t command, uint32_t code, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4,
                           const uint8_t options[8], const zavsim::ZAVSimRaster* raster, uint8_t** populate,
                           uint64_t* populateBytes);
  zavsim::ZAVSimOutputHistory* History(uint32_t channel);
  void AdvanceRings(int64_t now);
  void RunRing(uint32_t code, zavsim::RingState& r, int64_t now);
  // `incremental`: the generated picture may be drawn over the one the
  // frame holds (only the moving parts), when its mark says it is intact.
  void CaptureFrame(zavsim::RingState& r, uint64_t tick, int64_t tickNs, bool incremental);
  void PlayFrame(zavsim::RingState& r, uint64_t tick, int64_t tickNs, bool record);
  uint32_t AudioChannels(uint32_t audioSystem);
  bool TransferCapture(zavsim::RingState& r, uint8_t* m);
  bool TransferPlayout(zavsim::RingState& r, uint8_t* m);
  void FillTransferStatus(const zavsim::RingState& r, uint32_t frame, uint8_t* m, int64_t now);

  ZAVSimBoard() = default;
  uint32_t* Reg(uint32_t reg);
  uint32_t ReadRaw(uint32_t reg);
  void AfterWrite(uint32_t reg, uint32_t oldValue, uint32_t newValue, uint32_t written, uint32_t mask,
                  uint32_t shift);
  // Puts the driver's display reference onto the card's reference select.
  void ApplyDisplayReference();
  void UpdateClocks(int64_t now);
  void ComputeRate(uint32_t channel, uint32_t* num, uint32_t* den, uint32_t* fieldBased);
  uint64_t CountAt(const zavsim::ChannelClock& c, int64_t now) const;
  uint32_t FieldBits(uint32_t reg, uint32_t value, int64_t now);
  void FlashCommand(uint32_t command);
  uint8_t* Flash();
  static bool PidAlive(int32_t pid);
  uint32_t ChannelOfType(uint32_t type) const;

  ZAVSimShm m_shm;
  ZAVSimFlash m_flash;
  zavsim::SimBoardHeader* m_header = nullptr;
  uint8_t* m_base = nullptr;
};
