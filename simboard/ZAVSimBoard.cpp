/*
 * Simulates a video board whose registers, clocks and frame memory live in one shared memory
 * object, so several processes can work on the same board. Create lays the object out and
 * publishes it; Attach waits for that and checks the layout. WriteRegister stores a word and
 * passes it to AfterWrite for its effect on reference, clocks or flash, while ReadRegister
 * computes live bits. Nothing ticks: vertical interrupts are counted from elapsed time, other
 * interrupts are futex words that Signal bumps. Register, flash, UART, opener and copy calls take
 * the board lock; Reg, ReadRaw, ComputeRate, AfterWrite and FlashCommand leave locking to their
 * caller.
 */
#include "simboard/ZAVSimBoard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <linux/futex.h>
#include <mutex>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "base/system/ZAVProcess.h"
#include "simboard/ZAVRobustMutex.h"
#include "simboard/ZAVSimFlash.h"
#include "simboard/ZAVSimLineCounter.h"

using namespace zavsim;

namespace {

constexpr uint64_t kPage = 4096;
// Rounds up to a whole page: 4096 stays 4096, 4097 becomes 8192. The mask trick needs kPage to be
// a power of two.
uint64_t AlignUp(uint64_t v) { return (v + kPage - 1) & ~(kPage - 1); }

// Board timing: frames per second of each frame-rate code of the global
// control register (bits 0-2 and bit 22), as numerator / denominator.
struct Rate {
  // Kept as a fraction so that 30000/1001 stays exact; a rounded rate would let the counts drift
  // over long runs.
  uint32_t num, den;
};
// Indexed by the four-bit code that ComputeRate builds. These are frame rates; ComputeRate doubles
// the numerator for field-based standards.
constexpr Rate kFrameRates[16] = {
    {30000, 1001},  // 0 unknown: run as 29.97
    {60, 1},       {60000, 1001}, {30, 1},       {30000, 1001}, {25, 1},      {24, 1},
    {24000, 1001}, {50, 1},       {48, 1},       {48000, 1001}, {120, 1},     {120000, 1001},
    {15, 1},       {15000, 1001}, {19, 1},
};

// Per-channel global control registers (channels 1-8).
constexpr uint32_t kGlobalControl[8] = {0, 377, 378, 379, 380, 381, 382, 383};
// Two unrelated bits of this register matter here: bit 16 lets each channel follow its own control
// register, bit 0 is the high part of the reference select.
constexpr uint32_t kGlobalControl2 = 267;
// Vertical interrupt types of the channels.
constexpr uint32_t kOutputType[8] = {0, 34, 35, 36, 37, 38, 39, 40};
constexpr uint32_t kInputType[8] = {2, 3, 24, 25, 29, 30, 31, 32};
// Field-ID status bits: register and bit of each channel's current field.
struct FieldBit {
  uint32_t reg, bit;
};
constexpr FieldBit kOutputField[8] = {{21, 23}, {21, 5}, {21, 3}, {21, 1}, {265, 9}, {265, 7}, {265, 5}, {265, 3}};
constexpr FieldBit kInputField[8] = {{21, 21},  {21, 19},  {265, 21}, {265, 19},
                                     {265, 17}, {265, 15}, {265, 13}, {265, 11}};

// Status registers that carry the field-ID bits.
constexpr uint32_t kStatus = 21, kStatus2 = 265;
// Identity: device ID and the two words of the serial number, read only.
constexpr uint32_t kDeviceID = 50, kSerialNumberLow = 54, kSerialNumberHigh = 55;
// Line counter: read only, moves with channel 1's clock.
constexpr uint32_t kLineCount = 18;
// Flash registers.
constexpr uint32_t kFlashControl = 58, kFlashAddress = 59, kFlashDIN = 60, kFlashDOUT = 61;

// Virtual registers with a meaning of their own. The board is the driver's
// side of them and sits below the SDK (the SDK links it), so it cannot take
// the SDK's register names; the names and numbers here are the same as in
// sdk/include/VRDRegisterNames.h.
constexpr uint32_t kVRegDriverVersion = 10002;
// The driver's device-ready flag: a simulated board is ready once it exists.
constexpr uint32_t kVRegDeviceReady = 10168;
// Claims are kept in the header's claimCount, not in this register's word: writing 1 here adds a
// claim, writing 0 clears them, and writing 1 to the next register drops one.
constexpr uint32_t kVRegClaimCount = 10055;
constexpr uint32_t kVRegClaimDrop = 10056;
constexpr uint32_t kVRegOwnerPid = 10184;
constexpr uint32_t kVRegOwnerCode = 10185;
// Writing a process ID here gives up ownership, but only if that process is the stored owner.
constexpr uint32_t kVRegReleaseFor = 10186;
constexpr uint32_t kVRegPciCode = 10371;
// The display reference the driver keeps ("Display Reference Select", its
// own coding: 0 free run, 1 the reference input, 2 the video input) and the
// video input that 2 follows. The driver puts it onto the card's reference
// select: bits 10-12 of register 0, and bit 0 of register 267 for sources
// 8-11 on boards of more than four frame stores.
constexpr uint32_t kVRegVideoInput = 10020;
constexpr uint32_t kVRegDisplayReferenceSelect = 10120;
constexpr uint32_t kReferenceMask = 0x1C00;
constexpr uint32_t kReferenceShift = 10;
constexpr uint32_t kReferenceExternal = 0;
constexpr uint32_t kReferenceInput1 = 1;
constexpr uint32_t kReferenceFreeRun = 3;
constexpr uint32_t kDisplayFreeRun = 0;
constexpr uint32_t kDisplayReferenceInput = 1;
// 7.1.0 build 100, 64-bit driver: bit 0x2000 also selects the newer event records.
constexpr uint32_t kDriverVersion = (100u << 16) | 0x2000u | (0u << 8) | (7u << 4) | 1u;

// Read-modify-write of one bit field; value bits that fall outside the mask are dropped. With old
// 0x1C03, value 2, mask 0x1C00 and shift 10, the field is cleared to leave 3, then 0x800 is added,
// giving 0x803.
uint32_t Apply(uint32_t old, uint32_t value, uint32_t mask, uint32_t shift) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, so such a shift counts as writing
  // zero.
  uint32_t shifted = shift < 32 ? (value << shift) : 0;
  return (old & ~mask) | (shifted & mask);
}

