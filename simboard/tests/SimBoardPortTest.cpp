// The driver port of the simulated board: control records, memory mapping,
// DMA, tagged messages and the clock-derived interrupts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "simboard/ZAVDriverProtocol.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardPort.h"
#include "simboard/tests/SimBoardTestSupport.h"

using namespace zavdrv;
using simtest::BoardTest;

namespace {

// Reads a register through the port, with mask and shift choosing a bit field. Success also needs
// the full record size reported back. The value is copied out even when the call fails, so callers
// test the result first.
bool ReadReg(ZAVDriverPort& p, uint32_t reg, uint32_t* value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0) {
  RegisterRecord r{};
  FillHeader(r.hdr, kPropRegister, kGet);
  r.reg = reg;
  r.mask = mask;
  r.shift = shift;
  uint32_t got = 0;
  bool ok = p.IoControl(CodeForProperty(kPropRegister), &r, sizeof(r), sizeof(r), &got);
  *value = r.value;
  return ok && got == sizeof(r);
}

bool WriteReg(ZAVDriverPort& p, uint32_t reg, uint32_t value, uint32_t mask = 0xFFFFFFFF, uint32_t shift = 0) {
  RegisterRecord r{};
  FillHeader(r.hdr, kPropRegister, kSet);
  r.reg = reg;
  r.value = value;
  r.mask = mask;
  r.shift = shift;
  return p.IoControl(CodeForProperty(kPropRegister), &r, sizeof(r), sizeof(r), nullptr);
}

// The direction in the header is the switch: kGet turns the interrupt on for this opener and kSet
// turns it off. The record has no separate on/off value filled in here.
bool Enable(ZAVDriverPort& p, uint32_t type, bool on) {
  InterruptRecord r{};
  FillHeader(r.hdr, kPropInterrupt, on ? kGet : kSet);
  r.type = type;
  return p.IoControl(CodeForProperty(kPropInterrupt), &r, sizeof(r), sizeof(r), nullptr);
}

// Ties an event handle to an interrupt type, with the same kGet for on and kSet for off as Enable.
// A waiter needs both calls: the subscription says whom to wake, the enable lets the interrupt
// through.
bool Subscribe(ZAVDriverPort& p, uint64_t handle, uint32_t type, bool on) {
  EventRecord r{};
  FillHeader(r.hdr, kPropEvent, on ? kGet : kSet);
  r.handle = handle;
  r.code = type;
  return p.IoControl(CodeForProperty(kPropEvent), &r, sizeof(r), sizeof(r), nullptr);
}

// Here the code field holds the query and the type field holds the interrupt type. The count comes
// back in that same type field, so it means something only when the call succeeds.
bool Count(ZAVDriverPort& p, uint32_t type, uint32_t* count) {
  EventRecord r{};
  FillHeader(r.hdr, kPropEvent, kGet);
  r.code = kEventGetIntCount;
  r.type = type;
  bool ok = p.IoControl(CodeForProperty(kPropEvent), &r, sizeof(r), sizeof(r), nullptr);
  *count = r.type;
  return ok;
}

}  // namespace

// Starts from a valid register read and spoils its size, its control code and its header in turn,
// expecting a refusal each time.
TEST_F(BoardTest, RecordsWithAWrongHeaderOrSizeAreRefused) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  RegisterRecord r{};
  FillHeader(r.hdr, kPropRegister, kGet);
  r.reg = 50;
  r.mask = 0xFFFFFFFF;
  EXPECT_FALSE(port->IoControl(CodeForProperty(kPropRegister), &r, sizeof(r) - 4, sizeof(r), nullptr));
  EXPECT_FALSE(port->IoControl(CodeForProperty(kPropMapMemory), &r, sizeof(r), sizeof(r), nullptr));
  r.hdr.set[0] ^= 1;
  EXPECT_FALSE(port->IoControl(CodeForProperty(kPropRegister), &r, sizeof(r), sizeof(r), nullptr));
  // A second XOR with 1 restores the byte, so the next refusal can only come from the direction.
  r.hdr.set[0] ^= 1;
  r.hdr.direction = 3;
  EXPECT_FALSE(port->IoControl(CodeForProperty(kPropRegister), &r, sizeof(r), sizeof(r), nullptr));
  EXPECT_FALSE(port->IoControl(0x123, &r, sizeof(r), sizeof(r), nullptr));
  EXPECT_FALSE(port->IoControl(CodeForProperty(kPropRegister), nullptr, sizeof(r), sizeof(r), nullptr));
  uint32_t v;
  // A good read afterwards shows that the refused records did not leave the port unusable.
  EXPECT_TRUE(ReadReg(*port, 50, &v));
  EXPECT_EQ(v, 0x10518400u);
}

