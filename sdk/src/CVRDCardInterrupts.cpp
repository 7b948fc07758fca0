// Interrupt enables, event subscriptions, counters and waits of the card:
// thin forms over the driver interface's four calls, named by interrupt type.
// The channel forms map a channel to its output or input vertical type; the
// argument-free forms are generated from the type lists below.
#include "sdk/src/CVRDCard.h"

namespace {

// Vertical interrupt type of each channel; index 8 (41) stands for none.
constexpr VRDInterruptEnum kOutputType[9] = {eOutput1, eOutput2, eOutput3, eOutput4, eOutput5,
                                             eOutput6, eOutput7, eOutput8, eNumInterruptTypes};
// Laid out like kOutputType, so one channel number from 0 to 7 indexes either table. The ninth
// entry is the type count, a value ValidType refuses.
constexpr VRDInterruptEnum kInputType[9] = {eInput1, eInput2, eInput3, eInput4, eInput5,
                                            eInput6, eInput7, eInput8, eNumInterruptTypes};
// Register and bit holding the field each channel is in.
struct FieldBit {
    // bit is a position from 0 to 31, not a mask: the field waits shift the register word right by
    // it and keep the lowest bit.
    uint32_t reg, bit;
};
// Indexed by channel, in step with kOutputType. Channel 4, for example, finds its field in bit 9
// of register 265. The closing zero pair is not reached, because the waits check the channel
// first.
constexpr FieldBit kOutputField[9] = {{21, 23}, {21, 5},  {21, 3},  {21, 1}, {265, 9},
                                      {265, 7}, {265, 5}, {265, 3}, {0, 0}};
// Input 8 reads bit 3 of register 265, the same bit as output 8.
constexpr FieldBit kInputField[9] = {{21, 21},  {21, 19},  {265, 21}, {265, 19}, {265, 17},
                                     {265, 15}, {265, 13}, {265, 3},  {0, 0}};

// Used by the output, input and auxiliary vertical waits. One frame at 24 frames per second lasts
// about 41.7 ms, so a single wait can span it.
constexpr uint32_t kVerticalTimeoutMs = 50;
// Applies to the plain audio interrupt only; the two wrap interrupts use kWrapTimeoutMs.
constexpr uint32_t kAudioTimeoutMs = 80;
// Shared by the four DMA waits and WaitForChangeEvent, so a change here alters both kinds.
constexpr uint32_t kDMATimeoutMs = 100;
// The longest of the fixed limits: a caller of either audio wrap wait may be held for up to three
// seconds.
constexpr uint32_t kWrapTimeoutMs = 3000;

// Channels beyond 7 are answered false rather than indexed.
bool ValidChannel(uint32_t channel) { return channel <= 7; }
// Guards the arrays indexed directly by type, m_eventHandles and m_eventCounts. The upper bound is
// exclusive, so eNumInterruptTypes itself is refused.
bool ValidType(VRDInterruptEnum type) { return type >= 0 && type < eNumInterruptTypes; }

}  // namespace

// ---- Generic and channel forms --------------------------------------------

bool CVRDCard::EnableInterrupt(VRDInterruptEnum type) { return ConfigureInterrupt(true, type); }
// Channels count from 0 while the enumerators count from 1: channel 2 enables eOutput3.
bool CVRDCard::EnableOutputInterrupt(uint32_t channel) {
    // The order of the two operands matters: the short circuit keeps kOutputType from being
    // indexed with a channel past its end. The other channel forms rely on the same order.
    return ValidChannel(channel) && EnableInterrupt(kOutputType[channel]);
}
bool CVRDCard::EnableInputInterrupt(uint32_t channel) {
    return ValidChannel(channel) && EnableInterrupt(kInputType[channel]);
}
// The same driver call as enabling, with the flag turned. The type is passed on without ValidType,
// since no member array is indexed here.
bool CVRDCard::DisableInterrupt(VRDInterruptEnum type) { return ConfigureInterrupt(false, type); }
bool CVRDCard::DisableOutputInterrupt(uint32_t channel) {
    return ValidChannel(channel) && DisableInterrupt(kOutputType[channel]);
}
bool CVRDCard::DisableInputInterrupt(uint32_t channel) {
    return ValidChannel(channel) && DisableInterrupt(kInputType[channel]);
}

