/*
 * Turns signal descriptions into masked writes of a board's status registers. OpenBoard finds and
 * maps the board, and each setter then packs its fields into a value, with a mask naming just the
 * bits it owns. Those masks matter because registers are shared: the first SDI pair and the
 * reference input use the same status word, and several inputs share a 3G register. The setters
 * keep no state of their own.
 */
#include "simboard/ZAVSimInputSignals.h"

#include "simboard/ZAVSimBoardRegistry.h"

namespace {

// Input status words of SDI inputs 1-2, 3-4, 5-6 and 7-8.
constexpr uint32_t kStatusRegs[4] = {22, 288, 458, 459};
// 3G status register and byte of each input.
constexpr uint32_t k3GRegs[8] = {232, 232, 287, 287, 457, 457, 457, 457};
// Inputs 4-7 share register 457, one byte each; the earlier inputs share a register in pairs.
constexpr uint32_t k3GByte[8] = {0, 1, 0, 1, 0, 1, 2, 3};
// Payload ID registers of each input.
constexpr uint32_t kVpidA[8] = {188, 238, 306, 308, 410, 412, 421, 430};
constexpr uint32_t kVpidB[8] = {189, 239, 307, 309, 411, 413, 422, 431};

constexpr uint32_t kHdmiInputStatus = 126;
constexpr uint32_t kAnalogInputStatus = 81;

uint32_t Bit(bool b, uint32_t n) { return b ? (1u << n) : 0; }

// The card lays payload ID bytes into its register last byte first.
uint32_t Reverse(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

}  // namespace

std::unique_ptr<ZAVSimBoard> ZAVSimInputSignals::OpenBoard(uint32_t index, std::string* error) {
  ZAVSimBoardRegistry registry;
  if (!registry.Attach(error)) return nullptr;
  ZAVSimBoardRegistry::Entry entry;
  // The index only selects the registry entry; the board is attached by the id found there.
  if (!registry.Find(index, &entry)) {
    if (error) *error = "no board " + std::to_string(index);
    return nullptr;
  }
  return ZAVSimBoard::Attach(entry.id, error);
}

bool ZAVSimInputSignals::SetSdi(ZAVSimBoard& board, uint32_t input, const ZAVSimSdiSignal& s) {
  if (input > 7) return false;
  // Status word: the first input of a pair in the low half (rate bits 0-2
  // and 28, scan bits 4-6 and 30, progressive bit 7), the second in the high
  // half (8-10 and 29, 12-14 and 31, 15).
  const bool second = input % 2 == 1;
  // Codes are cut to four bits so that an oversized one cannot spill into a neighbouring field.
  const uint32_t rate = s.rate & 15, scan = s.scan & 15;
  uint32_t value, mask;
  if (!second) {
    // The fourth bit of each code lies apart from the other three: rate 9 sets bit 0 and bit 28.
    value = (rate & 7) | ((rate >> 3) << 28) | ((scan & 7) << 4) | ((scan >> 3) << 30) | Bit(s.progressive, 7);
    mask = 0x7 | (1u << 28) | 0x70 | (1u << 30) | 0x80;
  } else {
    value = ((rate & 7) << 8) | ((rate >> 3) << 29) | ((scan & 7) << 12) | ((scan >> 3) << 31) |
            Bit(s.progressive, 15);
    mask = 0x700 | (1u << 29) | 0x7000 | (1u << 31) | 0x8000;
  }
  // The writes are not undone on failure: if a later one fails, the earlier registers keep the new
  // signal.
  if (!board.WriteRegister(kStatusRegs[input / 2], value, mask, 0)) return false;
  const uint32_t byte = Bit(s.level3G, 0) | Bit(s.level3Gb, 1) | Bit(s.statusBit2, 2) | Bit(s.vpidAValid, 4) |
                        Bit(s.vpidBValid, 5);
  // Input 5 gives shift 8, so its byte goes to bits 8-15 of register 457.
  const uint32_t shift = 8 * k3GByte[input];
  if (!board.WriteRegister(k3GRegs[input], byte, 0xFFu << shift, shift)) return false;
  // An ID not marked valid is written as 0, which clears one left by an earlier signal. A valid
  // 0x89CA0001 is stored as 0x0100CA89.
  return board.WriteRegister(kVpidA[input], s.vpidAValid ? Reverse(s.vpidA) : 0, 0xFFFFFFFF, 0) &&
         board.WriteRegister(kVpidB[input], s.vpidBValid ? Reverse(s.vpidB) : 0, 0xFFFFFFFF, 0);
}

bool ZAVSimInputSignals::SetHdmi(ZAVSimBoard& board, const ZAVSimHdmiSignal& s) {
  uint32_t value = Bit(s.locked, 0) | ((s.hdmiStandard & 15) << 4) | ((s.standard & 7) << 24) | ((s.rate & 15) << 28);
  uint32_t mask = 1u | 0xF0u | 0x07000000u | 0xF0000000u;
  return board.WriteRegister(kHdmiInputStatus, value, mask, 0);
}

bool ZAVSimInputSignals::SetAnalog(ZAVSimBoard& board, const ZAVSimAnalogSignal& s) {
  uint32_t value = Bit(s.locked, 0) | Bit(s.bit15, 15) | Bit(s.bit16, 16) | Bit(s.bit18, 18) |
                   ((s.standard & 7) << 24) | ((s.rate & 15) << 28);
  // The mask includes the flag bits even when they are false, so a signal that loses lock clears
  // them.
  uint32_t mask = 1u | (1u << 15) | (1u << 16) | (1u << 18) | 0x07000000u | 0xF0000000u;
  return board.WriteRegister(kAnalogInputStatus, value, mask, 0);
}

bool ZAVSimInputSignals::SetReference(ZAVSimBoard& board, const ZAVSimReferenceSignal& s) {
  uint32_t value = ((s.rate & 15) << 16) | ((s.scan & 7) << 20) | Bit(s.progressive, 23);
  // Bits 16-23 lie between the fields SetSdi writes for inputs 0 and 1 (bits 0-15 and 28-31), so
  // neither call disturbs the other.
  return board.WriteRegister(kStatusRegs[0], value, 0x00FF0000, 0);
}
