// The Ringflow engine of the simulated board. Rings do not run on a thread
// of their own: every call that looks at a ring first runs all rings up to
// the board clock's present, frame tick by frame tick, under the board lock.
// So a ring runs the same whichever process (or none) is calling, and a
// controlled clock steps it exactly.
#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "simboard/ZAVDriverProtocol.h"
#include "simboard/ZAVRobustMutex.h"
#include "simboard/ZAVSimAudioTone.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimCaptionPacket.h"
#include "simboard/ZAVSimCopy.h"
#include "simboard/ZAVSimPicture.h"
#include "simboard/ZAVSimTimecode.h"

using namespace zavsim;

namespace {

// Output and input circulation codes of channels 1-8.
constexpr uint32_t kOutputCode[8] = {0, 1, 6, 7, 10, 11, 12, 13};
constexpr uint32_t kInputCode[8] = {2, 3, 8, 9, 14, 15, 16, 17};
// Per-channel registers written by playout.
constexpr uint32_t kOutputFrameReg[8] = {3, 7, 258, 261, 385, 389, 393, 397};
// PlayFrame copies the played frame's three rp188 words out in order: word 0 to this table's
// register, word 1 to the low one and word 2 to the high one, indexed by the zero-based channel.
constexpr uint32_t kRP188DBB[8] = {29, 64, 268, 273, 342, 418, 427, 436};
constexpr uint32_t kRP188Low[8] = {30, 65, 269, 274, 340, 416, 425, 434};
constexpr uint32_t kRP188High[8] = {31, 66, 270, 275, 341, 417, 426, 435};
// Audio control register of audio systems 1-8: bit 20 sixteen channels,
// bit 16 eight, else six.
constexpr uint32_t kAudioControl[8] = {24, 240, 278, 279, 440, 444, 448, 452};
// Time-code indexes: 0 default, 1-8 SDI 1-8, 9-16 SDI 1-8 LTC, 17-18 LTC 1-2.
constexpr uint32_t kTcSdi = 1, kTcSdiLtc = 9, kTcLtc1 = 17;

// 'xfer' record offsets.
constexpr uint32_t kXVideo = 32, kXAudio = 56, kXAnc1 = 80, kXAnc2 = 104, kXTimecodes = 128, kXStatus = 152,
                   kXCookie = 432, kXVideoOffset = 440, kXSegments = 444, kXRP188 = 572, kXCode = 584;
// 'xfst' offsets (from the 'xfer' start) and its 'stmp'.
constexpr uint32_t kSState = kXStatus + 32, kSFrame = kXStatus + 36, kSLevel = kXStatus + 40,
                   kSProcessed = kXStatus + 44, kSDropped = kXStatus + 48, kSAudioBytes = kXStatus + 256,
                   kSAudioStart = kXStatus + 260, kSAnc1 = kXStatus + 264, kSAnc2 = kXStatus + 268;
constexpr uint32_t kStamp = kXStatus + 56;

// Goes through memcpy because the records are plain byte buffers with no promised alignment; a
// cast pointer would break the alignment and aliasing rules.
template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <typename T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}

// A caller's buffer as a record holds it: a 64-bit address and, eight bytes on, a 32-bit size. The
// transfer code takes a null address to mean that this kind of data is not wanted or not given.
struct Descriptor {
  uint8_t* address;
  uint32_t bytes;
};
Descriptor Desc(const uint8_t* m, uint32_t at) {
  return {reinterpret_cast<uint8_t*>(Load<uint64_t>(m + at)), Load<uint32_t>(m + at + 8)};
}

}  // namespace

// The position in either table is the zero-based channel: code 9 is the fourth input code, so it
// gives 3. A code in neither table, such as 4, gives 8, which callers must test for before they
// index per-channel data or call Ring.
uint32_t ZAVSimBoard::ChannelOfCode(uint32_t code) {
  for (uint32_t c = 0; c < 8; ++c)
    if (kOutputCode[c] == code || kInputCode[c] == code) return c;
  return 8;
}

bool ZAVSimBoard::IsInputCode(uint32_t code) {
  for (uint32_t c : kInputCode)
    if (c == code) return true;
  return false;
}

// A field-based clock counts fields, so its rate is halved to get frames: 60000/1001 becomes
// 30000/1001. A zero denominator becomes 1 so that later divisions hold.
void ZAVSimBoard::FrameRate(uint32_t channel, uint32_t* num, uint32_t* den) const {
  const ChannelClock& k = m_header->clocks[channel];
  *num = k.fieldBased ? k.rateNum / 2 : k.rateNum;
  *den = k.rateDen ? k.rateDen : 1;
}

uint64_t ZAVSimBoard::FrameTick(uint32_t channel, int64_t now) const {
  return FrameTickOf(m_header->clocks[channel], now);
}

// Frames count from the clock's own frame base, so a change between field and
// frame formats neither doubles nor halves the tick.
uint64_t ZAVSimBoard::FrameTickOf(const ChannelClock& k, int64_t now) const {
  const unsigned shift = k.fieldBased ? 1 : 0;
  // Both counts are shifted before the subtraction, so that frames begin on even counts even when
  // the base count is odd. With base count 5 and present count 8 this adds 4 - 2 = 2 frames;
  // shifting the difference 3 would add 1.
  return k.baseTick + (CountAt(k, now) >> shift) - (k.baseCount >> shift);
}

// The inverse of FrameTick: the time at which a frame tick begins. With a field-based clock at
// base count 5, the tick after the base one begins at count (1 + 2) * 2 = 6, one field after the
// base.
int64_t ZAVSimBoard::TickNs(uint32_t channel, uint64_t tick) const {
  const ChannelClock& k = m_header->clocks[channel];
  const unsigned shift = k.fieldBased ? 1 : 0;
  // Ticks up to the base, and a clock without a rate, give the base time. This also keeps the
  // unsigned subtraction below from wrapping and the division from dividing by zero.
  if (tick <= k.baseTick || k.rateNum == 0) return k.baseNs;
  // The first interrupt count at which the frame tick reaches the target.
  const uint64_t count = (tick - k.baseTick + (k.baseCount >> shift)) << shift;
  if (count <= k.baseCount) return k.baseNs;
  // With a denominator of 1001 the product passes the 64-bit range after about 9.2 million counts,
  // less than two days at 59.94 per second, hence 128 bits.
  __int128 n = count - k.baseCount;
  // Rounds up, so the result is not earlier than the exact instant. One count at 60000/1001 is
  // 16683333.33 ns and gives 16683334.
  __int128 t = (n * static_cast<__int128>(k.rateDen) * 1000000000 + k.rateNum - 1) / k.rateNum;
  return k.baseNs + static_cast<int64_t>(t);
}

