// RP-188 source selection and words, LTC rates and words, and routing by
// crosspoint identifier (a router's connections go to the card in one
// batched register write).
#include <deque>
#include <set>

#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDSignalRouter.h"
#include "sdk/src/VRDCrosspointMaps.h"

namespace {

constexpr uint32_t kLTCStatusControl = 233;
// Lowest bit of the three-bit rate field for each of the two LTC inputs; the next array does the
// same for the outputs. All four fields share register 233, so every access goes through a mask.
constexpr uint32_t kLTCInputShift[2] = {1, 9};
constexpr uint32_t kLTCOutputShift[2] = {16, 20};

// Registers that ClearRouting zeroes, in order (400 twice, as the card does).
constexpr uint32_t kRoutingRegisters[36] = {136, 137, 138, 139, 140, 141, 163, 164, 191, 193, 250, 251,
                                            263, 264, 301, 302, 303, 352, 356, 357, 400, 400, 401, 403,
                                            404, 405, 406, 407, 408, 409, 402, 439, 506, 507, 508, 509};
// Where GetRoutingForChannel starts for channels 1-8.
constexpr int32_t kChannelStartPoints[8] = {45, 47, 49, 51, 53, 55, 57, 59};

}  // namespace

// ---- RP-188 ------------------------------------------------------------------

bool CVRDCard::GetRP188Source(uint32_t channel, VRDInputSource& source) {
    // Value 26 is one past the highest source that SetRP188SourceByInput accepts, and it remains
    // in place if the call fails.
    source = static_cast<VRDInputSource>(26);
    uint32_t code = 0;
    if (channel > 7 || !GetRP188SourceRaw(channel, code) || code > 3) return false;
    static const VRDInputSource kLow[4] = {VRD_INPUTSOURCE_SDI1, VRD_INPUTSOURCE_SDI2, VRD_INPUTSOURCE_SDI3,
                                           VRD_INPUTSOURCE_SDI4};
    static const VRDInputSource kHigh[4] = {VRD_INPUTSOURCE_SDI5, VRD_INPUTSOURCE_SDI6, VRD_INPUTSOURCE_SDI7,
                                            VRD_INPUTSOURCE_SDI8};
    // The register holds just 0 to 3, and the channel decides which group of inputs is meant: code
    // 2 is SDI3 on channels 0 to 3 and SDI7 on channels 4 to 7.
    source = channel < 4 ? kLow[code] : kHigh[code];
    return true;
}

bool CVRDCard::SetRP188SourceByInput(uint32_t channel, VRDInputSource source) {
    if (channel > 7 || source < 0 || source > 25 || source == VRD_INPUTSOURCE_ANALOG || source == VRD_INPUTSOURCE_HDMI ||
        channel >= GetNumFrameStores(m_deviceID))
        return false;
    // Since the code alone can't tell the two groups apart, a source from the wrong group is
    // refused. Otherwise SDI6 on channel 0 would be stored as 1 and read back as SDI2.
    if (channel < 4 ? source > 7 : source <= 13) return false;
    uint32_t code = 0;
    switch (source) {
        case VRD_INPUTSOURCE_SDI2: case VRD_INPUTSOURCE_SDI6: code = 1; break;
        case VRD_INPUTSOURCE_SDI3: case VRD_INPUTSOURCE_SDI7: code = 2; break;
        case VRD_INPUTSOURCE_SDI4: case VRD_INPUTSOURCE_SDI8: code = 3; break;
        default: code = 0; break;
    }
    return SetRP188Source(channel, code);
}

bool CVRDCard::ClearRP188Bit23(uint32_t channel) {
    // The mask covers bit 23 alone, so the rest of the DBB word is kept.
    const VRDFieldSpec spec{vrdreg::RP188InOutDBB, 1u << 23, 23, kVRDCheckChannel, nullptr};
    return WriteField(spec, channel, 0);
}

bool CVRDCard::SetRP188Data(uint32_t channel, uint32_t, const VRDRP188Data& data) {
    const VRDFieldSpec dbb{vrdreg::RP188InOutDBB, kVRDWhole, 0, kVRDCheckChannel, nullptr};
    const VRDFieldSpec low{vrdreg::RP188InOutBits0_31, kVRDWhole, 0, kVRDCheckChannel, nullptr};
    const VRDFieldSpec high{vrdreg::RP188InOutBits32_63, kVRDWhole, 0, kVRDCheckChannel, nullptr};
    // All three words are replaced whole, including bit 23 of DBB, which ClearRP188Bit23 works on.
    // The writes run in the order DBB, low, high and end at the first failure. The unnamed second
    // argument has no effect.
    return WriteField(dbb, channel, data.dbb) && WriteField(low, channel, data.low) &&
           WriteField(high, channel, data.high);
}

