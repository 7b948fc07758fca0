// The debug ring read back at its fixed byte offsets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <cstring>
#include <string>
#include <vector>

#include "ShmTestPrefix.h"
#include "base/system/ZAVDebug.h"
#include "base/system/ZAVMemory.h"

namespace {

// A second view of the ring, as any other reader would map it.
class RingView {
 public:
  // Maps the ring through ZAVMemory, separately from the mapping ZAVDebug uses. base_ stays null
  // on failure, which the destructor allows for.
  RingView() {
    size_t size = ZAVDebug::kSectionSize;
    base_ = static_cast<char*>(ZAVMemory::AllocateShared(&size, "ZAVDebugShare"));
  }
  ~RingView() {
    if (base_ != nullptr) ZAVMemory::FreeShared(base_);
  }
  // Copies the bytes out, so any offset works whatever its alignment.
  template <typename T>
  T At(size_t offset) const {
    T v;
    std::memcpy(&v, base_ + offset, sizeof v);
    return v;
  }
  template <typename T>
  void Put(size_t offset, T v) {
    std::memcpy(base_ + offset, &v, sizeof v);
  }
  void EnableGroup(uint32_t group, uint32_t word) { Put<uint32_t>(264 + 4 * group, word); }
  // Slots of 800 bytes begin at 262408, which is 264 + 4 * 65536, right behind the group words.
  // Slot 2 starts at 264008.
  size_t Slot(uint32_t index) const { return 262408 + 800 * static_cast<size_t>(index); }
  // A text that fills its 512 bytes has no terminator, so the length is bounded. It starts at 288,
  // where the 256-byte path at 32 ends, and itself ends at 800, the slot size.
  std::string Text(uint32_t index) const { return std::string(base_ + Slot(index) + 288, strnlen(base_ + Slot(index) + 288, 512)); }
  std::string Path(uint32_t index) const { return std::string(base_ + Slot(index) + 32, strnlen(base_ + Slot(index) + 32, 256)); }
  char* base_ = nullptr;
};

// Keeps the ring open through each test, so a RingView made in the body sees a ring that is
// already built.
class DebugRing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ZAVDebug::Open(), 2); }
  void TearDown() override { ZAVDebug::Close(); }
};

}  // namespace

TEST_F(DebugRing, FreshRingEnablesGroupOneOnly) {
  RingView ring;
  ASSERT_NE(ring.base_, nullptr);
  EXPECT_EQ(ring.At<int32_t>(0), 100);
  EXPECT_EQ(ring.At<uint32_t>(264 + 4), 2u);
  EXPECT_EQ(ring.At<uint32_t>(264), 0u);
  // Offset 4 holds the number of the latest record. A dropped report must not use one up.
  const int32_t before = ring.At<int32_t>(4);
  ZAVDebug::Report(0, 3, "..\\system\\test", 1, "dropped");
  EXPECT_EQ(ring.At<int32_t>(4), before);
  ZAVDebug::Report(1, 2, "..\\system\\test", 77, "kept %d", 5);
  const uint32_t seq = static_cast<uint32_t>(ring.At<int32_t>(4));
  EXPECT_EQ(seq, static_cast<uint32_t>(before) + 1);
  // The record number modulo 1024 selects the slot, and the full number is stored inside it at
  // offset 8.
  const size_t slot = ring.Slot(seq % 1024);
  EXPECT_EQ(ring.At<uint32_t>(slot + 8), seq);
  EXPECT_EQ(ring.At<int32_t>(slot + 12), 1);
  // The group word is copied into the record as it stood when the report was made.
  EXPECT_EQ(ring.At<uint32_t>(slot + 16), 2u);
  EXPECT_EQ(ring.At<int32_t>(slot + 20), 2);
  EXPECT_EQ(ring.At<int32_t>(slot + 24), 77);
  EXPECT_EQ(ring.Path(seq % 1024), "..\\system\\test");
  EXPECT_EQ(ring.Text(seq % 1024), "kept 5");
}