// The pointers are passed by reference but are not reseated; the words are written to the storage
// they already point at, which the caller owns.
bool CVRDCard::GetInterruptControls(uint32_t*& first, uint32_t*& second) {
    // Both pointers are checked before any read, so a null second pointer also leaves the first
    // word unwritten.
    if (!first || !second) return false;
    // A failure here returns before the second register is touched.
    if (!ReadRegister(RegVidIntControl, *first, 0xFFFFFFFFu, 0)) return false;
    // If only this read fails the method returns false although the first word has already been
    // read, so a caller should use neither word after false.
    return ReadRegister(kRegVidIntControl2, *second, 0xFFFFFFFFu, 0);
}

// The full mask and zero shift return the register word as it stands, with no field extracted.
bool CVRDCard::GetInterruptControl(uint32_t& word) { return ReadRegister(RegVidIntControl, word, 0xFFFFFFFFu, 0); }

// Each type owns one slot in m_eventHandles, and the driver call gets that slot together with the
// type.
bool CVRDCard::SubscribeEvent(VRDInterruptEnum type) {
    // ValidType has to come first, because the type is used as the array index in the last
    // argument.
    return ValidType(type) && ConfigureSubscription(true, type, m_eventHandles[type]);
}
// Shorthand for channel 0, whose type in kOutputType is eOutput1.
bool CVRDCard::SubscribeVerticalEvent() { return SubscribeEvent(eOutput1); }
bool CVRDCard::SubscribeOutputVerticalEvent(uint32_t channel) {
    return ValidChannel(channel) && SubscribeEvent(kOutputType[channel]);
}
bool CVRDCard::SubscribeInputVerticalEvent(uint32_t channel) {
    return ValidChannel(channel) && SubscribeEvent(kInputType[channel]);
}
// Passes the same m_eventHandles slot that SubscribeEvent used, so a subscription must be ended
// with the type it was made with.
bool CVRDCard::UnsubscribeEvent(VRDInterruptEnum type) {
    return ValidType(type) && ConfigureSubscription(false, type, m_eventHandles[type]);
}
bool CVRDCard::UnsubscribeVerticalEvent() { return UnsubscribeEvent(eOutput1); }
bool CVRDCard::UnsubscribeOutputVerticalEvent(uint32_t channel) {
    return ValidChannel(channel) && UnsubscribeEvent(kOutputType[channel]);
}
bool CVRDCard::UnsubscribeInputVerticalEvent(uint32_t channel) {
    return ValidChannel(channel) && UnsubscribeEvent(kInputType[channel]);
}

// Interrupt counts are asked for through getInterruptCount, whereas event counts come from
// m_eventCounts in this object; the two are separate figures. A null pointer is refused before the
// call.
bool CVRDCard::GetVerticalInterruptCount(uint32_t* count) { return count && getInterruptCount(eOutput1, count); }
// The pointer comes first and the channel second, and both are checked before the table lookup.
bool CVRDCard::GetOutputVerticalInterruptCount(uint32_t* count, uint32_t channel) {
    return count && ValidChannel(channel) && getInterruptCount(kOutputType[channel], count);
}
bool CVRDCard::GetInputVerticalInterruptCount(uint32_t* count, uint32_t channel) {
    return count && ValidChannel(channel) && getInterruptCount(kInputType[channel], count);
}