TEST_F(BoardTest, MapsFrameMemoryAndMovesFramesByDma) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  MapRecord m{};
  FillHeader(m.hdr, kPropMapMemory, kGet);
  m.kind = 0;
  ASSERT_TRUE(port->IoControl(CodeForProperty(kPropMapMemory), &m, sizeof(m), sizeof(m), nullptr));
  ASSERT_NE(m.address, 0u);
  EXPECT_EQ(m.size, 64u << 20);
  uint8_t* frames = reinterpret_cast<uint8_t*>(m.address);

  std::vector<uint8_t> out(4096), back(4096);
  // The factor 7 gives a pattern that repeats only every 256 bytes, so data landing a few bytes
  // off fails the comparison.
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(i * 7);
  DmaRecord d{};
  FillHeader(d.hdr, kPropDma, kSet);
  d.engine = 1;
  d.host = reinterpret_cast<uint64_t>(out.data());
  d.frame = 2;
  d.bytes = 4096;
  // An offset that is not zero checks that it is added to the frame start: 2 * 0x800000 + 100 is
  // byte 16777316 of card memory.
  d.offset = 100;
  ASSERT_TRUE(port->IoControl(CodeForProperty(kPropDma), &d, sizeof(d), sizeof(d), nullptr));
  // Without a frame-size hook a frame is 8 MiB.
  EXPECT_EQ(std::memcmp(frames + 2 * 0x800000 + 100, out.data(), 4096), 0);
  // The same record with kGet moves card memory to the host. Frame and offset stay as they were,
  // so the bytes just written must come back.
  FillHeader(d.hdr, kPropDma, kGet);
  d.host = reinterpret_cast<uint64_t>(back.data());
  ASSERT_TRUE(port->IoControl(CodeForProperty(kPropDma), &d, sizeof(d), sizeof(d), nullptr));
  EXPECT_EQ(back, out);
  // Frame 8 starts at 8 * 8 MiB = 64 MiB, the first byte after the end.
  d.frame = 8;  // past the 64 MiB of this board
  EXPECT_FALSE(port->IoControl(CodeForProperty(kPropDma), &d, sizeof(d), sizeof(d), nullptr));

  // The hook makes frames 1 MiB, so frame 3 now starts at 0x300000 instead of 0x1800000.
  ZAVSimBoardPort::SetFrameSizeHook([](uint32_t, uint32_t, uint32_t) { return 0x100000u; });
  FillHeader(d.hdr, kPropDma, kSet);
  d.frame = 3;
  d.offset = 0;
  d.host = reinterpret_cast<uint64_t>(out.data());
  ASSERT_TRUE(port->IoControl(CodeForProperty(kPropDma), &d, sizeof(d), sizeof(d), nullptr));
  EXPECT_EQ(std::memcmp(frames + 3 * 0x100000, out.data(), 4096), 0);
  // The hook is set on the class, not on this port, so it would stay in force for later tests in
  // the process.
  ZAVSimBoardPort::SetFrameSizeHook(nullptr);

  // Segmented: two rows of 16 bytes with different pitches.
  DmaSegmentedRecord s{};
  FillHeader(s.hdr, kPropDmaSegmented, kSet);
  s.engine = 2;
  s.host = reinterpret_cast<uint64_t>(out.data());
  s.frame = 0;
  s.bytes = 16;
  s.segments = 2;
  s.hostPitch = 64;
  s.cardPitch = 32;
  ASSERT_TRUE(port->IoControl(CodeForProperty(kPropDmaSegmented), &s, sizeof(s), sizeof(s), nullptr));
  // Checks the second row, the first one that depends on the pitches: host byte 64 must land at
  // card byte 32.
  EXPECT_EQ(std::memcmp(frames + 32, out.data() + 64, 16), 0);

  // Unmap checks the address.
  FillHeader(m.hdr, kPropMapMemory, kSet);
  // Unmapping comes last because the comparisons above read through the mapped address.
  EXPECT_TRUE(port->IoControl(CodeForProperty(kPropMapMemory), &m, sizeof(m), sizeof(m), nullptr));
  m.address += 8;
  EXPECT_FALSE(port->IoControl(CodeForProperty(kPropMapMemory), &m, sizeof(m), sizeof(m), nullptr));
}

