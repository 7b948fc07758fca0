// The board's Ringflow engine on a controlled clock: capture of the
// generated input signal (picture counter, time code, audio cadence,
// captions, drops), playout with read-back and repeats, loopback, and the
// 'xfer' record's bounds.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>
#include <cstring>
#include <vector>

#include "simboard/ZAVSimAudioTone.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimCaptionPacket.h"
#include "simboard/ZAVSimPicture.h"
#include "simboard/ZAVSimTimecode.h"
#include "simboard/tests/SimBoardTestSupport.h"

using namespace zavsim;
using simtest::BoardTest;

namespace {

// Ring codes given to RingflowCommand and stored in the 'xfer' record. Rings 0 and 2 move on with
// AdvanceFrames(0, ...), while ring 1 is driven and read back with index 1.
constexpr uint32_t kCapture1 = 2, kPlay1 = 0, kPlay2 = 1;
// The width divides by 6, so the packed layout of format 0 has whole groups in a row.
constexpr uint32_t kW = 288, kH = 64;

ZAVSimRaster Raster(uint32_t format = 1) {
  ZAVSimRaster r{};
  r.width = kW;
  r.height = kH;
  // Format 0 packs 6 pixels in 16 bytes, so 288 pixels take 768 bytes. The other format takes 2
  // bytes a pixel, 576 bytes a row.
  r.rowBytes = format == 0 ? kW / 6 * 16 : kW * 2;
  r.pixelFormat = format;
  // The size of one card slot, 1 MiB, far more than the 36,864 bytes that 64 rows of 576 fill.
  // Slot spacing follows this value, not the picture size.
  r.frameBytes = 1u << 20;
  return r;
}

// A 600-byte 'xfer' as the SDK builds it (only what the board reads).
struct Xfer {
  uint8_t m[600] = {};
  // The record holds only this buffer's raw address, so a copied Xfer would still point at the
  // first one's buffer. The tests build each Xfer in place and don't copy it.
  std::vector<uint8_t> tc = std::vector<uint8_t>(228);
  explicit Xfer(uint32_t code) {
    const uint32_t tag = 0x56524420, type = 0x78666572, size = 600;
    std::memcpy(m, &tag, 4);
    std::memcpy(m + 4, &type, 4);
    std::memcpy(m + 16, &size, 4);
    // The code at 584 selects the ring that the transfer works on.
    std::memcpy(m + 584, &code, 4);
    SetDesc(128, tc.data(), 228);
  }
  // Writes a host buffer descriptor: an 8-byte address, then a 4-byte size. The tests put video at
  // 32, audio at 56 and the two ancillary buffers at 80 and 104. A descriptor left alone stays
  // null with size 0. Only the address is kept, so the buffer must outlive the transfer.
  void SetDesc(uint32_t at, void* p, uint32_t bytes) {
    uint64_t a = reinterpret_cast<uint64_t>(p);
    std::memcpy(m + at, &a, 8);
    std::memcpy(m + at + 8, &bytes, 4);
  }
  // Reads back fields the board filled in. The offsets written as 152 + n in the tests are all
  // results of the last transfer, so they have to be read before the record is used again.
  uint32_t U32(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, m + at, 4);
    return v;
  }
  void SetU32(uint32_t at, uint32_t v) { std::memcpy(m + at, &v, 4); }
};

// Gives each test a board whose frames come only from AdvanceFrames, which makes frame counts
// exact. A failed ASSERT in SetUp keeps the test body from running, so the tests use board_
// without checking it.
class RingflowTest : public BoardTest {
protected:
  void SetUp() override {
    BoardTest::SetUp();
    ZAVSimBoardRegistry reg;
    ASSERT_TRUE(reg.Attach(nullptr));
    ZAVSimBoardRegistry::Entry e;
    ASSERT_TRUE(reg.Find(0, &e));
    board_ = ZAVSimBoard::Attach(e.id, nullptr);
    ASSERT_TRUE(board_);
    // Without this, frames would not be tied to the AdvanceFrames calls, and the exact drop,
    // repeat and level counts below could not hold.
    ASSERT_TRUE(board_->SetClockControlled(true));
    ASSERT_TRUE(board_->WriteRegister(24, 1u << 16, 0xFFFFFFFF, 0));  // audio system 1: 8 channels
  }
  // Sends command 0, which sets up a ring over card slots start to end, both included: 0 to 7 is
  // eight frames. Option byte 0 turns on audio and byte 6 ancillary data.
  bool Init(uint32_t code, uint32_t start, uint32_t end, bool audio, bool anc, uint32_t format = 1) {
    uint8_t options[8] = {static_cast<uint8_t>(audio), 1, 0, 0, 0, 0, static_cast<uint8_t>(anc), 0};
    ZAVSimRaster r = Raster(format);
    return board_->RingflowCommand(0, code, start, end, 0, 1, options, &r);
  }
  // Sends a command without slots or raster: 1 starts, 2 stops at the next frame, 3 pauses or
  // resumes, 9 disables at once. The flag matters for command 3, where true pauses and false
  // resumes.
  bool Command(uint32_t command, uint32_t code, bool flag = false) {
    uint8_t options[8] = {static_cast<uint8_t>(flag)};
    return board_->RingflowCommand(command, code, 0, 0, 0, 0, options);
  }
  // A failed status call marks the test as failed but still returns a zeroed state, so the test
  // goes on.
  RingState Status(uint32_t code) {
    RingState s{};
    EXPECT_TRUE(board_->RingflowStatus(code, &s));
    return s;
  }
  std::unique_ptr<ZAVSimBoard> board_;
};