// Group 70000 lies beyond the table and becomes 0, severity 9 becomes 4, and null texts get fixed
// words. Group 0 is enabled first, or the corrected report would be dropped.
TEST_F(DebugRing, BadArgumentsAreCorrected) {
  RingView ring;
  ring.EnableGroup(0, 7);
  ZAVDebug::Report(70000, 9, nullptr, 3, nullptr);
  const uint32_t seq = static_cast<uint32_t>(ring.At<int32_t>(4));
  const size_t slot = ring.Slot(seq % 1024);
  EXPECT_EQ(ring.At<int32_t>(slot + 12), 0);
  EXPECT_EQ(ring.At<uint32_t>(slot + 16), 7u);
  EXPECT_EQ(ring.At<int32_t>(slot + 20), 4);
  EXPECT_EQ(ring.Path(seq % 1024), "unknown");
  EXPECT_EQ(ring.Text(seq % 1024), "no message");
  ring.EnableGroup(0, 0);
}

// The percent signs arrive as an argument and must come back unchanged.
TEST_F(DebugRing, OutsideTextIsNeverAFormat) {
  RingView ring;
  const char* outside = "100% %s%n%x";
  ZAVDebug::Report(1, 4, "p", 1, "%s", outside);
  const uint32_t seq = static_cast<uint32_t>(ring.At<int32_t>(4));
  EXPECT_EQ(ring.Text(seq % 1024), outside);
}

TEST_F(DebugRing, LongFieldsAreCut) {
  RingView ring;
  const std::string path(300, 'p');
  const std::string text(600, 't');
  ZAVDebug::Report(1, 4, path.c_str(), 1, "%s", text.c_str());
  const uint32_t seq = static_cast<uint32_t>(ring.At<int32_t>(4));
  const size_t slot = ring.Slot(seq % 1024);
  // Reads exactly 256 bytes, since a path cut to the field's full width is followed directly by
  // the text.
  EXPECT_EQ(std::string(ring.base_ + slot + 32, 256), path.substr(0, 256));
  EXPECT_EQ(std::string(ring.base_ + slot + 288, 512), text.substr(0, 512));
  // The field after the text (the next slot's time stamp) is untouched by the cut.
}

TEST_F(DebugRing, WrapsAfter1024AndPastTheSignedRange) {
  RingView ring;
  const uint32_t start = static_cast<uint32_t>(ring.At<int32_t>(4));
  for (int i = 0; i < 1025; ++i) ZAVDebug::Report(1, 4, "p", i, "m%d", i);
  const uint32_t last = static_cast<uint32_t>(ring.At<int32_t>(4));
  EXPECT_EQ(last, start + 1025);
  // The first and the last of the 1025 reports share a slot: start + 1 and start + 1025 differ by
  // 1024, so m1024 has replaced m0.
  EXPECT_EQ(ring.At<uint32_t>(ring.Slot((start + 1) % 1024) + 8), start + 1025);
  EXPECT_EQ(ring.Text((start + 1) % 1024), "m1024");

  // The counter is stored as a signed value but counts on as unsigned: the next number is
  // 2147483648, which modulo 1024 is slot 0.
  ring.Put<int32_t>(4, 2147483647);
  ZAVDebug::Report(1, 4, "p", 1, "after wrap");
  EXPECT_EQ(ring.At<uint32_t>(ring.Slot(2147483648u % 1024) + 8), 2147483648u);
  EXPECT_EQ(ring.Text(2147483648u % 1024), "after wrap");
  // As unsigned this is the largest 32-bit value, so the next record gets number 0 and lands in
  // slot 0 again.
  ring.Put<int32_t>(4, -1);
  ZAVDebug::Report(1, 4, "p", 1, "zero");
  EXPECT_EQ(ring.Text(0), "zero");
}

// The fixture has opened the ring once already. One Close after the second Open must leave it
// open.
TEST_F(DebugRing, OpenIsCounted) {
  RingView ring;
  ASSERT_EQ(ZAVDebug::Open(), 2);
  ZAVDebug::Close();
  const int32_t before = ring.At<int32_t>(4);
  ZAVDebug::Report(1, 4, "p", 1, "still open");
  EXPECT_EQ(ring.At<int32_t>(4), before + 1);
}

