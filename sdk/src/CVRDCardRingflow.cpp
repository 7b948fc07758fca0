// Ringflow transfers of the card: the command record for each operation by
// circulation code and by channel, status and frame stamps in the old and the
// tagged forms, the search for free frame buffers, and the batched register
// read and write that share the message mechanism.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sdk/include/VRDRegisterReadMsg.h"
#include "sdk/include/VRDRegisterWriteMsg.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/VRDChannelCodes.h"

namespace {

// The order in which the free-frame search asks the rings for their frames.
constexpr uint32_t kSearchOrder[16] = {0, 1, 6, 7, 10, 11, 12, 13, 2, 3, 8, 9, 14, 15, 16, 17};

VRDRingflowCommand MakeCommand(uint32_t command, uint32_t code) {
    VRDRingflowCommand c;
    // Clearing the whole record matters: each operation below fills in just the values, options
    // and pointers it uses, and the driver must see zero or null in the rest.
    std::memset(&c, 0, sizeof(c));
    c.command = command;
    c.circulationCode = code;
    return c;
}

// Codes the tagged messages serve: 0-3 and 6-17.
bool IsMessageCode(uint32_t code) { return code <= 3 || (code >= 6 && code <= 17); }

// Channel of a circulation code.
uint32_t ChannelOfCode(uint32_t code) {
    // A channel owns two codes, one for input and one for output, and either leads back to it. The
    // result 8, one past the last channel, means no channel has the code.
    for (int32_t c = 0; c < 8; ++c)
        if (static_cast<uint32_t>(ChannelToInputCirculationCode(VRDChannel(c))) == code ||
            static_cast<uint32_t>(ChannelToOutputCirculationCode(VRDChannel(c))) == code)
            return static_cast<uint32_t>(c);
    return 8;
}

uint32_t Word(const uint8_t* p, uint32_t index) {
    uint32_t v;
    // Copying the bytes allows any alignment of the record, where reading through a cast pointer
    // would not.
    std::memcpy(&v, p + 4 * index, 4);
    return v;
}
uint64_t Word64(const uint8_t* p, uint32_t index) {
    // The low half comes first: words 2 and 1 in that order give 0x100000002.
    return static_cast<uint64_t>(Word(p, index)) | (static_cast<uint64_t>(Word(p, index + 1)) << 32);
}

// The descriptor's fourth word, when set, may not exceed its third.
bool DescriptorAcceptable(const void* descriptor) {
    // A null descriptor passes this test and is handed on; it is only the contents that are
    // checked. With a third word of 4, a fourth word of 0 to 4 is accepted and 5 is refused.
    if (!descriptor) return true;
    const uint8_t* d = static_cast<const uint8_t*>(descriptor);
    const uint32_t third = Word(d, 2), fourth = Word(d, 3);
    return fourth == 0 || fourth <= third;
}

}  // namespace

uint32_t CVRDCard::ChannelCirculationCode(uint32_t channel) {
    if (!IsOpen() || channel > 7) return VRD_CIRCULATION_CODE_NONE;
    uint32_t mode = 0;
    // The code is looked up from the channel's mode at every call, with 1 meaning input. Changing
    // the mode between starting and stopping a ring therefore sends the stop to the channel's
    // other code.
    GetMode(channel, mode);
    return static_cast<uint32_t>(mode == 1 ? ChannelToInputCirculationCode(VRDChannel(channel))
                                           : ChannelToOutputCirculationCode(VRDChannel(channel)));
}

// ---- By circulation code --------------------------------------------------

bool CVRDCard::RingflowInitCode(uint32_t code, uint32_t startFrame, int32_t endFrame, uint32_t channels,
                                uint32_t audioSystem, uint8_t o0, uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4,
                                uint8_t o5, uint8_t o6, uint8_t o7) {
    VRDRingflowCommand c = MakeCommand(0, code);
    c.value1 = startFrame;
    // A negative end frame is replaced by 10. The end is the last frame of the ring, not the one
    // after it.
    c.value2 = endFrame < 0 ? 10u : static_cast<uint32_t>(endFrame);
    c.value3 = audioSystem;
    c.value4 = channels;
    const uint8_t options[8] = {o0, o1, o2, o3, o4, o5, o6, o7};
    std::memcpy(c.options, options, 8);
    return Ringflow(&c);
}

