// The first RS-422 port of a simulated board: a UART whose bytes are
// written to register 70 (transmit) and read from register 71 (receive), with
// bit 4 of register 72 set while a received byte waits. Received bytes raise
// interrupt 15 (UART 1 receive); bytes taken for sending raise 14. The two
// queues live in the board's shared memory so that the program driving the
// board and the bridge to a pseudo-terminal (ZAVSimUartBridge) can be
// different processes. All calls are made with the board lock held.
#pragma once

#include <cstdint>
#include <cstddef>

namespace zavsim {

constexpr uint32_t kUartTransmit = 70;
constexpr uint32_t kUartReceive = 71;
constexpr uint32_t kUartControl = 72;
constexpr uint32_t kUartByteWaiting = 1u << 4;
constexpr uint32_t kUartTxInterrupt = 14;
constexpr uint32_t kUartRxInterrupt = 15;

// One byte queue; a full queue drops new bytes as a UART overrun would.
struct UartQueue {
  static constexpr uint32_t kBytes = 4096;
  uint32_t head;  // next byte to take
  uint32_t count;
  uint32_t dropped;
  uint32_t pad;
  uint8_t bytes[kBytes];

  bool Push(uint8_t b) {
    if (count == kBytes) {
      ++dropped;
      return false;
    }
    bytes[(head + count) % kBytes] = b;
    ++count;
    return true;
  }
  bool Pop(uint8_t* b) {
    if (count == 0) return false;
    *b = bytes[head];
    head = (head + 1) % kBytes;
    --count;
    return true;
  }
};

struct UartState {
  UartQueue tx;  // written by the program, taken by the bridge
  UartQueue rx;  // put by the bridge, read by the program
};

}  // namespace zavsim