// The circulation code itself is the index and is not checked here, so it must have passed
// ChannelOfCode or come from a known table. The ring lies in the board's mapping: read and change
// it under the board lock.
RingState* ZAVSimBoard::Ring(uint32_t code) { return reinterpret_cast<RingState*>(m_base + m_header->ringOffset) + code; }

// Gives null for a frame without extras. MetaAudio and MetaAnc add their offsets to this pointer
// without a test, so call them only for a frame whose Meta is known to exist.
ZAVSimFrameMeta* ZAVSimBoard::Meta(uint32_t frame) {
  if (frame >= m_header->extrasFrames) return nullptr;
  return reinterpret_cast<ZAVSimFrameMeta*>(m_base + m_header->extrasOffset + frame * kFrameExtraBytes);
}

uint8_t* ZAVSimBoard::MetaAudio(uint32_t frame) { return reinterpret_cast<uint8_t*>(Meta(frame)) + 4096; }

// Extras are laid out as the record in the first 4096 bytes, then the audio area, then the
// ancillary area of the first field and that of the second.
uint8_t* ZAVSimBoard::MetaAnc(uint32_t frame, uint32_t field) {
  return reinterpret_cast<uint8_t*>(Meta(frame)) + 4096 + kMaxAudioBytes + (field ? kMaxAncBytes : 0);
}

// Frame numbers are scaled by the ring's own frame size, so one number means different addresses
// in rings with different rasters. The capacity is cut at the end of card memory, and is left
// unset when null is returned, which is why callers start it at 0.
uint8_t* ZAVSimBoard::CardFrame(const RingState& r, uint32_t frame, uint64_t* capacity) {
  const uint64_t at = static_cast<uint64_t>(frame) * r.raster.frameBytes;
  if (r.raster.frameBytes == 0 || at >= m_header->frameBytes) return nullptr;
  *capacity = std::min<uint64_t>(r.raster.frameBytes, m_header->frameBytes - at);
  return m_base + m_header->frameOffset + at;
}

ZAVSimOutputHistory* ZAVSimBoard::History(uint32_t channel) {
  return reinterpret_cast<ZAVSimOutputHistory*>(m_base + m_header->historyOffset) + channel;
}

// Bit 20 is looked at first, so 16 channels win when both bits are set. A system above 7 gives 0;
// CaptureFrame divides by the result and therefore asks only for systems up to 7.
uint32_t ZAVSimBoard::AudioChannels(uint32_t audioSystem) {
  if (audioSystem > 7) return 0;
  const uint32_t v = ReadRaw(kAudioControl[audioSystem]);
  return (v >> 20) & 1 ? 16 : (v >> 16) & 1 ? 8 : 6;
}

namespace {
// Makes card memory present and writable in this process. Shared memory gets
// its pages, and each process its page tables, on first touch: without this
// the first round of a ring paid a page fault per 4 KiB inside the transfer
// (a 2160p frame: 5,400 of them). Contents are kept (a program may have
// written the frames through the mapped memory already).
void PopulatePages(uint8_t* at, uint64_t bytes) {
  // madvise needs a page-aligned start, so it is rounded down: with 4096-byte pages, address 10000
  // becomes 8192. The end may lie inside a page, since the kernel rounds the length up.
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const uint64_t start = reinterpret_cast<uintptr_t>(at) / page * page;
  const uint64_t end = reinterpret_cast<uintptr_t>(at) + bytes;
#ifdef MADV_POPULATE_WRITE
  if (madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) == 0) return;
#endif
  // Older kernels: a read of every page maps it.
  volatile uint8_t sink = 0;
  // Reads rather than writes, so that bytes another process is storing at the same time are not
  // overwritten. The volatile access keeps the compiler from removing the loop.
  for (uint64_t p = start; p < end; p += page) sink = sink + *reinterpret_cast<volatile uint8_t*>(p);
  (void)sink;
}
}  // namespace

// Runs the command in RingflowCommandHeld, under the lock, and then touches the memory range it
// hands back. Only a successful init hands one back; for other commands the pointer stays null.
bool ZAVSimBoard::RingflowCommand(uint32_t command, uint32_t code, uint32_t v1, uint32_t v2, uint32_t v3,
                                  uint32_t v4, const uint8_t options[8], const ZAVSimRaster* raster) {
  uint8_t* populate = nullptr;
  uint64_t populateBytes = 0;
  const bool ok = RingflowCommandHeld(command, code, v1, v2, v3, v4, options, raster, &populate, &populateBytes);
  // Outside the board lock: other channels' rings keep running meanwhile.
  if (ok && populate && populateBytes > 0) PopulatePages(populate, populateBytes);
  return ok;
}

