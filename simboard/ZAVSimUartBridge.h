// Joins a simulated board's UART to a pseudo-terminal: whatever the program
// writes to the board's transmit register comes out of the terminal, and
// whatever is written into the terminal arrives in the board's receive
// register with its interrupt. A deck simulator (or a serial tool) opens
// SlavePath() as it would a serial port. The bridge runs a thread of its own
// until Stop or destruction.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class ZAVSimBoard;

class ZAVSimUartBridge {
public:
  ZAVSimUartBridge();
  ~ZAVSimUartBridge();
  ZAVSimUartBridge(const ZAVSimUartBridge&) = delete;
  ZAVSimUartBridge& operator=(const ZAVSimUartBridge&) = delete;

  // Bridges registry board `boardId` (ZAVSimBoardRegistry::Entry::id).
  bool Start(uint32_t boardId, std::string* error = nullptr);
  void Stop();
  const std::string& SlavePath() const { return m_slave; }

private:
  void Run();

  std::unique_ptr<ZAVSimBoard> m_board;
  int m_master = -1;
  std::string m_slave;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};