// Segment counts far beyond card memory are refused at once, before the board
// lock: another process's register access goes on meanwhile.
TEST_F(BoardTest, AbsurdSegmentCountsAreRefusedAtOnce) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  std::vector<uint8_t> host(4096);
  // With both pitches zero the rows fall on one place, so the span alone looks small and the count
  // has to be judged too. The last case has only three rows, but a card pitch of 0x02000000 (32
  // MiB) puts the third at 64 MiB, just past the end.
  struct Case {
    uint32_t bytes, segments, hostPitch, cardPitch;
  } cases[] = {{0, 0xFFFFFFFFu, 0, 0}, {16, 0xFFFFFFFFu, 0, 0}, {1, 0x10000000u, 0, 0},
               {64, 0x100000u, 0, 64}, {16, 3, 0, 0x02000000u}};
  for (const Case& c : cases) {
    DmaSegmentedRecord s{};
    FillHeader(s.hdr, kPropDmaSegmented, kGet);
    s.engine = 1;
    s.host = reinterpret_cast<uint64_t>(host.data());
    s.bytes = c.bytes;
    s.segments = c.segments;
    s.hostPitch = c.hostPitch;
    s.cardPitch = c.cardPitch;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port->IoControl(CodeForProperty(kPropDmaSegmented), &s, sizeof(s), sizeof(s), nullptr))
        << c.bytes << " x " << c.segments;
    // The time limit is part of the check: a port that walked through the segments before refusing
    // would give the right answer too late.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  }
  // Ordinary segmented transfers still move.
  DmaSegmentedRecord s{};
  FillHeader(s.hdr, kPropDmaSegmented, kGet);
  s.engine = 1;
  s.host = reinterpret_cast<uint64_t>(host.data());
  s.bytes = 16;
  // 200 rows of 16 bytes fill 3200 of the 4096 host bytes, and on the card they span 199 * 4096 +
  // 16 = 815120 bytes.
  s.segments = 200;
  s.hostPitch = 16;
  s.cardPitch = 4096;
  EXPECT_TRUE(port->IoControl(CodeForProperty(kPropDmaSegmented), &s, sizeof(s), sizeof(s), nullptr));
  EXPECT_TRUE(ZAVSimBoard::SegmentsFit(64u << 20, 0, 1920 * 2, 1080, 1920 * 2));
  // The two edges: one byte starting at the very end does not fit, while 16 bytes starting 16
  // before the end fit exactly.
  EXPECT_FALSE(ZAVSimBoard::SegmentsFit(64u << 20, 64u << 20, 1, 1, 0));
  EXPECT_TRUE(ZAVSimBoard::SegmentsFit(64u << 20, (64u << 20) - 16, 16, 1, 0));
}

