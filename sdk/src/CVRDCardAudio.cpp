// Audio operations with logic of their own: channel counts, buffer size,
// embedded input, sources, monitor and HDMI routing, non-PCM flags and the
// audio system each SDI output embeds. The plain field accessors of the audio
// registers are rows in CVRDCardFieldsAudio.def.
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDChannelCodes.h"

namespace {

// The register table is indexed by audio system, so a spec built here names one bit in that
// system's own control register. Passing the same bit number as both shift and mask position makes
// ReadField results come back as 0 or 1.
constexpr VRDFieldSpec kControlBit(uint32_t bit) {
    return VRDFieldSpec{vrdreg::AudioControl, 1u << bit, bit, kVRDCheckChannel, nullptr};
}
constexpr VRDFieldSpec kSourceSelectBit(uint32_t bit) {
    return VRDFieldSpec{vrdreg::AudioSourceSelect, 1u << bit, bit, kVRDCheckChannel, nullptr};
}
// The source code fills bits 0 to 15 of the source-select register, while the embedded input sits
// in bits 16 and 23 of the same register. Keeping the masks apart lets SetAudioSource change the
// source without disturbing the chosen input.
constexpr VRDFieldSpec kSourceCode{vrdreg::AudioSourceSelect, 0xFFFF, 0, kVRDCheckChannel, nullptr};
constexpr VRDFieldSpec kSDIOutBit(uint32_t bit) {
    return VRDFieldSpec{vrdreg::SDIOutControl, 1u << bit, bit, kVRDCheckChannel, nullptr};
}

// Register 190 is shared: monitor selection uses bits 16 to 21 and HDMI routing uses bits 24 to
// 31. Each access passes its own mask, so a change to one range must not reach into the other.
constexpr uint32_t kOutputSourceMap = 190;

// Register code of each VRDAudioSource in the source-select register.
constexpr uint32_t kSourceCodes[4] = {1, 0, 9, 10};

// Goes the opposite way from kSourceCodes, so the two must change together. An unlisted code such
// as 5 returns false and leaves source untouched, which lets GetAudioSource hand back the "none"
// value it stored beforehand.
bool SourceFromCode(uint32_t code, VRDAudioSource& source) {
    switch (code) {
        case 0: source = VRD_AUDIO_AES; return true;
        case 1: source = VRD_AUDIO_EMBEDDED; return true;
        case 9: source = VRD_AUDIO_ANALOG; return true;
        case 10: source = VRD_AUDIO_HDMI; return true;
        default: return false;
    }
}

}  // namespace

bool CVRDCard::ReadVirtualRegister10374(bool& flag) {
    uint32_t v = 0;
    if (!ReadRegister(kVReg10374, v)) return false;
    flag = v != 0;
    return true;
}

// Keeps the low byte of the value, so 0x100 is stored as 0 and ReadVirtualRegister10374 then
// reports false.
bool CVRDCard::WriteVirtualRegister10374(uint32_t value) { return WriteRegister(kVReg10374, value & 0xFF); }

// ---- Channel count and buffer size ---------------------------------------------

bool CVRDCard::SetNumberAudioChannelsEntry(uint32_t count, uint32_t audioSystem) {
    return SetNumberAudioChannels(count, audioSystem);
}

// Bit 20 selects 16 channels and outranks bit 16, which picks 8 (set) or 6 (clear). Going to 6 or
// 8 therefore has to clear bit 20, or GetNumberAudioChannels would go on reporting 16. Going to 16
// leaves bit 16 alone because it is not consulted while bit 20 is set. Other counts are refused
// without a write.
bool CVRDCard::SetNumberAudioChannels(uint32_t count, uint32_t audioSystem) {
    if (audioSystem > 7) return false;
    if (count == 6 || count == 8) {
        WriteField(kControlBit(20), audioSystem, 0);
        return WriteField(kControlBit(16), audioSystem, count == 8 ? 1 : 0);
    }
    if (count == 16) return WriteField(kControlBit(20), audioSystem, 1);
    return false;
}

bool CVRDCard::GetNumberAudioChannelsChecked(uint32_t* count, uint32_t audioSystem) {
    return count && GetNumberAudioChannels(*count, audioSystem);
}