// Answers from this object's own array without calling the driver. On false the caller's variable
// keeps its old value.
bool CVRDCard::GetInterruptEventCount(VRDInterruptEnum type, uint32_t* count) {
    // One test covers both the null pointer and the array bound, so the forms that forward here
    // need not repeat either.
    if (!count || !ValidType(type)) return false;
    *count = m_eventCounts[type];
    return true;
}
// A null pointer is left to GetInterruptEventCount, which refuses it.
bool CVRDCard::GetVerticalEventCount(uint32_t* count) { return GetInterruptEventCount(eOutput1, count); }
bool CVRDCard::GetOutputVerticalEventCount(uint32_t* count, uint32_t channel) {
    // Only the channel needs checking here, since the table index is formed before
    // GetInterruptEventCount can look at anything.
    return ValidChannel(channel) && GetInterruptEventCount(kOutputType[channel], count);
}
bool CVRDCard::GetInputVerticalEventCount(uint32_t* count, uint32_t channel) {
    return ValidChannel(channel) && GetInterruptEventCount(kInputType[channel], count);
}
// Overwrites the count kept in this object, so passing 0 restarts it. The figure returned by
// getInterruptCount is not addressed here.
bool CVRDCard::SetInterruptEventCount(VRDInterruptEnum type, uint32_t count) {
    if (!ValidType(type)) return false;
    // A plain store into the slot that GetInterruptEventCount reads; no lock is taken in either
    // method.
    m_eventCounts[type] = count;
    return true;
}
// The count comes before the channel. Both are uint32_t, so swapped arguments compile without
// complaint and would set the wrong channel or be refused.
bool CVRDCard::SetOutputVerticalEventCount(uint32_t count, uint32_t channel) {
    return ValidChannel(channel) && SetInterruptEventCount(kOutputType[channel], count);
}
bool CVRDCard::SetInputVerticalEventCount(uint32_t count, uint32_t channel) {
    return ValidChannel(channel) && SetInterruptEventCount(kInputType[channel], count);
}

// False covers both a channel above 7 and a wait that did not succeed, and the caller cannot tell
// them apart.
bool CVRDCard::WaitForOutputVerticalInterrupt(uint32_t channel) {
    return ValidChannel(channel) && WaitForInterrupt(kOutputType[channel], kVerticalTimeoutMs);
}
// Uses the same 50 ms limit as the output wait, with the type taken from kInputType.
bool CVRDCard::WaitForInputVerticalInterrupt(uint32_t channel) {
    return ValidChannel(channel) && WaitForInterrupt(kInputType[channel], kVerticalTimeoutMs);
}

// At most two waits: the second only when the first left the channel in the
// other field. A failed register read counts as field 0.
bool CVRDCard::WaitForOutputFieldID(uint32_t field, uint32_t channel) {
    // Needed although the wait repeats the check: kOutputField is indexed directly further down.
    if (!ValidChannel(channel)) return false;
    // The outcome is kept until the field is known, because it is the return value when no second
    // wait is needed.
    bool result = WaitForOutputVerticalInterrupt(channel);
    uint32_t word = 0;
    // The whole word is read and the bit is picked out below, so the register and the bit position
    // must come from the same table entry.
    ReadRegister(kOutputField[channel].reg, word, 0xFFFFFFFFu, 0);
    // For channel 2 the table gives register 21, bit 3: a word of 8 yields 1, which matches field
    // 1 and returns the first outcome. The left side is 0 or 1, so any other field value never
    // matches and leads to the second wait.
    if (((word >> kOutputField[channel].bit) & 1u) == field) return result;
    // The field is not read again afterwards. True therefore means that the second interrupt
    // arrived, not that the field was confirmed, and the first outcome is dropped.
    return WaitForOutputVerticalInterrupt(channel);
}
// Follows the same steps as WaitForOutputFieldID with the input tables; a change to one usually
// belongs in the other.
bool CVRDCard::WaitForInputFieldID(uint32_t field, uint32_t channel) {
    // Protects the direct index into kInputField below.
    if (!ValidChannel(channel)) return false;
    bool result = WaitForInputVerticalInterrupt(channel);
    uint32_t word = 0;
    ReadRegister(kInputField[channel].reg, word, 0xFFFFFFFFu, 0);
    // Channel 2 reads register 265, bit 21, so a word of 0x200000 yields field 1.
    if (((word >> kInputField[channel].bit) & 1u) == field) return result;
    // At most two limits of 50 ms are spent here, so a caller can be held for about 100 ms in all.
    return WaitForInputVerticalInterrupt(channel);
}