bool ZAVSimBoard::RingflowCommandHeld(uint32_t command, uint32_t code, uint32_t v1, uint32_t v2, uint32_t v3,
                                      uint32_t v4, const uint8_t options[8], const ZAVSimRaster* raster,
                                      uint8_t** populate, uint64_t* populateBytes) {
  const uint32_t channel = ChannelOfCode(code);
  if (channel >= 8) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  const int64_t now = BoardNow();
  // The command must act on the ring as it is now, not as the last caller left it. A ring told to
  // stop becomes disabled here once its next tick has passed, and an init that follows is then
  // accepted.
  AdvanceRings(now);
  RingState& r = *Ring(code);
  switch (command) {
    case 0: {  // init
      // A ring that is started, running, paused or stopping still owns its frames, so it has to
      // become disabled before it can be set up anew. Repeating init before the start is allowed.
      if (r.state != kRingDisabled && r.state != kRingInitializing) return false;
      ZAVSimRaster ras = raster ? *raster : ZAVSimRaster{};
      if (ras.frameBytes == 0) return false;
      // The ring's frames must lie in card memory and have room for their extras.
      if (v2 < v1 || v2 >= m_header->extrasFrames ||
          (static_cast<uint64_t>(v2) + 1) * ras.frameBytes > m_header->frameBytes)
        return false;
      // Clears the counters, buffer level, read slot and start time of the ring's previous use in
      // one go.
      r = RingState{};
      r.state = kRingInitializing;
      r.startFrame = v1;
      r.endFrame = v2;
      r.activeFrame = v1;
      r.audioSystem = v3;
      r.channels = v4;
      if (options) std::memcpy(r.options, options, 8);
      r.channel = channel;
      r.isInput = IsInputCode(code) ? 1 : 0;
      // Gives an output something to repeat if it runs before a frame has been queued: the ring's
      // first frame.
      r.lastPlayed = v1;
      r.lastTransferred = v1;
      r.raster = ras;
      // Time before init is not played back: RunRing begins with the tick after this one.
      r.lastTick = FrameTick(channel, now);
      // Forgets what earlier use drew in these frames, so the first capture into each draws the
      // whole picture instead of updating an old one.
      for (uint32_t f = v1; f <= v2; ++f)
        if (ZAVSimFrameMeta* meta = Meta(f)) meta->picture = ZAVSimPictureMark{};
      uint64_t capacity = 0;
      if (uint8_t* first = CardFrame(r, v1, &capacity)) {
        *populate = first;
        *populateBytes = static_cast<uint64_t>(v2 - v1 + 1) * ras.frameBytes;
      }
      return true;
    }
    case 1:   // start at the next frame
    case 10:  // start at a time: value 1 high, value 2 low 32 bits
      if (r.state != kRingInitializing && r.state != kRingStarting && r.state != kRingStartingAtTime) return false;
      // Moves the ring to the present tick, so that ticks which passed before the start command
      // are neither run nor counted as dropped.
      r.lastTick = FrameTick(channel, now);
      if (command == 1) {
        r.state = kRingStarting;
        // With the present tick at 100 the ring starts at 101, and tick 101 is itself played or
        // captured.
        r.startTick = r.lastTick + 1;
      } else {
        r.state = kRingStartingAtTime;
        // The high half is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined. High 1 and low 5 give 4294967301 ns on the board clock.
        r.startAtNs = static_cast<int64_t>((static_cast<uint64_t>(v1) << 32) | v2);
      }
      return true;
    case 2:  // stop at the next frame
      if (r.state == kRingDisabled) return true;
      // The ring stays in this state until RunRing meets the next tick, which disables it without
      // moving a frame. Until then transfers are still accepted.
      r.state = kRingStopping;
      return true;
    case 9:  // abort: stop at once
      // Only the state changes: buffered frames and counters stay readable through RingflowStatus
      // until the next init.
      r.state = kRingDisabled;
      return true;
    case 3:  // pause (first option byte 1) or resume
      // Ticks that pass while paused are used up by RunRing without moving frames or counting
      // drops, so resuming carries on from the present with the buffer as it was.
      if (options && options[0]) {
        if (r.state != kRingRunning && r.state != kRingPaused && r.state != kRingStarting &&
            r.state != kRingStartingAtTime)
          return false;
        r.state = kRingPaused;
      } else {
        if (r.state != kRingPaused && r.state != kRingRunning) return false;
        // A ring that was paused while waiting for its start runs at once, without regard to the
        // start tick or time.
        r.state = kRingRunning;
      }
      return true;
    // Accepted with no effect on the ring beyond the advance above.
    case 6:
    case 7:
      return true;
    default:
      return false;
  }
}

bool ZAVSimBoard::RingflowStatus(uint32_t code, RingState* state) {
  if (ChannelOfCode(code) >= 8 || !state) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  // Advancing first makes the copy show the ring at the present even if no process has called for
  // a while.
  AdvanceRings(BoardNow());
  *state = *Ring(code);
  return true;
}

// The caller must hold the board lock. One time is used for all rings, and a second call with the
// same time finds no new ticks and changes nothing.
void ZAVSimBoard::AdvanceRings(int64_t now) {
  // Outputs first, so that a loopback input sees what they played.
  for (uint32_t code : kOutputCode) {
    RingState& r = *Ring(code);
    if (r.state != kRingDisabled) RunRing(code, r, now);
  }
  for (uint32_t code : kInputCode) {
    RingState& r = *Ring(code);
    if (r.state != kRingDisabled) RunRing(code, r, now);
  }
}

// Runs one ring from the tick after its last one up to the present. State changes are made at
// their tick inside the loop, so the outcome does not depend on how often callers come by.
void ZAVSimBoard::RunRing(uint32_t, RingState& r, int64_t now) {
  if (r.channel >= m_header->model.numChannels) return;
  const uint64_t target = FrameTick(r.channel, now);
  // The end frame belongs to the ring: frames 10 to 13 are 4 slots.
  const uint32_t slots = r.endFrame - r.startFrame + 1;
  for (uint64_t t = r.lastTick + 1; t <= target; ++t) {
    const int64_t tns = TickNs(r.channel, t);
    if (r.state == kRingStopping) {
      r.state = kRingDisabled;
      break;
    }
    // Not followed by a continue: the tick that starts the ring also moves its first frame.
    if (r.state == kRingStarting && t >= r.startTick) r.state = kRingRunning;
    if (r.state == kRingStartingAtTime && tns >= r.startAtNs) r.state = kRingRunning;
    if (r.state != kRingRunning) continue;
    if (r.startNs == 0) r.startNs = tns;
    if (r.isInput) {
      if (r.bufferLevel >= slots) {  // full: every frame from here on is lost
        // The buffer cannot empty during this loop, since taking a frame needs the lock held here,
        // so the remaining ticks are counted at once. At tick 105 with target 110 that is 6 lost
        // frames.
        r.framesDropped += static_cast<uint32_t>(target - t + 1);
        break;
      }
      CaptureFrame(r, t, tns, true);
    } else {
      // Starved for the rest: repeat arithmetically, recording only what the
      // history can keep.
      if (r.bufferLevel == 0 && target - t > kHistoryFrames) {
        // With t at 100, target 1000 and a history of H frames, 900 - H ticks are only counted and
        // playing goes on at tick 1000 - H. PlayFrame counts the later repeats itself, so no tick
        // is counted twice.
        const uint64_t skip = target - t - kHistoryFrames;
        r.framesDropped += static_cast<uint32_t>(skip);
        t += skip;
      }
      // The time is worked out again because the skip above may have moved t.
      PlayFrame(r, t, TickNs(r.channel, t), true);
    }
  }
  // Also reached after a break, so ticks that were dropped or fell after a stop are not run again
  // by the next call.
  r.lastTick = target;
}