bool CVRDCard::GetNumberAudioChannels(uint32_t& count, uint32_t audioSystem) {
    if (audioSystem > 7) return false;
    uint32_t bit20 = 0;
    // A failed read of bit 20 is treated like a clear bit, and the answer then depends on bit 16
    // alone. The call fails only when that second read fails too.
    if (ReadField(kControlBit(20), audioSystem, bit20) && bit20 == 1) {
        count = 16;
        return true;
    }
    uint32_t bit16 = 0;
    if (!ReadField(kControlBit(16), audioSystem, bit16)) return false;
    count = bit16 == 1 ? 8 : 6;
    return true;
}

bool CVRDCard::SetAudioControlBit31Entry(VRDAudioBufferSize size, uint32_t audioSystem) {
    return SetAudioControlBit31(size, audioSystem);
}

// The big buffer is the one size that can be requested; anything else returns false and leaves the
// register as it was. The size getters still handle a clear bit, since the register may hold one.
bool CVRDCard::SetAudioControlBit31(VRDAudioBufferSize size, uint32_t audioSystem) {
    if (size != VRD_AUDIO_BUFFER_BIG) return false;
    return WriteField(kControlBit(31), audioSystem, 1);
}

bool CVRDCard::SetAudioControlBit3Entry(VRDAudioLoopBack loopBack, uint32_t audioSystem) {
    return SetAudioControlBit3(loopBack, audioSystem);
}

bool CVRDCard::SetAudioControlBit3(VRDAudioLoopBack loopBack, uint32_t audioSystem) {
    // Loopback switches the embedded clock to the reference before the loopback bit is set.
    // Turning loopback off does not restore the earlier clock, so a caller that needs the video
    // input clock has to select it again.
    if (loopBack == VRD_AUDIO_LOOPBACK_ON) SetEmbeddedAudioClock(VRD_EMBEDDED_AUDIO_CLOCK_REFERENCE, audioSystem);
    return WriteField(kControlBit(3), audioSystem, static_cast<uint32_t>(loopBack));
}

bool CVRDCard::GetAudioWrapAddressChecked(uint32_t* bytes, uint32_t audioSystem) {
    return bytes && GetAudioWrapAddress(*bytes, audioSystem);
}

bool CVRDCard::GetAudioWrapAddress(uint32_t& bytes, uint32_t audioSystem) {
    VRDAudioBufferSize size;
    if (!GetAudioControlBit31(size, audioSystem)) return false;
    // The wrap point lies a little below the end of the buffer that GetAudioBufferBytes reports:
    // 0x400000 - 0x3FC000 leaves 16 KiB for the big size, and 0x100000 - 0xFF000 leaves 4 KiB for
    // the other. Change these constants together with the ones there.
    bytes = size == VRD_AUDIO_BUFFER_BIG ? 0x3FC000 : 0xFF000;
    return true;
}

bool CVRDCard::GetAudioBufferBytesChecked(uint32_t* bytes, uint32_t audioSystem) {
    return bytes && GetAudioBufferBytes(*bytes, audioSystem);
}

bool CVRDCard::GetAudioBufferBytes(uint32_t& bytes, uint32_t audioSystem) {
    VRDAudioBufferSize size;
    if (!GetAudioControlBit31(size, audioSystem)) return false;
    bytes = size == VRD_AUDIO_BUFFER_BIG ? 0x400000 : 0x100000;
    return true;
}

// ---- Embedded input --------------------------------------------------------------

bool CVRDCard::SetEmbeddedAudioInputEntry(uint32_t input, uint32_t audioSystem) {
    return SetEmbeddedAudioInput(input, audioSystem);
}

// Stores the low two bits of the input: bit 0 in register bit 16 and bit 1 in register bit 23. The
// upper half of the range is not stored, because GetEmbeddedAudioInput derives it from the audio
// system number. Input 6 gives pattern 2, so bit 16 becomes 0 and bit 23 becomes 1; on system 5
// with more than two video inputs it reads back as 2 + 4 = 6.
bool CVRDCard::SetEmbeddedAudioInput(uint32_t input, uint32_t audioSystem) {
    if (input > 7) return false;
    const uint32_t pattern = input & 3;
    bool ok = WriteField(kSourceSelectBit(16), audioSystem, pattern & 1);
    if (GetNumVideoInputs(m_deviceID) > 2 || input > 3)
        return WriteField(kSourceSelectBit(23), audioSystem, (pattern >> 1) & 1);
    return ok;
}

