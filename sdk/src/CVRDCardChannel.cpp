// Channel control, frames, mode, quad and multi-format modes, frame-store
// size and the card's frame size and count, and the mapped-address queries.
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDCard.h"

namespace {

// This and the next three specs are fields of one control register per channel, so their masks
// must not overlap each other or the size code and override flag that the frame-size code keeps in
// channel 1's register.
constexpr VRDFieldSpec kMode{vrdreg::ChannelControl, 0x1, 0, kVRDCheckChannel, nullptr};
constexpr VRDFieldSpec kDisable{vrdreg::ChannelControl, 1u << 7, 7, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kBit17{vrdreg::ChannelControl, 1u << 17, 17, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kBits25To26{vrdreg::ChannelControl, 0x6000000, 25, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kPCIAccessFrame{vrdreg::PCIAccessFrame, kVRDWhole, 0, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kGlobalChannelFlag{vrdreg::GlobalChannelFlag, 0, 0, kVRDCheckChannel, nullptr};
constexpr VRDFieldSpec kQuadFrame{vrdreg::QuadFrame, 0, 0, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kQuadQuadLow{vrdreg::QuadQuadLow, 0, 0, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kQuadQuadHigh{vrdreg::QuadQuadHigh, 0, 0, kVRDFieldPlain, nullptr};
constexpr VRDFieldSpec kChannelFrameSize{vrdreg::ChannelFrameSize, 0x1F, 0, kVRDFieldPlain, nullptr};

// When set, frame sizes come from the per-channel registers; otherwise the two-bit code in
// register 1 applies. The getter and the setter of the size code both test it first.
constexpr uint32_t kPerChannelSizeMask = 1u << 17;  // register 267
constexpr uint32_t kSizeCodeMask = 0x300000;       // register 1 bits 20-21
constexpr uint32_t kOverrideMask = 1u << 29;       // register 1 bit 29

// Frame-size code to the value of a per-channel frame-size register.
constexpr uint32_t kSizeCodeToRegister[16] = {1, 2, 4, 8, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};

}  // namespace

// ---- Mode and channel enable ---------------------------------------------------

bool CVRDCard::SetMode(uint32_t channel, uint32_t mode, bool keep) {
    bool ok = WriteField(kMode, channel, mode);
    // If the task mode cannot be read, it stays at disabled, which counts as not standard, so a
    // bitfile reload is still requested unless keep is set. The return value reports the mode
    // write alone.
    VRDEveryFrameTaskMode tasks = VRD_DISABLE_TASKS;
    GetEveryFrameTaskMode(tasks);
    if (!keep && tasks != VRD_STANDARD_TASKS) ReloadBitfileForMode(VRD_FORMAT_UNKNOWN);
    return ok;
}

// The hardware bit means "disabled", so enabling writes 0 and IsChannelEnabled inverts what it
// reads.
bool CVRDCard::DisableChannel(uint32_t channel) { return WriteField(kDisable, channel, 1); }
bool CVRDCard::EnableChannel(uint32_t channel) { return WriteField(kDisable, channel, 0); }

bool CVRDCard::IsChannelEnabled(uint32_t channel, bool& enabled) {
    uint32_t bit = 0;
    if (!ReadField(kDisable, channel, bit)) return false;
    enabled = bit == 0;
    return true;
}

// Joins two separate fields into one three-bit value: bit 0 goes to register bit 17 and bits 1 and
// 2 go to register bits 25 and 26. A value of 6 clears bit 17 and writes 3 to the upper field.
bool CVRDCard::SetChannelControlBits17And25To26(uint32_t channel, uint32_t value) {
    WriteField(kBit17, channel, value & 1);
    return WriteField(kBits25To26, channel, (value >> 1) & 3);
}

bool CVRDCard::GetChannelControlBits17And25To26(uint32_t channel, uint32_t& value) {
    // This stays in place when either read fails. Since 5 is also a value the register can hold,
    // check the return value before using it.
    value = 5;
    uint32_t low = 0, high = 0;
    if (!ReadField(kBit17, channel, low) || !ReadField(kBits25To26, channel, high)) return false;
    value = low | (high << 1);
    return true;
}

bool CVRDCard::GetChannelControlBits17And25To26Checked(uint32_t channel, uint32_t* value) {
    return value && GetChannelControlBits17And25To26(channel, *value);
}

// ---- Frames ------------------------------------------------------------------------

bool CVRDCard::SetPCIAccessFrame(uint32_t channel, uint32_t frame, bool wait) {
    bool ok = WriteField(kPCIAccessFrame, channel, frame);
    // The wait follows the write, so the caller resumes after an output vertical interrupt that
    // comes later than the frame change. It does not affect the return value.
    if (wait) WaitForOutputVerticalInterrupt(channel);
    return ok;
}

// Swaps the host's frame with the displayed one. Both numbers have to be read before either is
// written, or the first write would destroy one of them. With access 3 and output 2, frame 3 goes
// on output and the host gets frame 2, with a wait for the vertical interrupt before returning.
bool CVRDCard::FlipFrames(uint32_t channel) {
    uint32_t access = 0, output = 0;
    if (!GetPCIAccessFrame(channel, access)) return false;
    if (!GetOutputFrame(channel, output)) return false;
    if (!SetOutputFrame(channel, access)) return false;
    return SetPCIAccessFrame(channel, output, true);
}

bool CVRDCard::GetGlobalChannelFlag(uint32_t channel, uint32_t& value) {
    uint32_t raw = 0;
    if (!ReadField(kGlobalChannelFlag, channel, raw)) {
        // A failed read yields 2 so that the output is defined even when the call returns false.
        value = 2;
        return false;
    }
    value = raw;
    return true;
}

bool CVRDCard::GetGlobalChannelFlagChecked(uint32_t channel, uint32_t* value) {
    return value && GetGlobalChannelFlag(channel, *value);
}

// ---- Quad and multi-format -----------------------------------------------------------

bool CVRDCard::IsMultiFormatActive() {
    if (!DeviceCanDoMultiFormat(m_deviceID)) return false;
    bool on = false;
    return GetMultiFormatMode(on) && on;
}

// Reports true for either the quad or the quad-quad setting. On multi-format devices both reads
// must succeed before enable can be true, while the return value reflects the quad bit alone.
bool CVRDCard::GetQuadFrameEnable(bool& enable, uint32_t channel) {
    bool quad = false, quadQuad = false;
    bool quadOk = GetQuadFrameEnableBit(quad, channel);
    if (DeviceCanDoMultiFormat(m_deviceID)) {
        bool quadQuadOk = GetQuadQuadFrameEnable(quadQuad, channel);
        enable = (quadOk && quadQuadOk) ? (quad || quadQuad) : false;
    } else {
        enable = quadOk ? quad : false;
    }
    return quadOk;
}

bool CVRDCard::GetQuadFrameEnableChecked(bool* enable, uint32_t channel) {
    return enable && GetQuadFrameEnable(*enable, channel);
}

bool CVRDCard::SetQuadMode(bool enable, uint32_t channel) {
    if (enable) {
        // A channel already in quad-quad mode keeps it, and the plain quad bit is cleared, because
        // the two settings exclude each other. Switching off clears the quad bit and both
        // quad-quad bits.
        bool quadQuad = false;
        GetQuadQuadFrameEnable(quadQuad, channel);
        WriteField(kQuadFrame, channel, quadQuad ? 0 : 1);
        return true;
    }
    WriteField(kQuadFrame, channel, 0);
    WriteField(kQuadQuadLow, channel, 0);
    return WriteField(kQuadQuadHigh, channel, 0);
}

bool CVRDCard::SetQuadFrameEnable(bool enable, uint32_t channel) {
    if (!DeviceCanDoQuadFormats(m_deviceID)) return false;
    bool on = false;
    GetQuadFrameEnable(on, channel);
    // Once the channel is in either quad form, this call chooses between them, and false selects
    // quad-quad. If neither form is on, the quad bit is written as 0 and a request to enable
    // returns false, so SetQuadMode has to come first. SetQuadQuadFrameEnable mirrors this.
    if (on) {
        WriteField(kQuadFrame, channel, enable ? 1 : 0);
        WriteField(kQuadQuadLow, channel, enable ? 0 : 1);
        return WriteField(kQuadQuadHigh, channel, enable ? 0 : 1);
    }
    bool ok = WriteField(kQuadFrame, channel, 0);
    return !enable && ok;
}

bool CVRDCard::SetQuadQuadFrameEnable(bool enable, uint32_t channel) {
    if (!DeviceCanDoMultiFormat(m_deviceID)) return false;
    bool on = false;
    GetQuadFrameEnable(on, channel);
    if (on) {
        WriteField(kQuadQuadLow, channel, enable ? 1 : 0);
        WriteField(kQuadQuadHigh, channel, enable ? 1 : 0);
        return WriteField(kQuadFrame, channel, enable ? 0 : 1);
    }
    bool low = WriteField(kQuadQuadLow, channel, 0);
    bool high = WriteField(kQuadQuadHigh, channel, 0);
    return !enable && low && high;
}

// ---- Frame-store size --------------------------------------------------------------

bool CVRDCard::GetFrameStoreSizeCode(uint32_t channel, uint32_t& code) {
    if (channel > 7) return false;
    uint32_t perChannel = 0;
    ReadRegister(vrdreg::kGlobalControl2, perChannel, kPerChannelSizeMask, 17);
    if (perChannel == 1) {
        uint32_t value = 0;
        ReadField(kChannelFrameSize, channel, value);
        // The field is five bits wide and can read up to 31, but the table covers 1 to 16. A value
        // of 0 means that the channel has no size of its own, and the code in register 1 is used
        // instead.
        if (value > 16) return false;
        if (value != 0) {
            // Searches the table backwards from register value to code. Every value from 1 to 16
            // occurs once, so exactly one entry matches: register value 3 gives code 4.
            for (uint32_t c = 0; c < 16; ++c)
                if (kSizeCodeToRegister[c] == value) code = c;
            return true;
        }
    }
    return ReadRegister(RegCh1Control, code, kSizeCodeMask, 20);
}

bool CVRDCard::GetFrameStoreSizeCodeChecked(uint32_t channel, uint32_t* code) {
    return code && GetFrameStoreSizeCode(channel, *code);
}

bool CVRDCard::SetFrameStoreSizeCode(uint32_t, uint32_t code) {
    uint32_t perChannel = 0;
    ReadRegister(vrdreg::kGlobalControl2, perChannel, kPerChannelSizeMask, 17);
    // The shared field has two bits and so takes codes 0 to 3. The per-channel form takes 0 to 15,
    // the index range of kSizeCodeToRegister.
    if (perChannel != 1) {
        if (code > 3) return false;
        return WriteRegister(RegCh1Control, code, kSizeCodeMask, 20);
    }
    if (code > 15) return false;
    return WriteField(kChannelFrameSize, 0, kSizeCodeToRegister[code]);
}

bool CVRDCard::IsFrameSizeOverrideOn() {
    if (!DeviceHasFeatureL(m_deviceID)) return false;
    uint32_t bit = 0;
    return ReadRegister(RegCh1Control, bit, kOverrideMask, 29) && bit == 1;
}

// Writes only the size code and the override flag of register 1, in one
// masked write, and only when they differ from what the card holds, so that
// another program's change to the other fields of channel 1 survives.
bool CVRDCard::SetFrameSizeOverride(uint32_t code) {
    if (!DeviceHasFeatureL(m_deviceID)) return false;
    const uint32_t mask = kSizeCodeMask | kOverrideMask;
    // Shifting 0x200 by 20 sets bit 29, the override flag, next to the code. Code 2 gives
    // 0x20200000, and the mask drops code bits above the lowest two.
    const uint32_t wanted = (((code | 0x200) << 20) & mask);
    uint32_t current = 0;
    if (!ReadRegister(RegCh1Control, current, mask, 0)) return false;
    if (current != wanted && !WriteRegister(RegCh1Control, wanted, mask, 0)) return false;
    // Refreshes the cached frame size and count even when no write was needed. It has to follow
    // the write, because the calculation reads the code and the flag back from the card.
    return ComputeFrameSizeAndCount(m_frameBufferSize, m_numFrameBuffers);
}

bool CVRDCard::ComputeFrameSizeAndCount(uint32_t& frameSize, uint32_t& frameCount) {
    if (!IsFrameSizeOverrideOn()) return false;
    uint32_t reg1 = 0;
    if (!ReadRegister(RegCh1Control, reg1)) return false;
    static const uint32_t kMiB[4] = {2, 4, 8, 16};
    // Frames per memory unit for each size code; 0 marks the 16 MiB case, where one frame takes
    // two units. A unit thus comes to 8 MiB: with 16 units, code 1 gives 32 frames of 4 MiB and
    // code 3 gives 8 frames of 16 MiB.
    static const uint32_t kFactor[4] = {4, 2, 1, 0};
    uint32_t code = (reg1 >> 20) & 3;
    uint32_t size = kMiB[code] * 1048576u;
    uint32_t units = GetNumFrameBufferUnits(m_deviceID);
    uint32_t count = kFactor[code] ? kFactor[code] * units : units / 2;
    VRDFrameGeometry geometry = static_cast<VRDFrameGeometry>(18);
    GetFrameGeometry(geometry, 0);
    // A quad geometry on channel 0 makes each frame four times as large, so the count drops to a
    // quarter and the total memory stays the same.
    if (geometry == VRD_FG_4x1920x1080 || geometry == VRD_FG_4x2048x1080) {
        size *= 4;
        count /= 4;
    }
    frameSize = size;
    frameCount = count;
    return true;
}

// ---- Addresses ------------------------------------------------------------------------

bool CVRDCard::GetBaseAddress(void*& address) {
    // Frame memory is mapped on first use, and later calls reuse the stored pointer.
    if (!m_frameBufferBase && !MapFrameBuffers()) return false;
    address = m_frameBufferBase;
    return address != nullptr;
}

// The frame the host accesses, within the mapped frame memory. A frame number
// at or beyond the count the driver reports would point past the mapping, so
// it is taken as frame 0.
bool CVRDCard::GetFrameBufferAddress(uint32_t channel, void*& address) {
    uint32_t frame = 0;
    if (!GetPCIAccessFrame(channel, frame)) return false;
    if (frame >= GetFrameBufferCount()) frame = 0;
    void* base = nullptr;
    if (!GetBaseAddress(base)) return false;
    if (DeviceCanDoPlayback(m_deviceID)) {
        // Widening before the multiplication matters because offsets can pass 32 bits: 8 MiB times
        // frame 512 is already 4 GiB. The mask rounds the offset down to a multiple of 4 bytes.
        uint64_t offset = (static_cast<uint64_t>(GetFrameBufferBytes()) * frame) & ~uint64_t(3);
        address = static_cast<uint8_t*>(base) + offset;
    } else {
        // Older models have one fixed frame window per channel: channel 1's
        // at the start of frame memory, channel 2's one frame after it.
        address = static_cast<uint8_t*>(base) + (channel == 0 ? 0 : GetFrameBufferBytes());
    }
    return true;
}

bool CVRDCard::GetRegisterAddress(uint32_t reg, void*& address) {
    if (!m_memoryWindow1 && !MapMemoryWindow1()) return false;
    // Register numbers count 32-bit words, so register 267 sits at byte 1068. The product is
    // formed in 64 bits so that a huge register number cannot wrap around and pass the size check.
    if (!m_memoryWindow1 || static_cast<uint64_t>(reg) * 4 >= m_memoryWindowSize) return false;
    address = static_cast<uint8_t*>(m_memoryWindow1) + static_cast<uint64_t>(reg) * 4;
    return true;
}

bool CVRDCard::GetMemoryWindowAddress(void*& address) {
    if (!m_memoryWindow2 && !MapMemoryWindow2()) return false;
    address = m_memoryWindow2;
    return address != nullptr;
}