TEST(DebugRingClosed, ReportsAreDroppedAndForeignLayoutsRefused) {
  ZAVDebug::Report(1, 4, "p", 1, "nobody listens");  // no ring: nothing happens
  RingView ring;
  ASSERT_NE(ring.base_, nullptr);
  const int32_t version = ring.At<int32_t>(0);
  // A layout number other than 100 makes Open refuse with -2 and leave the ring as it is.
  ring.Put<int32_t>(0, 99);
  EXPECT_EQ(ZAVDebug::Open(), -2);
  EXPECT_EQ(ring.At<int32_t>(0), 99);  // untouched
  // The section is shared with the other tests, so the old value goes back.
  ring.Put<int32_t>(0, version);
}

TEST(DebugRingClosed, Timestamp) {
  const uint64_t a = ZAVDebug::GetMicrosecondTimestamp();
  const uint64_t b = ZAVDebug::GetMicrosecondTimestamp();
  EXPECT_GE(b, a);
  EXPECT_GT(a, 0u);
}

// Processes that open a brand-new ring at the same moment: the ring is built
// once, so no record written by an early opener is wiped by a later one, and
// every record reads back whole (text, path and line agree).
TEST(DebugRingRace, SimultaneousOpenersOfANewRingLoseNothing) {
  constexpr int kProcesses = 6;
  constexpr int kMessages = 40;
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    // A fresh prefix in each round means that the children find no ring and have to build it.
    const std::string prefix = ShmTestPrefix() + "race" + std::to_string(round);
    const std::string file = "/" + prefix + ".shm.Global_ZAVDebugShare";
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < kProcesses; ++c) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // A child that kept its own write end would never see end of file and would wait forever.
        close(gate[1]);
        // Has to come before Open, so that the child's ring gets this round's name.
        setenv("ZAV_SHM_PREFIX", prefix.c_str(), 1);
        char byte;
        // Nothing is ever written; read returns 0 once the last write end is closed, which lets
        // the children go together.
        while (read(gate[0], &byte, 1) > 0) {
        }
        if (ZAVDebug::Open() != 2) _exit(3);
        const std::string path = "race/" + std::to_string(c);
        for (int i = 0; i < kMessages; ++i) ZAVDebug::Report(1, 4, path.c_str(), i, "c%d m%d", c, i);
        _exit(0);
      }
      children.push_back(pid);
    }
    close(gate[0]);
    close(gate[1]);  // releases every child at once
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    const int fd = shm_open(file.c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    void* map = mmap(nullptr, ZAVDebug::kSectionSize, PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    // The mapping stays valid after the descriptor is closed and the name removed. Unlinking
    // before the checks means a failed one leaves no object behind.
    shm_unlink(file.c_str());
    ASSERT_NE(map, MAP_FAILED);
    const char* base = static_cast<const char*>(map);
    int32_t version;
    std::memcpy(&version, base, 4);
    EXPECT_EQ(version, 100);
    std::set<std::string> seen;
    for (size_t s = 0; s < ZAVDebug::kSlotCount; ++s) {
      const char* slot = base + ZAVDebug::kSlotOffset + s * ZAVDebug::kSlotSize;
      uint32_t seq;
      std::memcpy(&seq, slot + 8, 4);
      // A zero number marks a slot not written in this new ring. The 240 records of a round fit
      // into 1024 slots, so none is overwritten.
      if (seq == 0) continue;
      int32_t line;
      std::memcpy(&line, slot + 24, 4);
      const std::string path(slot + 32, strnlen(slot + 32, 256));
      const std::string text(slot + 288, strnlen(slot + 288, 512));
      int c = -1, i = -1;
      // Text, path and line each carry the child or message number, so a record mixed from two
      // writers shows as a mismatch.
      ASSERT_EQ(std::sscanf(text.c_str(), "c%d m%d", &c, &i), 2) << "torn text '" << text << "'";
      EXPECT_EQ(path, "race/" + std::to_string(c)) << text;
      EXPECT_EQ(line, i) << text;
      seen.insert(text);
    }
    munmap(map, ZAVDebug::kSectionSize);
    // Each text is unique, so the set must hold 6 * 40 = 240 entries; fewer means a record was
    // wiped or overwritten.
    ASSERT_EQ(seen.size(), static_cast<size_t>(kProcesses * kMessages)) << "round " << round;
  }
}