bool CVRDCard::RingflowInitCodeWithAudioFlag(uint32_t code, uint32_t startFrame, int32_t endFrame, uint8_t o0,
                                             uint8_t o1, uint8_t o2, uint8_t o3, uint8_t o4, uint8_t o5, uint8_t o6,
                                             uint8_t o7, bool audio) {
    // The flag travels in the audio system value as 1 or 0, and the channel count is fixed at 1.
    return RingflowInitCode(code, startFrame, endFrame, 1, audio ? 1 : 0, o0, o1, o2, o3, o4, o5, o6, o7);
}

bool CVRDCard::RingflowStartCode(uint32_t code, uint64_t startTime) {
    // Command 10 starts at a given time and command 1 at once, so a start time of 0 can't be used
    // as a real time. The time is split with its high half in value1 and its low half in value2.
    VRDRingflowCommand c = MakeCommand(startTime != 0 ? 10 : 1, code);
    c.value1 = static_cast<uint32_t>(startTime >> 32);
    c.value2 = static_cast<uint32_t>(startTime & 0xFFFFFFFFu);
    return Ringflow(&c);
}

bool CVRDCard::RingflowStartCodeEntry(uint32_t code, uint64_t startTime) { return RingflowStartCode(code, startTime); }

bool CVRDCard::RingflowStopCode(uint32_t code) {
    VRDRingflowCommand c = MakeCommand(2, code);
    if (!Ringflow(&c)) return false;
    // The ring stops at a frame boundary: wait for the next field 0 and make
    // sure it did, aborting it otherwise.
    const uint32_t channel = ChannelOfCode(code);
    // The wait has to match the direction of the ring, because input and output have separate
    // field interrupts. Its result is kept rather than returned at once, so that the state is
    // checked even if the wait fails.
    const bool waited = IsInputCirculationCode(static_cast<int32_t>(code)) ? WaitForInputFieldID(0, channel)
                                                                           : WaitForOutputFieldID(0, channel);
    uint8_t status[80] = {};
    RingflowGetStatusCode(code, status);
    // Word 1 of the status is the state, where 0 means stopped. For a ring that is still running,
    // the result of the abort becomes the result of the stop.
    if (Word(status, 1) != 0) return RingflowAbortCode(code);
    return waited;
}

bool CVRDCard::RingflowAbortCode(uint32_t code) {
    VRDRingflowCommand c = MakeCommand(9, code);
    return Ringflow(&c);
}

bool CVRDCard::RingflowPauseCode(uint32_t code, bool pause) {
    VRDRingflowCommand c = MakeCommand(3, code);
    // Pause and resume are the same command; the first option byte tells them apart, 1 for pause
    // and 0 for resume.
    c.options[0] = pause ? 1 : 0;
    return Ringflow(&c);
}

bool CVRDCard::RingflowGetStatusCode(uint32_t code, void* status) {
    if (!status) return false;
    // The code goes in the first word of the caller's buffer as well as in the command. The buffer
    // has to hold the whole old status record, for which the callers here set aside 80 bytes.
    std::memcpy(status, &code, 4);
    VRDRingflowCommand c = MakeCommand(4, code);
    c.a = status;
    return Ringflow(&c);
}

bool CVRDCard::RingflowGetFrameStampCode(uint32_t code, uint32_t frame, void* stamp) {
    if (!stamp) return false;
    std::memcpy(stamp, &code, 4);
    // Byte 16 is word 4 of the record, the one RingflowGetFrameStamp later reads as the requested
    // frame. The frame is sent in value1 too.
    std::memcpy(static_cast<uint8_t*>(stamp) + 16, &frame, 4);
    VRDRingflowCommand c = MakeCommand(5, code);
    c.value1 = frame;
    c.a = stamp;
    return Ringflow(&c);
}

bool CVRDCard::RingflowGetFrameStampCode13(uint32_t code, uint32_t frame, void* stamp, void* extension) {
    if (!stamp) return false;
    std::memcpy(stamp, &code, 4);
    std::memcpy(static_cast<uint8_t*>(stamp) + 16, &frame, 4);
    // Same request as command 5, with an extension in the second pointer slot.
    VRDRingflowCommand c = MakeCommand(13, code);
    c.value1 = frame;
    c.a = stamp;
    c.b = extension;
    return Ringflow(&c);
}