TEST_F(RingflowTest, CaptureRunsFrameByFrameWithTimeCodeAudioCaptionsAndDrops) {
  ASSERT_TRUE(Init(kCapture1, 0, 7, true, true));
  EXPECT_EQ(Status(kCapture1).state, kRingInitializing);
  ASSERT_TRUE(Command(1, kCapture1));
  EXPECT_EQ(Status(kCapture1).state, kRingStarting);
  const ZAVSimRaster raster = Raster();
  std::vector<uint8_t> video(raster.rowBytes * raster.height);
  // Room for 2000 sample frames of 8 channels, above the 1602 that the longest frame at this rate
  // needs.
  std::vector<int32_t> audio(2000 * 8);
  std::vector<uint8_t> anc(256), anc2(256);
  uint32_t num = 30000, den = 1001;
  // Starting both at -1 makes the first frame's check below demand that time code and picture
  // counter are equal, not just that they move together.
  int64_t lastCounter = -1, lastTc = -1;
  uint64_t sampleNext = 0;
  uint32_t transferred = 0, lost = 0;
  uint32_t dropsBefore = 0;
  for (int step = 0; step < 400; ++step) {
    ASSERT_TRUE(board_->AdvanceFrames(0, 1));
    // The clock still advances in these steps, so the ring fills and then drops frames.
    const bool paused = step >= 200 && step < 230;  // stop transferring for 30 frames
    if (paused) continue;
    if (step == 230) {
      dropsBefore = Status(kCapture1).framesDropped;
      // 31 frames came while nobody transferred (the 30 skipped and this
      // step's); the 8-frame ring took 8 of them.
      EXPECT_EQ(dropsBefore, 31u - 8u);
    }
    Xfer x(kCapture1);
    x.SetDesc(32, video.data(), static_cast<uint32_t>(video.size()));
    x.SetDesc(56, audio.data(), static_cast<uint32_t>(audio.size() * 4));
    x.SetDesc(80, anc.data(), static_cast<uint32_t>(anc.size()));
    x.SetDesc(104, anc2.data(), static_cast<uint32_t>(anc2.size()));
    // The transfer returns false once no captured frame is waiting, so each step drains the ring.
    // After the pause this loop first takes the eight held frames.
    while (board_->RingflowTransfer(x.m, 600)) {
      EXPECT_EQ(x.U32(152 + 32), kRingRunning);
      uint32_t counter = 0;
      ASSERT_TRUE(ZAVSimPicture::ReadCounter(raster, video.data(), video.size(), &counter));
      uint32_t words[3] = {x.U32(388), x.U32(392), x.U32(396)};
      EXPECT_TRUE(words[0] & ZAVSimTimecode::kReceived);
      const int64_t tc = static_cast<int64_t>(ZAVSimTimecode::CountFromWords(words, num, den));
      // Counts the pictures missing between two transfers: a jump from 207 to 231 adds 23. The sum
      // is compared with the ring's own drop count at the end.
      if (lastCounter >= 0 && counter != lastCounter + 1) lost += counter - static_cast<uint32_t>(lastCounter) - 1;
      // Before the pause no gap is allowed. Afterwards one is expected, where the held frames end
      // and live capture goes on.
      if (lastCounter >= 0 && step < 200) {
        EXPECT_EQ(counter, lastCounter + 1);
      }
      // Compares steps rather than values, so it also holds across the gap left by the drops.
      EXPECT_EQ(tc - lastTc, static_cast<int64_t>(counter) - lastCounter) << "time code follows the picture";
      // Audio: the samples of this frame, continuing the last.
      const uint32_t bytes = x.U32(152 + 256), start = x.U32(152 + 260);
      // Eight channels of 4 bytes make 32 bytes a sample frame, so 1602 samples arrive as 51,264
      // bytes.
      const uint32_t samples = bytes / 32;
      EXPECT_EQ(samples, ZAVSimAudioTone::SamplesOfFrame(counter, num, den));
      EXPECT_TRUE(samples == 1601 || samples == 1602);
      // Dropped frames take their samples with them, so the audio position is only continuous
      // between neighbouring pictures.
      if (lastCounter >= 0 && counter == lastCounter + 1) {
        EXPECT_EQ(start, sampleNext);
      }
      sampleNext = start + samples;
      // Captions: one SMPTE 334 packet whose CDP counts the frame.
      const uint32_t ancBytes = x.U32(152 + 264);
      ASSERT_GT(ancBytes, 7u);
      EXPECT_EQ(anc[0], 0xFF);
      EXPECT_EQ(anc[3], 0x61);
      EXPECT_EQ(anc[4], 0x01);
      const uint8_t dc = anc[5];
      // Six bytes come before the packet data and one checksum byte follows it, hence the 7 on top
      // of the data count.
      EXPECT_EQ(ancBytes, dc + 7u);
      EXPECT_EQ(anc[6], 0x96);
      EXPECT_EQ(anc[7], 0x69);
      // The CDP's sequence counter is 16 bits, high byte first, so the picture counter is cut to
      // its low 16 bits.
      EXPECT_EQ((anc[11] << 8) | anc[12], static_cast<int>(counter & 0xFFFF));
      uint8_t sum = 0;
      // The last CDP byte is chosen so that all of them add up to 0 modulo 256.
      for (uint32_t i = 0; i < dc; ++i) sum = static_cast<uint8_t>(sum + anc[6 + i]);
      EXPECT_EQ(sum, 0) << "CDP checksum";
      // The second ancillary buffer was offered too, but the packet goes to the first alone.
      EXPECT_EQ(x.U32(152 + 268), 0u);
      lastCounter = counter;
      lastTc = tc;
      ++transferred;
    }
  }
  RingState s = Status(kCapture1);
  EXPECT_EQ(s.framesDropped, lost) << "drops are exactly the frames missing from the pictures";
  EXPECT_EQ(lost, 23u);
  EXPECT_EQ(s.framesDropped, dropsBefore);
  // 400 steps less 23 drops leave about 377 transfers; the bound leaves some room.
  EXPECT_GT(transferred, 350u);
  // Stop takes effect at the next frame.
  ASSERT_TRUE(Command(2, kCapture1));
  EXPECT_EQ(Status(kCapture1).state, kRingStopping);
  ASSERT_TRUE(board_->AdvanceFrames(0, 1));
  EXPECT_EQ(Status(kCapture1).state, kRingDisabled);
}