bool CVRDCard::GetRP188Data(uint32_t channel, uint32_t, VRDRP188Data& data) {
    const VRDFieldSpec dbb{vrdreg::RP188InOutDBB, kVRDWhole, 0, kVRDCheckChannel, nullptr};
    const VRDFieldSpec low{vrdreg::RP188InOutBits0_31, kVRDWhole, 0, kVRDCheckChannel, nullptr};
    const VRDFieldSpec high{vrdreg::RP188InOutBits32_63, kVRDWhole, 0, kVRDCheckChannel, nullptr};
    return ReadField(dbb, channel, data.dbb) && ReadField(low, channel, data.low) && ReadField(high, channel, data.high);
}

bool CVRDCard::GetRP188DataChecked(uint32_t channel, uint32_t ignored, VRDRP188Data* data) {
    return data && GetRP188Data(channel, ignored, *data);
}

// ---- LTC -----------------------------------------------------------------------

namespace {
bool LTCRateField(const uint32_t (&shifts)[2], uint32_t index, uint32_t& mask, uint32_t& shift) {
    if (index > 1) return false;
    shift = shifts[index];
    // Three bits per rate: input 1 has shift 9 and so mask 0xE00, output 0 has shift 16 and mask
    // 0x70000.
    mask = 7u << shift;
    return true;
}
}  // namespace

bool CVRDCard::SetLTCInputFrameRate(uint32_t input, VRDFrameRate rate) {
    uint32_t mask, shift;
    if (!IsMultiFormatActive() || !LTCRateField(kLTCInputShift, input, mask, shift)) return false;
    // The field stores the rate less one, so rates 1 to 8 fit in three bits as 0 to 7. Rate 0 has
    // no code and must not be passed. The getters add the one back.
    return WriteRegister(kLTCStatusControl, static_cast<uint32_t>(rate) - 1, mask, shift);
}

bool CVRDCard::GetLTCInputFrameRate(uint32_t input, VRDFrameRate& rate) {
    uint32_t mask, shift, v = 0;
    if (!IsMultiFormatActive() || !LTCRateField(kLTCInputShift, input, mask, shift)) return false;
    if (!ReadRegister(kLTCStatusControl, v, mask, shift)) return false;
    rate = static_cast<VRDFrameRate>(v + 1);
    return true;
}

bool CVRDCard::SetLTCOutputFrameRate(uint32_t output, VRDFrameRate rate) {
    uint32_t mask, shift;
    if (!IsMultiFormatActive() || !LTCRateField(kLTCOutputShift, output, mask, shift)) return false;
    return WriteRegister(kLTCStatusControl, static_cast<uint32_t>(rate) - 1, mask, shift);
}

bool CVRDCard::GetLTCOutputFrameRate(uint32_t output, VRDFrameRate& rate) {
    uint32_t mask, shift, v = 0;
    if (!IsMultiFormatActive() || !LTCRateField(kLTCOutputShift, output, mask, shift)) return false;
    if (!ReadRegister(kLTCStatusControl, v, mask, shift)) return false;
    rate = static_cast<VRDFrameRate>(v + 1);
    return true;
}

bool CVRDCard::GetAnalogLTCInput(uint32_t index, VRDRP188Data& words) {
    // An analog LTC input supplies only the two timecode words, so DBB is always zero, even when
    // the index is refused.
    words.dbb = 0;
    if (index > 1) return false;
    const uint32_t low = index == 0 ? 112 : 254, high = index == 0 ? 113 : 255;
    return ReadRegister(low, words.low) && ReadRegister(high, words.high);
}

// ---- Routing -------------------------------------------------------------------

bool CVRDCard::Connect(VRDInputCrosspointID input, VRDCrosspointID output) {
    VRDSelectField f = GetInputCrosspointSelectField(input);
    // Register 0 marks an input without a select field, and a register past the device's last
    // belongs to hardware this card lacks. Both are refused before anything is written.
    if (f.registerNumber == 0 || f.registerNumber > GetMaxRegisterNumber(m_deviceID)) return false;
    // An input has room for one output crosspoint, so a new connection replaces the old one. The
    // mask keeps the other inputs that share the register.
    return WriteRegister(f.registerNumber, static_cast<uint32_t>(output), f.registerMask, f.registerShift);
}

// Crosspoint 0 is black, and an input that selects it counts as unconnected throughout these
// methods.
bool CVRDCard::Disconnect(VRDInputCrosspointID input) { return Connect(input, static_cast<VRDCrosspointID>(0)); }

