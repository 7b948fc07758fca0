// The simulated board: registers, virtual registers, the robust lock, flash,
// openers and the board list, also across processes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "simboard/ZAVRobustMutex.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardPort.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/tests/SimBoardTestSupport.h"

using simtest::BoardTest;

namespace {

// Runs `child` in a forked process and answers its exit status (-1 when it
// did not exit normally).
template <typename F>
int InChild(F child) {
  pid_t pid = fork();
  // The child leaves through _exit, so no exit handlers, destructors of statics or gtest reporting
  // run twice. A failed expectation inside the child therefore does not reach the parent; the
  // answered status is the sole result.
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST_F(BoardTest, ListsConfiguredBoardsInStableOrder) {
  ZAVSimBoardRegistry reg;
  ASSERT_TRUE(reg.Attach());
  // The fixture configures "small serial=AB12-x; big", and the list keeps that order, so index 0
  // is the small model and index 1 the big one.
  auto list = reg.List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].model.deviceID, 0x10518400u);
  EXPECT_EQ(ZAVSimBoardModel::SerialText(list[0].model.serial), "AB12-x");
  EXPECT_EQ(list[1].model.deviceID, 0x10538200u);
  // The big entry names no serial, so one is generated; just its SIM prefix is fixed.
  EXPECT_EQ(ZAVSimBoardModel::SerialText(list[1].model.serial).substr(0, 3), "SIM");
  // Another attach sees the same list.
  ZAVSimBoardRegistry again;
  ASSERT_TRUE(again.Attach());
  EXPECT_EQ(again.List()[1].id, list[1].id);

  // Open takes the list position, not the id: with two boards, 1 is the last valid index and 2 the
  // first refused.
  EXPECT_NE(ZAVSimBoardPort::Open(1, true), nullptr);
  std::string err;
  EXPECT_EQ(ZAVSimBoardPort::Open(2, true, &err), nullptr);
  EXPECT_FALSE(err.empty());
}

