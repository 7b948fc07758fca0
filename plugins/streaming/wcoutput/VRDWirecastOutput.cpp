// One output's card set-up, queues and playout thread (see VRDWirecastOutput.h).
#include "plugins/streaming/wcoutput/VRDWirecastOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/common/ZAVTestPatternGen.h"
#include "base/common/ZAVTime.h"
#include "base/system/ZAVAutoLock.h"
#include "base/system/ZAVDebug.h"
#include "base/system/ZAVProcess.h"
#include "plugins/streaming/zwccommon/ZWCBoardClaims.h"
#include "plugins/streaming/zwccommon/ZWCDebugMessage.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCQuadGroup.h"
#include "plugins/streaming/zwccommon/ZWCRouting.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

// Plays a host's pictures and sound out through one card channel, or four as a group. OpenCard
// claims the board and sets up channel, routing and audio; Connect then rereads the format,
// prepares the ring and starts the thread, and Disconnect or Shutdown ends it. DeliverVideo and
// DeliverAudio copy what the host hands over into two queues, each with its own lock. Run takes
// the items off again, matches pictures to a running frame number and passes both to the ring. The
// audio debt is touched just by Run and the methods it calls, so it needs no lock.
constexpr uint32_t kModeOutput = 0;
constexpr int32_t kPatternPixelFormat = 2;  // 8-bit 4:2:2, U Y V Y
constexpr uint32_t kOutputCodes[8] = {0, 1, 6, 7, 10, 11, 12, 13};
// HDMI 4K mode field (register 358 bits 0-1) and HDMI output standard.
constexpr uint32_t kRegHdmiOut4KMode = 358;

}  // namespace

// The time base of 30000/1001 holds until Connect finds a configured format that has a rate.
VRDWirecastOutput::VRDWirecastOutput(const std::string& deviceName, int32_t boardIndex, int32_t channel,
                                     const std::string& name, bool enabled, const std::string& source, bool fourK)
    : deviceName(deviceName), boardIndex(boardIndex), channel(channel), name(name), enabled(enabled),
      source(source), fourK(fourK), timeBase(30000, 1001) {
    ZAVDebug::Open();
}

// The thread has to end here: by the time the base class is destroyed, the queues, the card and
// this class's ThreadLoop are already gone.
VRDWirecastOutput::~VRDWirecastOutput() {
    Shutdown();
    ClearQueues();
    ZAVDebug::Close();
}

// The SDK's frame rate code is the row number of the table, so code 4 gives 30000/1001. Row 0
// means no rate, and callers test for its zeros before they divide.
void VRDWirecastOutput::FrameRateOfFormat(int32_t videoFormat, int32_t& numerator, int32_t& denominator) {
    static const int32_t kRates[19][2] = {{0, 0},         {60000, 1000}, {60000, 1001}, {30000, 1000}, {30000, 1001},
                                          {25000, 1000},  {24000, 1000}, {24000, 1001}, {50000, 1000}, {48000, 1000},
                                          {48000, 1001},  {120000, 1000}, {120000, 1001}, {15000, 1000}, {15000, 1001},
                                          {19000, 1000},  {19000, 1001}, {18000, 1000}, {18000, 1001}};
    // The SDK answers 29.97 for a value that is no format; such a value has no rate.
    const bool isFormat = GetVideoFormatWidth(static_cast<VRDVideoFormat>(videoFormat)) != 0;
    const int32_t code = isFormat ? GetVideoFormatFrameRate(static_cast<VRDVideoFormat>(videoFormat)) : 0;
    // Codes outside 1 to 18 fall back to row 0, which keeps the index inside the 19 rows.
    const int32_t i = (code >= 1 && code <= 18) ? code : 0;
    numerator = kRates[i][0];
    denominator = kRates[i][1];
}

// Compares how many whole frames a 1000/s clock has counted before and after frame n. With s =
// 1001, frame 1000 takes the count from 999 to 1000 and is played; frame 1001 leaves it at 1000
// and is dropped.
int32_t VRDWirecastOutput::FrameNeeded(int32_t videoFormat, int64_t n) {
    int32_t r = 0, s = 0;
    FrameRateOfFormat(videoFormat, r, s);
    // Frame 0 is exempt, because the formula would give 0 for it and drop the first picture. Rates
    // over 1000 and formats without a rate drop nothing.
    if (s == 0 || s == 1000 || n == 0) return 1;
    const double a = std::floor(static_cast<double>(n + 1) * 1000.0 / s);
    const double b = std::floor(static_cast<double>(n) * 1000.0 / s);
    return static_cast<int32_t>(a - b);
}

