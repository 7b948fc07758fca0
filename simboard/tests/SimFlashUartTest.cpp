// The simulated board's flash image file and busy bit, the register window
// that aliases the register file, and the RS-422 UART bridged to a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "simboard/ZAVSimBoardPort.h"
#include "simboard/ZAVSimUartBridge.h"
#include "simboard/tests/SimBoardTestSupport.h"

namespace {

class FlashTest : public simtest::BoardTest {
protected:
  // Busy times the board reads when it is created; short so that the tests
  // run fast, and overridden where a test must see the bit still set.
  virtual const char* BusyTimes() const { return "300,50"; }
  void SetUp() override {
    setenv("ZAV_SIMBOARD_FLASH_BUSY_US", BusyTimes(), 1);
    BoardTest::SetUp();
    port_ = ZAVSimBoardPort::Open(0, true);
    ASSERT_NE(port_, nullptr);
  }
  void TearDown() override {
    port_.reset();
    BoardTest::TearDown();
    unsetenv("ZAV_SIMBOARD_FLASH_BUSY_US");
  }
  ZAVSimBoard& B() { return port_->Board(); }
  void Write(uint32_t reg, uint32_t v) { ASSERT_TRUE(B().WriteRegister(reg, v, 0xFFFFFFFF, 0)); }
  bool Busy() {
    uint32_t v = 0;
    EXPECT_TRUE(B().ReadRegister(58, 0x100, 8, &v));
    return v != 0;
  }
  void WaitReady() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Busy() && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_FALSE(Busy());
  }
  void Command(uint32_t c) {
    WaitReady();
    Write(58, c);
  }
  uint32_t ReadWord(uint32_t address) {
    WaitReady();
    Write(59, address);
    Write(58, 11);
    uint32_t v = 0;
    EXPECT_TRUE(B().ReadRegister(61, 0xFFFFFFFF, 0, &v));
    return v;
  }
  void EraseSector(uint32_t address) {
    Command(6);
    Write(59, address);
    Command(216);
  }
  void ProgramPage(uint32_t address, const std::vector<uint32_t>& words) {
    Command(6);
    for (uint32_t w : words) Write(60, w);
    Write(59, address);
    Command(2);
  }
  std::vector<uint8_t> FileBytes() {
    std::ifstream f(B().FlashPath(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  std::unique_ptr<ZAVSimBoardPort> port_;
};

TEST_F(FlashTest, ImageIsAPlainFileThatOutlivesTheProgrammingProcess) {
  ReadWord(0);  // first use makes the image
  std::vector<uint8_t> image = FileBytes();
  ASSERT_EQ(image.size(), 1u << 20);
  EXPECT_EQ(image[0], 0x00);
  EXPECT_EQ(image[1], 0x09);
  EXPECT_EQ(image[(1u << 20) - 1], 0xFF);

  // Another process erases and programs; this one sees the result in the file
  // and through the registers after that process has gone.
  pid_t pid = fork();
  if (pid == 0) {
    auto port = ZAVSimBoardPort::Open(0, true);
    if (!port) _exit(1);
    ZAVSimBoard& b = port->Board();
    auto wait = [&] {
      uint32_t v = 1;
      while (v) b.ReadRegister(58, 0x100, 8, &v);
    };
    auto cmd = [&](uint32_t c) {
      wait();
      b.WriteRegister(58, c, 0xFFFFFFFF, 0);
    };
    cmd(6);
    b.WriteRegister(59, 0x10000, 0xFFFFFFFF, 0);
    cmd(216);
    cmd(6);
    for (uint32_t i = 0; i < 64; ++i) b.WriteRegister(60, 0x11223344u + i, 0xFFFFFFFF, 0);
    b.WriteRegister(59, 0x10000, 0xFFFFFFFF, 0);
    cmd(2);
    wait();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  image = FileBytes();
  EXPECT_EQ(image[0x10000], 0x44);
  EXPECT_EQ(image[0x10003], 0x11);
  EXPECT_EQ(ReadWord(0x10000 + 63 * 4), 0x11223344u + 63);
  EXPECT_EQ(ReadWord(0x10000 + 64 * 4), 0xFFFFFFFFu);
}

// An erase long enough (half a second) that a loaded machine cannot let it
// finish between two register calls of the test.
class SlowFlashTest : public FlashTest {
protected:
  const char* BusyTimes() const override { return "500000,50"; }
};

TEST_F(SlowFlashTest, EraseIsBusyForAWhileAndCommandsMeanwhileAreIgnored) {
  EraseSector(0);
  EXPECT_TRUE(Busy());
  // A page programmed while the erase runs is not written.
  Write(58, 6);
  for (uint32_t i = 0; i < 64; ++i) Write(60, 0);
  Write(59, 0);
  Write(58, 2);
  EXPECT_EQ(ReadWord(0), 0xFFFFFFFFu);
  EXPECT_FALSE(Busy());
}

TEST_F(FlashTest, ProgrammingOnlyClearsBitsAndProtectionLocksTheArray) {
  EraseSector(0);
  ProgramPage(0, {0xF0F0F0F0u});
  ProgramPage(0, {0x0FFF0FFFu});
  EXPECT_EQ(ReadWord(0), 0x00F000F0u);  // NOR: 1 -> 0 only
  // Status 0x1C protects every block: erase and program do nothing.
  Command(6);
  Write(60, 0x1C);
  Command(1);
  EraseSector(0);
  EXPECT_EQ(ReadWord(0), 0x00F000F0u);
  // Clearing the status unlocks it again.
  Command(6);
  Write(60, 0);
  Command(1);
  EraseSector(0);
  EXPECT_EQ(ReadWord(0), 0xFFFFFFFFu);
  // Without write enable an erase does nothing.
  ProgramPage(0, {0});
  Write(59, 0);
  Command(216);
  EXPECT_EQ(ReadWord(0), 0u);
}

TEST_F(FlashTest, ImageGoesWithTheBoard) {
  ReadWord(0);
  std::string path = B().FlashPath();
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  port_.reset();
  ZAVSimBoardRegistry::DestroyAll();
  EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST_F(FlashTest, RegisterWindowAliasesTheRegisterFile) {
  uint64_t bytes = 0;
  uint32_t* window = reinterpret_cast<uint32_t*>(B().Memory(1, &bytes));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(bytes, 8192u * 4);
  window[512] = 0xFFC00000u;
  window[2047] = 0x12345678u;
  uint32_t v = 0;
  ASSERT_TRUE(B().ReadRegister(512, 0xFFFFFFFF, 0, &v));
  EXPECT_EQ(v, 0xFFC00000u);
  ASSERT_TRUE(B().ReadRegister(2047, 0xFFFF, 0, &v));
  EXPECT_EQ(v, 0x5678u);
  ASSERT_TRUE(B().WriteRegister(1024, 7, 0xFFFFFFFF, 0));
  EXPECT_EQ(window[1024], 7u);
}

class UartTest : public simtest::BoardTest {};

TEST_F(UartTest, BytesCrossTheBridgeBothWays) {
  auto port = ZAVSimBoardPort::Open(0, true);
  ASSERT_NE(port, nullptr);
  ZAVSimBoard& b = port->Board();
  ZAVSimBoardRegistry reg;
  ASSERT_TRUE(reg.Attach());
  ZAVSimBoardRegistry::Entry e;
  ASSERT_TRUE(reg.Find(0, &e));
  ZAVSimUartBridge bridge;
  std::string error;
  ASSERT_TRUE(bridge.Start(e.id, &error)) << error;
  int deck = open(bridge.SlavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(deck, 0);
  termios t;
  ASSERT_EQ(tcgetattr(deck, &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(deck, TCSANOW, &t), 0);

  // Program to deck: a 9-pin "status sense" command.
  const uint8_t command[] = {0x61, 0x20, 0x00, 0x81};
  for (uint8_t c : command) ASSERT_TRUE(b.WriteRegister(70, c, 0xFFFFFFFF, 0));
  std::vector<uint8_t> got;
  while (got.size() < sizeof(command)) {
    pollfd p{deck, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 5000), 0);
    uint8_t buf[16];
    ssize_t n = read(deck, buf, sizeof(buf));
    ASSERT_GT(n, 0);
    got.insert(got.end(), buf, buf + n);
  }
  EXPECT_EQ(got, std::vector<uint8_t>(command, command + sizeof(command)));

  // Deck to program: bit 4 of register 72 says a byte waits, register 71
  // hands them out in order, interrupt 15 counts the arrival.
  uint64_t before = 0;
  ASSERT_TRUE(b.InterruptCount(15, &before));
  const uint8_t answer[] = {0x71, 0x20, 0x00, 0x91};
  ASSERT_EQ(write(deck, answer, sizeof(answer)), static_cast<ssize_t>(sizeof(answer)));
  std::vector<uint8_t> received;
  for (int spins = 0; received.size() < sizeof(answer) && spins < 5000; ++spins) {
    uint32_t status = 0, byte = 0;
    ASSERT_TRUE(b.ReadRegister(72, 0xFFFFFFFF, 0, &status));
    if (!(status & 0x10)) {
      usleep(1000);
      continue;
    }
    ASSERT_TRUE(b.ReadRegister(71, 0xFFFFFFFF, 0, &byte));
    received.push_back(static_cast<uint8_t>(byte));
  }
  EXPECT_EQ(received, std::vector<uint8_t>(answer, answer + sizeof(answer)));
  uint64_t after = 0;
  ASSERT_TRUE(b.InterruptCount(15, &after));
  EXPECT_GT(after, before);
  uint32_t status = 0;
  ASSERT_TRUE(b.ReadRegister(72, 0x10, 4, &status));
  EXPECT_EQ(status, 0u);
  // Baud and parity bits of the control register are kept as written.
  ASSERT_TRUE(b.WriteRegister(72, 0x12000, 0xFFFFFFFF, 0));
  ASSERT_TRUE(b.ReadRegister(72, 0xFFFFFFFF, 0, &status));
  EXPECT_EQ(status, 0x12000u);
  close(deck);
  bridge.Stop();
}

}  // namespace