bool CVRDCard::GetEmbeddedAudioInputChecked(uint32_t* input, uint32_t audioSystem) {
    return input && GetEmbeddedAudioInput(*input, audioSystem);
}

bool CVRDCard::GetEmbeddedAudioInput(uint32_t& input, uint32_t audioSystem) {
    uint32_t bit16 = 0, bit23 = 0;
    // With two video inputs or fewer, bit 16 alone identifies the input, so bit 23 is ignored and
    // no offset is added for the higher audio systems.
    if (GetNumVideoInputs(m_deviceID) <= 2) {
        if (!ReadField(kSourceSelectBit(16), audioSystem, bit16)) return false;
        input = bit16;
        return true;
    }
    if (!ReadField(kSourceSelectBit(16), audioSystem, bit16) || !ReadField(kSourceSelectBit(23), audioSystem, bit23))
        return false;
    input = bit16 | (bit23 << 1);
    if (audioSystem >= 4) input += 4;
    return true;
}

// ---- Monitor, global flags, non-PCM ----------------------------------------------

bool CVRDCard::SetAudioMonitorOutput(VRDAudioMonitorSelect pair, uint32_t audioSystem) {
    // The six-bit field holds the channel pair in its low four bits and the two-bit audio system
    // code above them. A pair value over 15 would spill into the system code, as nothing here
    // masks it.
    uint32_t value = static_cast<uint32_t>(pair) |
                     (static_cast<uint32_t>(AudioSystemToCode(static_cast<int32_t>(audioSystem))) << 4);
    return WriteRegister(kOutputSourceMap, value, 0x3F0000, 16);
}

bool CVRDCard::GetAudioMonitorOutputChecked(VRDAudioMonitorSelect* pair, uint32_t* audioSystem) {
    // Locals are passed down so that either pointer may be null. When the read fails, the non-null
    // outputs receive the invalid pair and system 0.
    VRDAudioMonitorSelect p = VRD_AUDIO_MONITOR_INVALID;
    uint32_t a = 0;
    bool ok = GetAudioMonitorOutput(p, a);
    if (pair) *pair = p;
    if (audioSystem) *audioSystem = a;
    return ok;
}

bool CVRDCard::GetAudioMonitorOutput(VRDAudioMonitorSelect& pair, uint32_t& audioSystem) {
    uint32_t v = 0;
    if (!ReadRegister(kOutputSourceMap, v, 0x3F0000, 16)) return false;
    pair = static_cast<VRDAudioMonitorSelect>(v & 0xF);
    // The setter and this getter apply the same AudioSystemToCode mapping, so a round trip relies
    // on that mapping undoing itself.
    audioSystem = static_cast<uint32_t>(AudioSystemToCode(static_cast<int32_t>(v >> 4)));
    return true;
}

bool CVRDCard::GetGlobalControl2AudioFlagChecked(uint32_t audioSystem, bool* flag) {
    return flag && GetGlobalControl2AudioFlag(audioSystem, *flag);
}

bool CVRDCard::GetGlobalControl2AudioFlag(uint32_t audioSystem, bool& flag) {
    flag = false;
    if (audioSystem > 7) return false;
    uint32_t bit = 0;
    // Audio systems 0 to 7 own bits 4 to 11 of this register, so system 3 is tested at bit 7.
    bool ok = ReadRegister(vrdreg::kGlobalControl2, bit, 1u << (4 + audioSystem), 4 + audioSystem);
    flag = ok && bit != 0;
    return ok;
}

// Each audio system has one byte of flags with one bit per channel pair, four systems to a
// register. System 6, pair 3 lands in register 497 at bit 8 * 2 + 3 = 19. GetAudioPCMControl
// repeats this arithmetic and must stay in step.
bool CVRDCard::SetAudioPCMControl(uint32_t audioSystem, uint32_t pair, bool nonPCM) {
    if (!DeviceHasFeatureFlag400(m_deviceID) || audioSystem > 7 || pair > 7) return false;
    const uint32_t reg = audioSystem < 4 ? 496 : 497;
    const uint32_t bit = 8 * (audioSystem & 3) + pair;
    return WriteRegister(reg, nonPCM ? 1 : 0, 1u << bit, bit);
}

