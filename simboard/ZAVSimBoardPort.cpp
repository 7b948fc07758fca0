/*
 * Carries out driver control calls on a simulated board that several processes can have open. Open
 * finds the board through the registry and registers this process as an opener, which the
 * destructor undoes. IoControl then checks each record's code, size and header and hands it to one
 * handler, which reads or writes registers, memory, interrupts or Ringflow state on the board and
 * puts results back into the caller's buffer. Events live only in this process: EventControl ties
 * one to an interrupt type, and WaitEvent compares the board's count for that type with the count
 * the event last consumed.
 */
#include "simboard/ZAVSimBoardPort.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "simboard/ZAVDriverProtocol.h"
#include "simboard/ZAVSimBoardRegistry.h"

using namespace zavdrv;

namespace {

// Guards the two process-wide hooks below. Users copy a hook under this lock and call it after
// releasing it, so a hook can call ChannelRaster or install another hook without deadlocking.
std::mutex gHookMutex;
ZAVSimBoardPort::FrameSizeHook gFrameSizeHook;
ZAVSimBoardPort::RasterHook gRasterHook;

// The frame geometry and frame-buffer format fields of the frame size.
constexpr uint32_t kGlobalControl = 0, kCh1Control = 1, kGlobalControl2 = 267;

// The first character lands in the top byte, so Tag('r', 'e', 'g', 'R') is 0x72656752. Message
// compares these values with words loaded in host byte order.
constexpr uint32_t Tag(char a, char b, char c, char d) {
  return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(c) << 8) |
         static_cast<uint32_t>(d);
}

// Going through memcpy lets message and status fields be read at any offset, whatever the
// alignment of T; Store does the same for writing.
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