bool CVRDCard::RingflowCommand6(uint32_t code) {
    VRDRingflowCommand c = MakeCommand(6, code);
    return Ringflow(&c);
}

bool CVRDCard::RingflowCommand7(uint32_t code, uint32_t value) {
    VRDRingflowCommand c = MakeCommand(7, code);
    c.value1 = value;
    return Ringflow(&c);
}

bool CVRDCard::RingflowCommand15(uint32_t code, uint32_t value) {
    VRDRingflowCommand c = MakeCommand(15, code);
    c.value1 = value;
    return Ringflow(&c);
}

bool CVRDCard::RingflowCommand14(uint32_t code, void* extension) {
    VRDRingflowCommand c = MakeCommand(14, code);
    // Here the extension is the only buffer and takes the first pointer slot, whereas command 13
    // carries it in the second.
    c.a = extension;
    return Ringflow(&c);
}

bool CVRDCard::RingflowTransferCode(void* descriptor, void* result) {
    if (!DescriptorAcceptable(descriptor)) return false;
    // The three transfer commands differ only in how many pointers they pass: 8 takes descriptor
    // and result, 11 adds timecodes and 12 an extension as well. The record's own circulation code
    // stays 0 in all three.
    VRDRingflowCommand c = MakeCommand(8, 0);
    c.a = descriptor;
    c.b = result;
    return Ringflow(&c);
}

bool CVRDCard::RingflowTransferCode11(void* descriptor, void* result, void* timecodes) {
    if (!DescriptorAcceptable(descriptor)) return false;
    VRDRingflowCommand c = MakeCommand(11, 0);
    c.a = descriptor;
    c.b = result;
    c.c = timecodes;
    return Ringflow(&c);
}

bool CVRDCard::RingflowTransferCode12(void* descriptor, void* result, void* timecodes, void* extension) {
    if (!DescriptorAcceptable(descriptor)) return false;
    VRDRingflowCommand c = MakeCommand(12, 0);
    c.a = descriptor;
    c.b = result;
    c.c = timecodes;
    c.d = extension;
    return Ringflow(&c);
}

// ---- By channel -------------------------------------------------------------

// Finding free frames and taking them are two steps: another process that
// sets up a ring on the board in between finds the same frames free, and the
// two rings then write over each other's pictures. The board's lock across
// processes keeps the two steps together.
bool CVRDCard::RingflowInitInFreeFrames(uint32_t code, uint32_t channel, uint32_t frameCount, uint32_t audioSystem,
                                        uint32_t optionBits, uint32_t channels) {
    // Option bytes: audio, RP188, format change, orientation change, colour
    // correction, video processing, ancillary data, LTC.
    auto bit = [optionBits](uint32_t n) { return static_cast<uint8_t>((optionBits >> n) & 1u); };
    return WithBoardLock([&] {
        uint32_t start = 0, end = 0;
        if (!RingflowFindFreeFrames(frameCount, start, end, channel)) return false;
        // Audio is on for systems 0 to 7; a larger number means none. The option bits are not in
        // byte order: bit 1 is LTC and goes last, so optionBits 0x3 sets the RP188 byte and the
        // LTC byte. StatusFromOld uses the same bit positions on the way back.
        return RingflowInitCode(code, start, static_cast<int32_t>(end), channels & 0xFF, audioSystem,
                                audioSystem <= 7 ? 1 : 0, bit(0), bit(2), bit(3), bit(4), bit(5), bit(6), bit(1));
    });
}

bool CVRDCard::RingflowInitForInput(uint32_t channel, uint32_t frameCount, uint32_t audioSystem, uint32_t optionBits,
                                    uint32_t channels) {
    // The direction is fixed by the method called, not by the channel's mode. RingflowStart and
    // the other calls by channel go by the mode, so it has to be input for them to reach this
    // ring.
    const uint32_t code = static_cast<uint32_t>(ChannelToInputCirculationCode(VRDChannel(channel)));
    return RingflowInitInFreeFrames(code, channel, frameCount, audioSystem, optionBits, channels);
}