// Takes the difference of two rounded-down running totals, so rounding never adds up. At
// 30000/1001 a frame is 1601.6 samples long, and frames 0 to 4 get 1601, 1602, 1601, 1602 and
// 1602, together exactly 8008.
int64_t VRDWirecastOutput::SamplesForFrame(const ZAVTimeBase& timeBase, int64_t n) {
    const int64_t scale = timeBase.GetFrameTimeScale();
    const int64_t d = timeBase.GetFrameDuration();
    if (scale <= 0) return 0;
    // Run asks with n = -1 before its first picture; that counts as frame 0.
    if (n < 0) n = 0;
    return d * (n + 1) * 48000 / scale - d * n * 48000 / scale;
}

std::string VRDWirecastOutput::Serial() {
    std::string serial;
    if (card.IsOpen()) card.GetSerialNumberString(serial);
    return serial;
}

// The order matters: the claim and the set-up need an open card, and ConfigureAudio uses the
// ringChannel and audioSystem that ConfigureOutput chooses. cardOpen is set last, so after an
// early return a later call tries again from the start.
void VRDWirecastOutput::OpenCard() {
    if (!enabled || cardOpen) return;
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    if (!scanner.GetDeviceInfo(static_cast<uint32_t>(boardIndex), info)) return;
    deviceId = static_cast<int32_t>(info.deviceID);
    // The member boardIndex is the position in the scanner's list, while the card is opened by the
    // index the scanner reports for that device.
    if (!card.Open(info.boardIndex)) return;
    audioChannels = 8;
    ClaimDevice();
    ConfigureOutput();
    ConfigureAudio();
    SetPriority(4);
    cardOpen = true;
}

// The claimed flag lets each output count once as a user of the board, however often this is
// called; ReleaseDevice takes back that one count.
void VRDWirecastOutput::ClaimDevice() {
    if (claimed) return;
    claimed = true;
    // Only the first output of the board claims and prepares it.
    if (!ZWCBoardClaims::AddUser(boardIndex)) return;
    card.SetEveryFrameTaskMode(VRD_OEM_TASKS);
    card.ClaimBoardForApplication(kWirecastAppCode, static_cast<int32_t>(ZAVProcess::GetCurrentPid()));
    if (GetDeviceInputNames(static_cast<uint32_t>(deviceId)).empty()) card.ClearRouting();
    // Separate outputs may each run a format of their own. The four channels of a 4K picture share
    // one, so the mode is switched off for them.
    if (DeviceHasIndependentChannelFormats(static_cast<uint32_t>(deviceId))) card.SetMultiFormatMode(!fourK);
    VRDReferenceSource reference = VRD_REFERENCE_FREERUN;
    // When the reference can't be read it is left as it is.
    if (card.GetReference(reference) && reference != VRD_REFERENCE_FREERUN) card.SetReference(VRD_REFERENCE_FREERUN);
}

void VRDWirecastOutput::ReleaseDevice() {
    if (!claimed) return;
    claimed = false;
    // The board is given back when its last output in this process goes.
    if (ZWCBoardClaims::RemoveUser(boardIndex))
        card.ReleaseBoardForApplication(kWirecastAppCode, static_cast<int32_t>(ZAVProcess::GetCurrentPid()));
}

// Dropping the subscription before taking it lets a repeated call start afresh. WaitVertical waits
// on this event for ringChannel.
void VRDWirecastOutput::EnableOutputInterrupts(uint32_t c) {
    card.EnableOutputInterrupt(c);
    card.UnsubscribeOutputVerticalEvent(c);
    card.SubscribeOutputVerticalEvent(c);
}