// Wakes every waiter on the word. FUTEX_PRIVATE_FLAG must stay off: the word lies in shared memory
// and the waiters may belong to other processes, which a private wake would not reach.
void FutexWake(uint32_t* word) {
  syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// A small FPGA bitstream header, as the flash of a freshly made board holds:
// the design named after the model, a 7-series part (sync word 49 bytes after
// the length tag).
std::vector<uint8_t> MakeBitfileHeader(const std::string& model) {
  std::vector<uint8_t> b = {0x00, 0x09, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00, 0x00, 0x01};
  // One header field: tag, big-endian 16-bit length, text, closing zero. The length counts the
  // zero, so the 12 characters of the part name are stored with length 13 (0x00 0x0D).
  auto field = [&b](char tag, const std::string& text) {
    b.push_back(static_cast<uint8_t>(tag));
    uint16_t len = static_cast<uint16_t>(text.size() + 1);
    b.push_back(static_cast<uint8_t>(len >> 8));
    b.push_back(static_cast<uint8_t>(len & 0xFF));
    for (char c : text) b.push_back(static_cast<uint8_t>(c));
    b.push_back(0);
  };
  std::string design;
  // Lower-cases ASCII letters by hand, so the result does not depend on the process locale.
  for (char c : model) design.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  if (design.empty()) design = "board";
  field('a', design + "_top.ncd;UserID=0xFFFFFFFF");
  field('b', "7k325tffg900");
  field('c', "2026/12/01");
  field('d', "12:00:00");
  // Remembers where the length tag sits, because the padding is measured from it: the tag and its
  // four length bytes take 5 bytes, then 44 bytes of 0xFF bring the size to e + 49, where the sync
  // bytes are appended.
  size_t e = b.size();
  b.push_back('e');
  uint32_t length = 0x00A00000;
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(length >> (8 * i)));
  while (b.size() < e + 49) b.push_back(0xFF);
  const uint8_t sync[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66};
  b.insert(b.end(), sync, sync + 8);
  return b;
}

// Flash busy times: ZAV_SIMBOARD_FLASH_BUSY_US = "<erase>[,<program>]" in
// microseconds; tests make them short.
void FlashBusyTimes(uint32_t* eraseNs, uint32_t* programNs) {
  *eraseNs = 2000000;   // 2 ms per 64 KiB sector
  *programNs = 20000;   // 20 us per page or status write
  // An unset or empty variable keeps the defaults. A single number sets both times, so "500" means
  // 500 us for erase and program alike, while "500,20" sets them apart. Text that is not a number
  // parses as 0, meaning no busy time.
  const char* e = std::getenv("ZAV_SIMBOARD_FLASH_BUSY_US");
  if (!e || !*e) return;
  char* end = nullptr;
  unsigned long erase = std::strtoul(e, &end, 10);
  unsigned long program = erase;
  if (end && *end == ',') program = std::strtoul(end + 1, nullptr, 10);
  const unsigned long kMaxUs = 4000000;  // keeps the product inside 32 bits
  *eraseNs = static_cast<uint32_t>((erase < kMaxUs ? erase : kMaxUs) * 1000);
  *programNs = static_cast<uint32_t>((program < kMaxUs ? program : kMaxUs) * 1000);
}

}  // namespace

namespace {
// Total for this process only; it is not part of the shared board. Relaxed order is enough because
// it guards no other data.
std::atomic<int64_t> g_workCpuNs{0};
}  // namespace

// Measures the CPU time its scope costs the calling thread. Constructor and destructor must run on
// the same thread, since each reads that thread's own CPU clock. Time spent asleep or waiting does
// not count, and nested scopes would add the inner part twice.
ZAVSimBoardWork::ZAVSimBoardWork() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  m_startNs = static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

ZAVSimBoardWork::~ZAVSimBoardWork() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  g_workCpuNs.fetch_add(static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec - m_startNs,
                        std::memory_order_relaxed);
}

int64_t ZAVSimBoard::WorkCpuNs() { return g_workCpuNs.load(std::memory_order_relaxed); }

// The monotonic clock is common to the processes of one machine, so a base time stored in the
// header by one process can be compared with a reading taken in another. Wall clock changes do not
// move it.
int64_t ZAVSimBoard::NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::string ZAVSimBoard::ObjectName(uint32_t id) { return "board." + std::to_string(id); }