// ---- Argument-free forms --------------------------------------------------

#define VRD_CHANNEL_FORMS(n)                                                                             \
    bool CVRDCard::EnableOutput##n##Interrupt() { return EnableOutputInterrupt(n - 1); }                 \
    bool CVRDCard::EnableInput##n##Interrupt() { return EnableInputInterrupt(n - 1); }                   \
    bool CVRDCard::DisableOutput##n##Interrupt() { return DisableOutputInterrupt(n - 1); }               \
    bool CVRDCard::DisableInput##n##Interrupt() { return DisableInputInterrupt(n - 1); }                 \
    bool CVRDCard::SubscribeInput##n##VerticalEvent() { return SubscribeEvent(kInputType[n - 1]); }      \
    bool CVRDCard::UnsubscribeInput##n##VerticalEvent() { return UnsubscribeEvent(kInputType[n - 1]); }  \
    bool CVRDCard::GetInput##n##VerticalInterruptCount(uint32_t* count) {                                \
        return count && GetInputVerticalInterruptCount(count, n - 1);                                    \
    }                                                                                                    \
    bool CVRDCard::GetInput##n##VerticalEventCount(uint32_t* count) {                                    \
        return count && GetInputVerticalEventCount(count, n - 1);                                        \
    }                                                                                                    \
    bool CVRDCard::SetInput##n##VerticalEventCount(uint32_t count) {                                     \
        return SetInputVerticalEventCount(count, n - 1);                                                 \
    }                                                                                                    \
    bool CVRDCard::WaitForOutput##n##VerticalInterrupt() { return WaitForOutputVerticalInterrupt(n - 1); } \
    bool CVRDCard::WaitForInput##n##VerticalInterrupt() { return WaitForInputVerticalInterrupt(n - 1); } \
    bool CVRDCard::WaitForOutput##n##FieldID(uint32_t field) { return WaitForOutputFieldID(field, n - 1); } \
    bool CVRDCard::WaitForInput##n##FieldID(uint32_t field) { return WaitForInputFieldID(field, n - 1); }
// The argument is pasted into the method names and also reduced by one for the channel, so it must
// be a bare digit: 1 gives EnableOutput1Interrupt acting on channel 0. Each generated name must be
// declared in the class as well, or the definition does not compile.
VRD_CHANNEL_FORMS(1)
VRD_CHANNEL_FORMS(2)
VRD_CHANNEL_FORMS(3)
VRD_CHANNEL_FORMS(4)
VRD_CHANNEL_FORMS(5)
VRD_CHANNEL_FORMS(6)
VRD_CHANNEL_FORMS(7)
VRD_CHANNEL_FORMS(8)
#undef VRD_CHANNEL_FORMS

// Output 1 has its own names (SubscribeVerticalEvent, GetVerticalInterruptCount ...).
#define VRD_OUTPUT_FORMS(n)                                                                              \
    bool CVRDCard::SubscribeOutput##n##VerticalEvent() { return SubscribeEvent(kOutputType[n - 1]); }    \
    bool CVRDCard::UnsubscribeOutput##n##VerticalEvent() { return UnsubscribeEvent(kOutputType[n - 1]); } \
    bool CVRDCard::GetOutput##n##VerticalInterruptCount(uint32_t* count) {                               \
        return count && GetOutputVerticalInterruptCount(count, n - 1);                                   \
    }                                                                                                    \
    bool CVRDCard::GetOutput##n##VerticalEventCount(uint32_t* count) {                                   \
        return count && GetOutputVerticalEventCount(count, n - 1);                                       \
    }                                                                                                    \
    bool CVRDCard::SetOutput##n##VerticalEventCount(uint32_t count) {                                    \
        return SetOutputVerticalEventCount(count, n - 1);                                                \
    }