bool CVRDCard::RingflowInitForOutput(uint32_t channel, uint32_t frameCount, uint32_t audioSystem,
                                     uint32_t optionBits, uint32_t channels) {
    const uint32_t code = static_cast<uint32_t>(ChannelToOutputCirculationCode(VRDChannel(channel)));
    return RingflowInitInFreeFrames(code, channel, frameCount, audioSystem, optionBits, channels);
}

bool CVRDCard::RingflowStart(uint32_t channel, uint64_t startTime) {
    if (!IsOpen() || channel > 7) return false;
    return RingflowStartCode(ChannelCirculationCode(channel), startTime);
}

bool CVRDCard::RingflowStop(uint32_t channel, bool abort) {
    if (!IsOpen() || channel > 7) return false;
    const uint32_t code = ChannelCirculationCode(channel);
    // An abort returns without waiting, while a normal stop can block until the next field 0.
    return abort ? RingflowAbortCode(code) : RingflowStopCode(code);
}

bool CVRDCard::RingflowPause(uint32_t channel) {
    if (!IsOpen() || channel > 7) return false;
    return RingflowPauseCode(ChannelCirculationCode(channel), true);
}

bool CVRDCard::RingflowResume(uint32_t channel) {
    if (!IsOpen() || channel > 7) return false;
    return RingflowPauseCode(ChannelCirculationCode(channel), false);
}

bool CVRDCard::RingflowCommand6ForChannel(uint32_t channel) {
    if (!IsOpen() || channel > 7) return false;
    return RingflowCommand6(ChannelCirculationCode(channel));
}

bool CVRDCard::RingflowCommand7ForChannel(uint32_t channel, uint32_t value) {
    if (!IsOpen() || channel > 7) return false;
    return RingflowCommand7(ChannelCirculationCode(channel), value);
}

bool CVRDCard::RingflowCommand15ForChannel(uint32_t channel, uint32_t value) {
    if (!IsOpen() || channel > 7) return false;
    return RingflowCommand15(ChannelCirculationCode(channel), value);
}

namespace {

// The 'stat' made from an old 80-byte status record.
void StatusFromOld(const uint8_t* old, VRDRingflowStatusMsg& s) {
    s.circulationCode = Word(old, 0);
    s.state = Word(old, 1);
    s.startFrame = Word(old, 2);
    s.endFrame = Word(old, 3);
    s.activeFrame = Word(old, 4);
    // The four 64-bit times lie in word pairs from word 6 on: 6, 8, 10 and 12. Word 5 is not used.
    for (uint32_t i = 0; i < 4; ++i) s.times[i] = Word64(old, 6 + 2 * i);
    s.framesProcessed = Word(old, 14);
    s.framesDropped = Word(old, 15);
    s.bufferLevel = Word(old, 16);
    // One-byte flags from 68: audio, RP188, format change, orientation,
    // colour correction, video processing, ancillary data.
    const uint8_t* flags = old + 68;
    // Entry i is the option bit for flag byte i, so a set byte 2, format change, becomes bit 2.
    // Audio has no option bit, which is why the loop starts at 1, and bit 1, LTC, is not among
    // these flags.
    static const uint32_t kBits[7] = {0, 1u << 0, 1u << 2, 1u << 3, 1u << 4, 1u << 5, 1u << 6};
    s.optionFlags = 0;
    for (int i = 1; i < 7; ++i)
        if (flags[i]) s.optionFlags |= kBits[i];
    // No audio system is taken from the old record, so it is reported as 8, just outside the valid
    // 0 to 7.
    s.audioSystem = 8;
}

}  // namespace