// A change between a field and a frame format of the same rate (1080i and
// 1080p at 29.97) keeps the live input running on: the picture counter, the
// time code and the audio position continue frame by frame, in both directions.
TEST_F(RingflowTest, LiveInputContinuesAcrossFieldAndFrameFormats) {
  ASSERT_TRUE(Init(kCapture1, 0, 7, true, false));
  ASSERT_TRUE(Command(1, kCapture1));
  const ZAVSimRaster raster = Raster();
  std::vector<uint8_t> video(raster.rowBytes * raster.height);
  std::vector<int32_t> audio(2000 * 8);
  struct Frame {
    uint32_t counter = 0;
    int64_t tc = 0;
    uint32_t audioStart = 0, audioSamples = 0;
  };
  // Transfers every frame waiting; answers the newest.
  auto drain = [&](Frame* last) {
    bool any = false;
    Xfer x(kCapture1);
    x.SetDesc(32, video.data(), static_cast<uint32_t>(video.size()));
    x.SetDesc(56, audio.data(), static_cast<uint32_t>(audio.size() * 4));
    while (board_->RingflowTransfer(x.m, 600)) {
      any = true;
      // Each transfer overwrites the fields of last, so the newest frame is what remains. If
      // nothing was waiting, last is left as it was.
      EXPECT_TRUE(ZAVSimPicture::ReadCounter(raster, video.data(), video.size(), &last->counter));
      const uint32_t words[3] = {x.U32(388), x.U32(392), x.U32(396)};
      last->tc = static_cast<int64_t>(ZAVSimTimecode::CountFromWords(words, 30000, 1001));
      last->audioStart = x.U32(152 + 260);
      last->audioSamples = x.U32(152 + 256) / 32;
    }
    return any;
  };
  // About five minutes of 1080i first, as a board that has run a while.
  ASSERT_TRUE(board_->AdvanceFrames(0, 9000));
  Frame before;
  ASSERT_TRUE(drain(&before));  // the ring's first frames; the rest were dropped
  // The first drain ended on one of the ring's oldest frames, far behind the input. One more frame
  // brings before up to the live position, past 9000.
  ASSERT_TRUE(board_->AdvanceFrames(0, 1));
  ASSERT_TRUE(drain(&before));
  ASSERT_GE(before.counter, 9000u);
  uint32_t interlaced = 0;
  ASSERT_TRUE(board_->ReadRegister(0, 0xFFFFFFFF, 0, &interlaced));
  ASSERT_EQ((interlaced >> 7) & 7u, 0u) << "power-on standard is 1080i";
  // Replaces only the three bits from bit 7 up, which hold the standard. The rest of the register,
  // and with it the frame rate, stays as read.
  const uint32_t progressive = (interlaced & ~(7u << 7)) | (4u << 7);  // 1080p, same rate
  uint64_t interrupts = 0;
  ASSERT_TRUE(board_->InterruptCount(2, &interrupts));
  for (uint32_t step = 0; step < 6; ++step) {
    // Even steps switch to progressive and odd ones back, three changes each way.
    ASSERT_TRUE(board_->WriteRegister(0, step % 2 == 0 ? progressive : interlaced, 0xFFFFFFFF, 0));
    for (uint32_t frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(board_->AdvanceFrames(0, 1));
      Frame now;
      ASSERT_TRUE(drain(&now)) << "step " << step;
      // before is carried over from the previous step, so the first frame after a switch is
      // compared with the last one before it.
      EXPECT_EQ(now.counter, before.counter + 1) << "step " << step << " frame " << frame;
      EXPECT_EQ(now.tc - before.tc, 1) << "step " << step << " frame " << frame;
      EXPECT_EQ(now.audioStart, before.audioStart + before.audioSamples) << "step " << step;
      before = now;
    }
    uint64_t count = 0;
    ASSERT_TRUE(board_->InterruptCount(2, &count));
    // Strictly greater, since each step plays three frames that must add interrupts in either
    // format.
    EXPECT_GT(count, interrupts) << "interrupt counts never go back";
    interrupts = count;
  }
}