VRD_OUTPUT_FORMS(2)
VRD_OUTPUT_FORMS(3)
VRD_OUTPUT_FORMS(4)
VRD_OUTPUT_FORMS(5)
VRD_OUTPUT_FORMS(6)
VRD_OUTPUT_FORMS(7)
VRD_OUTPUT_FORMS(8)
#undef VRD_OUTPUT_FORMS

bool CVRDCard::WaitForVerticalInterrupt() { return WaitForOutputVerticalInterrupt(0); }
// Works on output channel 0 and inherits the two-wait behaviour of WaitForOutputFieldID.
bool CVRDCard::WaitForFieldID(uint32_t field) { return WaitForOutputFieldID(field, 0); }

// Types with enable and disable forms.
#define VRD_ENABLE_FORMS(Name, type)                                         \
    bool CVRDCard::Enable##Name##Interrupt() { return EnableInterrupt(type); } \
    bool CVRDCard::Disable##Name##Interrupt() { return DisableInterrupt(type); }
// UartTx and Uart1Tx expand to the same type, as do UartRx and Uart1Rx. Disabling under one name
// therefore also turns off what was enabled under the other.
VRD_ENABLE_FORMS(Audio, eAudio)
VRD_ENABLE_FORMS(AudioInWrap, eAudioInWrap)
VRD_ENABLE_FORMS(AudioOutWrap, eAudioOutWrap)
VRD_ENABLE_FORMS(UartTx, eUart1Tx)
VRD_ENABLE_FORMS(Uart1Tx, eUart1Tx)
VRD_ENABLE_FORMS(UartRx, eUart1Rx)
VRD_ENABLE_FORMS(Uart1Rx, eUart1Rx)
VRD_ENABLE_FORMS(HDMIHotplug, eHDMIRxV2HotplugDetect)
VRD_ENABLE_FORMS(AuxVertical, eAuxVerticalInterrupt)
#undef VRD_ENABLE_FORMS

// Types with subscription forms.
#define VRD_SUBSCRIBE_FORMS(Name, type)                                        \
    bool CVRDCard::Subscribe##Name##Event() { return SubscribeEvent(type); }   \
    bool CVRDCard::Unsubscribe##Name##Event() { return UnsubscribeEvent(type); }
VRD_SUBSCRIBE_FORMS(Audio, eAudio)
VRD_SUBSCRIBE_FORMS(AudioInWrap, eAudioInWrap)
VRD_SUBSCRIBE_FORMS(AudioOutWrap, eAudioOutWrap)
VRD_SUBSCRIBE_FORMS(Uart1Tx, eUart1Tx)
VRD_SUBSCRIBE_FORMS(Uart1Rx, eUart1Rx)
VRD_SUBSCRIBE_FORMS(Uart2Tx, eUart2Tx)
VRD_SUBSCRIBE_FORMS(Uart2Rx, eUart2Rx)
VRD_SUBSCRIBE_FORMS(HDMIHotplug, eHDMIRxV2HotplugDetect)
VRD_SUBSCRIBE_FORMS(AuxVertical, eAuxVerticalInterrupt)
VRD_SUBSCRIBE_FORMS(DMA1, eDMA1)
VRD_SUBSCRIBE_FORMS(DMA2, eDMA2)
VRD_SUBSCRIBE_FORMS(DMA3, eDMA3)
VRD_SUBSCRIBE_FORMS(DMA4, eDMA4)
VRD_SUBSCRIBE_FORMS(Change, eChangeEvent)
#undef VRD_SUBSCRIBE_FORMS