// Builds a new board. The sizes are settled first, each region starting on a page boundary after
// the previous one, then the object is opened, the header filled in and the registers set, and the
// magic word is written at the very end. Returns null when the object cannot be opened or its lock
// cannot be initialised.
std::unique_ptr<ZAVSimBoard> ZAVSimBoard::Create(uint32_t id, const ZAVSimBoardModel& modelIn, std::string* error) {
  ZAVSimBoardModel model = modelIn;
  // The limits are applied to a copy, and that copy is what goes into the header, so code that
  // reads the stored model can rely on at least one channel and at least one 64 KiB flash sector.
  if (model.numChannels < 1) model.numChannels = 1;
  if (model.numChannels > ZAVSimBoardModel::kMaxChannels) model.numChannels = ZAVSimBoardModel::kMaxChannels;
  if (model.flashBytes < 0x10000) model.flashBytes = 0x10000;

  // From here on `off` is the next free offset; after the last region it is the total size of the
  // object. A new or resized region also changes what Attach has to check.
  uint64_t off = AlignUp(sizeof(SimBoardHeader));
  uint64_t regs = off;
  off = AlignUp(off + kNumRegisters * 4ull);
  uint64_t vregs = off;
  off = AlignUp(off + kNumVirtualRegisters * 4ull);
  uint64_t ring = off;
  off = AlignUp(off + kNumCirculationCodes * static_cast<uint64_t>(kRingStateBytes));
  uint64_t flash = off;
  off = AlignUp(off + model.flashBytes);
  uint64_t w1 = off;
  off = AlignUp(off + kWindowBytes);
  uint64_t w2 = off;
  off = AlignUp(off + kWindowBytes);
  // Extras for every card frame that could start a frame buffer (4 MiB apart
  // at the least), capped.
  uint32_t extrasFrames = static_cast<uint32_t>(std::min<uint64_t>(model.frameMemoryBytes >> 22, kMaxExtraFrames));
  // Small memories still get 16 entries: 32 MiB would give only 8. For 1 GiB the shift by 22 gives
  // 256, before the cap.
  if (extrasFrames < 16) extrasFrames = 16;
  uint64_t extras = off;
  off = AlignUp(off + extrasFrames * kFrameExtraBytes);
  uint64_t history = off;
  off = AlignUp(off + ZAVSimBoardModel::kMaxChannels * sizeof(ZAVSimOutputHistory));
  uint64_t frame = off;
  off = AlignUp(off + model.frameMemoryBytes);

  std::unique_ptr<ZAVSimBoard> b(new ZAVSimBoard);
  if (!b->m_shm.Open(ObjectName(id), ZAVSimShm::Mode::CreateExclusive, off, error)) return nullptr;
  b->m_base = static_cast<uint8_t*>(b->m_shm.Data());
  SimBoardHeader* h = reinterpret_cast<SimBoardHeader*>(b->m_base);
  b->m_header = h;
  // Only the fields assigned in this function are set. Openers, signal counts, claim count and the
  // removed flag are not, so they count on a new object reading as zero.
  h->version = kBoardLayoutVersion;
  h->id = id;
  h->model = model;
  if (!ZAVRobustMutex::Init(&h->lock)) {
    if (error) *error = "cannot initialise the board lock";
    // The name is taken away again, so that the failed board does not keep its ID occupied.
    ZAVSimShm::Unlink(ObjectName(id));
    return nullptr;
  }
  // All channel clocks start from this one instant, so channels with the same rate count in step.
  h->epochNs = NowNs();
  h->totalBytes = off;
  h->registersOffset = regs;
  h->virtualOffset = vregs;
  h->ringOffset = ring;
  h->flashOffset = flash;
  h->window1Offset = w1;
  h->window2Offset = w2;
  h->frameOffset = frame;
  h->frameBytes = model.frameMemoryBytes;
  h->extrasOffset = extras;
  h->historyOffset = history;
  h->extrasFrames = extrasFrames;
  // Handle ID 0 is never given out; AddOpener skips it again when the counter wraps.
  h->nextHandleId = 1;
  FlashBusyTimes(&h->flashEraseNs, &h->flashProgramNs);

  // Power-on registers: identity, then the model's own values.
  *b->Reg(kDeviceID) = model.deviceID;
  *b->Reg(kSerialNumberLow) = static_cast<uint32_t>(model.serial & 0xFFFFFFFFu);
  *b->Reg(kSerialNumberHigh) = static_cast<uint32_t>(model.serial >> 32);
  *b->Reg(kVRegDriverVersion) = kDriverVersion;
  *b->Reg(kVRegDeviceReady) = 1;
  *b->Reg(kVRegPciCode) = model.pciCode;
  // Runs after the identity registers, so a model's list may override them. Numbers that name no
  // register are skipped.
  for (uint32_t i = 0; i < model.numInitRegisters && i < ZAVSimBoardModel::kMaxInitRegisters; ++i)
    if (uint32_t* r = b->Reg(model.initRegisters[i].reg)) *r = model.initRegisters[i].value;
  // Needs the initial values above: the reference select is derived from the virtual registers and
  // the model's input map.
  b->ApplyDisplayReference();
  for (uint32_t c = 0; c < ZAVSimBoardModel::kMaxChannels; ++c) {
    ChannelClock& k = h->clocks[c];
    k.baseNs = h->epochNs;
    k.baseCount = 0;
    k.baseTick = 0;
    // Reads the control registers, so it too has to come after the initial values. From now on
    // UpdateClocks keeps these rates in step with the registers.
    b->ComputeRate(c, &k.rateNum, &k.rateDen, &k.fieldBased);
  }
  // A flash image left by an earlier board of the same name is not this one's.
  ZAVSimFlash::Remove(id);

  // Release order makes everything written above visible to a process that reads the magic word
  // with acquire order in Attach.
  __atomic_store_n(&h->magic, kBoardMagic, __ATOMIC_RELEASE);
  return b;
}

// Maps an existing board and accepts it only if its header describes regions that fit the object.
// Waits up to one second (200 times 5 ms) for a creator that has not yet written the magic word.
std::unique_ptr<ZAVSimBoard> ZAVSimBoard::Attach(uint32_t id, std::string* error) {
  std::unique_ptr<ZAVSimBoard> b(new ZAVSimBoard);
  if (!b->m_shm.Open(ObjectName(id), ZAVSimShm::Mode::OpenExisting, 0, error)) return nullptr;
  // Has to come before the first access to the header, which would otherwise reach past the end of
  // a short object.
  if (b->m_shm.Size() < sizeof(SimBoardHeader)) {
    if (error) *error = "board object too small";
    return nullptr;
  }
  b->m_base = static_cast<uint8_t*>(b->m_shm.Data());
  b->m_header = reinterpret_cast<SimBoardHeader*>(b->m_base);
  // A board being created is published by its magic word last.
  for (int i = 0; i < 200 && __atomic_load_n(&b->m_header->magic, __ATOMIC_ACQUIRE) != kBoardMagic; ++i)
    usleep(5000);
  const SimBoardHeader* h = b->m_header;
  // Every region must lie inside the object: a foreign or damaged object of
  // the same name is refused rather than read out of bounds.
  auto inside = [h](uint64_t offset, uint64_t bytes) {
    // The order of the tests matters: the subtraction is done only once offset is known not to
    // exceed the total, so it cannot wrap. Adding offset and bytes instead could overflow for a
    // damaged header and pass.
    return offset >= sizeof(SimBoardHeader) && offset <= h->totalBytes && bytes <= h->totalBytes - offset;
  };
  if (h->magic != kBoardMagic || h->version != kBoardLayoutVersion || h->totalBytes > b->m_shm.Size() ||
      !inside(h->registersOffset, kNumRegisters * 4ull) || !inside(h->virtualOffset, kNumVirtualRegisters * 4ull) ||
      !inside(h->ringOffset, kNumCirculationCodes * static_cast<uint64_t>(kRingStateBytes)) ||
      !inside(h->flashOffset, h->model.flashBytes) || !inside(h->window1Offset, kWindowBytes) ||
      !inside(h->window2Offset, kWindowBytes) || !inside(h->frameOffset, h->frameBytes) ||
      h->model.numChannels > ZAVSimBoardModel::kMaxChannels) {
    if (error) *error = "not a simulated board of this layout";
    return nullptr;
  }
  return b;
}

// Takes the board away from its users as well as from the name space. Processes still attached
// keep their mapping but find the removed flag set, and their calls fail. Flash image and name are
// removed even if Attach refuses the object, so a damaged one can be cleared too.
bool ZAVSimBoard::Destroy(uint32_t id) {
  std::string err;
  if (auto b = Attach(id, &err)) {
    ZAVRobustGuard g(b->Mutex());
    // Set before the counts are bumped, so a waiter woken by the loop below already sees the flag.
    // Changing the count also stops a waiter that was just about to sleep on the old value.
    __atomic_store_n(&b->m_header->removed, 1u, __ATOMIC_RELEASE);
    for (uint32_t t = 0; t < kNumInterruptTypes; ++t) {
      __atomic_add_fetch(&b->m_header->signalCount[t], 1u, __ATOMIC_RELEASE);
      FutexWake(&b->m_header->signalCount[t]);
    }
  }
  ZAVSimFlash::Remove(id);
  return ZAVSimShm::Unlink(ObjectName(id));
}

