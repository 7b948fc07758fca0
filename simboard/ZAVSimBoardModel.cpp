/*
 * Packs a board's serial text into a 64-bit integer and back, and keeps its name and power-on
 * register values in fixed-size arrays inside the struct.
 */
#include "simboard/ZAVSimBoardModel.h"

#include <cstring>

uint64_t ZAVSimBoardModel::SerialFromText(const std::string& text) {
  uint64_t v = 0;
  // The step through uint8_t stops a character above 0x7F from sign-extending over the bytes above
  // it. "A1" gives 0x3141.
  for (size_t i = 0; i < 8 && i < text.size(); ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  return v;
}

std::string ZAVSimBoardModel::SerialText(uint64_t serial) {
  std::string s;
  for (int i = 0; i < 8; ++i) {
    char c = static_cast<char>((serial >> (8 * i)) & 0xFF);
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

std::string ZAVSimBoardModel::Name() const { return std::string(name, strnlen(name, sizeof(name))); }

void ZAVSimBoardModel::SetName(const std::string& n) {
  std::memset(name, 0, sizeof(name));
  // At most 31 bytes are copied, so the name stays zero-terminated.
  std::memcpy(name, n.data(), n.size() < sizeof(name) - 1 ? n.size() : sizeof(name) - 1);
}

bool ZAVSimBoardModel::AddInitRegister(uint32_t reg, uint32_t value) {
  for (uint32_t i = 0; i < numInitRegisters; ++i)
    if (initRegisters[i].reg == reg) {
      initRegisters[i].value = value;
      return true;
    }
  if (numInitRegisters >= static_cast<uint32_t>(kMaxInitRegisters)) return false;
  initRegisters[numInitRegisters++] = {reg, value};
  return true;
}
