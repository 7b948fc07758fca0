// The generated input picture drawn over the last one (only the moving parts)
// is byte for byte the picture drawn whole, in every format and at any jump
// of the counter; a capture ring draws that way and still delivers whole
// pictures after card memory was written behind its back; the tones come
// from a table that gives the samples of the sine formula.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "simboard/ZAVSimAudioTone.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimPicture.h"
#include "simboard/tests/SimBoardTestSupport.h"

using namespace zavsim;

namespace {

ZAVSimRaster RasterOf(uint32_t width, uint32_t height, uint32_t format, uint32_t rowBytes) {
  ZAVSimRaster r{};
  r.width = width;
  r.height = height;
  r.rowBytes = rowBytes;
  r.pixelFormat = format;
  r.frameBytes = rowBytes * height;
  return r;
}

TEST(SimPicture, UpdateOverTheLastPictureIsTheWholePicture) {
  struct Case {
    uint32_t width, height, format, rowBytes;
  };
  // v210 (with and without row padding), 8-bit 4:2:2 both orders, the RGBA
  // orders, 24-bit RGB/BGR, and a format drawn as a byte ramp.
  const Case cases[] = {{1920, 1080, 0, 5120}, {1280, 720, 0, 3456}, {288, 64, 1, 576},   {1920, 1080, 5, 3840},
                        {720, 486, 2, 2880},   {300, 70, 3, 1200},   {256, 64, 6, 1024}, {1920, 1080, 12, 5760},
                        {640, 480, 13, 1920},  {320, 100, 30, 1280}};
  const uint64_t counts[] = {0, 1, 2, 3, 100, 101, 4000000000ull, 4000000001ull, 7, 123456789, 123456790, 5};
  for (const Case& c : cases) {
    const ZAVSimRaster r = RasterOf(c.width, c.height, c.format, c.rowBytes);
    std::vector<uint8_t> whole(r.frameBytes), over(r.frameBytes, 0x5A);
    ZAVSimPicture::Draw(r, counts[0], over.data(), over.size());
    for (size_t i = 1; i < sizeof(counts) / sizeof(counts[0]); ++i) {
      ZAVSimPicture::Update(r, counts[i - 1], counts[i], over.data(), over.size());
      std::fill(whole.begin(), whole.end(), 0xA5);
      ZAVSimPicture::Draw(r, counts[i], whole.data(), whole.size());
      ASSERT_TRUE(whole == over) << c.width << "x" << c.height << " format " << c.format << " count " << counts[i];
      uint32_t read = 0;
      ASSERT_TRUE(ZAVSimPicture::ReadCounter(r, over.data(), over.size(), &read));
      EXPECT_EQ(read, static_cast<uint32_t>(counts[i]));
    }
  }
}

TEST(SimPicture, DrawIsTheSameWhateverTheBufferHeld) {
  const ZAVSimRaster r = RasterOf(1280, 720, 0, 3456);
  std::vector<uint8_t> a(r.frameBytes, 0x00), b(r.frameBytes, 0xFF);
  ZAVSimPicture::Draw(r, 99, a.data(), a.size());
  ZAVSimPicture::Draw(r, 99, b.data(), b.size());
  EXPECT_TRUE(a == b);
}

// Frames a drawing thread has made, and an exit handler that lets it make
// more while the process exits (entered before the picture's caches exist,
// so it runs after everything they would register).
std::atomic<uint64_t> gDrawn{0};

void DrawOnDuringExit() {
  const uint64_t at = gDrawn.load();
  for (int ms = 0; ms < 5000 && gDrawn.load() < at + 20; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A process may end (a library's exit(), a host ending with a plug-in's
// capture running) while a thread of it still draws the input: the kept bars
// and the tone table must outlive the exit handlers. Nine rasters in turn
// change the kept list on every frame. Was: the list was destroyed under the
// thread (ingestdesk crashed when its X display went away mid-capture).
TEST(SimPicture, DrawingGoesOnWhileTheProcessExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(DrawOnDuringExit);
        std::thread([] {
          const uint32_t widths[9] = {1920, 1280, 720, 640, 1440, 960, 2048, 320, 288};
          std::vector<uint8_t> out(4096 * 64);
          std::vector<int32_t> sound(1602 * 16);
          for (uint64_t n = 0;; ++n) {
            const uint32_t w = widths[n % 9];
            const ZAVSimRaster r = RasterOf(w, 64, 1, w * 2);
            ZAVSimPicture::Draw(r, n, out.data(), out.size());
            ZAVSimAudioTone::Fill(sound.data(), n * 1602, 1602, 16);
            gDrawn = n + 1;
          }
        }).detach();
        while (gDrawn.load() < 20) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(SimAudioTone, TableGivesTheSineOfEverySample) {
  const uint32_t channels = 16;
  for (uint64_t first : {0ull, 1601ull, 47999ull, 48000ull * 3600 + 17}) {
    std::vector<int32_t> out(1602 * channels);
    ZAVSimAudioTone::Fill(out.data(), first, 1602, channels);
    for (uint32_t i = 0; i < 1602; i += 7)
      for (uint32_t pair = 0; pair < channels / 2; ++pair) {
        const uint64_t n = (first + i) % 48000, f = ZAVSimAudioTone::PairFrequency(pair);
        const double v = 0.1 * 8388607.0 * std::sin(6.283185307179586 * static_cast<double>((n * f) % 48000) / 48000);
        const int32_t want = static_cast<int32_t>(std::lround(v)) * 256;
        ASSERT_EQ(out[i * channels + 2 * pair], want) << first << " " << i << " " << pair;
        ASSERT_EQ(out[i * channels + 2 * pair + 1], want);
      }
  }
}

class SimPictureBoard : public simtest::BoardTest {};

// Frames of a capture ring come whole and right although the board draws
// only what moves: also after a DMA write into a ring frame, and after a
// program wrote the frames through the mapped frame memory and the ring was
// set up again.
TEST_F(SimPictureBoard, CaptureRingDeliversWholePicturesAfterWritesBehindItsBack) {
  ZAVSimBoardRegistry reg;
  ASSERT_TRUE(reg.Attach(nullptr));
  ZAVSimBoardRegistry::Entry e;
  ASSERT_TRUE(reg.Find(0, &e));
  std::unique_ptr<ZAVSimBoard> board = ZAVSimBoard::Attach(e.id, nullptr);
  ASSERT_TRUE(board);
  ASSERT_TRUE(board->SetClockControlled(true));
  const ZAVSimRaster raster = RasterOf(576, 96, 0, 1536);
  ZAVSimRaster ringRaster = raster;
  ringRaster.frameBytes = 1u << 20;
  constexpr uint32_t kCapture = 2;
  uint64_t memoryBytes = 0;
  uint8_t* memory = board->Memory(0, &memoryBytes);
  ASSERT_NE(memory, nullptr);
  std::vector<uint8_t> video(raster.frameBytes), want(raster.frameBytes), junk(raster.frameBytes, 0x33);
  auto take = [&](int round) {
    uint8_t m[600] = {};
    const uint32_t size = 600, code = kCapture;
    std::memcpy(m + 16, &size, 4);
    std::memcpy(m + 584, &code, 4);
    const uint64_t address = reinterpret_cast<uint64_t>(video.data());
    const uint32_t bytes = static_cast<uint32_t>(video.size());
    std::memcpy(m + 32, &address, 8);
    std::memcpy(m + 40, &bytes, 4);
    int taken = 0;
    while (board->RingflowTransfer(m, 600)) {
      uint32_t count = 0;
      ASSERT_TRUE(ZAVSimPicture::ReadCounter(raster, video.data(), video.size(), &count));
      ZAVSimPicture::Draw(raster, count, want.data(), want.size());
      ASSERT_TRUE(video == want) << "round " << round << " frame " << count;
      ++taken;
    }
    EXPECT_GT(taken, 0) << "round " << round;
  };
  for (int setup = 0; setup < 2; ++setup) {
    uint8_t options[8] = {};
    ASSERT_TRUE(board->RingflowCommand(0, kCapture, 0, 3, 8, 1, options, &ringRaster));
    ASSERT_TRUE(board->RingflowCommand(1, kCapture, 0, 0, 0, 0, options));
    for (int round = 0; round < 12; ++round) {
      if (round == 5) {  // a DMA write into card frame 1 of the (empty) ring
        ASSERT_TRUE(board->CopyFrameMemory(false, junk.data(), 1u << 20, junk.size()));
      }
      ASSERT_TRUE(board->AdvanceFrames(0, 1 + round % 3));
      take(round);
    }
    ASSERT_TRUE(board->RingflowCommand(9, kCapture, 0, 0, 0, 0, options));
    // Written through the mapped memory while no ring runs.
    for (uint32_t f = 0; f < 4; ++f) std::memset(memory + (static_cast<uint64_t>(f) << 20), 0x77, raster.frameBytes);
  }
}

}  // namespace