// A transfer whose segment count is beyond all card memory is refused at
// once, before the board lock.
TEST_F(RingflowTest, AbsurdTransferSegmentCountsAreRefusedAtOnce) {
  ASSERT_TRUE(Init(kCapture1, 0, 3, false, false));
  ASSERT_TRUE(Command(1, kCapture1));
  // Puts captured frames in the ring, so a refusal below can't come from having nothing to
  // transfer. The valid transfer at the end confirms this.
  ASSERT_TRUE(board_->AdvanceFrames(0, 2));
  std::vector<uint8_t> video(4096);
  // Each row starts with the segment count. The first has zero-length segments, so its byte total
  // is 0 and only the count itself can give it away.
  const uint32_t cases[][4] = {{0xFFFFFFFFu, 0, 0, 0}, {0xFFFFFFFFu, 16, 0, 0}, {0x10000000u, 1, 1, 1}};
  for (const auto& c : cases) {
    Xfer x(kCapture1);
    x.SetDesc(32, video.data(), static_cast<uint32_t>(video.size()));
    for (int i = 0; i < 4; ++i) x.SetU32(444 + 4 * i, c[i]);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(board_->RingflowTransfer(x.m, 600)) << c[0];
    // Measured in real time, as the board's own clock stands still here. Walking four billion
    // segments would take far longer than a second.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
  }
  Xfer x(kCapture1);
  x.SetDesc(32, video.data(), static_cast<uint32_t>(video.size()));
  // Eight segments of 64 bytes. Even at the wider step of 576 the last one ends at 7 * 576 + 64 =
  // 4096, just inside the buffer.
  const uint32_t lines[4] = {8, 64, 64, static_cast<uint32_t>(Raster().rowBytes)};
  for (int i = 0; i < 4; ++i) x.SetU32(444 + 4 * i, lines[i]);
  EXPECT_TRUE(board_->RingflowTransfer(x.m, 600));
}