// Fills the next free slot of an input ring, either from the frame a looped-back output was
// playing or with a generated picture and its time codes, audio and captions. The caller holds the
// lock and has made sure that a slot is free.
void ZAVSimBoard::CaptureFrame(RingState& r, uint64_t tick, int64_t tickNs, bool incremental) {
  ZAVSimBoardWork work;
  const uint32_t slots = r.endFrame - r.startFrame + 1;
  // The filled slots begin at the read slot, so the first free one follows them and wraps round.
  // With start frame 10, 4 slots, read slot 3 and level 2: (3 + 2) % 4 = 1, which is frame 11.
  const uint32_t frame = r.startFrame + (r.readSlot + r.bufferLevel) % slots;
  ZAVSimFrameMeta* meta = Meta(frame);
  uint64_t capacity = 0;
  uint8_t* video = CardFrame(r, frame, &capacity);
  if (!meta || !video) {
    r.framesDropped++;
    return;
  }
  uint32_t num, den;
  FrameRate(r.channel, &num, &den);
  // A copy, because the record that holds the mark is cleared below.
  const ZAVSimPictureMark drawn = meta->picture;
  // An update changes a picture already in the slot, so it is allowed only if that picture is
  // still there: same generation, unchanged card write counter, same size, row length and pixel
  // format. If one of these differs, the frame is drawn whole.
  const bool redraw = incremental && drawn.drawn && drawn.generation == meta->generation &&
                      drawn.cardWrites == m_header->cardWrites && drawn.width == r.raster.width &&
                      drawn.height == r.raster.height && drawn.rowBytes == r.raster.rowBytes &&
                      drawn.pixelFormat == r.raster.pixelFormat;
  // The generation must outlive the clearing and grow with each refill: ReadPlayedFrame compares
  // it to notice that a frame in the history now holds something else.
  const uint32_t generation = meta->generation + 1;
  std::memset(meta, 0, sizeof(*meta));
  meta->generation = generation;
  meta->frameNs = tickNs;
  meta->tick = tick;
  // All ones stands for a time code that is not present.
  std::memset(meta->timecodes, 0xFF, sizeof(meta->timecodes));
  const ZAVSimInputSource source = m_header->inputs[r.channel];
  const bool withAudio = r.options[0] && r.audioSystem <= 7;
  const bool withAnc = r.options[6] != 0;

  if (source.kind == kInputLoopback) {
    // The newest frame the source output had played by this frame's time.
    ZAVSimOutputHistory* h = History(source.sourceChannel);
    const ZAVSimPlayedFrame* played = nullptr;
    // Walks from the newest entry back, no further than the history reaches. Outputs have already
    // run up to the present, so when several ticks are caught up the newest entries may be later
    // than the frame being captured and must be passed over.
    for (uint64_t i = h->count; i > 0 && h->count - i < kHistoryFrames; --i) {
      const ZAVSimPlayedFrame& p = h->frames[(i - 1) % kHistoryFrames];
      if (p.frameNs <= tickNs) {
        played = &p;
        break;
      }
    }
    // Needed for its raster, which gives the size and thus the address of the source frame.
    const RingState& out = *Ring(kOutputCode[source.sourceChannel]);
    uint64_t srcCapacity = 0;
    uint8_t* src = played ? CardFrame(out, played->frame, &srcCapacity) : nullptr;
    ZAVSimFrameMeta* srcMeta = played ? Meta(played->frame) : nullptr;
    if (src && srcMeta) {
      // Both frames lie in the same card memory and two rings may share or overlap frames, so the
      // move has to allow for overlap; the same goes for the extras below.
      std::memmove(video, src, std::min(capacity, srcCapacity));
      meta->cookie = srcMeta->cookie;
      // The codes come from the history entry, which keeps them as they were when the frame was
      // played.
      std::memcpy(meta->rp188, played->rp188, sizeof(meta->rp188));
      meta->timecodes[0][0] = played->rp188[0];
      meta->timecodes[0][1] = played->rp188[1];
      meta->timecodes[0][2] = played->rp188[2];
      std::memcpy(meta->timecodes[kTcSdi + r.channel], played->rp188, 12);
      if (withAudio) {
        meta->audioBytes = std::min<uint32_t>(srcMeta->audioBytes, kMaxAudioBytes);
        std::memmove(MetaAudio(frame), MetaAudio(played->frame), meta->audioBytes);
      }
      if (withAnc) {
        meta->anc1Bytes = srcMeta->anc1Bytes;
        meta->anc2Bytes = srcMeta->anc2Bytes;
        std::memmove(MetaAnc(frame, 0), MetaAnc(played->frame, 0), meta->anc1Bytes);
        std::memmove(MetaAnc(frame, 1), MetaAnc(played->frame, 1), meta->anc2Bytes);
      }
    } else {
      std::memset(video, 0, capacity);  // nothing played yet: no signal
    }
  } else {
    if (redraw)
      ZAVSimPicture::Update(r.raster, drawn.count, tick, video, capacity);
    else
      ZAVSimPicture::Draw(r.raster, tick, video, capacity);
    // Records the new generation and the present write counter, the values that the next capture
    // into this slot compares before it updates instead of drawing.
    meta->picture = ZAVSimPictureMark{1,          generation,         m_header->cardWrites, r.raster.width,
                                      r.raster.height, r.raster.rowBytes, r.raster.pixelFormat, 0,
                                      tick};
    uint32_t vitc[3], ltc[3];
    ZAVSimTimecode::Words(tick, num, den, 0, vitc);
    ZAVSimTimecode::Words(tick, num, den, 1, ltc);
    std::memcpy(meta->rp188, vitc, sizeof(vitc));
    std::memcpy(meta->timecodes[0], vitc, 12);
    // The channel is zero-based and the SDI entries start at 1, so channel 2 fills entry 3 here
    // and entry 11 with the LTC words below.
    std::memcpy(meta->timecodes[kTcSdi + r.channel], vitc, 12);
    std::memcpy(meta->timecodes[kTcSdiLtc + r.channel], ltc, 12);
    std::memcpy(meta->timecodes[kTcLtc1], ltc, 12);
    if (withAudio) {
      const uint32_t channels = AudioChannels(r.audioSystem);
      // The first sample follows from the tick alone, so a frame gets the same position in the
      // tone however many frames before it were dropped.
      const uint64_t first = ZAVSimAudioTone::Start(tick, num, den);
      // Cut to what the audio area holds. A sample takes 4 bytes per channel, so 64 bytes for 16
      // channels.
      const uint32_t samples = std::min<uint32_t>(ZAVSimAudioTone::SamplesOfFrame(tick, num, den),
                                                  kMaxAudioBytes / (4 * channels));
      ZAVSimAudioTone::Fill(reinterpret_cast<int32_t*>(MetaAudio(frame)), first, samples, channels);
      meta->audioBytes = samples * channels * 4;
      meta->audioStartSample = static_cast<uint32_t>(first);
      meta->audioChannels = channels;
    }
    if (withAnc)
      meta->anc1Bytes = static_cast<uint32_t>(ZAVSimCaptionPacket::Build(tick, num, den, MetaAnc(frame, 0), kMaxAncBytes));
  }
  // The read slot stays where it is, so TransferCapture still hands out the oldest frame first.
  r.bufferLevel++;
  r.framesProcessed++;
  r.activeFrame = frame;
  r.lastFrameNs = tickNs;
}

