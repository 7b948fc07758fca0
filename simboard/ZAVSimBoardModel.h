// The facts about one simulated board that the board itself cannot know: its
// model (device ID and name), serial number and the sizes that follow from the
// model. The board layer takes them from its caller (the SDK fills them from
// its device tables), so it does not depend on the SDK.
#pragma once

#include <cstdint>
#include <string>

struct ZAVSimBoardModel {
  enum Flags : uint32_t {
    kMultiFormat = 1,  // channels may run formats of their own (register 267 bit 16)
  };
  struct InitRegister {
    uint32_t reg;
    uint32_t value;
  };
  static constexpr int kMaxInitRegisters = 24;
  // The driver's own register of the reference source each video input
  // index (0-7) locks to, a nibble per index, 0 meaning input 1: the board
  // applies the display reference "video input" through it. The model
  // sets it at power-on.
  static constexpr uint32_t kInputReferenceRegister = 14000;
  static constexpr uint32_t kMaxChannels = 8;

  uint32_t deviceID = 0;
  uint32_t numChannels = 1;         // frame stores, 1..8
  uint64_t serial = 0;              // eight characters, first in the lowest byte
  uint64_t frameMemoryBytes = 0;    // card memory for frames (and audio below its top)
  uint32_t flashBytes = 0x1000000;  // configuration flash
  uint32_t flags = 0;
  uint32_t pciCode = 0;             // 0xDB01..0xDB11, 0 for none
  uint32_t numInitRegisters = 0;
  InitRegister initRegisters[kMaxInitRegisters] = {};  // register values at power-on
  char name[32] = {};               // short model name, for listings

  // "SIM00001" style texts from and to the 64-bit serial field.
  static uint64_t SerialFromText(const std::string& text);
  static std::string SerialText(uint64_t serial);
  std::string Name() const;
  void SetName(const std::string& n);
  bool AddInitRegister(uint32_t reg, uint32_t value);
};
