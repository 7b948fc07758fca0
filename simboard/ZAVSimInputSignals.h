// Video signals presented at a simulated board's inputs. The board has no
// real inputs: what a program would see measured is written into the status
// registers the card reports its inputs in, field by field, so the detection
// code reads them exactly as on a card. Values are raw codes of those fields;
// the SDK turns video formats into them (VRDSimInputSignals).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "simboard/ZAVSimBoard.h"

// One SDI input: input status word fields, 3G status byte and payload IDs.
struct ZAVSimSdiSignal {
  uint32_t rate = 0;         // frame-rate code, 4 bits (0: no signal)
  uint32_t scan = 0;         // scan code, 4 bits
  bool progressive = false;  // progressive bit of the status word
  bool level3G = false;      // 3G present
  bool level3Gb = false;     // 3G level B present
  bool statusBit2 = false;   // the byte's bit 2
  bool vpidAValid = false;
  bool vpidBValid = false;
  uint32_t vpidA = 0;  // payload ID bytes in transmission order, first in bits 24-31
  uint32_t vpidB = 0;
};

struct ZAVSimHdmiSignal {
  bool locked = false;
  uint32_t standard = 0;      // first-generation standard code, bits 24-26
  uint32_t hdmiStandard = 0;  // later generations' standard code, bits 4-7
  uint32_t rate = 0;          // bits 28-31
};

struct ZAVSimAnalogSignal {
  bool locked = false;
  uint32_t standard = 0;  // bits 24-26
  uint32_t rate = 0;      // bits 28-31
  bool bit15 = false;     // composite standard detection bits
  bool bit16 = false;
  bool bit18 = false;
};

struct ZAVSimReferenceSignal {
  uint32_t rate = 0;  // 4 bits
  uint32_t scan = 0;  // 3 bits
  bool progressive = false;
};

class ZAVSimInputSignals {
public:
  // Board number `index` of the registry, mapped; null with a message when
  // there is no such board.
  static std::unique_ptr<ZAVSimBoard> OpenBoard(uint32_t index, std::string* error);

  // SDI input 0-7; false for another input or a removed board.
  static bool SetSdi(ZAVSimBoard& board, uint32_t input, const ZAVSimSdiSignal& signal);
  static bool SetHdmi(ZAVSimBoard& board, const ZAVSimHdmiSignal& signal);
  static bool SetAnalog(ZAVSimBoard& board, const ZAVSimAnalogSignal& signal);
  static bool SetReference(ZAVSimBoard& board, const ZAVSimReferenceSignal& signal);
};