bool ZAVSimBoard::IsRemoved() const { return __atomic_load_n(&m_header->removed, __ATOMIC_ACQUIRE) != 0; }

// Maps a register number to its word in shared memory: hardware registers from 0, virtual ones
// from kVirtualBase, null for a number in neither range. The pointer gives the stored word,
// without the live bits ReadRegister adds and without the effects of WriteRegister.
uint32_t* ZAVSimBoard::Reg(uint32_t reg) {
  if (reg < kNumRegisters) return reinterpret_cast<uint32_t*>(m_base + m_header->registersOffset) + reg;
  if (reg >= kVirtualBase && reg - kVirtualBase < kNumVirtualRegisters)
    return reinterpret_cast<uint32_t*>(m_base + m_header->virtualOffset) + (reg - kVirtualBase);
  return nullptr;
}

// Stored value without lock, live bits or side effects; an unknown register reads as 0.
uint32_t ZAVSimBoard::ReadRaw(uint32_t reg) {
  uint32_t* r = Reg(reg);
  return r ? *r : 0;
}

// Derives a channel's interrupt rate from its control register. Unless the model supports it and
// bit 16 of register 267 is set, all channels follow channel 1's register. The result counts
// interrupts, not frames: code 4 with standard 0 gives 60000/1001 and fieldBased 1, two counts per
// frame.
void ZAVSimBoard::ComputeRate(uint32_t channel, uint32_t* num, uint32_t* den, uint32_t* fieldBased) {
  bool multi = (m_header->model.flags & ZAVSimBoardModel::kMultiFormat) && ((ReadRaw(kGlobalControl2) >> 16) & 1);
  uint32_t g = ReadRaw(multi ? kGlobalControl[channel] : kGlobalControl[0]);
  // Bit 22 becomes the fourth bit of the code: low bits 1 with bit 22 set give 9, which is 48
  // frames per second.
  uint32_t code = (g & 7u) | (((g >> 22) & 1u) << 3);
  uint32_t standard = (g >> 7) & 7u;
  bool dualLink = (g >> 15) & 1u;
  // 1080 (standard 0), 525 and 625 run in fields unless carried as dual-link
  // progressive; 720p, 1080p and 2K run in frames.
  bool fields = (standard == 0 || standard == 2 || standard == 3) && !dualLink;
  Rate r = kFrameRates[code & 15];
  *num = fields ? r.num * 2 : r.num;
  *den = r.den;
  *fieldBased = fields ? 1 : 0;
}

// Whole periods elapsed since the base, added to the base count. At 60000/1001 one second gives
// 59, the part period being cut off. A time before the base returns the base count, so the count
// never falls below it.
uint64_t ZAVSimBoard::CountAt(const ChannelClock& c, int64_t now) const {
  if (now <= c.baseNs || c.rateNum == 0) return c.baseCount;
  // Nanoseconds times a rate numerator such as 120000 leaves 64 bits after about a day, hence the
  // 128-bit product.
  __int128 elapsed = now - c.baseNs;
  __int128 n = elapsed * c.rateNum / (static_cast<__int128>(c.rateDen) * 1000000000);
  return c.baseCount + static_cast<uint64_t>(n);
}

// Rebases the clocks whose rate has changed, so that the counts so far are kept and only later
// time runs at the new rate. Must be called after any change to a register that ComputeRate reads.
void ZAVSimBoard::UpdateClocks(int64_t now) {
  for (uint32_t c = 0; c < ZAVSimBoardModel::kMaxChannels; ++c) {
    ChannelClock& k = m_header->clocks[c];
    uint32_t num, den, fields;
    ComputeRate(c, &num, &den, &fields);
    // An unchanged clock is left alone: rebasing would drop the part of the period already elapsed
    // and shift its phase.
    if (num == k.rateNum && den == k.rateDen && fields == k.fieldBased) continue;
    // Tick and count are taken while the old base time and rate are still in place; overwriting
    // those first would measure the past at the new rate.
    k.baseTick = FrameTickOf(k, now);
    k.baseCount = CountAt(k, now);
    k.baseNs = now;
    k.rateNum = num;
    k.rateDen = den;
    k.fieldBased = fields;
  }
}

// Input and output interrupts of a channel share its clock, so types 35 and 24 both give channel
// index 2. Returns 8 when the type belongs to no channel.
uint32_t ZAVSimBoard::ChannelOfType(uint32_t type) const {
  for (uint32_t c = 0; c < 8; ++c)
    if (kOutputType[c] == type || kInputType[c] == type) return c;
  return 8;
}

bool ZAVSimBoard::IsClockInterrupt(uint32_t type) {
  for (uint32_t c = 0; c < 8; ++c)
    if (kOutputType[c] == type || kInputType[c] == type) return true;
  return false;
}

// Replaces the field-ID bits that live in this register with the current field: set on odd counts,
// clear on even ones. Channels the model lacks and frame-based channels read as 0. The stored word
// is not changed.
uint32_t ZAVSimBoard::FieldBits(uint32_t reg, uint32_t value, int64_t now) {
  for (uint32_t c = 0; c < 8; ++c) {
    const ChannelClock& k = m_header->clocks[c];
    uint32_t field = (c < m_header->model.numChannels && k.fieldBased) ? static_cast<uint32_t>(CountAt(k, now) & 1) : 0;
    for (const FieldBit* fb : {&kOutputField[c], &kInputField[c]}) {
      if (fb->reg != reg) continue;
      value = field ? (value | (1u << fb->bit)) : (value & ~(1u << fb->bit));
    }
  }
  return value;
}