// Sets up either four neighbouring channels alike or a single one, and leaves ringChannel,
// audioSystem and videoFormat for the later steps. Both branches collect connections as text,
// source and destination joined by a dash and pairs parted by a bar, which is applied once at the
// end. Settings without an entry for this channel leave videoFormat unchanged.
void VRDWirecastOutput::ConfigureOutput() {
    const uint32_t model = static_cast<uint32_t>(deviceId);
    auto store = OpenSettingsStore(deviceName, Serial());
    const NumberEntries formats = ReadChannelOutputFormats(*store, deviceName);
    std::string text;
    if (fourK) {
        // Channels 0 to 3 use the group that starts at 0, channels 4 to 7 the one that starts at
        // 4. The group's first channel carries the ring and the audio.
        const uint32_t first = FourKFirstChannel();
        ringChannel = first;
        outputCode = first == 0 ? 0 : 10;
        audioSystem = first;
        bool switched = false;
        for (uint32_t c = first; c < first + 4; ++c) {
            card.EnableChannel(c);
            if (DeviceHasBidirectionalSdi(model)) {
                card.SetSDIDirection(c, true);
                switched = true;
            }
        }
        // One pause after the loop serves all the connectors just turned to output, before their
        // channels are set up further.
        if (switched) ZAVTime::Sleep(500);
        for (uint32_t c = first; c < first + 4; ++c) {
            card.SetMode(c, kModeOutput, false);
            card.SetFrameBufferFormat(c, static_cast<VRDFrameBufferFormat>(frameBufferFormat));
            card.SetChannelControlBit12(c, 0);
            ClearQuadGroupBits(card, model, c);
        }
        for (uint32_t c = first; c < first + 4; ++c) EnableOutputInterrupts(c);
        if (channel >= 0 && static_cast<size_t>(channel) < formats.size()) {
            videoFormat = formats[static_cast<size_t>(channel)].second;
            for (uint32_t c = first; c < first + 4; ++c)
                card.SetVideoFormat(static_cast<VRDVideoFormat>(videoFormat), false, false, c);
        }
        text = channel < 4 ? "fb1-sdi1_out|fb2-sdi2_out|fb3-sdi3_out|fb4-sdi4_out"
                                : "fb5-sdi5_out|fb6-sdi6_out|fb7-sdi7_out|fb8-sdi8_out";
        if (DeviceHasFourKHdmi(model)) {
            const NumberEntries hdmi = ReadFourKHdmi(*store, deviceName);
            if (!hdmi.empty()) {
                std::string preset = RoutingPresetText(hdmi[0].second);
                if (channel > 3)
                    for (int k = 1; k <= 4; ++k) {
                        // The preset is written for fb1 to fb4, so the upper group shifts each
                        // number by four: fb2 becomes fb6. The new numbers 5 to 8 are not searched
                        // for by later rounds, so nothing is shifted twice.
                        const std::string from = "fb" + std::to_string(k), to = "fb" + std::to_string(k + 4);
                        for (size_t at = preset.find(from); at != std::string::npos; at = preset.find(from, at + 1))
                            preset.replace(at, from.size(), to);
                    }
                text += "|" + preset;
                card.SetHDMIOutControlBits0To3(static_cast<uint32_t>(GetVideoFormatStandard(
                    static_cast<VRDVideoFormat>(videoFormat))));
                // The mask 0x3 with shift 0 limits the write to the two low bits and leaves the
                // rest of the register alone.
                card.WriteRegister(kRegHdmiOut4KMode, hdmi[0].second == 0 ? 2 : 0, 0x3, 0);
            }
        }
    } else {
        // A channel outside 0 to 7 falls back to 0, which also keeps the index inside the eight
        // output codes.
        const uint32_t c = (channel >= 0 && channel <= 7) ? static_cast<uint32_t>(channel) : 0;
        ringChannel = c;
        outputCode = kOutputCodes[c];
        audioSystem = c;
        // Channel numbers count from 0 but the routing names from 1, so channel 2 is fb3.
        const std::string fb = "fb" + std::to_string(c + 1);
        card.EnableChannel(c);
        if (c < formats.size()) {
            videoFormat = formats[c].second;
            card.SetVideoFormat(static_cast<VRDVideoFormat>(videoFormat), false, false, c);
        }
        card.SetFrameBufferFormat(c, static_cast<VRDFrameBufferFormat>(frameBufferFormat));
        EnableOutputInterrupts(c);
        TextEntries names, sources;
        ReadOutputAssignments(*store, deviceName, names, sources);
        // The two lists run in parallel: entry i pairs a connector with the channel that feeds it.
        // One channel may feed several connectors; channel 0 on sdi1_out and hdmi1_out gives
        // "fb1-sdi1_out|fb1-hdmi1_out".
        for (size_t i = 0; i < sources.size(); ++i) {
            if (ChannelKeyToIndex(sources[i].second) != static_cast<int32_t>(c) || i >= names.size()) continue;
            const std::string& k = names[i].second;
            if (!text.empty()) text += "|";
            text += fb + "-" + k;
            // The HDMI and analogue connectors have no SDI direction to turn.
            if (k != "hdmi1_out" && k != "anlg1_out" && DeviceHasBidirectionalSdi(model))
                card.SetSDIDirection(c, true);
            card.SetMode(c, kModeOutput, false);
            card.SetChannelControlBit12(c, 0);
        }
        // The channel plays out whether or not an output connector is assigned.
        card.SetMode(c, kModeOutput, false);
    }
    routing = text;
    ApplyRoutingText(routing, card);
    // Comes last, since it needs the format and ring channel chosen above; the picture stands
    // until playout begins.
    ShowTestPattern(1);
}