// Puts one frame on the output: the oldest queued one, or the last played one again when the queue
// is empty, which counts as a drop. Its frame number and rp188 words go to the channel's
// registers, and the event goes into the history that loopback and ReadPlayedFrame use.
void ZAVSimBoard::PlayFrame(RingState& r, uint64_t tick, int64_t tickNs, bool record) {
  const uint32_t slots = r.endFrame - r.startFrame + 1;
  uint32_t repeat = 0;
  if (r.bufferLevel > 0) {
    r.lastPlayed = r.startFrame + r.readSlot;
    r.readSlot = (r.readSlot + 1) % slots;
    r.bufferLevel--;
    r.framesProcessed++;
  } else {
    r.framesDropped++;
    repeat = 1;
  }
  const uint32_t frame = r.lastPlayed;
  r.activeFrame = frame;
  r.lastFrameNs = tickNs;
  ZAVSimFrameMeta* meta = Meta(frame);
  if (!meta) return;
  if (uint32_t* reg = Reg(kOutputFrameReg[r.channel])) *reg = frame;
  if (uint32_t* reg = Reg(kRP188DBB[r.channel])) *reg = meta->rp188[0];
  if (uint32_t* reg = Reg(kRP188Low[r.channel])) *reg = meta->rp188[1];
  if (uint32_t* reg = Reg(kRP188High[r.channel])) *reg = meta->rp188[2];
  if (!record) return;
  ZAVSimOutputHistory* h = History(r.channel);
  // The count grows without being reset by a new ring, and its remainder picks the place, so the
  // oldest entry is replaced once the history is full.
  ZAVSimPlayedFrame& p = h->frames[h->count % kHistoryFrames];
  p = ZAVSimPlayedFrame{};
  p.tick = tick;
  p.frameNs = tickNs;
  p.cookie = meta->cookie;
  p.frame = frame;
  // Kept with the entry because the slot is free again and may be refilled; a different generation
  // later shows that the pixels are no longer those played.
  p.generation = meta->generation;
  std::memcpy(p.rp188, meta->rp188, sizeof(p.rp188));
  p.repeat = repeat;
  p.audioBytes = meta->audioBytes;
  h->count++;
}

// Writes the status part of the caller's record. Callers use it after moving the ring on, so the
// level includes the transfer just made, and they store the audio and ancillary counts themselves
// afterwards. Offsets reach into the record without a check: RingflowTransfer has ensured its
// size.
void ZAVSimBoard::FillTransferStatus(const RingState& r, uint32_t frame, uint8_t* m, int64_t now) {
  const ZAVSimFrameMeta* meta = Meta(frame);
  Store<uint32_t>(m + kSState, r.state);
  Store<uint32_t>(m + kSFrame, frame);
  Store<uint32_t>(m + kSLevel, r.bufferLevel);
  Store<uint32_t>(m + kSProcessed, r.framesProcessed);
  Store<uint32_t>(m + kSDropped, r.framesDropped);
  uint8_t* st = m + kStamp;
  Store<int64_t>(st + 32, meta ? meta->frameNs : 0);
  Store<uint32_t>(st + 40, frame);
  Store<int64_t>(st + 48, meta ? meta->frameNs : 0);
  Store<uint32_t>(st + 76, meta ? meta->audioBytes : 0);
  Store<uint32_t>(st + 80, meta ? meta->audioStartSample : 0);
  Store<int64_t>(st + 112, now);
  Store<uint32_t>(st + 120, r.activeFrame);
  Store<int64_t>(st + 128, r.lastFrameNs);
  Store<int64_t>(st + 136, now);
  Store<uint64_t>(st + 168, meta ? meta->cookie : 0);
  Store<uint32_t>(st + 176, frame);
  for (int i = 0; i < 3; ++i) Store<uint32_t>(st + 180 + 4 * i, meta ? meta->rp188[i] : 0xFFFFFFFFu);
}

bool ZAVSimBoard::RingflowTransfer(uint8_t* m, uint32_t bytes) {
  if (!m || bytes < 600) return false;
  const uint32_t code = Load<uint32_t>(m + kXCode);
  if (ChannelOfCode(code) >= 8) return false;
  // Segment counts are bounded before the lock (see SegmentsFit); the frame's
  // own bounds are checked again under it.
  uint32_t seg[4];
  for (int i = 0; i < 4; ++i) seg[i] = Load<uint32_t>(m + kXSegments + 4 * i);
  // Fewer than two segments mean one plain copy, which MoveVideo shortens to fit, so there is
  // nothing to check here.
  if (seg[0] >= 2) {
    // The last segment needs no full pitch after it: 1080 segments of 7680 bytes at a pitch of
    // 8192 need 1079 * 8192 + 7680 = 8846848 bytes of buffer. The products are formed in 64 bits
    // so that they cannot wrap.
    const Descriptor video = Desc(m, kXVideo);
    if (!SegmentsFit(m_header->frameBytes, Load<uint32_t>(m + kXVideoOffset), seg[1], seg[0], seg[3]) ||
        (video.address && static_cast<uint64_t>(seg[0] - 1) * seg[2] + seg[1] > video.bytes))
      return false;
  }
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  const int64_t now = BoardNow();
  AdvanceRings(now);
  RingState& r = *Ring(code);
  // Other states are accepted, so a playout ring can be filled before it is started.
  if (r.state == kRingDisabled) return false;
  return r.isInput ? TransferCapture(r, m) : TransferPlayout(r, m);
}