// Starts from the stored word, then overlays what has to be computed at the moment of reading. The
// result is masked first and shifted down after. Fails on a null result pointer, a shift above 31,
// an unknown register or a removed board.
bool ZAVSimBoard::ReadRegister(uint32_t reg, uint32_t mask, uint32_t shift, uint32_t* value) {
  if (!value || shift > 31) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  uint32_t* r = Reg(reg);
  if (!r) return false;
  uint32_t v = *r;
  if (reg == kVRegClaimCount) v = m_header->claimCount;
  if (reg == kStatus || reg == kStatus2) v = FieldBits(reg, v, BoardNow());
  if (reg == kLineCount) v = ZAVSimLineCount(m_header->clocks[0], ReadRaw(kGlobalControl[0]), BoardNow());
  // Flash busy time runs on the real clock, so a stepped board clock cannot hold a command busy.
  if (reg == kFlashControl) v = (v & ~0x100u) | (NowNs() < m_header->flashBusyUntilNs ? 0x100u : 0u);
  if (reg == kUartControl) v = (v & ~kUartByteWaiting) | (m_header->uart1.rx.count ? kUartByteWaiting : 0u);
  if (reg == kUartReceive) {
    // Reading takes the oldest byte out of the queue, whatever the mask, so every read consumes
    // one. An empty queue reads as 0; the byte-waiting bit of the control register tells that
    // apart from a received zero.
    uint8_t byte = 0;
    v = m_header->uart1.rx.Pop(&byte) ? byte : 0u;
    *r = v;
  }
  *value = (v & mask) >> shift;
  return true;
}

namespace {
// Guards the log pointer and the pushes. It is taken while the board lock is held, so code holding
// it must not go on to take the board lock.
std::mutex g_writeLogLock;
std::vector<ZAVSimBoard::WriteLogEntry>* g_writeLog = nullptr;
}  // namespace

// The vector stays the caller's. Passing null stops the log, and once that call has returned no
// write can still be pushing, so the vector may then be destroyed. Only writes made in this
// process are logged.
void ZAVSimBoard::SetWriteLog(std::vector<WriteLogEntry>* log) {
  std::lock_guard<std::mutex> lock(g_writeLogLock);
  g_writeLog = log;
}

// Returns true for writes that are accepted but have no effect, such as those to identity
// registers; false means a shift above 31, an unknown register or a board that cannot be used.
bool ZAVSimBoard::WriteRegister(uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift) {
  if (shift > 31) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  uint32_t* r = Reg(reg);
  if (!r) return false;
  {
    // Logged ahead of the switch, so ignored writes appear too, with the caller's value, mask and
    // shift rather than the merged word.
    std::lock_guard<std::mutex> lock(g_writeLogLock);
    if (g_writeLog) g_writeLog->push_back({m_header->id, reg, value, mask, shift});
  }
  // The bits the caller really wrote, still in place in the word. The claim and release cases
  // compare this and not the merged value, which would also carry old bits from outside the mask.
  uint32_t written = (value << shift) & mask;
  uint32_t old = *r;
  uint32_t now = Apply(old, value, mask, shift);
  switch (reg) {
    case kDeviceID: case kSerialNumberLow: case kSerialNumberHigh: case kVRegDriverVersion:
      return true;  // identity registers are read-only; writes are ignored
    case kUartTransmit:
      *r = now;
      m_header->uart1.tx.Push(static_cast<uint8_t>(now & 0xFFu));
      return true;
    case kUartReceive:
      return true;  // the receive register only reads
    case kVRegClaimCount:
      // Counting under the board lock makes claims from several processes add up. Values other
      // than 0 and 1 are ignored.
      if (written == 0) m_header->claimCount = 0;
      else if (written == 1) m_header->claimCount++;
      return true;
    case kVRegClaimDrop:
      // The test keeps an extra drop from wrapping the count below zero.
      if (written == 1 && m_header->claimCount > 0) m_header->claimCount--;
      return true;
    case kVRegReleaseFor:
      *r = now;
      // Compare and clear happen under one lock. With owner 4711, writing 4711 clears ID and code,
      // while writing 99 leaves both, so a late release cannot throw out a newer owner.
      if (written == ReadRaw(kVRegOwnerPid)) {
        *Reg(kVRegOwnerPid) = 0;
        *Reg(kVRegOwnerCode) = 0;
      }
      return true;
    default:
      break;
  }
  *r = now;
  AfterWrite(reg, old, now, written, mask, shift);
  return true;
}

// Turns the driver's display reference choice into the card's reference select bits. It writes the
// words directly, so nothing is logged and AfterWrite is not entered again. The bits it changes
// are not among those ComputeRate reads, so the clocks need no update.
void ZAVSimBoard::ApplyDisplayReference() {
  const uint32_t display = ReadRaw(kVRegDisplayReferenceSelect);
  uint32_t source = kReferenceInput1;
  if (display == kDisplayFreeRun) {
    source = kReferenceFreeRun;
  } else if (display == kDisplayReferenceInput) {
    source = kReferenceExternal;
  } else {
    const uint32_t input = ReadRaw(kVRegVideoInput);
    const uint32_t map = ReadRaw(ZAVSimBoardModel::kInputReferenceRegister);
    // The map holds four bits per input: input 2 uses bits 8-11. A zero entry, or an input above
    // 7, leaves the source at kReferenceInput1.
    const uint32_t own = input < 8 ? (map >> (4 * input)) & 0xFu : 0;
    if (own != 0) source = own;
  }
  uint32_t high = 0;
  // Sources 8-11 are split over two registers: 9 becomes select 1 with the high bit set. For other
  // sources the high bit is written as 0, which clears one left from an earlier choice.
  if (source >= 8 && source <= 11) {
    source -= 8;
    high = 1;
  }
  if (m_header->model.numChannels > 4) *Reg(kGlobalControl2) = Apply(ReadRaw(kGlobalControl2), high, 1, 0);
  *Reg(kGlobalControl[0]) = Apply(ReadRaw(kGlobalControl[0]), source, kReferenceMask, kReferenceShift);
}

// Effects that follow once the new word is stored; the helpers called here read their registers
// back, so the store has to come first. Runs under the lock taken by WriteRegister.
void ZAVSimBoard::AfterWrite(uint32_t reg, uint32_t, uint32_t newValue, uint32_t, uint32_t, uint32_t) {
  if (reg == kVRegDisplayReferenceSelect || reg == kVRegVideoInput) {
    ApplyDisplayReference();
    return;
  }
  if (reg == kGlobalControl2 || reg == kGlobalControl[0] || (reg >= 377 && reg <= 383)) {
    UpdateClocks(BoardNow());
    return;
  }
  if (reg == kFlashControl) FlashCommand(newValue & 0xFFu);
  // Each write to the data register also queues a word for page programming. A page holds 64
  // words, or 256 bytes; further words are dropped.
  if (reg == kFlashDIN && m_header->flashPageWords < 64) m_header->flashPage[m_header->flashPageWords++] = newValue;
}