// Audio counts as on unless the settings say otherwise. The entry of the channel is read first,
// and for a 4K output the 4K entry, if there is one, overrides it.
void VRDWirecastOutput::ConfigureAudio() {
    auto store = OpenSettingsStore(deviceName, Serial());
    audioEnabled = true;
    const NumberEntries audio = ReadChannelAudio(*store, deviceName);
    if (channel >= 0 && static_cast<size_t>(channel) < audio.size())
        audioEnabled = audio[static_cast<size_t>(channel)].second != 0;
    if (fourK) {
        const NumberEntries fourK = ReadFourKAudio(*store, deviceName);
        if (!fourK.empty()) audioEnabled = fourK[0].second != 0;
    }
    card.SetNumberAudioChannels(8, audioSystem);
    card.SetAudioControlBit18(0, audioSystem);
    card.SetAudioControlBit31(static_cast<VRDAudioBufferSize>(1), audioSystem);
    card.SetSDIOutputAudioSystem(ringChannel, audioSystem);
    card.SetSDIOutputDS2AudioSystem(ringChannel, audioSystem);
    const uint32_t id = static_cast<uint32_t>(deviceId);
    if (id == 0x10294700 || id == 0x10378800 || id == 0x10478350 || id == 0x10518450) {
        // On these devices output 0 carries this audio system too, whichever channel plays.
        card.SetSDIOutputAudioSystem(0, audioSystem);
        card.SetSDIOutputDS2AudioSystem(0, audioSystem);
    }
    const VRDDeviceID dev = static_cast<VRDDeviceID>(deviceId);
    if (DeviceCanDoWidget(dev, static_cast<VRDWidgetID>(60))) {
        card.SetSDIOutputAudioSystem(4, audioSystem);
        card.SetSDIOutputDS2AudioSystem(4, audioSystem);
    }
    if (DeviceCanDoWidget(dev, static_cast<VRDWidgetID>(35)) || DeviceCanDoWidget(dev, static_cast<VRDWidgetID>(59)) ||
        DeviceCanDoWidget(dev, static_cast<VRDWidgetID>(93))) {
        card.SetHDMIOutAudioChannels(1);
        card.SetHDMIOutAudioPair(0, audioSystem);
    }
    card.SetAudioControlBit3(VRD_AUDIO_LOOPBACK_OFF, audioSystem);
    card.SetAudioControlBit9(audioSystem, true);
}

// The ring is stopped before it is set up anew. The buffer has to get its full size here, because
// the playout thread writes into it without checking the size again.
void VRDWirecastOutput::InitRingflow() {
    if (card.IsOpen()) card.RingflowStop(ringChannel, false);
    ringAudio.assign(kAudioBufferBytes, 0);
    transfer.SetAudioBuffer(ringAudio.data(), kAudioBufferBytes);
    // With audio off the system passed is 8, which lies outside the 0 to 7 that ConfigureOutput
    // assigns.
    card.RingflowInitForOutput(ringChannel, kRingFrames, audioEnabled ? audioSystem : 8, 0, 1);
}