bool CVRDCard::GetAudioPCMControl(uint32_t audioSystem, uint32_t pair, bool& nonPCM) {
    if (!DeviceHasFeatureFlag400(m_deviceID) || audioSystem > 7 || pair > 7) return false;
    const uint32_t reg = audioSystem < 4 ? 496 : 497;
    const uint32_t bit = 8 * (audioSystem & 3) + pair;
    uint32_t v = 0;
    if (!ReadRegister(reg, v, 1u << bit, bit)) return false;
    nonPCM = v != 0;
    return true;
}

// ---- Sources ---------------------------------------------------------------------

bool CVRDCard::SetAudioSourceFromInput(uint32_t audioSystem, VRDInputSource source) {
    VRDAudioSource audio = source == VRD_INPUTSOURCE_HDMI     ? VRD_AUDIO_HDMI
                           : source == VRD_INPUTSOURCE_ANALOG ? VRD_AUDIO_ANALOG
                                                              : VRD_AUDIO_EMBEDDED;
    bool ok = SetAudioSource(audioSystem, audio);
    // Any source that is neither HDMI nor analog falls back to embedded audio, including values
    // outside 0 to 25. For those the embedded input and clock keep their settings, since
    // InputSourceToChannel is called for in-range SDI sources alone.
    const bool sdi = source >= 0 && source < 26 && audio == VRD_AUDIO_EMBEDDED;
    if (!sdi || !ok) return ok;
    if (!SetEmbeddedAudioInput(static_cast<uint32_t>(InputSourceToChannel(source)), audioSystem)) return false;
    return SetEmbeddedAudioClock(VRD_EMBEDDED_AUDIO_CLOCK_VIDEO_INPUT, audioSystem);
}

bool CVRDCard::SetAudioSource(uint32_t audioSystem, VRDAudioSource source) {
    // The range check on source guards the lookup in kSourceCodes, which has four entries indexed
    // directly by the enum value.
    if (audioSystem >= GetNumAudioSystems(m_deviceID) || source < 0 || source > 3) return false;
    return WriteField(kSourceCode, audioSystem, kSourceCodes[source]);
}

// The input number matters for embedded audio alone; with another source it is ignored and neither
// the embedded input nor the clock is touched.
bool CVRDCard::SetAudioSourceWithInput(uint32_t audioSystem, VRDAudioSource source, uint32_t input) {
    bool ok = SetAudioSource(audioSystem, source);
    if (ok && source == VRD_AUDIO_EMBEDDED && SetEmbeddedAudioInput(input, audioSystem))
        return SetEmbeddedAudioClock(VRD_EMBEDDED_AUDIO_CLOCK_VIDEO_INPUT, audioSystem);
    return ok;
}

bool CVRDCard::GetAudioSourceChecked(uint32_t audioSystem, VRDAudioSource* source) {
    return source && GetAudioSource(audioSystem, *source);
}

bool CVRDCard::GetAudioSource(uint32_t audioSystem, VRDAudioSource& source) {
    source = VRD_AUDIO_SOURCE_NONE;
    if (audioSystem >= GetNumAudioSystems(m_deviceID)) return false;
    uint32_t code = 0;
    if (!ReadField(kSourceCode, audioSystem, code)) return false;
    return SourceFromCode(code, source);
}

bool CVRDCard::GetAudioSourceWithInput(uint32_t audioSystem, VRDAudioSource& source, uint32_t& input) {
    source = VRD_AUDIO_SOURCE_NONE;
    // Valid inputs run from 0 to 7, so 8 means that no embedded input applies. It stays in place
    // for sources such as AES or HDMI even though the call succeeds.
    input = 8;
    if (!GetAudioSource(audioSystem, source)) return false;
    if (source == VRD_AUDIO_EMBEDDED) GetEmbeddedAudioInput(input, audioSystem);
    return true;
}

// ---- SDI output audio system ---------------------------------------------------------

bool CVRDCard::SDIOutAudioSystemCheck(uint32_t channel) {
    // Channels count from 0 here. Channel 4, the fifth output, is also accepted on devices with
    // fewer frame stores when they have widget 60.
    if (channel > 7) return false;
    return channel < GetNumFrameStores(m_deviceID) ||
           (channel == 4 && DeviceCanDoWidget(m_deviceID, static_cast<VRDWidgetID>(60)));
}