// Maps the flash image on first use and keeps it for the life of this object, so a board whose
// flash is never touched pays nothing. The header made from the model name is passed along as the
// initial content. Callers have to expect null.
uint8_t* ZAVSimBoard::Flash() {
  if (!m_flash.Data()) m_flash.Map(m_header->id, m_header->model.flashBytes, MakeBitfileHeader(m_header->model.Name()));
  return m_flash.Data();
}

std::string ZAVSimBoard::FlashPath() const { return ZAVSimFlash::PathFor(m_header->id); }

// NOR flash: an erase sets a 64 KiB sector to 0xFF, programming can only
// clear bits, erase, program and status write need the write-enable latch
// (which each of them clears), and the status bits 2-4 (block protection)
// lock the whole array. A command written while the previous one is busy is
// ignored, as the chip would.
void ZAVSimBoard::FlashCommand(uint32_t command) {
  SimBoardHeader* h = m_header;
  int64_t now = NowNs();
  if (now < h->flashBusyUntilNs) return;
  uint8_t* flash = Flash();
  if (!flash) return;
  uint32_t size = h->model.flashBytes;
  uint32_t address = ReadRaw(kFlashAddress) & ~3u;
  // Erase and program need both the latch and clear protection bits. Writing the status needs only
  // the latch, or a locked array could never be unlocked.
  bool writable = h->flashWriteEnabled && (h->flashStatus & 0x1Cu) == 0;
  switch (command) {
    case 6:  // write enable; starts a new page
      h->flashWriteEnabled = 1;
      h->flashPageWords = 0;
      break;
    case 1:  // write status
      if (h->flashWriteEnabled) {
        h->flashStatus = ReadRaw(kFlashDIN) & 0xFFu;
        h->flashBusyUntilNs = now + h->flashProgramNs;
      }
      h->flashWriteEnabled = 0;
      h->flashPageWords = 0;
      break;
    case 216: {  // erase the 64 KiB block holding the address
      if (writable) {
        // Any address inside a sector selects the whole of it: 0x12344 erases from 0x10000 to
        // 0x1FFFF.
        uint32_t start = address & ~0xFFFFu;
        if (start < size) {
          uint32_t n = (size - start) < 0x10000u ? size - start : 0x10000u;
          std::memset(flash + start, 0xFF, n);
        }
        h->flashBusyUntilNs = now + h->flashEraseNs;
      }
      h->flashWriteEnabled = 0;
      break;
    }
    case 2: {  // program the loaded page: bits can only go from 1 to 0
      if (writable) {
        for (uint32_t i = 0; i < h->flashPageWords; ++i) {
          uint32_t a = address + 4 * i;
          if (a + 4 > size) break;
          uint32_t w = h->flashPage[i];
          // The lowest byte of the word goes to the lowest address, the order the read command
          // uses as well. The AND models the flash cells: 0x0F programmed over 0xF0 leaves 0x00,
          // so new data needs an erase first.
          for (int k = 0; k < 4; ++k) flash[a + k] &= static_cast<uint8_t>(w >> (8 * k));
        }
        h->flashBusyUntilNs = now + h->flashProgramNs;
      }
      h->flashWriteEnabled = 0;
      h->flashPageWords = 0;
      break;
    }
    case 11: {  // read a word
      uint32_t w = 0xFFFFFFFFu;
      if (address + 4 <= size) {
        w = 0;
        for (int k = 0; k < 4; ++k) w |= static_cast<uint32_t>(flash[address + k]) << (8 * k);
      }
      *Reg(kFlashDOUT) = w;
      break;
    }
    default:  // 23 and others: nothing to do on this flash
      break;
  }
}

// Direct copy for callers that do not want to go through the flash registers; it neither checks
// nor changes the busy state.
bool ZAVSimBoard::ReadFlash(uint32_t offset, void* out, uint32_t bytes) {
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  // The sum is made in 64 bits, since offset and bytes could wrap in 32 and pass the test.
  if (static_cast<uint64_t>(offset) + bytes > m_header->model.flashBytes) return false;
  const uint8_t* flash = Flash();
  if (!flash) return false;
  std::memcpy(out, flash + offset, bytes);
  return true;
}

// Feeds bytes to the board's receive side as if they came in over the line. One interrupt is
// raised per call, not per byte, so a reader has to empty the queue each time.
bool ZAVSimBoard::UartReceive(const uint8_t* bytes, size_t count) {
  {
    ZAVRobustGuard g(Mutex());
    if (!g.Held() || IsRemoved()) return false;
    for (size_t i = 0; i < count; ++i) m_header->uart1.rx.Push(bytes[i]);
  }
  // Signalled after the lock is released, so a woken reader does not run straight into it.
  if (count) Signal(kUartRxInterrupt);
  return true;
}

// Copies the waiting bytes without removing them. The caller takes them out with
// UartConsumeTransmit once they have been passed on, so bytes that were not delivered stay in the
// queue.
size_t ZAVSimBoard::UartPeekTransmit(uint8_t* out, size_t max) {
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return 0;
  const UartQueue& q = m_header->uart1.tx;
  size_t n = q.count < max ? q.count : max;
  // The queue is a ring, so a read that starts at the last slot goes on at slot 0.
  for (size_t i = 0; i < n; ++i) out[i] = q.bytes[(q.head + i) % UartQueue::kBytes];
  return n;
}

void ZAVSimBoard::UartConsumeTransmit(size_t count) {
  {
    ZAVRobustGuard g(Mutex());
    if (!g.Held() || IsRemoved()) return;
    uint8_t b;
    for (size_t i = 0; i < count && m_header->uart1.tx.Pop(&b); ++i) {
    }
  }
  if (count) Signal(kUartTxInterrupt);
}

// A zombie (ended, not yet reaped) holds no handle.
// The calling process is alive without asking /proc: a waiter's every
// interrupt check asks about its own process, and a real driver's wait
// costs no file reads.
bool ZAVSimBoard::PidAlive(int32_t pid) { return pid == getpid() || ZAVProcess::IsAlive(pid); }