// Fixed-record transfers build an 'xfer' image from the descriptor and run
// it through the same path, so both forms move frames identically.
bool ZAVSimBoard::RingflowTransferFixed(const uint8_t* descriptor, const uint8_t* timecodes, uint8_t* result) {
  if (!descriptor || !result) return false;
  zavdrv::RingflowTransferDescriptor d;
  std::memcpy(&d, descriptor, sizeof(d));
  if (d.videoBytes > d.videoBufferBytes || d.audioBytes % 4 != 0) return false;
  uint8_t m[600] = {};
  // A null address also gets size 0, so the transfer code sees that buffer as absent.
  auto put = [&m](uint32_t at, uint64_t address, uint32_t bytes) {
    Store<uint64_t>(m + at, address);
    Store<uint32_t>(m + at + 8, address ? bytes : 0);
  };
  // A video size of 0 means the whole buffer.
  put(kXVideo, d.videoAddress, d.videoBytes ? d.videoBytes : d.videoBufferBytes);
  put(kXAudio, d.audioAddress, d.audioBytes);
  put(kXAnc1, d.anc1Address, d.anc1Bytes);
  put(kXAnc2, d.anc2Address, d.anc2Bytes);
  uint32_t codes[kNumTimecodes][3];
  static_assert(sizeof(codes) <= zavdrv::kTransferTimecodeBytes && kNumTimecodes == zavdrv::kTransferTimecodeCount,
                "time-code block");
  std::memset(codes, 0xFF, sizeof(codes));
  if (timecodes) std::memcpy(codes, timecodes, sizeof(codes));
  // Points at the local array, which stays alive until RingflowTransfer returns.
  put(kXTimecodes, reinterpret_cast<uint64_t>(codes), sizeof(codes));
  Store<uint64_t>(m + kXCookie, d.userCookie);
  Store<uint32_t>(m + kXVideoOffset, d.videoOffset);
  for (int i = 0; i < 4; ++i) Store<uint32_t>(m + kXSegments + 4 * i, d.segments[i]);
  for (int i = 0; i < 3; ++i) Store<uint32_t>(m + kXRP188 + 4 * i, d.rp188[i]);
  Store<uint32_t>(m + kXCode, d.code);
  // On failure the caller's result block is left untouched; it is written only at the end, from
  // the status that the transfer stored in the image.
  if (!RingflowTransfer(m, sizeof(m))) return false;
  zavdrv::RingflowTransferResult r{};
  r.state = Load<uint32_t>(m + kSState);
  r.frame = Load<uint32_t>(m + kSFrame);
  r.bufferLevel = Load<uint32_t>(m + kSLevel);
  r.framesProcessed = Load<uint32_t>(m + kSProcessed);
  r.framesDropped = Load<uint32_t>(m + kSDropped);
  r.audioBytes = Load<uint32_t>(m + kSAudioBytes);
  r.audioStartSample = Load<uint32_t>(m + kSAudioStart);
  r.anc1Bytes = Load<uint32_t>(m + kSAnc1);
  r.anc2Bytes = Load<uint32_t>(m + kSAnc2);
  for (int i = 0; i < 3; ++i) r.rp188[i] = Load<uint32_t>(m + kStamp + 180 + 4 * i);
  r.frameTime = Load<int64_t>(m + kStamp + 32);
  r.userCookie = Load<uint64_t>(m + kStamp + 168);
  std::memcpy(result, &r, sizeof(r));
  return true;
}

namespace {

// Copies between a card frame (capacity bytes) and a host buffer (bytes),
// whole or by segments, never past either end. Returns false when a
// segment description does not fit.
bool MoveVideo(bool toHost, uint8_t* card, uint64_t capacity, uint8_t* host, uint32_t bytes, uint32_t offset,
               const uint32_t seg[4]) {
  // No video buffer counts as success, so a transfer may carry audio or ancillary data alone.
  if (!host || bytes == 0) return true;
  if (offset >= capacity) return false;
  // From here on the card pointer and capacity are relative to the offset, so the limits below
  // apply to what lies after it.
  card += offset;
  capacity -= offset;
  const uint32_t count = seg[0], active = seg[1], hostPitch = seg[2], cardPitch = seg[3];
  if (count < 2) {
    const uint64_t n = std::min<uint64_t>(bytes, capacity);
    if (toHost) std::memcpy(host, card, n);
    else ZAVSimCopy::IntoBoard(card, host, n);
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t h = static_cast<uint64_t>(i) * hostPitch, c = static_cast<uint64_t>(i) * cardPitch;
    // Two segments of 100 bytes at a host pitch of 120 end at 220: a host buffer of 220 bytes is
    // enough, one of 219 is refused.
    if (h + active > bytes || c + active > capacity) return false;
    if (toHost) std::memcpy(host + h, card + c, active);
    else std::memcpy(card + c, host + h, active);
  }
  return true;
}

}  // namespace