TEST_F(RingflowTest, PauseResumeAndStartAtTime) {
  ASSERT_TRUE(Init(kCapture1, 0, 3, false, false));
  EXPECT_FALSE(Command(3, kCapture1, true)) << "not running yet";
  const int64_t at = board_->ClockNs() + 100000000;  // 100 ms on: the third frame at 29.97
  // Command 10 carries the 64-bit start time in the two slot arguments, high half first.
  ASSERT_TRUE(board_->RingflowCommand(10, kCapture1, static_cast<uint32_t>(static_cast<uint64_t>(at) >> 32),
                                      static_cast<uint32_t>(at), 0, 0, nullptr));
  EXPECT_EQ(Status(kCapture1).state, kRingStartingAtTime);
  // Two frames are 66.7 ms, short of the 100 ms. The third ends at 100.1 ms, so after two more the
  // ring runs.
  ASSERT_TRUE(board_->AdvanceFrames(0, 2));
  EXPECT_EQ(Status(kCapture1).state, kRingStartingAtTime);
  ASSERT_TRUE(board_->AdvanceFrames(0, 2));
  RingState s = Status(kCapture1);
  EXPECT_EQ(s.state, kRingRunning);
  EXPECT_GE(s.startNs, at);
  // Nothing is transferred in this test, so the level changes only by capture. At most two frames
  // have come by now, which leaves room in the four slots for the one added after the resume.
  const uint32_t level = s.bufferLevel;
  ASSERT_TRUE(Command(3, kCapture1, true));
  ASSERT_TRUE(board_->AdvanceFrames(0, 5));
  s = Status(kCapture1);
  EXPECT_EQ(s.state, kRingPaused);
  EXPECT_EQ(s.bufferLevel, level);
  ASSERT_TRUE(Command(3, kCapture1, false));
  ASSERT_TRUE(board_->AdvanceFrames(0, 1));
  EXPECT_EQ(Status(kCapture1).bufferLevel, level + 1);
  // Unlike command 2, this needs no further frame before the ring is disabled.
  ASSERT_TRUE(Command(9, kCapture1));
  EXPECT_EQ(Status(kCapture1).state, kRingDisabled);
}