// The three bits of an audio system number are scattered over the channel's SDI output register,
// so the caller supplies their positions. System 6 is binary 110, which writes 1 to the high bit,
// 1 to the middle bit and 0 to the low bit.
bool CVRDCard::SetSDIOutBits(uint32_t channel, uint32_t audioSystem, uint32_t bitHigh, uint32_t bitMid,
                             uint32_t bitLow) {
    if (!SDIOutAudioSystemCheck(channel) || audioSystem >= GetNumAudioSystems(m_deviceID)) return false;
    if (!WriteField(kSDIOutBit(bitHigh), channel, (audioSystem >> 2) & 1)) return false;
    if (!WriteField(kSDIOutBit(bitMid), channel, (audioSystem >> 1) & 1)) return false;
    return WriteField(kSDIOutBit(bitLow), channel, audioSystem & 1);
}

bool CVRDCard::GetSDIOutBits(uint32_t channel, uint32_t& audioSystem, uint32_t bitHigh, uint32_t bitMid,
                             uint32_t bitLow) {
    // Three bits cannot encode 8, so this value tells the caller that no audio system was read. It
    // remains when the channel check or any of the three reads fails.
    audioSystem = 8;
    if (!SDIOutAudioSystemCheck(channel)) return false;
    uint32_t high = 0, mid = 0, low = 0;
    if (!ReadField(kSDIOutBit(bitHigh), channel, high)) return false;
    if (!ReadField(kSDIOutBit(bitMid), channel, mid)) return false;
    if (!ReadField(kSDIOutBit(bitLow), channel, low)) return false;
    audioSystem = low + 2 * mid + 4 * high;
    return true;
}

// Getter and setter must name the same bits in the same order, high to low. The DS2 pair uses 19,
// 29 and 31, each one above its counterpart here, so both settings share a register without
// overlapping.
bool CVRDCard::SetSDIOutputAudioSystem(uint32_t channel, uint32_t audioSystem) {
    return SetSDIOutBits(channel, audioSystem, 18, 28, 30);
}

bool CVRDCard::GetSDIOutputAudioSystem(uint32_t channel, uint32_t& audioSystem) {
    return GetSDIOutBits(channel, audioSystem, 18, 28, 30);
}

// Takes the audio system first and the channel second, the reverse of the method it calls. Both
// are plain uint32_t values, so the compiler will not notice a swap.
bool CVRDCard::SetSDIOutAudioSource(uint32_t audioSystem, uint32_t channel) {
    return SetSDIOutputAudioSystem(channel, audioSystem);
}

bool CVRDCard::GetSDIOutAudioSource(uint32_t& audioSystem, uint32_t channel) {
    uint32_t value = 8;
    bool ok = GetSDIOutputAudioSystem(channel, value);
    audioSystem = value;
    return ok;
}

bool CVRDCard::SetSDIOutputDS2AudioSystem(uint32_t channel, uint32_t audioSystem) {
    return SetSDIOutBits(channel, audioSystem, 19, 29, 31);
}

bool CVRDCard::GetSDIOutputDS2AudioSystem(uint32_t channel, uint32_t& audioSystem) {
    return GetSDIOutBits(channel, audioSystem, 19, 29, 31);
}

bool CVRDCard::SetSDIOutDS2AudioSource(uint32_t audioSystem, uint32_t channel) {
    return SetSDIOutputDS2AudioSystem(channel, audioSystem);
}

bool CVRDCard::GetSDIOutDS2AudioSource(uint32_t& audioSystem, uint32_t channel) {
    uint32_t value = 8;
    bool ok = GetSDIOutputDS2AudioSystem(channel, value);
    audioSystem = value;
    return ok;
}

// The generated names count outputs from 1 while the methods they call count channels from 0,
// hence n - 1: SetSDIOut5AudioSource works on channel 4.
#define VRD_SDIOUT_AUDIO(n)                                                                                    \
    bool CVRDCard::SetSDIOut##n##AudioSource(uint32_t a) { return SetSDIOutAudioSource(a, n - 1); }          \
    bool CVRDCard::GetSDIOut##n##AudioSource(uint32_t& a) { return GetSDIOutAudioSource(a, n - 1); }         \
    bool CVRDCard::SetSDIOut##n##DS2AudioSource(uint32_t a) { return SetSDIOutDS2AudioSource(a, n - 1); }    \
    bool CVRDCard::GetSDIOut##n##DS2AudioSource(uint32_t& a) { return GetSDIOutDS2AudioSource(a, n - 1); }