bool CVRDCard::RingflowGetStatus(uint32_t channel, VRDRingflowStatusMsg& status) {
    if (!IsOpen() || channel > 7) return false;
    const uint32_t code = ChannelCirculationCode(channel);
    {
        // Resets the caller's message to a fresh record, so that nothing from an earlier call
        // remains. Only the record part is copied; whatever else the message type holds is left
        // alone.
        VRDRingflowStatusMsg fresh(VRD_CIRCULATION_CODE_NONE);
        std::memcpy(static_cast<VRDRingflowStatusRecord*>(&status), static_cast<VRDRingflowStatusRecord*>(&fresh),
                    sizeof(VRDRingflowStatusRecord));
    }
    if (IsMessageCode(code)) {
        status.circulationCode = code;
        // The tagged message is tried first. If it is refused, or the code is not one it serves,
        // the old command answers instead.
        if (SendMessage(&status.header)) return true;
    }
    // The fallback asks both codes of the channel, input first, because a ring may be running
    // under the one that doesn't match the present mode. The first with a non-zero state is
    // reported.
    const uint32_t codes[2] = {static_cast<uint32_t>(ChannelToInputCirculationCode(VRDChannel(channel))),
                               static_cast<uint32_t>(ChannelToOutputCirculationCode(VRDChannel(channel)))};
    for (uint32_t c : codes) {
        uint8_t old[80] = {};
        if (RingflowGetStatusCode(c, old) && Word(old, 1) != 0) {
            StatusFromOld(old, status);
            return true;
        }
    }
    // With no ring running in either direction the caller gets an idle record for the output code,
    // and the call still succeeds.
    VRDRingflowStatusMsg idle(codes[1]);
    std::memcpy(static_cast<VRDRingflowStatusRecord*>(&status), static_cast<VRDRingflowStatusRecord*>(&idle),
                sizeof(VRDRingflowStatusRecord));
    return true;
}

bool CVRDCard::RingflowGetFrameStamp(uint32_t channel, uint32_t frame, VRDFrameStampMsg& stamp) {
    if (!IsOpen() || channel > 7) return false;
    // The old stamp is 32 words long, and word 31 is the last one read below.
    uint8_t old[128] = {};
    if (!RingflowGetFrameStampCode(ChannelCirculationCode(channel), frame, old)) return false;
    // The 64-bit values start at even words, 2, 6, 16, 22 and 24, each taking two words. Words 5
    // and 15, just ahead of such a value, are skipped.
    stamp.frameTime = Word64(old, 2);
    stamp.requestedFrame = Word(old, 4);
    stamp.audioClockTimeStamp = Word64(old, 6);
    stamp.expectedAudioAddress = Word(old, 8);
    stamp.audioInStartAddress = Word(old, 9);
    stamp.audioInStopAddress = Word(old, 10);
    stamp.audioOutStopAddress = Word(old, 11);
    stamp.audioOutStartAddress = Word(old, 12);
    stamp.totalBytes = Word(old, 13);
    stamp.startSample = Word(old, 14);
    stamp.currentTime = Word64(old, 16);
    stamp.currentFrame = Word(old, 18);
    stamp.currentFrameTime = Word64(old, 22);
    stamp.currentAudioClockTime = Word64(old, 24);
    stamp.currentExpectedAudioAddress = Word(old, 26);
    stamp.currentAudioStartAddress = Word(old, 27);
    stamp.currentFieldCount = Word(old, 28);
    stamp.currentLineCount = Word(old, 29);
    stamp.currentRepeatCount = Word(old, 30);
    stamp.currentUserCookie = Word(old, 31);
    // The timecode's three words are neighbours, in the order DBB, low, high.
    stamp.ringflowTimecode.dbb = Word(old, 19);
    stamp.ringflowTimecode.low = Word(old, 20);
    stamp.ringflowTimecode.high = Word(old, 21);
    return true;
}

bool CVRDCard::RingflowTransfer(uint32_t channel, VRDRingflowTransferMsg& transfer) {
    if (!IsOpen() || channel > 7) return false;
    const uint32_t code = ChannelCirculationCode(channel);
    // Transfers by channel exist only as a tagged message. Unlike RingflowGetStatus there is no
    // retreat to the old commands, so an unserved code fails here, before the caller's message is
    // changed.
    if (!IsMessageCode(code)) return false;
    transfer.circulationCode = code;
    return SendMessage(&transfer.header);
}