TEST_F(RingflowTest, PlayoutIsReadBackInOrderAndStarvingRepeats) {
  ASSERT_TRUE(Init(kPlay2, 0, 4, true, false));
  const ZAVSimRaster raster = Raster();
  const uint32_t frameBytes = raster.rowBytes * raster.height;
  // Each frame's picture carries its own number from 1000 up, so a frame played twice or out of
  // order shows in the comparison.
  auto content = [&](uint32_t n) {
    std::vector<uint8_t> v(frameBytes);
    ZAVSimPicture::Draw(raster, 1000 + n, v.data(), v.size());
    return v;
  };
  uint32_t sent = 0;
  // Sends frame n with audio, cookie and time code that all derive from n, so the read-back can
  // check each part. Returns false when the ring is full, which both the pre-fill check and the
  // feeding loop rely on. The buffers end with the call, so the board must take their contents
  // during the transfer.
  auto send = [&](uint32_t n) {
    Xfer x(kPlay2);
    std::vector<uint8_t> v = content(n);
    std::vector<int32_t> audio(1602 * 8, static_cast<int32_t>(n));
    x.SetDesc(32, v.data(), frameBytes);
    x.SetDesc(56, audio.data(), static_cast<uint32_t>(audio.size() * 4));
    uint64_t cookie = 0xC0DE0000u + n;
    std::memcpy(x.m + 432, &cookie, 8);
    uint32_t tc[3];
    // Counts from 5000, apart from the picture numbers at 1000, so mixing up the two would show.
    // Playout takes its time code at 572, while capture reports it at 388.
    ZAVSimTimecode::Words(5000 + n, 30000, 1001, 0, tc);
    for (int i = 0; i < 3; ++i) x.SetU32(572 + 4 * i, tc[i]);
    return board_->RingflowTransfer(x.m, 600);
  };
  // Pre-fill: five slots take five frames, the sixth is refused.
  for (; sent < 5; ++sent) ASSERT_TRUE(send(sent));
  // The refused frame must leave no trace: 99 would break the content check below if it were ever
  // played.
  EXPECT_FALSE(send(99));
  ASSERT_TRUE(Command(1, kPlay2));
  std::vector<uint8_t> back(frameBytes);
  std::vector<int32_t> audioBack(1602 * 8);
  uint64_t next = 0;
  for (int step = 0; step < 60; ++step) {
    ASSERT_TRUE(board_->AdvanceFrames(1, 1));
    // next runs over all steps, so every played frame is read once and in order.
    for (; next < board_->PlayedCount(1); ++next) {
      ZAVSimPlayedFrame p;
      uint32_t audioBytes = 0;
      ASSERT_TRUE(board_->ReadPlayedFrame(1, next, &p, back.data(), back.size(), audioBack.data(),
                                          static_cast<uint32_t>(audioBack.size() * 4), &audioBytes));
      if (next >= 40) {  // starved: the last frame again
        EXPECT_EQ(p.repeat, 1u);
        EXPECT_EQ(p.cookie, 0xC0DE0000u + 39);
        continue;
      }
      ASSERT_EQ(p.repeat, 0u);
      EXPECT_EQ(back, content(static_cast<uint32_t>(next)));
      EXPECT_EQ(p.cookie, 0xC0DE0000u + next);
      uint32_t tc[3];
      ZAVSimTimecode::Words(5000 + next, 30000, 1001, 0, tc);
      EXPECT_EQ(std::vector<uint32_t>(p.rp188, p.rp188 + 3), std::vector<uint32_t>(tc, tc + 3));
      EXPECT_EQ(audioBytes, 1602u * 32);
      EXPECT_EQ(audioBack[0], static_cast<int32_t>(next));
      // The output registers show the frame and its time code.
      uint32_t reg = 0;
      ASSERT_TRUE(board_->ReadRegister(7, 0xFFFFFFFF, 0, &reg));
      // The register shows the current output frame, so it can only match the newest played one.
      if (next + 1 == board_->PlayedCount(1)) {
        EXPECT_EQ(reg, p.frame);
      }
    }
    // Keep the ring fed for 40 frames.
    while (sent < 40 && send(sent)) ++sent;
  }
  // 40 frames played, then 20 repeats of the last.
  RingState s = Status(kPlay2);
  // 60 steps played 40 new frames. For a playout ring the 20 repeats are what framesDropped
  // counts.
  EXPECT_EQ(s.framesProcessed, 40u);
  EXPECT_EQ(s.framesDropped, 20u);
  ZAVSimPlayedFrame p;
  // Null buffers with size 0 ask for the frame's record without picture or audio.
  ASSERT_TRUE(board_->ReadPlayedFrame(1, board_->PlayedCount(1) - 1, &p, nullptr, 0, nullptr, 0, nullptr));
  EXPECT_EQ(p.repeat, 1u);
  EXPECT_EQ(p.cookie, 0xC0DE0000u + 39);
}