// The argument is an absolute time, so a sleep cut short by a signal handler resumes towards the
// same moment instead of starting its full length again. 1500000000 ns splits into 1 s and
// 500000000 ns.
void SleepUntil(int64_t ns) {
  timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace

void ZAVSimBoardPort::SetFrameSizeHook(FrameSizeHook hook) {
  std::lock_guard<std::mutex> g(gHookMutex);
  gFrameSizeHook = std::move(hook);
}

void ZAVSimBoardPort::SetRasterHook(RasterHook hook) {
  std::lock_guard<std::mutex> g(gHookMutex);
  gRasterHook = std::move(hook);
}

// Asks the raster hook for the channel's layout, then sets the frame size from FrameBytes whatever
// the hook put there. The ring commands and the input refresh in Dma both take their layout from
// here.
zavsim::ZAVSimRaster ZAVSimBoardPort::ChannelRaster(uint32_t channel) {
  RasterHook hook;
  {
    std::lock_guard<std::mutex> g(gHookMutex);
    hook = gRasterHook;
  }
  zavsim::ZAVSimRaster r{};
  // A missing hook, a refusal, or a zero width or row length selects the default as a whole. The
  // raster is cleared again first, so nothing a refusing hook half filled in survives.
  if (!hook || !hook(*m_board, channel, &r) || r.width == 0 || r.rowBytes == 0) {
    r = zavsim::ZAVSimRaster{};
    r.width = 1920;
    r.height = 1080;
    // 1920 pixels at two bytes each.
    r.rowBytes = 3840;
    r.pixelFormat = 1;
  }
  // One frame size for the whole board: frame n starts at n times it.
  r.frameBytes = static_cast<uint32_t>(FrameBytes());
  return r;
}

// The registry is needed only to turn the index into a board id, so it is a local that goes away
// on return. Each failure returns null, with a reason in error if the caller passed one.
std::unique_ptr<ZAVSimBoardPort> ZAVSimBoardPort::Open(uint32_t index, bool share, std::string* error) {
  ZAVSimBoardRegistry registry;
  std::string why;
  if (!registry.Attach(&why)) {
    // No board can open (a malformed configuration, a foreign registry):
    // every program says why once, rather than acting as if there were no boards.
    static std::atomic<bool> told{false};
    // The exchange lets just the first failing call in the process print, even when several
    // threads fail together.
    if (!told.exchange(true)) std::fprintf(stderr, "simulated boards: %s\n", why.c_str());
    if (error) *error = why;
    return nullptr;
  }
  ZAVSimBoardRegistry::Entry entry;
  if (!registry.Find(index, &entry)) {
    if (error) *error = "no simulated board " + std::to_string(index);
    return nullptr;
  }
  std::unique_ptr<ZAVSimBoardPort> port(new ZAVSimBoardPort);
  port->m_board = ZAVSimBoard::Attach(entry.id, error);
  if (!port->m_board) return nullptr;
  // Exclusive use is the opposite of share. When the board refuses, port is destroyed on return,
  // and the handle id decides whether the destructor has an opener to remove.
  if (!port->m_board->AddOpener(static_cast<int32_t>(getpid()), !share, &port->m_handleId)) {
    if (error) *error = "the board is in exclusive use or has gone";
    return nullptr;
  }
  return port;
}

ZAVSimBoardPort::~ZAVSimBoardPort() {
  // Either member can still be empty here, because Open drops a half-built port when attaching or
  // registering fails.
  if (m_board && m_handleId) m_board->RemoveOpener(m_handleId);
}

// The board's shared-memory object: every opener of the board maps it.
std::string ZAVSimBoardPort::ObjectPath() const { return "/dev/shm" + m_board->ObjectFullName(); }

std::string ZAVSimBoardPort::InstanceId() const {
  ZAVSimBoardModel m = m_board->Model();
  char text[96];
  // A code outside 0xDB00 to 0xDBFF is written as DEV_0000. The serial is printed as a number,
  // highest byte first, so the text "SIM00001" shows up reversed in hex as 31303030304D4953.
  if (m.pciCode >= 0xDB00 && m.pciCode <= 0xDBFF)
    std::snprintf(text, sizeof(text), "SIM\\VEN_5A41&DEV_%04X\\%016llX", m.pciCode,
                  static_cast<unsigned long long>(m.serial));
  else
    std::snprintf(text, sizeof(text), "SIM\\VEN_5A41&DEV_0000\\%016llX", static_cast<unsigned long long>(m.serial));
  return text;
}

// Handles count up from 1 and are not handed out again after CloseEvent, so 0 is never a valid
// handle and an old one does not reach a newer event.
uint64_t ZAVSimBoardPort::CreateEvent() {
  std::lock_guard<std::mutex> g(m_mutex);
  uint64_t h = m_nextEvent++;
  m_events[h] = std::make_unique<Event>();
  return h;
}

void ZAVSimBoardPort::CloseEvent(uint64_t handle) {
  std::lock_guard<std::mutex> g(m_mutex);
  m_events.erase(handle);
}

ZAVSimBoardPort::Event* ZAVSimBoardPort::FindEvent(uint64_t handle) {
  std::lock_guard<std::mutex> g(m_mutex);
  auto it = m_events.find(handle);
  return it == m_events.end() ? nullptr : it->second.get();
}

// Returns 1 when the subscribed interrupt came, 0 on timeout or when the board cannot signal it,
// and -1 for an unknown handle. Each round takes the count afresh and sleeps only if nothing new
// has arrived and time is left.
int ZAVSimBoardPort::WaitEvent(uint64_t handle, uint32_t timeoutMs) {
  Event* ev = FindEvent(handle);
  if (!ev) return -1;
  const int64_t deadline = ZAVSimBoard::NowNs() + static_cast<int64_t>(timeoutMs) * 1000000;
  for (;;) {
    int64_t now = ZAVSimBoard::NowNs();
    int32_t type = ev->type;
    if (type < 0 || m_board->IsRemoved()) {
      // Never signalled: an event nobody raises.
      if (now < deadline) SleepUntil(deadline);
      return 0;
    }
    uint32_t t = static_cast<uint32_t>(type);
    uint64_t count = 0;
    bool enabled = m_board->IsInterruptEnabled(t);
    if (!m_board->InterruptCount(t, &count)) return 0;
    if (enabled && count > ev->consumed) {
      // With consumed at 10 and the count at 13, this wait returns 1 and the next one needs a
      // count of at least 14.
      ev->consumed = count;  // auto-reset: one signal however many came
      return 1;
    }
    if (!enabled) ev->consumed = count;  // a disabled interrupt raises nothing
    // Tested after the count, so a timeout of 0 works as a poll that still reports an interrupt
    // already pending.
    if (now >= deadline) return 0;
    // Sleep to the next boundary (clock interrupts) or until raised (others);
    // re-check at least every 20 ms so enables by other programs are seen.
    int64_t wake = std::min(deadline, now + 20000000);
    if (ZAVSimBoard::IsClockInterrupt(t)) {
      int64_t next;
      // The time of the next boundary cannot be predicted while another party steps the clock, so
      // the wait polls every millisecond instead.
      if (m_board->IsClockControlled()) wake = std::min(deadline, now + 1000000);  // stepped by someone else
      else if (enabled && m_board->TimeOfCount(t, count + 1, &next)) wake = std::min(deadline, next);
      SleepUntil(wake);
    } else {
      int64_t left = wake - now;
      timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
      // The kernel sleeps only while the signal word still equals the low 32 bits of count, so an
      // interrupt raised since the count was read ends the wait at once. The timeout is relative,
      // hence left, which is above zero because the deadline was checked before. Without the
      // private flag, a wake from another process works too.
      syscall(SYS_futex, m_board->SignalWord(t), FUTEX_WAIT, static_cast<uint32_t>(count), &ts, nullptr, 0);
    }
  }
}

// Returns false for a null buffer, a removed board, a malformed record or a refused operation. The
// returned size is cleared first, so it stays 0 on every failure.
bool ZAVSimBoardPort::IoControl(uint32_t code, void* buffer, uint32_t inBytes, uint32_t outBytes, uint32_t* returned) {
  if (returned) *returned = 0;
  if (!buffer || m_board->IsRemoved()) return false;
  bool ok = false;
  if (code == kCodeMessage) {
    ok = Message(buffer, inBytes);
  } else {
    // Property n has the code 0x221800 + 4 * n, so 0x22180C means property 3. Codes below the base
    // or between two steps are refused before the subtraction is used.
    if (code < 0x221800u || (code - 0x221800u) % 4 != 0 || inBytes < sizeof(PropertyHeader)) return false;
    uint32_t n = (code - 0x221800u) / 4;
    const PropertyHeader* h = static_cast<const PropertyHeader*>(buffer);
    // The record names its property a second time, and both must agree before the buffer is
    // treated as that property's structure.
    if (!HeaderMatches(*h) || h->property != n) return false;
    switch (n) {
      case kPropRegister: ok = Register(buffer, inBytes); break;
      case kPropMapMemory: ok = Map(buffer, inBytes); break;
      case kPropInterrupt: ok = Interrupt(buffer, inBytes); break;
      case kPropEventOld:
      case kPropEvent: ok = EventControl(n, buffer, inBytes); break;
      case kPropDma: ok = Dma(buffer, inBytes); break;
      case kPropDmaSegmented: ok = DmaSegmented(buffer, inBytes); break;
      case kPropRingflowControl:
      case kPropRingflowInitMulti:
      case kPropRingflowStatus: ok = Ringflow(n, buffer, inBytes); break;
      case kPropBitfileInfo: ok = BitfileInfo(buffer, inBytes); break;
      case kPropRingflowFrameStamp: ok = FrameStamp(buffer, inBytes); break;
      case kPropRingflowTransfer:
      case kPropRingflowTransferTC:
      case kPropRingflowTransferTCExt: ok = Transfer(n, buffer, inBytes, outBytes); break;
      // Peer-to-peer DMA is not offered.
      default: ok = false; break;
    }
  }
  if (ok && returned) *returned = std::min(inBytes, outBytes);
  return ok;
}

// The fixed transfer records: the result area follows the input record in
// the same buffer. An all-zero time-code block means none was given.
bool ZAVSimBoardPort::Transfer(uint32_t property, void* buffer, uint32_t inBytes, uint32_t outBytes) {
  // The property fixes both the exact input length and the command number that must stand in the
  // record: entry 0 with command 8, entry 1 with 11, entry 2 with 12. A record sent under the
  // wrong property is therefore refused.
  const uint32_t need = kTransferInBytes[property == kPropRingflowTransfer ? 0 : property == kPropRingflowTransferTC ? 1 : 2];
  if (inBytes != need || outBytes < kTransferOutBytes) return false;
  uint8_t* base = static_cast<uint8_t*>(buffer);
  const RingflowTransferRecord* r = static_cast<const RingflowTransferRecord*>(buffer);
  if (r->command != (property == kPropRingflowTransfer ? 8u : property == kPropRingflowTransferTC ? 11u : 12u))
    return false;
  const uint8_t* timecodes = nullptr;
  if (property != kPropRingflowTransfer) {
    const uint8_t* tc = base + offsetof(RingflowTransferRecord, timecodes);
    for (uint32_t i = 0; i < kTransferTimecodeBytes && !timecodes; ++i)
      if (tc[i]) timecodes = tc;
  }
  // The output starts right behind the input, so the buffer has to hold inBytes plus
  // kTransferOutBytes. A null timecodes pointer tells the board that none were given.
  return m_board->RingflowTransferFixed(r->descriptor, timecodes, base + inBytes);
}

bool ZAVSimBoardPort::Register(void* buffer, uint32_t inBytes) {
  if (inBytes < sizeof(RegisterRecord)) return false;
  RegisterRecord* r = static_cast<RegisterRecord*>(buffer);
  // The value is returned in the record itself, in the same field that a set takes its value from.
  if (r->hdr.direction == kGet) return m_board->ReadRegister(r->reg, r->mask, r->shift, &r->value);
  if (r->hdr.direction == kSet) return m_board->WriteRegister(r->reg, r->value, r->mask, r->shift);
  return false;
}

bool ZAVSimBoardPort::Map(void* buffer, uint32_t inBytes) {
  if (inBytes < sizeof(MapRecord)) return false;
  MapRecord* r = static_cast<MapRecord*>(buffer);
  uint64_t bytes = 0;
  uint8_t* p = m_board->Memory(r->kind, &bytes);
  if (!p) return false;
  // A get hands out the address of the region in this process, so it means nothing to another
  // process. The size is split in two: 0x180000000 bytes give size 0x80000000 and sizeHigh 1.
  if (r->hdr.direction == kGet) {
    r->address = reinterpret_cast<uint64_t>(p);
    r->size = static_cast<uint32_t>(bytes & 0xFFFFFFFFu);
    r->sizeHigh = bytes >> 32;
    return true;
  }
  // A set gives the mapping back. Nothing is unmapped here; the call only confirms that the
  // address is the one a get returns.
  if (r->hdr.direction == kSet) return r->address == reinterpret_cast<uint64_t>(p);
  return false;
}

bool ZAVSimBoardPort::Interrupt(void* buffer, uint32_t inBytes) {
  if (inBytes < sizeof(InterruptRecord)) return false;
  InterruptRecord* r = static_cast<InterruptRecord*>(buffer);
  if (r->type >= kNumInterruptTypes) return false;
  if (r->hdr.direction != kGet && r->hdr.direction != kSet) return false;
  // The direction carries the meaning here: kGet enables the interrupt and kSet disables it. The
  // request is made under this opener's handle id.
  return m_board->SetInterruptEnable(m_handleId, r->type, r->hdr.direction == kGet);
}

// Handles three requests: reading an interrupt count, subscribing an event to an interrupt (kGet)
// and ending the subscription (kSet).
bool ZAVSimBoardPort::EventControl(uint32_t property, void* buffer, uint32_t inBytes) {
  if (inBytes < sizeof(EventRecord)) return false;
  EventRecord* r = static_cast<EventRecord*>(buffer);
  // The type field is the input and also the output: it names the interrupt on entry and holds the
  // low 32 bits of its count on return.
  if (r->code == kEventGetIntCount) {
    if (r->hdr.direction != kGet) return false;
    uint64_t count = 0;
    if (!m_board->InterruptCount(r->type, &count)) return false;
    r->type = static_cast<uint32_t>(count);
    return true;
  }
  if (r->code >= kNumInterruptTypes) return false;
  uint64_t handle = r->handle;
  if (property == kPropEventOld) {  // the older form carries the address of the handle
    if (!handle) return false;
    std::memcpy(&handle, reinterpret_cast<const void*>(r->handle), sizeof(handle));
  }
  Event* ev = FindEvent(handle);
  if (!ev) return false;
  if (r->hdr.direction == kGet) {
    uint64_t count = 0;
    if (!m_board->InterruptCount(r->code, &count)) return false;
    ev->type = static_cast<int32_t>(r->code);
    // Starting from the current count keeps interrupts raised before the subscription from
    // satisfying the first wait.
    ev->consumed = count;
    return true;
  }
  if (r->hdr.direction == kSet) {
    // Only the type the event is subscribed to can be unsubscribed, so a second attempt, or one
    // naming another type, fails and changes nothing.
    if (ev->type != static_cast<int32_t>(r->code)) return false;
    ev->type = -1;
    return true;
  }
  return false;
}

// Gives the size of one frame, worked out from the registers at each call, so a change of geometry
// or format moves the card address of every frame above 0.
uint64_t ZAVSimBoardPort::FrameBytes() {
  uint32_t geometry = 0, low = 0, high = 0;
  m_board->ReadRegister(kGlobalControl, 0x78, 3, &geometry);
  m_board->ReadRegister(kCh1Control, 0x1E, 1, &low);
  // The format number is split: bits 1 to 4 hold its low four bits and bit 6 its fifth. A register
  // value of 0x46 gives low 3 and high 1, so format 1 * 16 + 3 = 19.
  m_board->ReadRegister(kCh1Control, 0x40, 6, &high);
  // Four-quadrant frames (quad-frame bit of channels 1-4 in kGlobalControl2):
  // 1920x1080 and 2048x1080 become their 4x geometries (16 and 17).
  uint32_t quad = 0;
  m_board->ReadRegister(kGlobalControl2, 1u << 3, 3, &quad);
  if (quad && geometry == 0) geometry = 16;
  if (quad && geometry == 10) geometry = 17;
  FrameSizeHook hook;
  {
    std::lock_guard<std::mutex> g(gHookMutex);
    hook = gFrameSizeHook;
  }
  // A hook that answers 0, like a missing hook, leaves the 8 MiB default, so the result is never 0
  // and two frames never share a start address.
  uint32_t bytes = hook ? hook(m_board->Model().deviceID, geometry, high * 16 + low) : 0;
  return bytes ? bytes : 0x800000u;
}

// Engine 0 only keeps the list of locked host buffers and moves no data; other engines copy
// between host memory and the card. kGet is card to host, kSet host to card.
bool ZAVSimBoardPort::Dma(void* buffer, uint32_t inBytes) {
  if (inBytes < sizeof(DmaRecord)) return false;
  DmaRecord* r = static_cast<DmaRecord*>(buffer);
  bool toHost = r->hdr.direction == kGet;
  if (!toHost && r->hdr.direction != kSet) return false;
  if (r->engine == 0) {
    // Engine 0 locks (read with a count) and unlocks (write of 0 bytes) host buffers.
    std::lock_guard<std::mutex> g(m_mutex);
    if (toHost) {
      if (!r->host) return false;
      m_locked.push_back(r->host);
      return true;
    }
    // One unlock removes one entry, so a buffer locked twice stays listed until its second unlock.
    // Unlocking an address that is not listed still succeeds.
    auto it = std::find(m_locked.begin(), m_locked.end(), r->host);
    if (it != m_locked.end()) m_locked.erase(it);
    return true;
  }
  if (toHost) {
    // A channel capturing into this frame shows its live input there.
    static const uint32_t kChannelControl[8] = {1, 5, 257, 260, 384, 388, 392, 396};
    // Runs parallel to kChannelControl: entry c of both tables belongs to channel c, so they have
    // to be changed together.
    static const uint32_t kInputFrame[8] = {4, 8, 259, 262, 386, 390, 394, 398};
    for (uint32_t c = 0; c < m_board->Model().numChannels && c < 8; ++c) {
      // Bit 0 of the control register must be set and the channel's input frame must be the one
      // being read. The refresh comes before the copy below, so the host receives the refreshed
      // picture.
      uint32_t mode = 0, frame = 0;
      if (m_board->ReadRegister(kChannelControl[c], 1, 0, &mode) && mode == 1 &&
          m_board->ReadRegister(kInputFrame[c], 0xFFFFFFFFu, 0, &frame) && frame == r->frame)
        m_board->RefreshInputFrame(c, ChannelRaster(c), frame);
    }
  }
  // The product needs 64 bits: frame 600 at 8 MiB starts at 5033164800, beyond what 32 bits hold.
  uint64_t card = static_cast<uint64_t>(r->frame) * FrameBytes() + r->offset;
  bool ok = m_board->CopyFrameMemory(toHost, reinterpret_cast<void*>(r->host), card, r->bytes);
  // Engines 1 to 4 raise interrupts 7 to 10, and only after a successful copy, so whoever waits
  // for the interrupt finds the data in place. Higher engines copy without raising one.
  if (ok && r->engine <= 4) m_board->Signal(6 + r->engine);  // eDMA1..eDMA4
  return ok;
}

bool ZAVSimBoardPort::DmaSegmented(void* buffer, uint32_t inBytes) {
  if (inBytes < sizeof(DmaSegmentedRecord)) return false;
  DmaSegmentedRecord* r = static_cast<DmaSegmentedRecord*>(buffer);
  bool toHost = r->hdr.direction == kGet;
  // Engine 0 is refused because it stands for buffer locking in Dma and does no copying.
  if ((!toHost && r->hdr.direction != kSet) || r->engine == 0) return false;
  uint64_t card = static_cast<uint64_t>(r->frame) * FrameBytes() + r->offset;
  // A segment count of 0 is taken as one segment.
  uint32_t segments = r->segments ? r->segments : 1;
  bool ok = m_board->CopySegments(toHost, reinterpret_cast<uint8_t*>(r->host), card, r->bytes, segments, r->hostPitch,
                                  r->cardPitch);
  if (ok && r->engine <= 4) m_board->Signal(6 + r->engine);
  return ok;
}

bool ZAVSimBoardPort::Ringflow(uint32_t property, void* buffer, uint32_t inBytes) {
  if (property == kPropRingflowControl) {
    if (inBytes < sizeof(RingflowControlRecord)) return false;
    RingflowControlRecord* r = static_cast<RingflowControlRecord*>(buffer);
    const uint32_t channel = ZAVSimBoard::ChannelOfCode(r->code);
    zavsim::ZAVSimRaster raster{};
    // Only command 0, the ring's init, is given a real layout; for other commands, or a code
    // without a channel below 8, the raster stays all zero.
    if (r->command == 0 && channel < 8) raster = ChannelRaster(channel);
    return m_board->RingflowCommand(r->command, r->code, r->value1, r->value2, r->value3, 1, r->options, &raster);
  }
  if (property == kPropRingflowInitMulti) {
    if (inBytes < sizeof(RingflowInitMultiRecord)) return false;
    RingflowInitMultiRecord* r = static_cast<RingflowInitMultiRecord*>(buffer);
    // This record exists only for the init, with value4 in the place where the plain control
    // record passes 1.
    if (r->command != 0) return false;
    const uint32_t channel = ZAVSimBoard::ChannelOfCode(r->code);
    if (channel >= 8) return false;
    zavsim::ZAVSimRaster raster = ChannelRaster(channel);
    return m_board->RingflowCommand(0, r->code, r->value1, r->value2, r->value3, r->value4, r->options, &raster);
  }
  if (inBytes < sizeof(RingflowStatusRecord)) return false;
  RingflowStatusRecord* r = static_cast<RingflowStatusRecord*>(buffer);
  zavsim::RingState s;
  if (r->command != 4 || !m_board->RingflowStatus(r->code, &s)) return false;
  // The 80-byte status: code, state, start, end, active, a word, four 64-bit
  // times, processed, dropped, level, then seven one-byte flags.
  uint8_t* o = r->status;
  std::memset(o, 0, 80);
  // These five words fill bytes 0 to 19. The word at 20 stays zero from the memset, which puts the
  // first 64-bit time at 24.
  const uint32_t words[5] = {r->code, s.state, s.startFrame, s.endFrame, s.activeFrame};
  std::memcpy(o, words, sizeof(words));
  Store<int64_t>(o + 24, s.startNs);
  Store<int64_t>(o + 32, s.lastFrameNs);
  Store<int64_t>(o + 40, m_board->ClockNs());
  Store<int64_t>(o + 48, s.startAtNs);
  Store<uint32_t>(o + 56, s.framesProcessed);
  Store<uint32_t>(o + 60, s.framesDropped);
  Store<uint32_t>(o + 64, s.bufferLevel);
  // The flags take bytes 68 to 74, and the last five bytes of the 80 stay zero.
  for (int i = 0; i < 7; ++i) o[68 + i] = s.options[i] ? 1 : 0;
  return true;
}

bool ZAVSimBoardPort::BitfileInfo(void* buffer, uint32_t inBytes) {
  if (inBytes < sizeof(BitfileInfoRequest)) return false;
  BitfileInfoRequest* r = static_cast<BitfileInfoRequest*>(buffer);
  if (r->hdr.direction != kGet) return false;
  std::memset(r->info, 0, sizeof(r->info));
  Store<uint32_t>(r->info + 8, 1028);
  std::string design = m_board->Model().Name();
  // At most 19 characters of the model name are copied into the cleared area, so a zero byte
  // follows even a longer name that is cut.
  std::memcpy(r->info + 48, design.data(), std::min<size_t>(design.size(), 19));
  return true;
}

bool ZAVSimBoardPort::Message(void* buffer, uint32_t inBytes) {
  uint8_t* m = static_cast<uint8_t*>(buffer);
  if (inBytes < 40) return false;
  uint32_t tag = Load<uint32_t>(m), type = Load<uint32_t>(m + 4), size = Load<uint32_t>(m + 16);
  // The size inside the message must equal the length passed in, so the minimum sizes tested below
  // also prove that the fixed fields lie within the buffer.
  if (tag != Tag('V', 'R', 'D', ' ') || size != inBytes) return false;
  if (type == Tag('r', 'e', 'g', 'R') && size >= 128) {
    uint32_t n = Load<uint32_t>(m + 32);
    uint32_t* in = reinterpret_cast<uint32_t*>(Load<uint64_t>(m + 40));
    uint32_t* good = reinterpret_cast<uint32_t*>(Load<uint64_t>(m + 72));
    uint32_t* values = reinterpret_cast<uint32_t*>(Load<uint64_t>(m + 96));
    // Computed in 64 bits so that a huge count cannot wrap: 0x40000000 entries would come to 0
    // bytes in 32 bits and pass the length checks below.
    uint64_t need = static_cast<uint64_t>(n) * 4;
    if (!in || !good || !values || Load<uint32_t>(m + 48) < need || Load<uint32_t>(m + 80) < need ||
        Load<uint32_t>(m + 104) < need)
      return false;
    uint32_t ngood = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t v;
      // Unreadable registers are left out and the results move up. If the second of registers 1,
      // 9000 and 5 fails, good holds 1 and 5, values holds their two values, and the stored count
      // is 2.
      if (!m_board->ReadRegister(in[i], 0xFFFFFFFFu, 0, &v)) continue;
      good[ngood] = in[i];
      values[ngood] = v;
      ++ngood;
    }
    Store<uint32_t>(m + 64, ngood);
    return true;
  }
  if (type == Tag('r', 'e', 'g', 'W') && size >= 104) {
    uint32_t n = Load<uint32_t>(m + 32);
    const uint32_t* infos = reinterpret_cast<const uint32_t*>(Load<uint64_t>(m + 40));
    uint16_t* bad = reinterpret_cast<uint16_t*>(Load<uint64_t>(m + 72));
    if (!infos || !bad || Load<uint32_t>(m + 48) < static_cast<uint64_t>(n) * 16 ||
        Load<uint32_t>(m + 80) < static_cast<uint64_t>(n) * 2)
      return false;
    uint32_t failures = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t* e = infos + 4 * i;  // register, value, mask, shift
      // A failed write does not stop the ones after it. The message succeeds as a whole, and the
      // caller learns the failures from this list: if entries 0 and 2 fail, bad holds 0 and 2 and
      // the stored count is 2.
      if (!m_board->WriteRegister(e[0], e[1], e[2], e[3])) bad[failures++] = static_cast<uint16_t>(i);
    }
    Store<uint32_t>(m + 64, failures);
    return true;
  }
  if (type == Tag('s', 't', 'a', 't') && size >= 120) {
    zavsim::RingState s;
    if (!m_board->RingflowStatus(Load<uint32_t>(m + 32), &s)) return false;
    Store<uint32_t>(m + 36, s.state);
    Store<uint32_t>(m + 40, s.startFrame);
    Store<uint32_t>(m + 44, s.endFrame);
    Store<uint32_t>(m + 48, s.activeFrame);
    // Times (board-clock nanoseconds): started running, last frame, now,
    // start time asked for.
    Store<int64_t>(m + 56, s.startNs);
    Store<int64_t>(m + 64, s.lastFrameNs);
    Store<int64_t>(m + 72, m_board->ClockNs());
    Store<int64_t>(m + 80, s.startAtNs);
    Store<uint32_t>(m + 88, s.framesProcessed);
    Store<uint32_t>(m + 92, s.framesDropped);
    Store<uint32_t>(m + 96, s.bufferLevel);
    // Option bytes: audio, RP188, format change, orientation, colour
    // correction, video processing, ancillary data, LTC; flags: RP188, LTC,
    // then the rest in that order.
    uint32_t flags = (s.options[1] ? 1u : 0u) | (s.options[7] ? 2u : 0u);
    // Options 2 to 6 keep their own bit numbers, while option 7 was moved down to bit 1. With
    // options 1, 3 and 7 set the flags are 1 + 8 + 2 = 11.
    for (int i = 2; i < 7; ++i)
      if (s.options[i]) flags |= 1u << i;
    Store<uint32_t>(m + 100, flags);
    // Without audio the field is 8 instead of a system number.
    Store<uint32_t>(m + 104, s.options[0] ? s.audioSystem : 8);
    return true;
  }
  if (type == Tag('x', 'f', 'e', 'r') && size >= 600) return m_board->RingflowTransfer(m, size);
  return false;
}

bool ZAVSimBoardPort::FrameStamp(void* buffer, uint32_t inBytes) {
  if (inBytes < sizeof(RingflowFrameStampRecord)) return false;
  RingflowFrameStampRecord* r = static_cast<RingflowFrameStampRecord*>(buffer);
  // Only a get with command 5 is accepted; the stamp is then written into the caller's record.
  if (r->hdr.direction != kGet || r->command != 5) return false;
  return m_board->RingflowFrameStamp(r->code, r->frame, r->stamp);
}