TEST_F(BoardTest, BatchedRegisterMessages) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  // 'regW' of three entries, the second to a register that does not exist.
  uint32_t infos[12] = {80, 0x11, 0xFFFFFFFF, 0, 9999, 1, 0xFFFFFFFF, 0, 81, 3, 0xF0, 4};
  // Receives the positions of the entries that failed, not their register numbers: register 9999
  // is entry 1, so bad[0] must be 1.
  uint16_t bad[3] = {};
  uint8_t w[104] = {};
  // The message is laid out by byte offset in a plain byte array, so memcpy stores the fields
  // without needing alignment.
  auto put32 = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
  auto put64 = [](uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); };
  put32(w, 0x56524420);
  put32(w + 4, 0x72656757);
  put32(w + 16, 104);
  put32(w + 20, 8);
  put32(w + 32, 3);
  // An array is passed as a 64-bit address followed by its size in bytes, here 12 * 4 = 48.
  put64(w + 40, reinterpret_cast<uint64_t>(infos));
  put32(w + 48, sizeof(infos));
  put64(w + 72, reinterpret_cast<uint64_t>(bad));
  put32(w + 80, sizeof(bad));
  // The message as a whole succeeds although one entry fails; the failure count at offset 64 tells
  // of it.
  ASSERT_TRUE(port->IoControl(kCodeMessage, w, sizeof(w), sizeof(w), nullptr));
  uint32_t failures;
  std::memcpy(&failures, w + 64, 4);
  EXPECT_EQ(failures, 1u);
  EXPECT_EQ(bad[0], 1);

  // The read list has the unknown register too. Registers that could be read are listed in good,
  // with their values at the same positions in values, so two of the three entries are filled.
  uint32_t regs[3] = {80, 81, 9999}, good[3] = {}, values[3] = {};
  uint8_t r[128] = {};
  put32(r, 0x56524420);
  put32(r + 4, 0x72656752);
  put32(r + 16, 128);
  put32(r + 32, 3);
  put64(r + 40, reinterpret_cast<uint64_t>(regs));
  put32(r + 48, 12);
  put64(r + 72, reinterpret_cast<uint64_t>(good));
  put32(r + 80, 12);
  put64(r + 96, reinterpret_cast<uint64_t>(values));
  put32(r + 104, 12);
  ASSERT_TRUE(port->IoControl(kCodeMessage, r, sizeof(r), sizeof(r), nullptr));
  uint32_t ngood;
  std::memcpy(&ngood, r + 64, 4);
  ASSERT_EQ(ngood, 2u);
  EXPECT_EQ(good[0], 80u);
  EXPECT_EQ(values[0], 0x11u);
  EXPECT_EQ(good[1], 81u);
  // The write of 3 with mask 0xF0 and shift 4 stored 3 << 4 = 0x30, and this read returns the
  // register unshifted.
  EXPECT_EQ(values[1], 0x30u);
  // A size field that disagrees with the buffer is refused.
  put32(r + 16, 120);
  EXPECT_FALSE(port->IoControl(kCodeMessage, r, sizeof(r), sizeof(r), nullptr));
}

// Walks one circulation through initialise, start, pause, resume and stop, reading the state after
// each step.
TEST_F(BoardTest, RingflowControlAndStatus) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  auto control = [&](uint32_t command, uint32_t code, uint8_t option0 = 0) {
    RingflowControlRecord r{};
    FillHeader(r.hdr, kPropRingflowControl, kSet);
    r.command = command;
    r.code = code;
    r.value1 = 3;
    // Frames 3 to 6 end at 7 * 8 MiB = 56 MiB, inside the card.
    r.value2 = 6;  // four 8 MiB frames of the 64 MiB board
    r.value3 = 0;
    r.options[0] = option0;
    return port->IoControl(CodeForProperty(kPropRingflowControl), &r, sizeof(r), sizeof(r), nullptr);
  };
  auto state = [&](uint32_t code) {
    RingflowStatusRecord s{};
    FillHeader(s.hdr, kPropRingflowStatus, kGet);
    s.command = 4;
    s.code = code;
    EXPECT_TRUE(port->IoControl(CodeForProperty(kPropRingflowStatus), &s, sizeof(s), sizeof(s), nullptr));
    uint32_t w[5];
    std::memcpy(w, s.status, sizeof(w));
    // The first status word repeats the circulation code asked for; the second is the state.
    EXPECT_EQ(w[0], code);
    return w[1];
  };
  // With the clock under control, frames pass only when the test advances them. On a free clock
  // the starting and stopping states could be over before they are read.
  ASSERT_TRUE(port->Board().SetClockControlled(true));
  EXPECT_FALSE(control(1, 2));  // start before init
  EXPECT_TRUE(control(0, 2, 1));
  EXPECT_EQ(state(2), 1u);  // initialising
  EXPECT_TRUE(control(1, 2));
  EXPECT_EQ(state(2), 2u);  // starting
  // Start and stop take effect when a frame passes, so each needs this step; pausing and resuming
  // show at once.
  ASSERT_TRUE(port->Board().AdvanceFrames(0, 1));
  EXPECT_EQ(state(2), 5u);  // running
  EXPECT_TRUE(control(3, 2, 1));
  EXPECT_EQ(state(2), 3u);  // paused
  EXPECT_TRUE(control(3, 2, 0));
  EXPECT_EQ(state(2), 5u);
  EXPECT_TRUE(control(2, 2));
  EXPECT_EQ(state(2), 4u);  // stopping
  ASSERT_TRUE(port->Board().AdvanceFrames(0, 1));
  EXPECT_EQ(state(2), 0u);
  EXPECT_TRUE(control(0, 2, 1));
  // A ring that does not fit in card memory is refused.
  RingflowControlRecord big{};
  FillHeader(big.hdr, kPropRingflowControl, kSet);
  big.code = 3;
  big.value1 = 0;
  // Frames 0 to 8 are nine frames, 72 MiB on a board of 64 MiB.
  big.value2 = 8;
  EXPECT_FALSE(port->IoControl(CodeForProperty(kPropRingflowControl), &big, sizeof(big), sizeof(big), nullptr));
  EXPECT_FALSE(control(0, 18));  // no circulation code
}