// Registers a handle for a process. An exclusive open fails while any live handle exists,
// including one of the same process, and any open fails while an exclusive handle is live or no
// slot is free.
bool ZAVSimBoard::AddOpener(int32_t pid, bool exclusive, uint32_t* handleId) {
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  OpenerSlot* free = nullptr;
  bool others = false;
  for (OpenerSlot& s : m_header->openers) {
    // A process that ended without closing would otherwise hold its slot, perhaps an exclusive
    // one, for good.
    if (s.pid != 0 && !PidAlive(s.pid)) s = OpenerSlot{};  // reclaim a dead process's handle
    if (s.pid == 0) {
      if (!free) free = &s;
      continue;
    }
    if (s.exclusive) return false;
    others = true;
  }
  if ((exclusive && others) || !free) return false;
  free->pid = pid;
  free->handleId = m_header->nextHandleId++;
  if (m_header->nextHandleId == 0) m_header->nextHandleId = 1;
  free->exclusive = exclusive ? 1 : 0;
  free->enableMask = 0;
  *handleId = free->handleId;
  return true;
}

// Works on a removed board too, so that a handle can still be closed. Clearing the slot also drops
// the interrupts the handle had enabled.
void ZAVSimBoard::RemoveOpener(uint32_t handleId) {
  ZAVRobustGuard g(Mutex());
  if (!g.Held()) return;
  for (OpenerSlot& s : m_header->openers)
    if (s.pid != 0 && s.handleId == handleId) s = OpenerSlot{};
}

uint32_t ZAVSimBoard::OpenerCount() {
  ZAVRobustGuard g(Mutex());
  uint32_t n = 0;
  for (OpenerSlot& s : m_header->openers)
    if (s.pid != 0 && PidAlive(s.pid)) ++n;
  return n;
}

// Enables are kept per handle, one bit per type in a 64-bit mask, so one handle switching a type
// off does not affect another. There may be no more than 64 types.
bool ZAVSimBoard::SetInterruptEnable(uint32_t handleId, uint32_t type, bool enable) {
  if (type >= kNumInterruptTypes) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  for (OpenerSlot& s : m_header->openers) {
    if (s.pid == 0 || s.handleId != handleId) continue;
    if (enable) s.enableMask |= (1ull << type);
    else s.enableMask &= ~(1ull << type);
    return true;
  }
  return false;
}

// A type counts as enabled while at least one live handle enables it. The process check comes last
// because it may be the costly part.
bool ZAVSimBoard::IsInterruptEnabled(uint32_t type) {
  if (type >= kNumInterruptTypes) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  for (OpenerSlot& s : m_header->openers)
    if (s.pid != 0 && (s.enableMask & (1ull << type)) && PidAlive(s.pid)) return true;
  return false;
}

// For vertical interrupts the count is worked out from the board time, so it is right even if
// nobody was waiting; for the others it is the stored signal count. A channel the model lacks
// counts 0.
bool ZAVSimBoard::InterruptCount(uint32_t type, uint64_t* count) {
  if (type >= kNumInterruptTypes || !count) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  if (!IsClockInterrupt(type)) {
    *count = __atomic_load_n(&m_header->signalCount[type], __ATOMIC_ACQUIRE);
    return true;
  }
  uint32_t c = ChannelOfType(type);
  *count = c < m_header->model.numChannels ? CountAt(m_header->clocks[c], BoardNow()) : 0;
  return true;
}

// Inverse of CountAt: the board time at which a count is reached, for a waiter to sleep until. A
// count at or before the base gives the base time. Fails for interrupts that do not follow a
// clock, as their time cannot be known ahead.
bool ZAVSimBoard::TimeOfCount(uint32_t type, uint64_t count, int64_t* ns) {
  if (!IsClockInterrupt(type)) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  uint32_t c = ChannelOfType(type);
  if (c >= m_header->model.numChannels) return false;
  const ChannelClock& k = m_header->clocks[c];
  if (k.rateNum == 0) return false;
  if (count <= k.baseCount) {
    *ns = k.baseNs;
    return true;
  }
  __int128 n = count - k.baseCount;
  __int128 num = n * static_cast<__int128>(k.rateDen) * 1000000000;
  // Rounded up so that CountAt at the returned time already gives the count. At 60000/1001 one
  // period is 16683333.3 ns: 16683333 would still count 0, 16683334 counts 1.
  __int128 t = (num + k.rateNum - 1) / k.rateNum;  // first instant at which the count is reached
  *ns = k.baseNs + static_cast<int64_t>(t);
  return true;
}

// Raises an interrupt that has no clock; vertical types are refused because their count comes from
// time. The count goes up before the wake, so a waiter about to sleep on the old value returns at
// once. No board lock is needed.
bool ZAVSimBoard::Signal(uint32_t type) {
  if (type >= kNumInterruptTypes || IsClockInterrupt(type) || IsRemoved()) return false;
  __atomic_add_fetch(&m_header->signalCount[type], 1u, __ATOMIC_RELEASE);
  FutexWake(&m_header->signalCount[type]);
  return true;
}

// The futex word for a waiter to sleep on. It points into this object's mapping and must not be
// used after the board object is gone.
uint32_t* ZAVSimBoard::SignalWord(uint32_t type) {
  return type < kNumInterruptTypes ? &m_header->signalCount[type] : nullptr;
}

// Gives raw access to a region, past the board lock. Register words read this way lack the live
// bits, and writes to them trigger none of the effects of WriteRegister. For an unknown kind the
// size is left unset.
uint8_t* ZAVSimBoard::Memory(uint32_t kind, uint64_t* bytes) {
  switch (kind) {
    case 0:
      *bytes = m_header->frameBytes;
      return m_base + m_header->frameOffset;
    case 1:
      *bytes = kNumRegisters * 4ull;
      return m_base + m_header->registersOffset;
    case 2:
      *bytes = kWindowBytes;
      return m_base + m_header->window2Offset;
    default:
      return nullptr;
  }
}

bool ZAVSimBoard::CopyFrameMemory(bool toHost, void* host, uint64_t cardOffset, uint64_t bytes) {
  if (!host && bytes) return false;
  ZAVRobustGuard g(Mutex());
  ZAVSimBoardWork work;
  if (!g.Held() || IsRemoved()) return false;
  // Written as a subtraction because cardOffset plus bytes could wrap in 64 bits.
  if (cardOffset > m_header->frameBytes || bytes > m_header->frameBytes - cardOffset) return false;
  uint8_t* card = m_base + m_header->frameOffset + cardOffset;
  if (toHost) std::memcpy(host, card, bytes);
  else std::memcpy(card, host, bytes);
  // Counts transfers towards the card, one per call; reads leave it alone.
  if (!toHost) m_header->cardWrites++;
  return true;
}