// Does nothing without a usable format or when the pattern can't be drawn, so callers need not
// check first.
void VRDWirecastOutput::ShowTestPattern(int32_t pattern) {
    if (videoFormat == 0) return;
    const VRDVideoFormat f = static_cast<VRDVideoFormat>(videoFormat);
    const uint32_t width = GetVideoFormatWidth(f), height = GetVideoFormatHeight(f);
    if (width == 0 || height == 0) return;
    ZAVTestPatternGen generator;
    std::vector<uint8_t> frame;
    if (!generator.DrawTestPattern(pattern, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                   kPatternPixelFormat, frame))
        return;
    // Ten frames are set apart per channel, so idle outputs don't overwrite each other's picture:
    // channel 2 uses frame 20.
    const uint32_t frameNumber = static_cast<uint32_t>(channel) * 10;
    // The output-frame register is the frame the idle output shows.
    card.SetOutputFrame(ringChannel, frameNumber);
    // The 8-bit 4:2:2 pattern takes two bytes a pixel, so 1920 x 1080 makes 4147200 bytes.
    card.DMAWriteFrame(7, frameNumber, frame.data(), width * height * 2, true);
}

// Rereads the format, because the settings may have changed since OpenCard, and derives the time
// base from it before the ring and the thread are started.
void VRDWirecastOutput::Connect() {
    {
        auto store = OpenSettingsStore(deviceName, Serial());
        const NumberEntries formats = ReadChannelOutputFormats(*store, deviceName);
        if (channel >= 0 && static_cast<size_t>(channel) < formats.size()) {
            videoFormat = formats[static_cast<size_t>(channel)].second;
            const VRDVideoFormat f = static_cast<VRDVideoFormat>(videoFormat);
            if (fourK) {
                for (uint32_t c = FourKFirstChannel(); c < FourKFirstChannel() + 4; ++c)
                    card.SetVideoFormat(f, false, false, c);
            } else {
                card.SetVideoFormat(f, false, false, ringChannel);
            }
            int32_t r = 0, s = 0;
            FrameRateOfFormat(videoFormat, r, s);
            // A format without a rate leaves the time base as it was, so no zero gets into the
            // sample arithmetic.
            if (r > 0 && s > 0) timeBase = ZAVTimeBase(r, s);
        }
    }
    InitRingflow();
    // Both flags must be set before Start: Run leaves its loops as soon as it sees connected false
    // or stopping true.
    stopping = false;
    connected = true;
    Start();
}

void VRDWirecastOutput::Disconnect() {
    // Clearing the flag first makes the deliver calls refuse new items and lets Run fall out of
    // its loops while Stop waits.
    connected = false;
    // The thread goes first, so it never uses a stopped ring; a thread that
    // outlives the 500 ms is waited for rather than left running.
    if (Stop(500) != 2) Stop();
    if (card.IsOpen()) card.RingflowStop(ringChannel, false);
    // Left-over items would otherwise be played at the start of the next connection.
    ClearQueues();
    ShowTestPattern(1);
}

// May be called more than once; the destructor calls it again after an explicit shutdown. The
// second time cardOpen is false and the card is left alone.
void VRDWirecastOutput::Shutdown() {
    stopping = true;
    connected = false;
    if (Stop(500) != 2) Stop();
    if (cardOpen) {
        if (card.IsOpen()) card.RingflowStop(ringChannel, false);
        card.UnsubscribeOutputVerticalEvent(ringChannel);
        // Giving the board back is itself a card call, so it comes before Close.
        ReleaseDevice();
        card.Close();
        cardOpen = false;
    }
}

// The two locks are taken one after the other and not held together, so there is no lock order to
// keep.
void VRDWirecastOutput::ClearQueues() {
    {
        ZAVAutoLock lock(&videoLock);
        videoQueue.clear();
    }
    ZAVAutoLock lock(&audioLock);
    audioQueue.clear();
}

size_t VRDWirecastOutput::QueuedVideo() {
    ZAVAutoLock lock(&videoLock);
    return videoQueue.size();
}

size_t VRDWirecastOutput::QueuedAudio() {
    ZAVAutoLock lock(&audioLock);
    return audioQueue.size();
}