// Types with counter forms; the getters refuse a null pointer.
#define VRD_COUNT_FORMS(Name, type)                                                                       \
    bool CVRDCard::Get##Name##InterruptCount(uint32_t* count) { return count && getInterruptCount(type, count); } \
    bool CVRDCard::Get##Name##EventCount(uint32_t* count) { return count && GetInterruptEventCount(type, count); } \
    bool CVRDCard::Set##Name##EventCount(uint32_t count) { return SetInterruptEventCount(type, count); }
VRD_COUNT_FORMS(Audio, eAudio)
VRD_COUNT_FORMS(AudioInWrap, eAudioInWrap)
VRD_COUNT_FORMS(AudioOutWrap, eAudioOutWrap)
VRD_COUNT_FORMS(AuxVertical, eAuxVerticalInterrupt)
#undef VRD_COUNT_FORMS

// Waits with a fixed time-out.
bool CVRDCard::WaitForAudioInterrupt() { return WaitForInterrupt(eAudio, kAudioTimeoutMs); }
// Waits under the three-second limit, not the 80 ms one of WaitForAudioInterrupt.
bool CVRDCard::WaitForAudioInWrapInterrupt() { return WaitForInterrupt(eAudioInWrap, kWrapTimeoutMs); }
bool CVRDCard::WaitForAudioOutWrapInterrupt() { return WaitForInterrupt(eAudioOutWrap, kWrapTimeoutMs); }
// Takes the vertical limit, like the channel waits.
bool CVRDCard::WaitForAuxVerticalInterrupt() { return WaitForInterrupt(eAuxVerticalInterrupt, kVerticalTimeoutMs); }
// Each DMA engine has its own interrupt type, so a wait on one is not satisfied by naming another.
bool CVRDCard::WaitForDMA1Interrupt() { return WaitForInterrupt(eDMA1, kDMATimeoutMs); }
bool CVRDCard::WaitForDMA2Interrupt() { return WaitForInterrupt(eDMA2, kDMATimeoutMs); }
bool CVRDCard::WaitForDMA3Interrupt() { return WaitForInterrupt(eDMA3, kDMATimeoutMs); }
bool CVRDCard::WaitForDMA4Interrupt() { return WaitForInterrupt(eDMA4, kDMATimeoutMs); }
// Borrows the DMA limit of 100 ms; there is no separate constant for change events.
bool CVRDCard::WaitForChangeEvent() { return WaitForInterrupt(eChangeEvent, kDMATimeoutMs); }

// Waits with the caller's time-out.
#define VRD_TIMED_WAIT(Name, type) \
    bool CVRDCard::WaitFor##Name##Interrupt(uint32_t timeoutMs) { return WaitForInterrupt(type, timeoutMs); }
// The time-out goes to WaitForInterrupt unchanged, so the meaning of 0 or of a very large value is
// settled there.
VRD_TIMED_WAIT(Uart1Tx, eUart1Tx)
VRD_TIMED_WAIT(Uart2Tx, eUart2Tx)
VRD_TIMED_WAIT(Uart1Rx, eUart1Rx)
VRD_TIMED_WAIT(Uart2Rx, eUart2Rx)
VRD_TIMED_WAIT(HDMIHotplug, eHDMIRxV2HotplugDetect)
VRD_TIMED_WAIT(PushButtonChange, ePushButtonChange)
VRD_TIMED_WAIT(LowPower, eLowPower)
VRD_TIMED_WAIT(DisplayFIFO, eDisplayFIFO)
VRD_TIMED_WAIT(SATAChange, eSATAChange)
VRD_TIMED_WAIT(Temp1High, eTemp1High)
VRD_TIMED_WAIT(Temp2High, eTemp2High)
VRD_TIMED_WAIT(PowerButtonChange, ePowerButtonChange)
#undef VRD_TIMED_WAIT
