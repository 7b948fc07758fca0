// The SDI bypass watchdog registers (310-313), whose control and timeout only
// accept a write after the unlock step, and the batch register write.
#include "sdk/src/CVRDCard.h"

namespace {

constexpr uint32_t kWatchdogControl = 310;
constexpr uint32_t kWatchdogTimeout = 311;
constexpr uint32_t kWatchdogKick1 = 312;
constexpr uint32_t kWatchdogKick2 = 313;
// The two words the firmware expects, in this order, before a write to the
// control or timeout register.
constexpr uint32_t kUnlockKick2 = 0xA5A5A5A5;
constexpr uint32_t kUnlockKick1 = 0x5A5A5A5A;

}  // namespace

// Sends both words even if the first write fails, and succeeds only when both were written.
// Joining the calls with && would skip the second after a failure, and swapping them would break
// the order the firmware expects.
bool CVRDCard::UnlockWatchdogWrite() {
    bool second = WriteRegister(kWatchdogKick2, kUnlockKick2);
    bool first = WriteRegister(kWatchdogKick1, kUnlockKick1);
    return second && first;
}

// Shared path to the control register for the bit getters and setters. A read needs no unlock and
// stores into *value; a write sends the unlock pair first and gives up before touching the control
// register if that fails.
bool CVRDCard::ReadWriteRegister310Field(uint32_t* value, uint32_t mask, uint32_t shift, bool read) {
    if (!value) return false;
    if (read) return ReadRegister(kWatchdogControl, *value, mask, shift);
    if (!UnlockWatchdogWrite()) return false;
    return WriteRegister(kWatchdogControl, *value, mask, shift);
}

// For bit 4 this yields GetWatchdogBit4 with mask 0x10 and shift 4. The flag is assigned only
// after a successful read, so on false the caller's variable keeps its value.
#define VRD_WATCHDOG_GET(bit)                                                   \
    bool CVRDCard::GetWatchdogBit##bit(bool& flag) {                            \
        uint32_t v = 0;                                                         \
        if (!ReadWriteRegister310Field(&v, 1u << bit, bit, true)) return false; \
        flag = v != 0;                                                          \
        return true;                                                            \
    }
VRD_WATCHDOG_GET(0)
VRD_WATCHDOG_GET(1)
VRD_WATCHDOG_GET(4)
VRD_WATCHDOG_GET(5)
VRD_WATCHDOG_GET(8)
VRD_WATCHDOG_GET(9)
VRD_WATCHDOG_GET(12)
#undef VRD_WATCHDOG_GET

bool CVRDCard::SetWatchdogBit0(uint32_t value) {
    uint32_t v = value == 1 ? 1 : 0;
    return ReadWriteRegister310Field(&v, 1u << 0, 0, false);
}

bool CVRDCard::SetWatchdogBit1(uint32_t value) {
    uint32_t v = value == 1 ? 1 : 0;
    return ReadWriteRegister310Field(&v, 1u << 1, 1, false);
}

bool CVRDCard::SetWatchdogBit4(uint32_t value) {
    // Just the low byte counts here, unlike bits 0 and 1, which compare the whole word: 0x101 sets
    // bit 4 but would clear bit 0.
    uint32_t v = (value & 0xFF) == 1 ? 1 : 0;
    return ReadWriteRegister310Field(&v, 1u << 4, 4, false);
}

bool CVRDCard::SetWatchdogBit5(uint32_t value) {
    uint32_t v = (value & 0xFF) == 1 ? 1 : 0;
    return ReadWriteRegister310Field(&v, 1u << 5, 5, false);
}

bool CVRDCard::GetWatchdogTimeout(uint32_t& value) { return ReadRegister(kWatchdogTimeout, value); }

bool CVRDCard::SetWatchdogTimeout(uint32_t value) {
    if (!UnlockWatchdogWrite()) return false;
    return WriteRegister(kWatchdogTimeout, value);
}

bool CVRDCard::GetWatchdogState(WatchdogState& state) {
    bool b0, b1, b8, b9, b12, b4, b5;
    uint32_t timeout = 0;
    if (!GetWatchdogBit0(b0) || !GetWatchdogBit1(b1) || !GetWatchdogBit8(b8) || !GetWatchdogBit9(b9) ||
        !GetWatchdogBit12(b12) || !GetWatchdogBit4(b4) || !GetWatchdogBit5(b5) || !GetWatchdogTimeout(timeout))
        return false;
    // Reached only when all eight reads worked, so a failure leaves state untouched. The values
    // must follow the member order of WatchdogState, with bits 4 and 5 after bit 12.
    state = WatchdogState{b0, b1, b8, b9, b12, static_cast<uint8_t>(b4), static_cast<uint8_t>(b5), timeout};
    return true;
}

bool CVRDCard::SetWatchdogState(const WatchdogState& state) {
    // Bits 8, 9 and 12 are not written back. Each setter below sends its own unlock pair.
    SetWatchdogBit0(state.bit0);
    SetWatchdogBit1(state.bit1);
    SetWatchdogTimeout(state.timeout);
    SetWatchdogBit4(state.bit4);
    SetWatchdogBit5(state.bit5);
    return true;
}

bool CVRDCard::WriteRegisterList(const VRDRegisterList& list) {
    // An oversized count is refused before any register is written; a count of 0 succeeds without
    // a write.
    if (list.count > VRD_MAX_REGISTER_LIST) return false;
    for (uint32_t i = 0; i < list.count; ++i) {
        const VRDRegisterListEntry& e = list.entries[i];
        WriteRegister(e.reg, e.value, e.mask, e.shift);
    }
    return true;
}