bool CVRDCard::GetConnectedOutput(VRDInputCrosspointID input, VRDCrosspointID& output) {
    output = static_cast<VRDCrosspointID>(0);
    VRDSelectField f = GetInputCrosspointSelectField(input);
    if (f.registerNumber == 0 || f.registerNumber > GetMaxRegisterNumber(m_deviceID)) return false;
    uint32_t v = 0;
    if (!ReadRegister(f.registerNumber, v, f.registerMask, f.registerShift)) return false;
    output = static_cast<VRDCrosspointID>(v);
    return true;
}

bool CVRDCard::IsConnected(VRDInputCrosspointID input, VRDCrosspointID output, bool& connected) {
    connected = false;
    VRDCrosspointID current;
    if (!GetConnectedOutput(input, current)) return false;
    connected = current == output;
    return true;
}

bool CVRDCard::IsInputConnected(VRDInputCrosspointID input, bool& connected) {
    bool toBlack = false;
    if (!IsConnected(input, static_cast<VRDCrosspointID>(0), toBlack)) return false;
    // Reached only after a successful read; on failure the caller's flag keeps its old value,
    // while IsConnected sets its own to false.
    connected = !toBlack;
    return true;
}

bool CVRDCard::CanConnect(VRDInputCrosspointID, VRDCrosspointID, bool& possible) {
    possible = true;
    return true;
}

bool CVRDCard::ClearRouting() {
    const uint32_t last = GetMaxRegisterNumber(m_deviceID);
    bool ok = true;
    for (uint32_t reg : kRoutingRegisters)
        if (reg <= last && !WriteRegister(reg, 0)) ok = false;
    return ok;
}

bool CVRDCard::ApplyRouting(const CVRDSignalRouter& router, bool replace) {
    // With replace, the old routes are zeroed first and the card ends up with the router's
    // connections alone. Without it, inputs the router doesn't mention keep what they had.
    if (replace && !ClearRouting()) return false;
    std::vector<VRDRegisterWrite> writes;
    if (!router.GetRegisterWrites(writes)) return false;
    std::vector<VRDRegisterInfo> records;
    records.reserve(writes.size());
    for (const VRDRegisterWrite& w : writes)
        records.push_back({w.registerNumber, w.registerValue, w.registerMask, w.registerShift});
    // Everything goes down in one batch, and WriteRegisters falls back to single writes if the
    // message can't be sent.
    return WriteRegisters(records);
}

bool CVRDCard::GetRouting(CVRDSignalRouter& router) {
    router.Reset();
    for (int32_t w = 0; w < VRD_WGT_NONE; ++w) {
        VRDWidgetID widget = static_cast<VRDWidgetID>(w);
        // Only widgets this device has are asked, because their inputs are the ones with
        // meaningful select fields.
        if (!DeviceCanDoWidget(m_deviceID, widget)) continue;
        VRDInputCrosspointIDSet inputs;
        InputCrosspointsOfWidget(widget, inputs);
        for (VRDInputCrosspointID input : inputs) {
            VRDCrosspointID output;
            // Inputs on black are left out, so the router lists real connections only. An input
            // that can't be read is passed over and the method still succeeds.
            if (GetConnectedOutput(input, output) && output != 0) router.AddConnection(input, output);
        }
    }
    return true;
}

bool CVRDCard::GetRoutingForChannel(uint32_t channel, CVRDSignalRouter& router) {
    router.Reset();
    if (channel > 7) return false;
    // The walk goes upstream from the channel's starting input, breadth first. It finds the output
    // feeding an input, then the widget that owns this output, and queues all inputs of that
    // widget. Channel 2 starts at input 49.
    std::deque<VRDInputCrosspointID> queue{static_cast<VRDInputCrosspointID>(kChannelStartPoints[channel])};
    // Each input is walked once, so a loop in the routing cannot keep the
    // queue from emptying.
    std::set<VRDInputCrosspointID> seen;
    while (!queue.empty()) {
        VRDInputCrosspointID input = queue.front();
        queue.pop_front();
        if (!seen.insert(input).second) continue;
        VRDCrosspointID output;
        // An input on black, or one that can't be read, ends its branch; other queued inputs are
        // still followed.
        if (!GetConnectedOutput(input, output) || output == 0) continue;
        router.AddConnection(input, output);
        VRDWidgetID widget = WidgetOfOutputCrosspoint(output);
        // The connection is already recorded at this point. An output with no known widget on this
        // device only means there is nothing further upstream to follow.
        if (widget >= VRD_WGT_NONE || !DeviceCanDoWidget(m_deviceID, widget)) continue;
        VRDInputCrosspointIDSet inputs;
        InputCrosspointsOfWidget(widget, inputs);
        queue.insert(queue.end(), inputs.begin(), inputs.end());
    }
    return true;
}