// Checks and copies the picture before it takes the lock, so the playout thread is held up just
// for the push. The size check multiplies in 64 bits because rows times bytes per row can exceed
// 32. The host may reuse its memory once this returns.
bool VRDWirecastOutput::DeliverVideo(const WCHostVideoFrame* frame) {
    if (!frame || !connected || stopping) return false;
    // A frame shorter than its rows claim is refused, never read past.
    if (!frame->pixels || frame->width <= 0 || frame->height <= 0 || frame->rowBytes <= 0 || frame->byteLength <= 0 ||
        static_cast<int64_t>(frame->byteLength) < static_cast<int64_t>(frame->rowBytes) * frame->height) {
        WriteDebugMessage("VRDWirecastOutput::DeliverVideo %s: frame of %d bytes refused (%d rows of %d bytes)",
                          name.c_str(), frame->byteLength, frame->height, frame->rowBytes);
        return false;
    }
    auto item = std::make_unique<VideoItem>();
    const uint8_t* pixels = static_cast<const uint8_t*>(frame->pixels);
    item->data.assign(pixels, pixels + frame->byteLength);
    item->length = static_cast<uint32_t>(frame->byteLength);
    // Integer division turns the stamp into the frame number that Run looks for: 7000 becomes 7,
    // and so does 7999.
    item->sequence = frame->timeStamp / 1000;
    item->counter = ZAVTime::GetSystemCounter();
    item->value = frame->value;
    item->width = static_cast<uint32_t>(frame->width);
    item->height = static_cast<uint32_t>(frame->height);
    item->rowBytes = static_cast<uint32_t>(frame->rowBytes);
    ZAVAutoLock lock(&videoLock);
    // The test comes before the push, so the queue holds at most 21 pictures: at 21 the oldest
    // goes and the new one takes its place.
    if (videoQueue.size() > kQueueLimit) videoQueue.pop_front();
    videoQueue.push_back(std::move(item));
    return true;
}

// Blocks may be of any length; they need not match video frames, since AssembleAudio cuts and
// joins them as each frame requires.
bool VRDWirecastOutput::DeliverAudio(const WCHostAudioBuffer* buffer) {
    if (!buffer || !connected || stopping) return false;
    if (!buffer->samples || buffer->byteLength <= 0) return false;
    auto item = std::make_unique<AudioItem>();
    const uint8_t* samples = static_cast<const uint8_t*>(buffer->samples);
    item->data.assign(samples, samples + buffer->byteLength);
    item->length = static_cast<uint32_t>(buffer->byteLength);
    item->counter = ZAVTime::GetSystemCounter();
    ZAVAutoLock lock(&audioLock);
    if (audioQueue.size() > kQueueLimit) {
        audioQueue.pop_front();
        WriteDebugMessage("bad!! should not be stacking up extra audio");
    }
    audioQueue.push_back(std::move(item));
    return true;
}

// Tells whether the unused bytes in the queue cover frame n. It changes nothing, so Run can ask
// repeatedly while it waits.
bool VRDWirecastOutput::AudioReady(int64_t n) {
    // A channel whose audio is off plays without host audio.
    if (!audioEnabled) return true;
    ZAVAutoLock lock(&audioLock);
    if (audioQueue.empty()) return false;
    // A stereo sample of 16 bits takes 4 bytes, so 1601 samples need 6404. The debt is added
    // because AssembleAudio throws that much away before it reaches this frame's sound.
    const uint64_t need = 4 * static_cast<uint64_t>(SamplesForFrame(timeBase, n)) + audioDebt;
    uint64_t have = 0;
    for (const auto& item : audioQueue) {
        have += item->length - item->consumed;
        if (have >= need) return true;
    }
    return false;
}