// Pure arithmetic check that a segmented transfer stays inside the memory. For 1 MiB, 3 segments
// of 100 bytes at pitch 4096 from offset 0 end at 2 x 4096 + 100 = 8292, which fits. No segments
// always fit.
bool ZAVSimBoard::SegmentsFit(uint64_t memoryBytes, uint64_t cardOffset, uint64_t bytes, uint64_t segments,
                              uint64_t cardPitch) {
  constexpr uint64_t kMinSegmentBytes = 256;
  if (segments == 0) return true;
  // Caps how long the copy loop can run under the lock: 1 MiB allows 4096 segments. The byte total
  // below would not stop a huge number of empty segments.
  if (segments > 1 && segments > memoryBytes / kMinSegmentBytes) return false;
  if (bytes > memoryBytes || segments * bytes > memoryBytes) return false;  // segments <= 2^32, bytes <= memory
  if (cardOffset > memoryBytes) return false;
  // Only the end of the last segment is needed, as the pitch is unsigned and offsets never go
  // down. The product can exceed 64 bits, hence the wider type.
  const unsigned __int128 last = static_cast<unsigned __int128>(segments - 1) * cardPitch + cardOffset + bytes;
  return last <= memoryBytes;
}

// Copies equal pieces, each side with its own pitch, all under one hold of the lock. The host
// buffer is not checked: it must cover (segments - 1) x hostPitch + bytes.
bool ZAVSimBoard::CopySegments(bool toHost, uint8_t* host, uint64_t cardOffset, uint32_t bytes, uint32_t segments,
                               uint32_t hostPitch, uint32_t cardPitch) {
  if (!host) return false;
  // The memory size is fixed when the board is made: read without the lock.
  if (!SegmentsFit(m_header->frameBytes, cardOffset, bytes, segments, cardPitch)) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  ZAVSimBoardWork work;
  if (!toHost) m_header->cardWrites++;
  for (uint32_t s = 0; s < segments; ++s) {
    // Widened before multiplying, since segment number times pitch can pass 32 bits on large frame
    // memories.
    uint64_t c = cardOffset + static_cast<uint64_t>(s) * cardPitch;
    if (c > m_header->frameBytes || bytes > m_header->frameBytes - c) return false;
    uint8_t* card = m_base + m_header->frameOffset + c;
    uint8_t* h = host + static_cast<uint64_t>(s) * hostPitch;
    if (toHost) std::memcpy(h, card, bytes);
    else std::memcpy(card, h, bytes);
  }
  return true;
}

// The time the channel clocks run on: the stepped clock while it is controlled, else the real one.
// It takes no lock, which is why flag and time are atomic.
int64_t ZAVSimBoard::BoardNow() const {
  if (__atomic_load_n(&m_header->clockControlled, __ATOMIC_ACQUIRE))
    return __atomic_load_n(&m_header->clockNs, __ATOMIC_ACQUIRE);
  return NowNs();
}

int64_t ZAVSimBoard::ClockNs() { return BoardNow(); }

bool ZAVSimBoard::IsClockControlled() { return __atomic_load_n(&m_header->clockControlled, __ATOMIC_ACQUIRE) != 0; }

// Switches between the free clock and one moved only by AdvanceClock and AdvanceFrames. Asking for
// the mode already in force changes nothing.
bool ZAVSimBoard::SetClockControlled(bool controlled) {
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  if (controlled == (m_header->clockControlled != 0)) return true;
  const int64_t real = NowNs();
  if (controlled) {
    // The stepped clock takes over from the current real time, so the counts carry on without a
    // jump.
    m_header->clockNs = real;
  } else {
    // Going back to the free clock: rebase so that no count goes backwards.
    const int64_t at = m_header->clockNs;
    // The stepped clock may be ahead of or behind real time. Freezing each clock's tick and count
    // at the stepped time and restarting from the real one makes both carry on from where they
    // stood.
    for (ChannelClock& k : m_header->clocks) {
      k.baseTick = FrameTickOf(k, at);
      k.baseCount = CountAt(k, at);
      k.baseNs = real;
    }
  }
  // Stored last with release order, so a reader without the lock that sees the flag set also finds
  // the starting time in place.
  __atomic_store_n(&m_header->clockControlled, controlled ? 1u : 0u, __ATOMIC_RELEASE);
  return true;
}

// Moves the stepped clock forward; negative steps are refused, so its time never goes back. It
// stores the time only and wakes nobody.
bool ZAVSimBoard::AdvanceClock(int64_t ns) {
  if (ns < 0) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved() || !m_header->clockControlled) return false;
  __atomic_store_n(&m_header->clockNs, m_header->clockNs + ns, __ATOMIC_RELEASE);
  return true;
}

// Steps to the start of the frame that lies the given number of frames after the channel's current
// one, not by whole frame lengths: from the middle of frame 10, one frame leads to the start of
// 11.
bool ZAVSimBoard::AdvanceFrames(uint32_t channel, uint32_t frames) {
  if (channel >= ZAVSimBoardModel::kMaxChannels) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved() || !m_header->clockControlled) return false;
  const uint64_t target = FrameTick(channel, m_header->clockNs) + frames;
  const int64_t at = TickNs(channel, target);
  // The clock moves only if the target lies ahead, so a step of 0 frames does not take it back to
  // the start of the current frame.
  if (at > m_header->clockNs) __atomic_store_n(&m_header->clockNs, at, __ATOMIC_RELEASE);
  return true;
}

uint64_t ZAVSimBoard::CurrentFrameTick(uint32_t channel) { return FrameTickAt(channel, BoardNow()); }

// Returns 0 for a bad channel or a removed board as well, which the caller cannot tell from the
// first frame.
uint64_t ZAVSimBoard::FrameTickAt(uint32_t channel, int64_t ns) {
  if (channel >= ZAVSimBoardModel::kMaxChannels) return 0;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return 0;
  return FrameTick(channel, ns);
}

// Accepts channels up to the layout's maximum, not the model's own number. The whole description
// is replaced under the lock, so GetInputSource never returns a mix of old and new.
bool ZAVSimBoard::SetInputSource(uint32_t channel, const ZAVSimInputSource& source) {
  if (channel >= ZAVSimBoardModel::kMaxChannels || source.kind > kInputLoopback ||
      source.sourceChannel >= ZAVSimBoardModel::kMaxChannels)
    return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  m_header->inputs[channel] = source;
  return true;
}

bool ZAVSimBoard::GetInputSource(uint32_t channel, ZAVSimInputSource* source) {
  if (channel >= ZAVSimBoardModel::kMaxChannels || !source) return false;
  ZAVRobustGuard g(Mutex());
  if (!g.Held() || IsRemoved()) return false;
  *source = m_header->inputs[channel];
  return true;
}