TEST_F(BoardTest, IdentityRegistersAnswerAsARealBoard) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  ZAVSimBoard& b = port->Board();
  uint32_t v = 0;
  ASSERT_TRUE(b.ReadRegister(50, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(v, 0x10518400u);
  ASSERT_TRUE(b.ReadRegister(54, 0xFFFFFFFF, 0, &v));
  // The serial text "AB12-x" is packed four characters to a register, first character in the
  // lowest byte: 0x41, 0x42, 0x31, 0x32 give 0x32314241. Register 55 holds the rest, 0x0000782D,
  // with zero for the unused bytes.
  EXPECT_EQ(v, static_cast<uint32_t>('A' | ('B' << 8) | ('1' << 16) | ('2' << 24)));
  ASSERT_TRUE(b.ReadRegister(55, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(v, static_cast<uint32_t>('-' | ('x' << 8)));
  // The write still answers true, so the return value does not tell a caller that it was dropped;
  // reading back does.
  EXPECT_TRUE(b.WriteRegister(50, 7, 0xFFFFFFFF, 0));  // read-only: ignored
  ASSERT_TRUE(b.ReadRegister(50, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(v, 0x10518400u);
  ASSERT_TRUE(b.ReadRegister(10002, 0xFFFFFFFF, 0, &v));
  EXPECT_NE(v & 0x2000u, 0u);  // newer driver: new event records
  ASSERT_TRUE(b.ReadRegister(10168, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(v, 1u);  // the driver reports the device ready
  // The resolver starts register 0 at 4, which is bit 2 alone. Mask 0x78 covers bits 3-6, so the
  // field reads 0.
  ASSERT_TRUE(b.ReadRegister(0, 0x78, 3, &v));
  EXPECT_EQ(v, 0u);  // geometry of the channel-1 default
}

TEST_F(BoardTest, WriteLogRecordsAcceptedWritesInOrderOnlyWhileSet) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  ZAVSimBoard& b = port->Board();
  ASSERT_TRUE(b.WriteRegister(101, 5, 0xFFFFFFFF, 0));  // before the log: not recorded
  std::vector<ZAVSimBoard::WriteLogEntry> log;
  // The log is static, shared by the boards of this process, and points at a local vector. The
  // checks up to the reset are EXPECT, not ASSERT: an early return here would leave the pointer
  // set after the vector is gone.
  ZAVSimBoard::SetWriteLog(&log);
  EXPECT_TRUE(b.WriteRegister(10120, 1, 0xFFFFFFFF, 0));
  EXPECT_TRUE(b.WriteRegister(95, 1, 0x10, 4));
  EXPECT_FALSE(b.WriteRegister(20000, 1, 0xFFFFFFFF, 0));  // no such register: not recorded
  ZAVSimBoard::SetWriteLog(nullptr);
  EXPECT_TRUE(b.WriteRegister(102, 5, 0xFFFFFFFF, 0));  // after the log: not recorded
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].board, b.Id());
  EXPECT_EQ(log[0].reg, 10120u);
  EXPECT_EQ(log[0].value, 1u);
  // Mask and shift are logged as the caller passed them, not folded into a merged register value.
  EXPECT_EQ(log[1].reg, 95u);
  EXPECT_EQ(log[1].mask, 0x10u);
  EXPECT_EQ(log[1].shift, 4u);
}

// The display reference the driver keeps (virtual register 10120: 0 free
// run, 1 the reference input, 2 the video input) is what the card's
// reference select (register 0, bits 10-12) holds, from power-on on, and the
// video input (10020) is followed while 2 is chosen; the rate bits stay.
TEST_F(BoardTest, DisplayReferenceDrivesTheReferenceSelect) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  ZAVSimBoard& b = port->Board();
  auto reference = [&b] {
    // 99 does not fit a three-bit field, so a read that fails without storing a value cannot pass
    // for a real source.
    uint32_t v = 99;
    EXPECT_TRUE(b.ReadRegister(0, 0x1C00, 10, &v));
    return v;
  };
  EXPECT_EQ(reference(), 3u) << "power-on: free run, as 10120 = 0 says";
  // Input 0 locks to SDI input 1, input 1 to the HDMI input (source 5).
  ASSERT_TRUE(b.WriteRegister(ZAVSimBoardModel::kInputReferenceRegister, 0x51, 0xFFFFFFFF, 0));
  // The steps run in order and build on each other. With 10120 = 2 the source follows 10020: input
  // 0 gives 1, input 1 gives 5. Once 10120 is 1 the source is 0, and writing 10020 = 0 leaves it
  // there; choosing 2 again then picks up that input and gives 1.
  const struct {
    uint32_t reg, value, source;
  } steps[] = {{10120, 1, 0}, {10120, 0, 3}, {10120, 2, 1}, {10020, 1, 5},
               {10020, 3, 1}, {10120, 1, 0}, {10020, 0, 0}, {10120, 2, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.reg) + "=" + std::to_string(step.value));
    ASSERT_TRUE(b.WriteRegister(step.reg, step.value, 0xFFFFFFFF, 0));
    EXPECT_EQ(reference(), step.source);
    uint32_t rate = 0;
    ASSERT_TRUE(b.ReadRegister(0, 7, 0, &rate));
    // 4 is the value the resolver put into register 0. Changing the reference must merge bits
    // 10-12 into the register, not overwrite it.
    EXPECT_EQ(rate, 4u);
  }
  // From another process, as another program sets it.
  EXPECT_EQ(InChild([] {
              auto other = ZAVSimBoardPort::Open(0, true);
              return other && other->Board().WriteRegister(10120, 0, 0xFFFFFFFF, 0) ? 0 : 1;
            }),
            0);
  // The parent's port was opened before the child wrote, yet it sees both the virtual register's
  // effect and the changed card register.
  EXPECT_EQ(reference(), 3u);
}

TEST_F(BoardTest, MaskAndShiftAreAppliedByTheDriver) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  ZAVSimBoard& b = port->Board();
  struct Case {
    uint32_t before, value, mask, shift, after, readBack;
  } cases[] = {
      {0xFFFFFFFF, 9, 0x700, 8, 0xFFFFF9FF, 1},  // only bits 8-10 change: 9 << 8 masked is 1
      {0, 2, 0x1, 0, 0, 0},                      // one-bit field written with 2 gets 0
      {0x12345678, 0xAB, 0xFF000000, 24, 0xAB345678, 0xAB},
      {0x0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  // The rule is after = (before & ~mask) | ((value << shift) & mask), and a read gives (register &
  // mask) >> shift. First case: 9 << 8 is 0x900, masked 0x100; 0xFFFFF8FF | 0x100 is 0xFFFFF9FF,
  // read back as 1.
  for (const Case& c : cases) {
    ASSERT_TRUE(b.WriteRegister(100, c.before, 0xFFFFFFFF, 0));
    ASSERT_TRUE(b.WriteRegister(100, c.value, c.mask, c.shift));
    uint32_t whole = 0, field = 0;
    ASSERT_TRUE(b.ReadRegister(100, 0xFFFFFFFF, 0, &whole));
    ASSERT_TRUE(b.ReadRegister(100, c.mask, c.shift, &field));
    EXPECT_EQ(whole, c.after) << std::hex << c.value;
    EXPECT_EQ(field, c.readBack);
  }
  uint32_t v;
  EXPECT_FALSE(b.ReadRegister(9000, 0xFFFFFFFF, 0, &v));   // no such register
  EXPECT_FALSE(b.WriteRegister(20000, 1, 0xFFFFFFFF, 0));  // beyond the virtual registers
  EXPECT_TRUE(b.WriteRegister(14095, 1, 0xFFFFFFFF, 0));
  // Shifting a 32-bit value by 32 is undefined in C++, so the call must refuse it instead of
  // computing a result.
  EXPECT_FALSE(b.ReadRegister(1, 1, 32, &v));  // shift out of range
}

TEST_F(BoardTest, OwnershipRegistersBehaveAsTheDriverKeepsThem) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  ZAVSimBoard& b = port->Board();
  auto rd = [&](uint32_t r) {
    // A nonzero start value keeps a failed read from looking like a cleared register.
    uint32_t v = 0xDEAD;
    EXPECT_TRUE(b.ReadRegister(r, 0xFFFFFFFF, 0, &v));
    return v;
  };
  auto wr = [&](uint32_t r, uint32_t v) { EXPECT_TRUE(b.WriteRegister(r, v, 0xFFFFFFFF, 0)); };
  EXPECT_EQ(rd(10184), 0u);
  wr(10185, 0x5A6F5261);
  // 10055 is a counter: writing 0 resets it, writing 1 adds one, and writing 1 to 10056 takes one
  // away. Three additions below give 3, one removal gives 2.
  wr(10055, 0);
  wr(10055, 1);
  wr(10184, 4242);
  wr(10055, 1);
  wr(10055, 1);
  EXPECT_EQ(rd(10055), 3u);
  wr(10056, 1);
  EXPECT_EQ(rd(10055), 2u);
  wr(10186, 999);  // not the owner: nothing happens
  EXPECT_EQ(rd(10184), 4242u);
  // Writing the value held in 10184 to 10186 releases ownership and clears 10184 and 10185
  // together; the mismatching 999 above left the owner in place.
  wr(10186, 4242);
  EXPECT_EQ(rd(10184), 0u);
  EXPECT_EQ(rd(10185), 0u);
  wr(10055, 0);
  EXPECT_EQ(rd(10055), 0u);
  wr(10056, 1);  // never below zero
  EXPECT_EQ(rd(10055), 0u);
}

TEST_F(BoardTest, TwoProcessesShareRegisters) {
  auto port = ZAVSimBoardPort::Open(1, true);
  ASSERT_NE(port, nullptr);
  // The child opens a port of its own, and its distinct exit codes tell which step failed.
  // Register 77 is in the card's register file and 10300 is a virtual one, so both kinds are
  // covered.
  int rc = InChild([] {
    auto p = ZAVSimBoardPort::Open(1, true);
    if (!p) return 10;
    if (!p->Board().WriteRegister(77, 0xCAFE, 0xFFFFFFFF, 0)) return 11;
    if (!p->Board().WriteRegister(10300, 0xBEEF, 0xFFFFFFFF, 0)) return 12;
    return 0;
  });
  ASSERT_EQ(rc, 0);
  uint32_t v = 0;
  ASSERT_TRUE(port->Board().ReadRegister(77, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(v, 0xCAFEu);
  ASSERT_TRUE(port->Board().ReadRegister(10300, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(v, 0xBEEFu);
}

TEST_F(BoardTest, LockHeldByADeadProcessDoesNotWedgeTheBoard) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  int pipefd[2];
  // The pipe is the handshake: the child writes its byte after taking the lock, so once the parent
  // has read it, the kill hits a process that holds the lock.
  ASSERT_EQ(pipe(pipefd), 0);
  pid_t pid = fork();
  if (pid == 0) {
    auto p = ZAVSimBoardPort::Open(0, true);
    if (p && ZAVRobustMutex::Lock(p->Board().Mutex())) {
      char c = 1;
      (void)!write(pipefd[1], &c, 1);
      for (;;) pause();  // killed while holding the lock
    }
    _exit(1);
  }
  char c = 0;
  ASSERT_EQ(read(pipefd[0], &c, 1), 1);
  kill(pid, SIGKILL);
  // Waiting for the child makes sure it is gone before the board is used again; kill alone just
  // sends the signal.
  waitpid(pid, nullptr, 0);
  close(pipefd[0]);
  close(pipefd[1]);
  EXPECT_TRUE(port->Board().WriteRegister(80, 5, 0xFFFFFFFF, 0));
  uint32_t v = 0;
  EXPECT_TRUE(port->Board().ReadRegister(80, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(v, 5u);
  // A second write after the first one got past the abandoned lock: recovery has to leave the lock
  // working for later users too.
  EXPECT_TRUE(port->Board().WriteRegister(80, 6, 0xFFFFFFFF, 0));  // and stays usable
}

TEST_F(BoardTest, ExclusiveOpenKeepsOthersOut) {
  // The second argument says whether the open is shared. An exclusive handle shuts out a shared
  // open, and further down a shared handle shuts out an exclusive one.
  auto a = ZAVSimBoardPort::Open(0, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ZAVSimBoardPort::Open(0, true), nullptr);
  // Dropping the handle gives up the claim; without this the next open would be refused.
  a.reset();
  auto b = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(ZAVSimBoardPort::Open(0, false), nullptr);
  // A dead process's handle does not keep the board.
  ASSERT_EQ(InChild([] { return ZAVSimBoardPort::Open(1, false).release() ? 0 : 1; }), 0);
  // release() in the child kept the port's destructor from running, so the claim was still
  // recorded when the process ended. The open here must notice that its holder is dead.
  EXPECT_NE(ZAVSimBoardPort::Open(1, false), nullptr);
}

TEST_F(BoardTest, FlashHoldsABitstreamHeaderAndProgramsPages) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  ZAVSimBoard& b = port->Board();
  // ASSERT in a lambda returns from the lambda alone, so after a failed write the test carries on.
  auto wr = [&](uint32_t r, uint32_t v) { ASSERT_TRUE(b.WriteRegister(r, v, 0xFFFFFFFF, 0)); };
  // Bit 8 of register 58 is the busy bit. The loop is bounded so that a bit that stays set fails
  // the test instead of hanging it.
  auto waitReady = [&] {
    uint32_t busy = 1;
    for (int i = 0; i < 1000000 && busy; ++i) EXPECT_TRUE(b.ReadRegister(58, 0x100, 8, &busy));
    EXPECT_EQ(busy, 0u);
  };
  // A read puts the address in 59, command 11 in 58 and fetches the word from 61. It waits first
  // because commands given during an erase or program are ignored.
  auto readWord = [&](uint32_t address) {
    waitReady();
    b.WriteRegister(59, address, 0xFFFFFFFF, 0);
    b.WriteRegister(58, 11, 0xFFFFFFFF, 0);
    uint32_t busy = 1, v = 0;
    EXPECT_TRUE(b.ReadRegister(58, 0x100, 8, &busy));
    EXPECT_EQ(busy, 0u);  // a read is never busy
    EXPECT_TRUE(b.ReadRegister(61, 0xFFFFFFFF, 0, &v));
    return v;
  };
  // The header's first bytes 00 09 0F F0, little-endian in the word.
  EXPECT_EQ(readWord(0), 0xF00F0900u);
  // Erase the first 64 KiB block and program one page.
  wr(58, 6);
  // Command 6 is the write enable, and one enable serves one operation: the erase (216) and the
  // page program (2) below each need their own.
  wr(59, 0);
  wr(58, 216);
  EXPECT_EQ(readWord(0), 0xFFFFFFFFu);
  wr(58, 6);
  // 64 words of 4 bytes fill one 256-byte page. They are queued through register 60 before command
  // 2 writes them at the address in 59.
  for (uint32_t i = 0; i < 64; ++i) wr(60, 0x01020304u + i);
  wr(59, 256);
  wr(58, 2);
  EXPECT_EQ(readWord(256), 0x01020304u);
  // 256 + 63 * 4 = 508 is the page's last word; 256 + 64 * 4 = 512 starts the next page, which
  // must still read as erased.
  EXPECT_EQ(readWord(256 + 63 * 4), 0x01020304u + 63);
  EXPECT_EQ(readWord(256 + 64 * 4), 0xFFFFFFFFu);
  // Without write enable nothing is programmed.
  waitReady();
  // The flash is idle by now, so the refusal can come just from the missing enable and not from
  // the busy bit. Zeros would show in the erased page if they were written.
  for (uint32_t i = 0; i < 64; ++i) wr(60, 0);
  wr(59, 512);
  wr(58, 2);
  EXPECT_EQ(readWord(512), 0xFFFFFFFFu);
  EXPECT_EQ(readWord(1u << 20), 0xFFFFFFFFu);  // beyond the flash
}

TEST_F(BoardTest, RemovedBoardFailsEveryCall) {
  auto port = ZAVSimBoardPort::Open(1, true);
  ASSERT_NE(port, nullptr);
  ZAVSimBoardRegistry reg;
  ASSERT_TRUE(reg.Attach());
  uint32_t removals = reg.Removals();
  // Remove takes a list position. With the first board gone, the board this port holds moves from
  // index 1 to 0, which is why the second Remove(0) hits it.
  ASSERT_TRUE(reg.Remove(0, nullptr));
  EXPECT_EQ(reg.Removals(), removals + 1);
  uint32_t v;
  EXPECT_TRUE(port->Board().ReadRegister(50, 0xFFFFFFFF, 0, &v));  // board 1 was not removed
  ASSERT_TRUE(reg.Remove(0, nullptr));
  // The port is still open, but its calls now fail instead of answering from a board that was
  // taken away.
  EXPECT_FALSE(port->Board().ReadRegister(50, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(ZAVSimBoardPort::Open(0, true), nullptr);
  // Adding one again signals an arrival.
  uint32_t arrivals = reg.Arrivals();
  ZAVSimBoardModel m;
  ASSERT_TRUE(simtest::Resolve("big", &m, nullptr));
  ZAVSimBoardRegistry::Entry e;
  ASSERT_TRUE(reg.Add(m, &e, nullptr));
  // WaitForChange compares the counts the caller last saw with the current ones. The old arrival
  // count differs, so even a zero timeout answers true; with current counts the next call runs out
  // its wait and answers false.
  EXPECT_TRUE(reg.WaitForChange(arrivals, reg.Removals(), 0));
  EXPECT_FALSE(reg.WaitForChange(reg.Arrivals(), reg.Removals(), 10));
  EXPECT_NE(ZAVSimBoardPort::Open(0, true), nullptr);
}

TEST(SimBoardConfig, ParsesEntriesAndRefusesBadOnes) {
  // This test has no fixture, so it must install the resolver that turns model words into boards
  // itself.
  ZAVSimBoardConfig::SetResolver(simtest::Resolve, "small");
  std::vector<ZAVSimBoardModel> boards;
  std::string err;
  // Entries are split by newlines or semicolons, and # starts a comment to the end of the line.
  // count=2 expands into two boards, so the big one lands at index 2.
  ASSERT_TRUE(ZAVSimBoardConfig::Parse("# two kinds\nsmall count=2\nbig serial=B1 pci=DB07  # last", &boards, &err))
      << err;
  ASSERT_EQ(boards.size(), 3u);
  EXPECT_EQ(boards[2].deviceID, 0x10538200u);
  EXPECT_EQ(ZAVSimBoardModel::SerialText(boards[2].serial), "B1");
  EXPECT_EQ(boards[2].pciCode, 0xDB07u);
  ASSERT_TRUE(ZAVSimBoardConfig::Parse("small pci=db11; small pci=DB01", &boards, &err)) << err;
  EXPECT_EQ(boards[0].pciCode, 0xDB11u);
  EXPECT_EQ(boards[1].pciCode, 0xDB01u);
  // An empty list is a valid result, not an error. The vector still holds two boards from the call
  // before, so Parse must also clear it.
  ASSERT_TRUE(ZAVSimBoardConfig::Parse("none", &boards, &err));
  EXPECT_TRUE(boards.empty());
  ASSERT_TRUE(ZAVSimBoardConfig::Parse("", &boards, &err));
  EXPECT_TRUE(boards.empty());
  // The list covers unknown words and keys, malformed values, and combinations that contradict
  // each other, such as one serial for two boards or "none" beside an entry. For pci, DB01 and
  // DB11 pass above while DB00 and DB12 fail here.
  const char* bad[] = {"nosuch",         "small serial=TOOLONGSERIAL", "small serial=a$b", "small count=0",
                       "small count=x",  "small colour=red",           "small count=2 serial=A1",
                       "small pci=XY01", "none; small",                "small pci=DB00",
                       "small pci=DB12", "small pci=DBzz",              "small pci=DBFF", "small pci=DB1"};
  for (const char* text : bad) {
    // Cleared on every pass, so a message left by the previous entry cannot satisfy the check
    // below.
    err.clear();
    EXPECT_FALSE(ZAVSimBoardConfig::Parse(text, &boards, &err)) << text;
    EXPECT_FALSE(err.empty()) << text;
  }
}

class NoBoardTest : public BoardTest {
  // SetUp in the base class calls this virtual and puts the text into ZAV_SIMBOARD_CONFIG, so it
  // takes effect before the first attach.
  std::string Config() const override { return "none"; }
};

TEST_F(NoBoardTest, EmptyConfigurationGivesNoBoards) {
  ZAVSimBoardRegistry reg;
  ASSERT_TRUE(reg.Attach());
  EXPECT_TRUE(reg.List().empty());
  EXPECT_EQ(ZAVSimBoardPort::Open(0, true), nullptr);
}

class BadConfigTest : public BoardTest {
  std::string Config() const override { return "small count=99"; }
};

TEST_F(BadConfigTest, BadConfigurationIsReportedAndNothingIsLeftBehind) {
  ZAVSimBoardRegistry reg;
  std::string err;
  EXPECT_FALSE(reg.Attach(&err));
  EXPECT_NE(err.find("count"), std::string::npos) << err;
  // A registry object left in shared memory would outlast the failed attach and be found by the
  // next one.
  EXPECT_FALSE(ZAVSimShm::Exists("registry"));
}

TEST_F(BoardTest, ForeignObjectOfTheSameNameIsRefused) {
  ZAVSimBoardRegistry reg;
  ASSERT_TRUE(reg.Attach());
  uint32_t id = reg.List()[0].id;
  auto board = ZAVSimBoard::Attach(id, nullptr);
  ASSERT_NE(board, nullptr);
  // The header lies in the shared object, so the change made through this valid attachment is what
  // the next Attach reads. Just 10 bytes remain after the offset, far fewer than the model's 64
  // MiB of frames.
  board->Header()->frameOffset = board->Header()->totalBytes - 10;  // frame memory running past the end
  std::string err;
  EXPECT_EQ(ZAVSimBoard::Attach(id, &err), nullptr);
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(ZAVSimBoard::Attach(9999, &err), nullptr);
}

TEST_F(BoardTest, ConfigurationComesFromAFileOrTheUsersConfigFolder) {
  // The fixture's prefix differs per test, which keeps tests running side by side out of each
  // other's folder.
  std::string dir = std::string(ZAV_TEST_OUT) + "/config." + prefix_;
  ASSERT_EQ(system(("mkdir -p '" + dir + "/Zav'").c_str()), 0);
  {
    FILE* f = fopen((dir + "/named.conf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("# boards for this test\nbig serial=FILE1\n", f);
    fclose(f);
    f = fopen((dir + "/Zav/simboard.conf").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("small count=3\n", f);
    fclose(f);
  }
  std::vector<ZAVSimBoardModel> boards;
  std::string err, source;
  // The variable takes a file path as well as the configuration text the fixture puts there; this
  // replaces that text.
  setenv("ZAV_SIMBOARD_CONFIG", (dir + "/named.conf").c_str(), 1);
  ASSERT_TRUE(ZAVSimBoardConfig::Load(&boards, &err, &source)) << err;
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(ZAVSimBoardModel::SerialText(boards[0].serial), "FILE1");
  EXPECT_EQ(source, dir + "/named.conf");
  // The variable wins over the config folder, so it has to go before Zav/simboard.conf under
  // XDG_CONFIG_HOME is consulted.
  unsetenv("ZAV_SIMBOARD_CONFIG");
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  ASSERT_TRUE(ZAVSimBoardConfig::Load(&boards, &err, &source)) << err;
  EXPECT_EQ(boards.size(), 3u);
  setenv("XDG_CONFIG_HOME", (dir + "/nothing-here").c_str(), 1);
  ASSERT_TRUE(ZAVSimBoardConfig::Load(&boards, &err, &source)) << err;
  EXPECT_EQ(source, "default");
  ASSERT_EQ(boards.size(), 1u);  // one board of the default model
  EXPECT_EQ(boards[0].deviceID, 0x10518400u);
  // The fixture's TearDown does not unset this variable, so later tests in the process would
  // inherit it.
  unsetenv("XDG_CONFIG_HOME");
}