// Turns queued 16-bit stereo into 32-bit sound on eight channels in ringAudio and returns the
// bytes used. For 1601 samples it takes 6404 bytes from the queue and returns 51232.
uint32_t VRDWirecastOutput::AssembleAudio(int64_t n) {
    const uint32_t k = static_cast<uint32_t>(SamplesForFrame(timeBase, n));
    // Filled with zeros first, so a frame for which the queue runs short ends in silence.
    staging.assign(static_cast<size_t>(k) * 2, 0);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(staging.data());
    uint32_t needed = 4 * k, taken = 0;
    {
        ZAVAutoLock lock(&audioLock);
        // Audio of frames already played with silence is dropped first, so
        // the audio stays with its frames.
        while (audioDebt > 0 && !audioQueue.empty()) {
            AudioItem& item = *audioQueue.front();
            const uint64_t left = item.length - item.consumed;
            // Blocks that lie wholly within the debt go, and the next one is entered part way.
            // With 6404 owed and two blocks of 4000, the first is removed and the second starts at
            // byte 2404.
            if (left <= audioDebt) {
                audioDebt -= left;
                audioQueue.pop_front();
            } else {
                item.consumed += static_cast<uint32_t>(audioDebt);
                audioDebt = 0;
            }
        }
        while (needed > 0 && !audioQueue.empty()) {
            AudioItem& item = *audioQueue.front();
            if (item.data.empty() || item.length == 0) {
                audioQueue.pop_front();
                continue;
            }
            const uint32_t left = item.length - item.consumed;
            if (left <= needed) {
                std::memcpy(bytes + taken, item.data.data() + item.consumed, left);
                taken += left;
                needed -= left;
                audioQueue.pop_front();
            } else {
                // A block longer than the frame stays at the front, and consumed marks where the
                // next frame goes on.
                std::memcpy(bytes + taken, item.data.data() + item.consumed, needed);
                item.consumed += needed;
                taken += needed;
                needed = 0;
            }
        }
    }
    int32_t* out = reinterpret_cast<int32_t*>(ringAudio.data());
    // The buffer holds 410624 / 32 = 12832 samples; anything beyond that is cut off.
    const uint32_t frames = std::min<uint32_t>(k, kAudioBufferBytes / 32);
    for (uint32_t i = 0; i < frames; ++i) {
        // Moves the 16-bit value into the upper half of 32 bits. Even -32768 fits, giving
        // -2147483648.
        const int32_t left = static_cast<int32_t>(staging[2 * i]) * 65536;
        const int32_t right = static_cast<int32_t>(staging[2 * i + 1]) * 65536;
        // The same stereo pair is written four times to fill the eight channels, 32 bytes for each
        // sample.
        for (int pair = 0; pair < 4; ++pair) {
            out[i * 8 + pair * 2] = left;
            out[i * 8 + pair * 2 + 1] = right;
        }
    }
    return 32 * frames;
}

// Builds the shared transfer message for frame n and sends it. The message points into the item's
// own data, so the item must stay alive until the call returns.
bool VRDWirecastOutput::TransferFrame(int64_t n, const VideoItem& item, bool audioReady) {
    transfer.SetVideoBuffer(const_cast<uint8_t*>(item.data.data()), item.length);
    if (!audioEnabled) {
        transfer.SetAudioBuffer(nullptr, 0);
    } else if (audioReady) {
        transfer.SetAudioBuffer(ringAudio.data(), AssembleAudio(n));
    } else {
        // The host's audio is late and the card is about to run dry: the
        // frame goes with silence, and its audio is dropped when it comes.
        const uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(SamplesForFrame(timeBase, n)), kAudioBufferBytes / 32);
        std::memset(ringAudio.data(), 0, static_cast<size_t>(k) * 32);
        // The debt is counted in the host's 4 bytes a sample, not in the 32 that the ring takes.
        audioDebt += 4 * static_cast<uint64_t>(SamplesForFrame(timeBase, n));
        transfer.SetAudioBuffer(ringAudio.data(), 32 * k);
    }
    // These lengths mean rows of 1472 bytes, as 715392 / 486 and 847872 / 576 both show. The
    // picture needs 720 x 2 = 1440 of them, so the rows are sent one by one and the 32 spare bytes
    // left out.
    const bool sd = item.width == 720 && ((item.height == 486 && item.length == 715392) ||
                                          (item.height == 576 && item.length == 847872));
    if (sd) {
        transfer.SetSegmentInfo(item.height, 1440, item.rowBytes, 1440);
        transfer.SetVideoBuffer(const_cast<uint8_t*>(item.data.data()), 1440);
    } else {
        // The message is reused for every frame, so row settings from an earlier one have to be
        // cleared.
        transfer.SetSegmentInfo(0, 0, 0, 0);
    }
    const bool ok = card.RingflowTransfer(ringChannel, transfer);
    if (!ok) {
        ++failedTransfers;
        WriteDebugMessage("VRDWirecastOutput %s: transfer of frame %lld failed", name.c_str(),
                          static_cast<long long>(n));
    }
    return ok;
}