VRD_SDIOUT_AUDIO(1)
VRD_SDIOUT_AUDIO(2)
VRD_SDIOUT_AUDIO(3)
VRD_SDIOUT_AUDIO(4)
VRD_SDIOUT_AUDIO(5)
VRD_SDIOUT_AUDIO(6)
VRD_SDIOUT_AUDIO(7)
VRD_SDIOUT_AUDIO(8)
#undef VRD_SDIOUT_AUDIO

// ---- HDMI audio routing ------------------------------------------------------------------

bool CVRDCard::SetHDMIOutAudioSource(uint32_t source, uint32_t audioSystem) {
    if (source > 7) return false;
    return WriteRegister(kOutputSourceMap, source | (audioSystem << 4), 0xFF000000, 24);
}

bool CVRDCard::GetHDMIOutAudioSource(uint32_t& source, uint32_t& audioSystem) {
    uint32_t v = 0;
    if (!ReadRegister(kOutputSourceMap, v, 0xFF000000, 24)) return false;
    source = v & 7;
    audioSystem = static_cast<uint32_t>(AudioSystemToCode(static_cast<int32_t>(v >> 4)));
    return true;
}

bool CVRDCard::GetHDMIOutAudioSourceChecked(uint32_t* source, uint32_t* audioSystem) {
    uint32_t s = 0, a = 0;
    bool ok = GetHDMIOutAudioSource(s, a);
    if (source) *source = s;
    if (audioSystem) *audioSystem = a;
    return ok;
}

// Returns the bits above the source as they are stored, where GetHDMIOutAudioSource first passes
// them through AudioSystemToCode.
bool CVRDCard::GetHDMIOutAudioSourceRaw(uint32_t& source, uint32_t& value) {
    uint32_t v = 0;
    if (!ReadRegister(kOutputSourceMap, v, 0xFF000000, 24)) return false;
    source = v & 7;
    value = v >> 4;
    return true;
}

bool CVRDCard::SetHDMIOutAudioPair(uint32_t pair, uint32_t audioSystem) {
    if (pair > 1) return false;
    // Pairs are numbered across audio systems, four to a system, and two neighbours fill the two
    // halves of the byte with the lower one in the low half. For system 1, pair 0 gives 0x54 and
    // pair 1 gives 0x76. The four-bit halves have room for systems 0 to 3.
    const uint32_t b = 4 * audioSystem;
    const uint32_t value = pair == 0 ? (((b + 1) << 4) | b) : (((b + 3) << 4) | (b + 2));
    return WriteRegister(kOutputSourceMap, value, 0xFF000000, 24);
}

bool CVRDCard::GetHDMIOutAudioPair(uint32_t& pair, uint32_t& audioSystem) {
    uint32_t v = 0;
    if (!ReadRegister(kOutputSourceMap, v, 0xFF000000, 24)) return false;
    // The low half holds 4 * system for pair 0 and 4 * system + 2 for pair 1, so its bottom two
    // bits tell the pairs apart and the next two give the system. From 0x76 the bottom bits are 2,
    // meaning pair 1, and the next two are 1.
    pair = (v & 3) ? 1 : 0;
    audioSystem = static_cast<uint32_t>(AudioSystemToCode(static_cast<int32_t>((v >> 2) & 3)));
    return true;
}

bool CVRDCard::GetHDMIOutAudioPairChecked(uint32_t* pair, uint32_t* audioSystem) {
    uint32_t p = 0, a = 0;
    bool ok = GetHDMIOutAudioPair(p, a);
    if (pair) *pair = p;
    if (audioSystem) *audioSystem = a;
    return ok;
}

bool CVRDCard::GetHDMIOutAudioPairRaw(uint32_t& pair, uint32_t& value) {
    uint32_t v = 0;
    if (!ReadRegister(kOutputSourceMap, v, 0xFF000000, 24)) return false;
    pair = (v & 3) ? 1 : 0;
    value = (v >> 2) & 3;
    return true;
}