// Runs on the free clock, so it checks exact spacing through TimeOfCount and allows the waits
// themselves some slack.
TEST_F(BoardTest, VerticalInterruptsComeAtTheFieldRate) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  const uint32_t eOutput1 = 0;
  uint64_t ev = port->CreateEvent();
  ASSERT_TRUE(Enable(*port, eOutput1, true));
  ASSERT_TRUE(Subscribe(*port, ev, eOutput1, true));
  uint32_t first = 0, last = 0;
  ASSERT_TRUE(Count(*port, eOutput1, &first));
  const int waits = 20;
  int signalled = 0, single = 0;
  uint32_t before = first;
  for (int i = 0; i < waits; ++i) {
    signalled += port->WaitEvent(ev, 200) == 1;
    uint32_t now = 0;
    ASSERT_TRUE(Count(*port, eOutput1, &now));
    // The difference is 1 only when no further field passed between waking and reading the count.
    single += now - before == 1;  // woke at the very next field
    before = now;
  }
  ASSERT_TRUE(Count(*port, eOutput1, &last));
  EXPECT_EQ(signalled, waits);
  // Each wait consumes at least one interrupt and, unless the machine stalls
  // the test, exactly one (most of the time on a busy machine).
  EXPECT_GE(last - first, static_cast<uint32_t>(waits - 1));
  EXPECT_GE(single, waits / 4);

  // The boundaries are one field of 1080i 59.94 apart: 1001/60000 s.
  int64_t t0 = 0, t1 = 0;
  // Both counts lie ahead and their times are computed, not waited for. They are 60 fields apart,
  // 1001000000 ns, and the 2 ns allow for rounding.
  ASSERT_TRUE(port->Board().TimeOfCount(eOutput1, last + 10, &t0));
  ASSERT_TRUE(port->Board().TimeOfCount(eOutput1, last + 70, &t1));
  EXPECT_NEAR(static_cast<double>(t1 - t0), 60 * 1001e9 / 60000, 2.0);

  // The field bit of channel 1 (register 21 bit 23) follows the count.
  uint32_t field = 0, count = 0;
  // Waiting for a fresh interrupt puts the two reads early in a field, so the count is unlikely to
  // step between them.
  ASSERT_EQ(port->WaitEvent(ev, 200), 1);
  ASSERT_TRUE(ReadReg(*port, 21, &field, 1u << 23, 23));
  ASSERT_TRUE(Count(*port, eOutput1, &count));
  EXPECT_EQ(field, count & 1u);

  // Progressive 720p (standard 1): the field bit stays 0.
  ASSERT_TRUE(WriteReg(*port, 0, (1u << 7) | 1u));
  ASSERT_EQ(port->WaitEvent(ev, 200), 1);
  // The first wait may be met by an interrupt from before the format change, so a second one is
  // taken before the field bit is read.
  ASSERT_EQ(port->WaitEvent(ev, 200), 1);
  ASSERT_TRUE(ReadReg(*port, 21, &field, 1u << 23, 23));
  EXPECT_EQ(field, 0u);
  // 1080p 29.97 (standard 4) runs in frames: twice as far apart as the fields.
  ASSERT_TRUE(WriteReg(*port, 0, (4u << 7) | 4u));
  ASSERT_TRUE(Count(*port, eOutput1, &count));
  ASSERT_TRUE(port->Board().TimeOfCount(eOutput1, count + 10, &t0));
  // 30 frames here last as long as the 60 fields above, 1001000000 ns.
  ASSERT_TRUE(port->Board().TimeOfCount(eOutput1, count + 40, &t1));
  EXPECT_NEAR(static_cast<double>(t1 - t0), 30 * 1001e9 / 30000, 2.0);
  // The count never goes back across a format change.
  uint32_t after = 0;
  ASSERT_TRUE(Count(*port, eOutput1, &after));
  EXPECT_GE(after, count);

  ASSERT_TRUE(Subscribe(*port, ev, eOutput1, false));
  EXPECT_EQ(port->WaitEvent(ev, 30), 0);  // no subscription: time-out
  port->CloseEvent(ev);
  // A closed handle answers -1 at once, distinct from the 0 of a time-out.
  EXPECT_EQ(port->WaitEvent(ev, 0), -1);
}