// The caller must hold videoLock, and the index is good just as long as it does.
int32_t VRDWirecastOutput::FindFrameIndex(int64_t n) {
    for (size_t i = 0; i < videoQueue.size(); ++i)
        if (videoQueue[i]->sequence == n) return static_cast<int32_t>(i);
    return -1;
}

// A closed card answers at once; its wait stands for the 50 ms a vertical
// interrupt wait takes at most, so the loop never spins.
void VRDWirecastOutput::WaitVertical() {
    if (card.IsOpen())
        card.WaitForOutputVerticalInterrupt(ringChannel);
    else
        ZAVTime::Sleep(50);
}

bool VRDWirecastOutput::ThreadLoop() { return Run(); }

// Here n is the number of the next frame to play, -1 until the first picture arrives, and current
// keeps the last picture so it can be shown again. Each round sends a frame, skips one for the
// rate, or waits for the next vertical interrupt.
bool VRDWirecastOutput::Run() {
    int64_t n = -1;
    std::unique_ptr<VideoItem> current;
    // Connections begin with fresh audio, so a debt from the last one must not eat into it.
    audioDebt = 0;
    threadActive = true;
    // Pre-fill: a stop or disconnect ends the wait at once.
    while (connected && !stopping && !StopRequested() && QueuedVideo() < kPrefillFrames) WaitVertical();
    // The wait above may also have ended through a stop, hence the second look at the flags.
    if (connected && !stopping && card.IsOpen()) card.RingflowStart(ringChannel, 0);
    while (connected && !StopRequested()) {
        if (stopping) {
            threadActive = false;
            return false;
        }
        bool sent = false;
        VRDRingflowStatusMsg status;
        const bool audioReady = AudioReady(n);
        // Without the frame's audio the loop waits, unless the card's buffer
        // has fallen to 5 frames: then it goes on (with silence) so the
        // output keeps its pace and a late host cannot make it drift.
        if (card.RingflowGetStatus(ringChannel, status) &&
            (status.state == 1 || status.state == 2 || status.state == 3 || status.state == 5) &&
            status.bufferLevel + 1 < status.endFrame - status.startFrame && (audioReady || status.bufferLevel <= 5)) {
            std::unique_ptr<VideoItem> next;
            // Reached just while the ring has room: with frames 0 to 9, the level may be at most
            // 7.
            bool skip = false, idle = false;
            {
                ZAVAutoLock lock(&videoLock);
                // The first queued picture sets the count, so the host's numbering may start
                // anywhere.
                if (n == -1 && !videoQueue.empty()) n = videoQueue.front()->sequence;
                if (FrameNeeded(videoFormat, n) == 0) {
                    // The rate drops this frame: the front picture goes unplayed and n moves on.
                    if (!videoQueue.empty()) videoQueue.pop_front();
                    ++n;
                    skip = true;
                } else if (!current && videoQueue.empty()) {
                    idle = true;
                } else {
                    const int32_t i = FindFrameIndex(n);
                    // Pictures queued ahead of the wanted one are late and go. With n = 12 and 10,
                    // 11, 12 queued, two are erased and 12 is played.
                    if (i > 0) videoQueue.erase(videoQueue.begin(), videoQueue.begin() + i);
                    if (i >= 0) {
                        current = std::move(videoQueue.front());
                        videoQueue.pop_front();
                    } else if (current && status.bufferLevel > 5) {
                        // Frame n hasn't come, but more than 5 frames are still buffered, so there
                        // is time to wait for it.
                        idle = true;
                    } else if (!videoQueue.empty()) {
                        // With the buffer low, the front picture stands in for the missing one; if
                        // the queue is empty, current is sent again.
                        current = std::move(videoQueue.front());
                        videoQueue.pop_front();
                    }
                }
            }
            if (!skip && !idle && current) {
                // Runs outside videoLock so a slow transfer doesn't block the host's delivery.
                // Then n moves on even after a failure, so one bad frame is not retried.
                sent = TransferFrame(n, *current, audioReady);
                ++n;
            }
            // A dropped frame takes no output time, so there is no wait.
            if (skip) continue;
        }
        // After a successful transfer the loop goes round at once, which refills the ring quickly
        // after a delay.
        if (!sent) WaitVertical();
    }
    // Disconnected: the body ends rather than being run again.
    return false;
}