// Frames are counted in frame buffers of the channel's geometry and format,
// not in 8 MiB units: frames of 16, 32 or 64 MiB would otherwise reach past
// card memory and into other rings. The init record carries the count in
// 8 bits, so a larger count is refused rather than cut to another ring size.
bool CVRDCard::RingflowFindFreeFrames(uint32_t frameCount, uint32_t& start, uint32_t& end, uint32_t channel) {
    constexpr uint32_t kMaxRingFrames = 0xFF;
    const uint32_t count = frameCount;
    // A count of 0 has to be refused because count - 1 below would wrap round to a huge number.
    if (!IsOpen() || count < 1 || count > kMaxRingFrames) return false;
    std::vector<uint32_t> used;
    for (uint32_t code : kSearchOrder) {
        uint8_t old[80] = {};
        // A ring in state 0 is stopped and holds no frames, so its range is free for the taking.
        if (!RingflowGetStatusCode(code, old) || Word(old, 1) == 0) continue;
        // Both ends of the ring belong to it. The limit of 4096 frames per ring keeps a
        // nonsensical range from filling memory, and ends the loop when the last frame is
        // 0xFFFFFFFF, which f could never pass.
        for (uint32_t f = Word(old, 2); f <= Word(old, 3) && f - Word(old, 2) < 4096; ++f) used.push_back(f);
    }
    std::sort(used.begin(), used.end());
    // Rings may overlap, and a repeated frame would break the run of consecutive numbers that the
    // search below relies on.
    used.erase(std::unique(used.begin(), used.end()), used.end());
    VRDFrameGeometry geometry = VRD_FG_1920x1080;
    VRDFrameBufferFormat format = VRD_FBF_8BIT_YCBCR;
    // The size of a frame decides how many fit in card memory. A channel above 7 is measured as
    // channel 0.
    GetGeometryAndFormat(channel > 7 ? 0 : channel, geometry, format);
    const int64_t last = static_cast<int64_t>(GetNumFrameBuffers(GetDeviceID(), geometry, format)) - 1;
    // Looks for the lowest gap that is large enough. With frames 0-6 and 10-16 used and a count of
    // 3, the candidate 0-2 collides with the first run and moves to 7-9, which ends before 10 and
    // is taken. A count of 4 would try 7-10, collide again and move on to 17-20.
    uint32_t candStart = 0, candEnd = count - 1;
    for (size_t i = 0; i < used.size();) {
        size_t j = i;
        while (j + 1 < used.size() && used[j + 1] == used[j] + 1) ++j;
        if (candStart < used[i] && candEnd < used[i]) break;
        candStart = used[j] + 1;
        candEnd = candStart + count - 1;
        i = j + 1;
    }
    // After the last run the candidate has no upper bound, so it is checked against the last frame
    // buffer here. With nine buffers the last is 8, and 7-9 is refused.
    if (last < static_cast<int64_t>(candStart) || last < static_cast<int64_t>(candEnd)) return false;
    start = candStart;
    end = candEnd;
    return true;
}

bool CVRDCard::ReadRegisters(const std::set<uint32_t>& registers, std::map<uint32_t, uint32_t>& values) {
    values.clear();
    if (!IsOpen()) return false;
    VRDRegisterReadMsg message(registers);
    // Once the driver has accepted the message, its results are final; single reads are used only
    // if it can't be sent.
    if (message.IsValid() && SendMessage(&message.header)) return message.GetResults(values);
    for (uint32_t reg : registers) {
        uint32_t v = 0;
        if (ReadRegister(reg, v, 0xFFFFFFFFu, 0)) values[reg] = v;
    }
    // Registers that could not be read are missing from the map. The caller gets the others along
    // with false.
    return values.size() == registers.size();
}

bool CVRDCard::WriteRegisters(const std::vector<VRDRegisterInfo>& records) {
    VRDRegisterWriteMsg message(records);
    bool ok;
    if (message.IsValid() && SendMessage(&message.header)) {
        ok = message.outNumFailures == 0;
    } else {
        // The message holds the address of its list of bad indexes as an integer. Filling in that
        // list here lets the failure text below report single writes the same way as a batched
        // one.
        uint16_t* bad = reinterpret_cast<uint16_t*>(static_cast<uintptr_t>(message.outBadRegIndexes.address));
        uint32_t failures = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const VRDRegisterInfo& r = records[i];
            // A failed write doesn't end the loop, so later records still reach the card. If
            // records 1 and 3 of five fail, the list begins with 1 and 3 and the count is 2.
            if (WriteRegister(r.registerNum, r.value, r.mask, r.shift)) continue;
            if (bad && failures < message.numRegs) bad[failures] = static_cast<uint16_t>(i);
            ++failures;
        }
        message.outNumFailures = failures;
        ok = records.empty() || failures == 0;
    }
    if (!ok) std::fprintf(stderr, "## DEBUG:  CVRDCard::WriteRegisters failed:  setRegsParams:  %s\n", message.Text().c_str());
    return ok;
}