// Enables are kept per opener: an interrupt is delivered while at least one of them has it
// enabled, even to a subscriber on another port.
TEST_F(BoardTest, OneOpenersDisableDoesNotStarveAnother) {
  auto a = ZAVSimBoardPort::Open(0, true);
  auto b = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const uint32_t eInput1 = 2;
  uint64_t ev = b->CreateEvent();
  ASSERT_TRUE(Subscribe(*b, ev, eInput1, true));
  // A subscription without an enable from either port must time out.
  EXPECT_EQ(b->WaitEvent(ev, 60), 0);  // nobody enabled it
  ASSERT_TRUE(Enable(*b, eInput1, true));
  ASSERT_TRUE(Enable(*a, eInput1, true));
  EXPECT_EQ(b->WaitEvent(ev, 200), 1);
  ASSERT_TRUE(Enable(*a, eInput1, false));  // a's disable leaves b's enable
  EXPECT_EQ(b->WaitEvent(ev, 200), 1);
  ASSERT_TRUE(Enable(*b, eInput1, false));
  EXPECT_EQ(b->WaitEvent(ev, 60), 0);
  // Closing an opener drops its enables.
  ASSERT_TRUE(Enable(*a, eInput1, true));
  // Port b has already switched its enable off, so a's is the last one and closing a must silence
  // the interrupt.
  a.reset();
  EXPECT_EQ(b->WaitEvent(ev, 60), 0);
}

// Covers an interrupt raised by a call, which has to wake a waiter on another port.
TEST_F(BoardTest, RaisedInterruptsWakeWaiters) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  const uint32_t eChangeEvent = 11;
  uint64_t ev = port->CreateEvent();
  ASSERT_TRUE(Enable(*port, eChangeEvent, true));
  ASSERT_TRUE(Subscribe(*port, ev, eChangeEvent, true));
  EXPECT_EQ(port->WaitEvent(ev, 20), 0);
  // The raiser opens a port of its own, so the signal has to travel through the board and not
  // through the waiting port object.
  std::thread raiser([&] {
    auto other = ZAVSimBoardPort::Open(0, true);
    if (other) other->Board().Signal(eChangeEvent);
  });
  // The long time-out only bounds a failure; the wait ends as soon as the signal comes.
  EXPECT_EQ(port->WaitEvent(ev, 5000), 1);
  raiser.join();
  uint32_t count = 0;
  ASSERT_TRUE(Count(*port, eChangeEvent, &count));
  // Exactly one signal was raised, and the earlier wait that timed out must not have added to the
  // count.
  EXPECT_EQ(count, 1u);
  EXPECT_FALSE(port->Board().Signal(0));  // vertical interrupts come from the clock only
}