// A ring's init makes its card frames present in the process that set it up:
// the first round of playout transfers costs no page fault per 4 KiB of frame.
TEST_F(RingflowTest, TheFirstRoundOfAPlayoutRingCostsNoPageFaults) {
  ZAVSimRaster raster = Raster();
  // Makes the picture fill nearly the whole slot: 1,048,576 / 576 gives 1820 rows, or 1,048,320
  // bytes. A small picture would touch too few pages to tell the two cases apart.
  raster.height = raster.frameBytes / raster.rowBytes;
  uint8_t options[8] = {1, 1, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(board_->RingflowCommand(0, kPlay1, 0, 4, 0, 1, options, &raster));
  const uint32_t frameBytes = raster.rowBytes * raster.height;
  // Filling the source buffers touches their pages before the count begins, so they don't add
  // faults to it.
  std::vector<uint8_t> picture(frameBytes, 0x40);
  std::vector<int32_t> audio(1602 * 8, 1);
  rusage before{}, after{};
  // Counts this thread's faults only, so other threads can't disturb the result.
  getrusage(RUSAGE_THREAD, &before);
  // Five transfers reach each of the slots 0 to 4 once, for the first time.
  for (uint32_t n = 0; n < 5; ++n) {
    Xfer x(kPlay1);
    x.SetDesc(32, picture.data(), frameBytes);
    x.SetDesc(56, audio.data(), static_cast<uint32_t>(audio.size() * 4));
    ASSERT_TRUE(board_->RingflowTransfer(x.m, 600));
  }
  getrusage(RUSAGE_THREAD, &after);
  const long pages = 5L * long(frameBytes / 4096);
  // Before: one fault a page and more (1,280 and up here).
  EXPECT_LT(after.ru_minflt - before.ru_minflt, pages / 2);
}

TEST_F(RingflowTest, LoopbackCapturesWhatAnOutputPlays) {
  // Input 0 now takes output 0's picture in place of the generated signal.
  ASSERT_TRUE(board_->SetInputSource(0, ZAVSimInputSource{kInputLoopback, 0}));
  ASSERT_TRUE(Init(kPlay1, 0, 3, false, false));
  // Slots 4 to 7, clear of the playout ring's 0 to 3, so that captured frames don't overwrite
  // those waiting to be played.
  ASSERT_TRUE(Init(kCapture1, 4, 7, false, false));
  const ZAVSimRaster raster = Raster();
  std::vector<uint8_t> v(raster.rowBytes * raster.height);
  for (uint32_t n = 0; n < 4; ++n) {
    ZAVSimPicture::Draw(raster, 700 + n, v.data(), v.size());
    Xfer x(kPlay1);
    x.SetDesc(32, v.data(), static_cast<uint32_t>(v.size()));
    ASSERT_TRUE(board_->RingflowTransfer(x.m, 600));
  }
  ASSERT_TRUE(Command(1, kPlay1));
  ASSERT_TRUE(Command(1, kCapture1));
  // Three frames for four queued pictures, so the output doesn't starve and no repeat reaches the
  // capture. Picture 703 stays unplayed.
  ASSERT_TRUE(board_->AdvanceFrames(0, 3));
  std::vector<uint32_t> seen;
  Xfer x(kCapture1);
  x.SetDesc(32, v.data(), static_cast<uint32_t>(v.size()));
  while (board_->RingflowTransfer(x.m, 600)) {
    uint32_t c = 0;
    ASSERT_TRUE(ZAVSimPicture::ReadCounter(raster, v.data(), v.size(), &c));
    seen.push_back(c);
  }
  // Each captured frame is the one the output showed at the same frame.
  EXPECT_EQ(seen, (std::vector<uint32_t>{700, 701, 702}));
}

TEST_F(RingflowTest, TransfersNeverWritePastTheirBuffers) {
  ASSERT_TRUE(Init(kCapture1, 0, 3, true, true, 0));
  ASSERT_TRUE(Command(1, kCapture1));
  ASSERT_TRUE(board_->AdvanceFrames(0, 3));
  // Video buffer of 100 bytes inside a guarded block; audio of 7 bytes takes
  // no whole sample frame; an ancillary buffer too small for the packet gets none.
  std::vector<uint8_t> block(4096, 0xAB);
  Xfer x(kCapture1);
  // Starts 16 bytes into the block, so a write before the buffer is noticed as well as one behind
  // it.
  x.SetDesc(32, block.data() + 16, 100);
  x.SetDesc(56, block.data() + 1024, 7);
  x.SetDesc(80, block.data() + 2048, 10);
  // Buffers that are too small don't fail the transfer; the sizes reported back tell what was
  // delivered.
  ASSERT_TRUE(board_->RingflowTransfer(x.m, 600));
  for (size_t i = 0; i < block.size(); ++i) {
    const bool inVideo = i >= 16 && i < 116;
    if (!inVideo) {
      ASSERT_EQ(block[i], 0xAB) << "byte " << i;
    }
  }
  EXPECT_EQ(x.U32(152 + 256), 0u);
  EXPECT_EQ(x.U32(152 + 264), 0u);
  // Segments that reach past the host buffer are refused.
  Xfer s(kCapture1);
  s.SetDesc(32, block.data(), 1000);
  // Four segments of 200 bytes are 800 in all and would fit in 1000, but the spacing pushes the
  // last one out: with a step of 300 it ends at 3 * 300 + 200 = 1100.
  const uint32_t seg[4] = {4, 200, 300, 384};
  std::memcpy(s.m + 444, seg, sizeof(seg));
  EXPECT_FALSE(board_->RingflowTransfer(s.m, 600));
  // Rings outside card memory are refused.
  uint8_t options[8] = {};
  ZAVSimRaster big = Raster();
  // Four slots of 32 MiB ask for 128 MiB.
  big.frameBytes = 32u << 20;
  EXPECT_FALSE(board_->RingflowCommand(0, kPlay1, 0, 3, 0, 1, options, &big));
  EXPECT_FALSE(board_->RingflowCommand(0, 18, 0, 1, 0, 1, options, &big));
}

TEST(SimTimecode, DropFrameCountsAndWords) {
  uint32_t h, m, s, f;
  // At 29.97 drop-frame, numbers 0 and 1 are skipped at the start of each minute except every
  // tenth. Frame 1800 is therefore 00:01:00;02.
  ZAVSimTimecode::ToHMSF(1800, 30000, 1001, &h, &m, &s, &f);
  EXPECT_EQ((std::vector<uint32_t>{h, m, s, f}), (std::vector<uint32_t>{0, 1, 0, 2}));
  // Ten minutes are 1800 + 9 * 1798 = 17982 frames, and the tenth minute skips nothing, so it
  // starts at frame 0.
  ZAVSimTimecode::ToHMSF(17982, 30000, 1001, &h, &m, &s, &f);
  EXPECT_EQ((std::vector<uint32_t>{h, m, s, f}), (std::vector<uint32_t>{0, 10, 0, 0}));
  ZAVSimTimecode::ToHMSF(90000, 25, 1, &h, &m, &s, &f);
  EXPECT_EQ((std::vector<uint32_t>{h, m, s, f}), (std::vector<uint32_t>{1, 0, 0, 0}));
  // The values sit on both sides of the first skip and of the ten-minute mark, then on the last
  // frame of the first hour (6 * 17982 - 1) and of the day (24 * 107892 - 1).
  for (uint64_t n : {0ull, 1799ull, 1800ull, 17981ull, 17982ull, 107891ull, 2589407ull}) {
    uint32_t w[3];
    ZAVSimTimecode::Words(n, 30000, 1001, 0, w);
    EXPECT_EQ(ZAVSimTimecode::CountFromWords(w, 30000, 1001), n);
    ZAVSimTimecode::Words(n, 60000, 1001, 0, w);
    // A day at 59.94 has twice the frames, 5,178,816. The values here are all below that, so the
    // count comes back unchanged.
    EXPECT_EQ(ZAVSimTimecode::CountFromWords(w, 60000, 1001), n % (5178816ull));
  }
  uint32_t w[3];
  ZAVSimTimecode::Words(1800, 30000, 1001, 0, w);
  // The low four bits are the units of the frame number, 2 after the skip. Bit 10 is the
  // drop-frame flag.
  EXPECT_EQ(w[1] & 0xF, 2u);
  EXPECT_TRUE(w[1] & (1u << 10));
}

// Above 30 fps the digits count frame pairs and the field mark tells the two
// frames apart: bit 27 at 59.94, bit 59 at 50, where the card's own
// time-code words and the device's decoder have it.
TEST(SimTimecode, FieldMarkOfHighRates) {
  struct Case {
    uint32_t num, den;
    // Index into the three words. As the choices are 1 and 2, 3 - word names the other one, where
    // bit 27 must stay clear. Bit 27 of the high word is bit 59 of the whole time code.
    int word;  // 1 low, 2 high
  };
  for (const Case c : {Case{60000, 1001, 1}, Case{50000, 1000, 2}}) {
    SCOPED_TRACE(c.num);
    uint32_t w[3];
    // 301 is the second frame of pair 150 and so carries the mark; 300, the first of the same
    // pair, must not.
    ZAVSimTimecode::Words(301, c.num, c.den, 0, w);
    EXPECT_EQ(w[1] & 0xF, 0u);  // pair 150: frame digits 00 at both rates
    EXPECT_TRUE(w[c.word] & (1u << 27));
    EXPECT_FALSE(w[3 - c.word] & (1u << 27));
    EXPECT_EQ(ZAVSimTimecode::CountFromWords(w, c.num, c.den), 301u);
    ZAVSimTimecode::Words(300, c.num, c.den, 0, w);
    EXPECT_FALSE((w[1] | w[2]) & (1u << 27));
    EXPECT_EQ(ZAVSimTimecode::CountFromWords(w, c.num, c.den), 300u);
  }
}

TEST(SimAudioTone, CadenceAt2997) {
  std::vector<uint32_t> counts;
  for (uint64_t t = 0; t < 10; ++t) counts.push_back(ZAVSimAudioTone::SamplesOfFrame(t, 30000, 1001));
  // 48 kHz at 29.97 gives 1601.6 samples a frame, so the counts alternate to keep the running
  // total within one sample. Five frames add up to exactly 8008, and the pattern then starts
  // again.
  EXPECT_EQ(counts, (std::vector<uint32_t>{1601, 1602, 1601, 1602, 1602, 1601, 1602, 1601, 1602, 1602}));
  // At 25 fps the division is exact, 48000 / 25 = 1920, so there is no cadence.
  EXPECT_EQ(ZAVSimAudioTone::SamplesOfFrame(7, 25, 1), 1920u);
}

}  // namespace