// Hands the oldest captured frame to the caller. Every failing return comes before the read slot
// moves, so the frame stays queued for another try.
bool ZAVSimBoard::TransferCapture(RingState& r, uint8_t* m) {
  if (r.bufferLevel == 0) return false;  // no frame ready
  ZAVSimBoardWork work;
  const uint32_t slots = r.endFrame - r.startFrame + 1;
  const uint32_t frame = r.startFrame + r.readSlot;
  ZAVSimFrameMeta* meta = Meta(frame);
  uint64_t capacity = 0;
  uint8_t* card = CardFrame(r, frame, &capacity);
  if (!meta || !card) return false;
  uint32_t seg[4];
  for (int i = 0; i < 4; ++i) seg[i] = Load<uint32_t>(m + kXSegments + 4 * i);
  const Descriptor video = Desc(m, kXVideo);
  // Copies no more than the rows of the image, leaving out padding at the end of the card frame.
  // If the raster has no row length or height, the frame's capacity is the limit.
  const uint64_t image = std::min<uint64_t>(capacity, static_cast<uint64_t>(r.raster.rowBytes) * r.raster.height);
  if (!MoveVideo(true, card, image ? image : capacity, video.address, video.bytes, Load<uint32_t>(m + kXVideoOffset),
                 seg))
    return false;
  const Descriptor audio = Desc(m, kXAudio);
  uint32_t audioBytes = 0;
  if (audio.address && meta->audioBytes) {
    // Audio is cut to whole samples across all channels: a buffer of 1000 bytes with 16 channels
    // takes 15 groups of 64, so 960 bytes. A looped-back frame has no channel count recorded, and
    // the minimum of 1 keeps the division valid.
    const uint32_t frameBytes = 4 * std::max<uint32_t>(meta->audioChannels, 1);
    audioBytes = std::min(audio.bytes / frameBytes * frameBytes, meta->audioBytes);
    std::memcpy(audio.address, MetaAudio(frame), audioBytes);
  }
  uint32_t ancBytes[2] = {0, 0};
  for (uint32_t f = 0; f < 2; ++f) {
    const Descriptor anc = Desc(m, f ? kXAnc2 : kXAnc1);
    const uint32_t have = f ? meta->anc2Bytes : meta->anc1Bytes;
    // The reported size stays 0 in these cases, which tells the caller that nothing was written.
    if (!anc.address || have == 0 || anc.bytes < have) continue;  // packets are not cut
    std::memcpy(anc.address, MetaAnc(frame, f), have);
    ancBytes[f] = have;
  }
  const Descriptor tc = Desc(m, kXTimecodes);
  if (tc.address && tc.bytes >= sizeof(meta->timecodes)) std::memcpy(tc.address, meta->timecodes, sizeof(meta->timecodes));
  // The slot is given back only after everything has been copied out of it.
  r.readSlot = (r.readSlot + 1) % slots;
  r.bufferLevel--;
  r.lastTransferred = frame;
  FillTransferStatus(r, frame, m, BoardNow());
  // What was really copied, which can be less than the frame holds.
  Store<uint32_t>(m + kSAudioBytes, audioBytes);
  Store<uint32_t>(m + kSAudioStart, meta->audioStartSample);
  Store<uint32_t>(m + kSAnc1, ancBytes[0]);
  Store<uint32_t>(m + kSAnc2, ancBytes[1]);
  return true;
}

// Queues a frame from the caller behind those already waiting; PlayFrame takes it at a later tick.
// The slot is chosen as in CaptureFrame, and the level is raised only when picture, codes, audio
// and ancillary data are in place.
bool ZAVSimBoard::TransferPlayout(RingState& r, uint8_t* m) {
  const uint32_t slots = r.endFrame - r.startFrame + 1;
  if (r.bufferLevel >= slots) return false;  // ring full
  ZAVSimBoardWork work;
  const uint32_t frame = r.startFrame + (r.readSlot + r.bufferLevel) % slots;
  ZAVSimFrameMeta* meta = Meta(frame);
  uint64_t capacity = 0;
  uint8_t* card = CardFrame(r, frame, &capacity);
  if (!meta || !card) return false;
  uint32_t seg[4];
  for (int i = 0; i < 4; ++i) seg[i] = Load<uint32_t>(m + kXSegments + 4 * i);
  const Descriptor video = Desc(m, kXVideo);
  if (!MoveVideo(false, card, capacity, video.address, video.bytes, Load<uint32_t>(m + kXVideoOffset), seg))
    return false;
  const uint32_t generation = meta->generation + 1;
  // Comes after the video copy, so a refused copy leaves the old record. Clearing also drops the
  // mark of a generated picture, which the new pixels have replaced.
  std::memset(meta, 0, sizeof(*meta));
  meta->generation = generation;
  meta->frameNs = BoardNow();
  meta->cookie = Load<uint64_t>(m + kXCookie);
  for (int i = 0; i < 3; ++i) meta->rp188[i] = Load<uint32_t>(m + kXRP188 + 4 * i);
  std::memset(meta->timecodes, 0xFF, sizeof(meta->timecodes));
  std::memcpy(meta->timecodes[0], meta->rp188, 12);
  const Descriptor tc = Desc(m, kXTimecodes);
  if (tc.address && tc.bytes >= sizeof(meta->timecodes)) {
    uint32_t given[kNumTimecodes][3];
    std::memcpy(given, tc.address, sizeof(given));
    // Entry 0 has been set from the record's rp188 words and is not taken from the table. An entry
    // with all three words all ones is passed over and stays absent.
    for (uint32_t i = 1; i < kNumTimecodes; ++i)
      if (given[i][0] != 0xFFFFFFFFu || given[i][1] != 0xFFFFFFFFu || given[i][2] != 0xFFFFFFFFu)
        std::memcpy(meta->timecodes[i], given[i], 12);
  }
  const Descriptor audio = Desc(m, kXAudio);
  uint32_t audioBytes = 0;
  if (audio.address && r.options[0] && r.audioSystem <= 7) {
    // Rounded down to whole 4-byte samples, so 1003 bytes become 1000, and then limited to the
    // audio area.
    audioBytes = std::min<uint32_t>(audio.bytes / 4 * 4, kMaxAudioBytes);
    std::memcpy(MetaAudio(frame), audio.address, audioBytes);
    meta->audioBytes = audioBytes;
    meta->audioChannels = AudioChannels(r.audioSystem);
  }
  uint32_t ancBytes[2] = {0, 0};
  for (uint32_t f = 0; f < 2; ++f) {
    const Descriptor anc = Desc(m, f ? kXAnc2 : kXAnc1);
    if (!anc.address) continue;
    // Unlike capture, which leaves out data that does not fit, this cuts it to the size of the
    // area.
    ancBytes[f] = std::min(anc.bytes, kMaxAncBytes);
    std::memcpy(MetaAnc(frame, f), anc.address, ancBytes[f]);
  }
  meta->anc1Bytes = ancBytes[0];
  meta->anc2Bytes = ancBytes[1];
  r.bufferLevel++;
  r.lastTransferred = frame;
  FillTransferStatus(r, frame, m, BoardNow());
  Store<uint32_t>(m + kSAudioBytes, audioBytes);
  Store<uint32_t>(m + kSAudioStart, 0);
  Store<uint32_t>(m + kSAnc1, ancBytes[0]);
  Store<uint32_t>(m + kSAnc2, ancBytes[1]);
  return true;
}

bool ZAVSimBoard::RingflowFrameStamp(uint32_t code, uint32_t frame, uint8_t stamp[128]) {
  if (ChannelOfCode(code) >= 8 || !stamp) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  const int64_t now = BoardNow();
  AdvanceRings(now);
  RingState& r = *Ring(code);
  // Both ends belong to the ring; other frames are refused even if they have extras.
  if (frame < r.startFrame || frame > r.endFrame) return false;
  const ZAVSimFrameMeta* meta = Meta(frame);
  if (!meta) return false;
  // 32 words of 4 bytes fill the 128-byte stamp, and words not set below stay 0.
  uint32_t w[32] = {};
  w[0] = code;
  // 64-bit times are split with the low word first: 4294967301 is stored as 5 and then 1.
  w[2] = static_cast<uint32_t>(meta->frameNs);
  w[3] = static_cast<uint32_t>(static_cast<uint64_t>(meta->frameNs) >> 32);
  w[4] = frame;
  w[6] = w[2];
  w[7] = w[3];
  w[13] = meta->audioBytes;
  w[14] = meta->audioStartSample;
  w[16] = static_cast<uint32_t>(now);
  w[17] = static_cast<uint32_t>(static_cast<uint64_t>(now) >> 32);
  w[18] = r.activeFrame;
  w[19] = meta->rp188[0];
  w[20] = meta->rp188[1];
  w[21] = meta->rp188[2];
  w[22] = static_cast<uint32_t>(r.lastFrameNs);
  w[23] = static_cast<uint32_t>(static_cast<uint64_t>(r.lastFrameNs) >> 32);
  w[24] = w[16];
  w[25] = w[17];
  w[28] = static_cast<uint32_t>(FrameTick(r.channel, now));
  w[31] = static_cast<uint32_t>(meta->cookie);
  // Only the low 32 bits of the cookie fit in the stamp.
  std::memcpy(stamp, w, sizeof(w));
  return true;
}

// Counts repeats as well as new frames, over all rings the channel has had. A result of 0 can also
// mean that the channel is out of range or the board is gone.
uint64_t ZAVSimBoard::PlayedCount(uint32_t channel) {
  if (channel >= 8) return 0;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return 0;
  AdvanceRings(BoardNow());
  return History(channel)->count;
}

bool ZAVSimBoard::ReadPlayedFrame(uint32_t channel, uint64_t index, ZAVSimPlayedFrame* info, void* video,
                                  uint64_t videoBytes, void* audio, uint32_t audioBytes, uint32_t* audioCopied) {
  if (channel >= 8) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  AdvanceRings(BoardNow());
  const ZAVSimOutputHistory* h = History(channel);
  // With 100 frames played and a history of H, indexes 100 - H to 99 can be read. The first test
  // also keeps the subtraction in the second from wrapping.
  if (index >= h->count || h->count - index > kHistoryFrames) return false;
  const ZAVSimPlayedFrame& p = h->frames[index % kHistoryFrames];
  const ZAVSimFrameMeta* meta = Meta(p.frame);
  if (!meta || meta->generation != p.generation) return false;  // overwritten since
  if (info) *info = p;
  // The history does not store a frame size, so the address comes from the raster of the channel's
  // present output ring.
  const RingState& r = *Ring(kOutputCode[channel]);
  uint64_t capacity = 0;
  uint8_t* card = CardFrame(r, p.frame, &capacity);
  if (video && card) std::memcpy(video, card, std::min(videoBytes, capacity));
  const uint32_t n = std::min(audioBytes, meta->audioBytes);
  if (audio) std::memcpy(audio, MetaAudio(p.frame), n);
  // Set to 0 when no audio buffer was given, even if the frame has audio.
  if (audioCopied) *audioCopied = audio ? n : 0;
  return true;
}

// Reads whichever frame the channel's output register names, with the frame size given by the
// caller, so it does not need a ring.
bool ZAVSimBoard::ReadOutputFrame(uint32_t channel, uint32_t frameBytes, void* video, uint64_t bytes) {
  if (channel >= 8 || !video || frameBytes == 0) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  AdvanceRings(BoardNow());
  const uint64_t at = static_cast<uint64_t>(ReadRaw(kOutputFrameReg[channel])) * frameBytes;
  // The start is checked first, because otherwise the remaining size would wrap to a huge number
  // and let the read through.
  if (at > m_header->frameBytes || bytes > m_header->frameBytes - at) return false;
  std::memcpy(video, m_base + m_header->frameOffset + at, bytes);
  return true;
}

// Keeps an input picture in a frame that no active ring owns, drawing it at most once per frame
// tick through the same CaptureFrame that rings use.
bool ZAVSimBoard::RefreshInputFrame(uint32_t channel, const ZAVSimRaster& raster, uint32_t frame) {
  if (channel >= ZAVSimBoardModel::kMaxChannels) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved() || channel >= m_header->model.numChannels) return false;
  const int64_t now = BoardNow();
  AdvanceRings(now);
  // A frame that belongs to a ring is the ring's.
  for (uint32_t code = 0; code < kNumCirculationCodes - 1; ++code) {
    const RingState& r = *Ring(code);
    if (r.state != kRingDisabled && frame >= r.startFrame && frame <= r.endFrame) return true;
  }
  const uint64_t tick = FrameTick(channel, now);
  const int64_t tickNs = TickNs(channel, tick);
  const ZAVSimFrameMeta* meta = Meta(frame);
  if (!meta) return false;
  // A record that was never filled has generation 0; without that test its zero tick and time
  // could pass for a picture drawn at tick 0.
  if (meta->tick == tick && meta->frameNs == tickNs && meta->generation != 0) return true;  // drawn already
  // A ring of one slot on the stack: with read slot and level 0, CaptureFrame picks exactly this
  // frame, and the counters it raises are thrown away.
  RingState once{};
  once.state = kRingRunning;
  once.channel = channel;
  once.isInput = 1;
  once.raster = raster;
  once.startFrame = frame;
  once.endFrame = frame;
  // A system above 7 turns audio off in CaptureFrame, and the zeroed options leave out ancillary
  // data too.
  once.audioSystem = 8;
  // Outside a ring a program may write the frame through the mapped frame
  // memory at any time: it is drawn whole.
  CaptureFrame(once, tick, tickNs, false);
  return true;
}
