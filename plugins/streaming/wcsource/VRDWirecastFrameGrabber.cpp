// The capture source's worker (see VRDWirecastFrameGrabber.h).
#include "plugins/streaming/wcsource/VRDWirecastFrameGrabber.h"

#include <algorithm>
#include <cstring>

#include "base/common/ZAVTestPatternGen.h"
#include "base/common/ZAVTime.h"
#include "base/system/ZAVDebug.h"
#include "base/system/ZAVProcess.h"
#include "base/system/ZAVRealtime.h"
#include "plugins/streaming/zwccommon/ZWCBoardClaims.h"
#include "plugins/streaming/zwccommon/ZWCDebugMessage.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCQuadGroup.h"
#include "plugins/streaming/zwccommon/ZWCResampler.h"
#include "plugins/streaming/zwccommon/ZWCRouting.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDVideoFormats.h"

namespace {

constexpr uint32_t kModeInput = 1;
// The test pattern generator's code of 8-bit 4:2:2 in U Y V Y order.
constexpr int32_t kPatternPixelFormat = 2;

// For these formats LineDouble copies the even rows over the odd ones before the picture goes to
// the host, for live frames and the test pattern alike.
bool IsInterlaced(int32_t format) {
    return format == 1 || format == 2 || format == 3 || format == 32 || format == 33;
}

// SDI input sources of the four inputs of 4K group g (0: inputs 1-4, 1: 5-8).
const int32_t kGroupInputs[2][4] = {{0, 2, 6, 7}, {14, 15, 16, 17}};

}  // namespace

// Records which source is meant. The board is looked up and opened in StartSource, so creating an
// object does not disturb a running capture.
VRDWirecastFrameGrabber::VRDWirecastFrameGrabber(const std::string& deviceName, int32_t boardIndex,
                                                 int32_t sourceIndex, const std::string& sourceKey, bool fourK)
    : m_deviceName(deviceName), m_boardIndex(boardIndex), m_sourceIndex(sourceIndex), m_sourceKey(sourceKey),
      m_fourK(fourK) {}

// The worker uses the card and buffers of this object, so it has to be ended before those members
// are destroyed.
VRDWirecastFrameGrabber::~VRDWirecastFrameGrabber() { StopSource(); }

// Maps the format read on one of the four inputs to the format of the whole 4K picture, for
// example 10 to 85. Several inputs can share a result (18 and 23 both give 100), so the map cannot
// be turned round. An unlisted format gives 0, which the callers treat as no usable signal.
int32_t VRDWirecastFrameGrabber::QuadFormatFor(int32_t f) {
    static const int32_t kMap[][2] = {
        {1, 82},   {6, 80},   {7, 81},   {8, 92},   {9, 93},   {10, 85},  {11, 83},  {12, 84},
        {13, 89},  {14, 90},  {15, 86},  {16, 87},  {18, 100}, {23, 100}, {19, 101}, {24, 101},
        {20, 102}, {25, 102}, {26, 91},  {27, 88},  {110, 105}, {111, 104}, {112, 96}, {113, 97},
        {114, 103}, {115, 106}, {116, 107},
    };
    for (const auto& m : kMap)
        if (m[0] == f) return m[1];
    return 0;
}

// Durations are cut to whole microseconds: 1/60 s becomes 16666. Unlisted rate codes fall to
// 33366, so the result is never zero and FramePeriodNs stays positive.
int64_t VRDWirecastFrameGrabber::FrameDurationMicroseconds(int32_t rate) {
    switch (rate) {
        case 1: return 16666;
        case 2: return 16683;
        case 3: return 33333;
        case 5: return 40000;
        case 6: return 41666;
        case 7: return 41708;
        case 8: return 20000;
        case 9: return 20833;
        case 10: return 20854;
        case 11: return 8333;
        case 12: return 8341;
        case 13: return 66666;
        case 14: return 66733;
        default: return 33366;
    }
}

// May be set before or after StartSource: ThreadLoop checks on its passes whether a picture or
// sound callback is present and idles while there is neither.
void VRDWirecastFrameGrabber::SetVideoCallback(WCVideoDataArrivedCallback callback, void* context) {
    m_video.Set(callback, context, m_threadId.load());
}

void VRDWirecastFrameGrabber::SetAudioCallback(WCAudioDataArrivedCallback callback, void* context) {
    m_audio.Set(callback, context, m_threadId.load());
}

void VRDWirecastFrameGrabber::SetSourceChangedCallback(WCSourceChangedCallback callback, void* context) {
    m_sourceChanged.Set(callback, context, m_threadId.load());
}

// Asks the worker to end without waiting for it. The ring and the card stay open until StopSource,
// which must still be called.
void VRDWirecastFrameGrabber::RequestStop() {
    m_stopRequest = true;
    m_sourceChanged.Set(nullptr, nullptr, m_threadId.load());
}

void VRDWirecastFrameGrabber::ShotEvent(int32_t) {}

// Order matters: the card is opened before it is claimed, the channel set-up finds the format that
// sizes the frame buffer, and the thread starts last because it uses all of this. An early return
// leaves m_started false, so a later call can try again.
void VRDWirecastFrameGrabber::StartSource() {
    if (m_sourceKey == "black" || m_started) return;
    // A second 4K group drives its own four channels; a device without them
    // offers no such source.
    if (m_fourK && (FourKGroup() > 1)) return;
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    if (!scanner.GetDeviceInfo(static_cast<uint32_t>(m_boardIndex), info)) return;
    m_deviceId = static_cast<int32_t>(info.deviceID);
    // The group needs its last channel to exist: group 1 needs (1 + 1) * 4 = 8 channels.
    if (m_fourK && (FourKGroup() + 1) * 4 > GetDeviceChannelCount(static_cast<uint32_t>(m_deviceId))) return;
    if (!m_card.Open(info.boardIndex)) return;
    m_audioChannels = 8;
    m_claimed = ClaimDevice();
    if (m_fourK)
        ConfigureFourKChannels();
    else
        ConfigureChannel();
    ConfigureFormat(m_configuredFormat);
    // Sized in 16-bit samples, hence half the byte count. The descriptor built next keeps a
    // pointer to this storage, so the vector must not be resized while that descriptor is in use.
    m_audioOut.assign(kAudioOutputBytes / 2, 0);
    m_audioDescriptor = WCAudioBlockDescriptor{kWCSampleCodePCM, 44100, 2, 16, static_cast<int32_t>(kAudioOutputBytes),
                                               0, 0, 1, 0, m_audioOut.data()};
    ConfigureAudio();
    InitRingflow();
    StartRingflow();
    // An earlier StopSource or RequestStop leaves this true, and the new thread would end at once.
    m_stopRequest = false;
    SetPriority(4);
    // Set before the thread starts, since ThreadLoop merely sleeps while it is false.
    m_started = true;
    Start();
}

// Returns true for later users as well, because ReleaseDevice must take each counted user off
// again. The board-wide steps are kept to the first user: clearing the routing, for one, would cut
// the picture of a source already running.
bool VRDWirecastFrameGrabber::ClaimDevice() {
    // The first source of the board in this process prepares it; the others
    // only count themselves as users.
    if (!ZWCBoardClaims::AddUser(m_boardIndex)) return true;
    // No settle pauses here or in the channel set-up: the host calls this
    // on its GUI thread, and an input that locks only after its connector
    // was turned round is taken up by the thread's format detection.
    VRDEveryFrameTaskMode mode = VRD_DISABLE_TASKS;
    // The mode starts as VRD_DISABLE_TASKS, so a read that leaves it untouched still leads to the
    // write of standard tasks below.
    m_card.GetEveryFrameTaskMode(mode);
    if (mode != VRD_STANDARD_TASKS) m_card.SetEveryFrameTaskMode(VRD_STANDARD_TASKS);
    m_card.SetEveryFrameTaskMode(VRD_OEM_TASKS);
    // ReleaseDevice hands the board back with the same application code and process id, so the two
    // calls must stay in step.
    m_card.ClaimBoardForApplication(kWirecastAppCode, static_cast<int32_t>(ZAVProcess::GetCurrentPid()));
    m_card.WriteVirtualRegister10374(1);
    m_card.ClearRouting();
    // A single-input source needs channels that can differ in format. The four channels of a 4K
    // source are given one common format, so the mode is switched off for it.
    if (DeviceHasIndependentChannelFormats(static_cast<uint32_t>(m_deviceId)))
        m_card.SetMultiFormatMode(!m_fourK);
    VRDReferenceSource reference = VRD_REFERENCE_FREERUN;
    if (m_card.GetReference(reference) && reference != VRD_REFERENCE_FREERUN)
        m_card.SetReference(VRD_REFERENCE_FREERUN);
    return true;
}

// Writes to the card, so it must run while the card is still open. The claim flag is cleared
// first, which keeps a second call from taking another source's user off the count.
void VRDWirecastFrameGrabber::ReleaseDevice() {
    if (!m_claimed) return;
    m_claimed = false;
    // Only the last user of the board gives it back.
    if (!ZWCBoardClaims::RemoveUser(m_boardIndex)) return;
    m_card.WriteVirtualRegister10374(0);
    m_card.SetEveryFrameTaskMode(VRD_STANDARD_TASKS);
    m_card.ReleaseBoardForApplication(kWirecastAppCode, static_cast<int32_t>(ZAVProcess::GetCurrentPid()));
}

// Sets up one input on one channel, with the audio system of the same number. A source index
// outside 0 to 7 falls back to channel 0.
void VRDWirecastFrameGrabber::ConfigureChannel() {
    m_channel = (m_sourceIndex >= 0 && m_sourceIndex <= 7) ? static_cast<uint32_t>(m_sourceIndex) : 0;
    m_audioSystem = m_channel;
    m_inputSource = InputKeyToSource(m_sourceKey);
    const std::string fb = "fb" + std::to_string(m_channel + 1);
    const std::string csc = "csc" + std::to_string(m_channel + 1);
    WriteDebugMessage("dev: %s, input src = %d, name = %s", m_deviceName.c_str(), m_inputSource, m_sourceKey.c_str());
    // Routes are written as source-destination. Key sdi3 with source index 2 gives "sdi3-fb3".
    std::string routing = m_sourceKey + "-" + fb;
    if (m_inputSource == VRD_INPUTSOURCE_HDMI) {
        bool rgb = false;
        // An RGB signal has to pass the colour converter, because the frame buffer is set to 8-bit
        // YCbCr. With key hdmi1 and source index 0 the text becomes "hdmi1rgb-csc1|csc1-fb1", two
        // routes parted by the bar.
        if (GetDeviceHdmiGeneration(static_cast<uint32_t>(m_deviceId)) != 1 && m_card.GetHDMIInputStatusBit2(rgb) &&
            rgb)
            routing = m_sourceKey + "rgb-" + csc + "|" + csc + "-" + fb;
    }
    m_card.EnableChannel(m_channel);
    // A two-way SDI connector must be turned to receive. Analog and HDMI inputs have no such
    // direction to set.
    if (m_inputSource != VRD_INPUTSOURCE_ANALOG && m_inputSource != VRD_INPUTSOURCE_HDMI &&
        DeviceHasBidirectionalSdi(static_cast<uint32_t>(m_deviceId)))
        m_card.SetSDIDirection(m_channel, false);
    m_card.SetMode(m_channel, kModeInput, false);
    m_card.SetFrameBufferFormat(m_channel, VRD_FBF_8BIT_YCBCR);
    m_card.SetChannelControlBit12(m_channel, 0);
    m_card.EnableInputInterrupt(m_channel);
    m_card.SubscribeInputVerticalEvent(m_channel);
    ApplyRoutingText(routing, m_card);
    // Read after the input is set up. A result of 0 means no known signal yet, which is no
    // failure: ThreadLoop configures the format once one appears.
    m_configuredFormat = m_card.GetInputVideoFormatBySource(static_cast<VRDInputSource>(m_inputSource), false);
}

// Takes four neighbouring channels, for group 1 channels 4 to 7. The first of them stands for the
// group: the ring, the audio system and the frame wait use m_channel alone.
void VRDWirecastFrameGrabber::ConfigureFourKChannels() {
    const uint32_t first = FourKGroup() * 4;
    m_channel = first;
    m_audioSystem = first;
    m_inputSource = kGroupInputs[FourKGroup()][0];
    for (uint32_t c = first; c < first + 4; ++c) {
        m_card.EnableChannel(c);
        if (DeviceHasBidirectionalSdi(static_cast<uint32_t>(m_deviceId))) m_card.SetSDIDirection(c, false);
    }
    for (uint32_t c = first; c < first + 4; ++c) {
        m_card.SetMode(c, kModeInput, false);
        m_card.SetFrameBufferFormat(c, VRD_FBF_8BIT_YCBCR);
        m_card.SetChannelControlBit12(c, 0);
        ClearQuadGroupBits(m_card, static_cast<uint32_t>(m_deviceId), c);
    }
    for (uint32_t c = first; c < first + 4; ++c) {
        m_card.EnableInputInterrupt(c);
        m_card.SubscribeInputVerticalEvent(c);
    }
    // Straight routes, input to the frame buffer of the same number: channel 4 gives "sdi5-fb5".
    for (uint32_t c = first; c < first + 4; ++c)
        ApplyRoutingText("sdi" + std::to_string(c + 1) + "-fb" + std::to_string(c + 1), m_card);
    m_configuredFormat = ReadQuadFormat();
    for (uint32_t c = first; c < first + 4; ++c)
        if (m_configuredFormat != 0)
            m_card.SetVideoFormat(static_cast<VRDVideoFormat>(m_configuredFormat), false, false, c);
}

// A 4K picture counts as present when its four inputs report the same format. Four times 10 gives
// 85, but 10, 10, 10, 11 gives 0, as does a group without signal, since 0 is not in the map.
int32_t VRDWirecastFrameGrabber::ReadQuadFormat() {
    const int32_t* inputs = kGroupInputs[FourKGroup() > 1 ? 0 : FourKGroup()];
    const int32_t f0 = m_card.GetInputVideoFormatBySource(static_cast<VRDInputSource>(inputs[0]), false);
    for (int i = 1; i < 4; ++i)
        if (m_card.GetInputVideoFormatBySource(static_cast<VRDInputSource>(inputs[i]), false) != f0) return 0;
    return QuadFormatFor(f0);
}

// The result can be compared directly with m_configuredFormat: for 4K both hold the code of the
// whole picture, not that of one input.
int32_t VRDWirecastFrameGrabber::DetectInputFormat() {
    if (m_fourK) return ReadQuadFormat();
    return m_card.GetInputVideoFormatBySource(static_cast<VRDInputSource>(m_inputSource), false);
}

// Fits the channel, the frame buffer and the descriptor to a format. For 4K the argument is
// ignored and the inputs are read afresh. It may resize m_frame, so it must run while no transfer
// is under way: before the thread starts, or on the thread with the ring stopped.
void VRDWirecastFrameGrabber::ConfigureFormat(int32_t format) {
    m_configuredFormat = m_fourK ? ReadQuadFormat() : format;
    if (m_configuredFormat != 0) {
        if (m_fourK) {
            for (uint32_t c = m_channel; c < m_channel + 4; ++c)
                m_card.SetVideoFormat(static_cast<VRDVideoFormat>(m_configuredFormat), false, false, c);
        } else {
            m_card.SetVideoFormat(static_cast<VRDVideoFormat>(m_configuredFormat), false, false, m_channel);
        }
    }
    const VRDVideoFormat f = static_cast<VRDVideoFormat>(m_configuredFormat);
    m_width = GetVideoFormatWidth(f);
    m_height = GetVideoFormatHeight(f);
    m_rowBytes = m_width ? CalcRowBytesForFormat(VRD_FBF_8BIT_YCBCR, m_width) : 0;
    m_frame.assign(static_cast<size_t>(m_rowBytes) * m_height, 0);
    // Rebuilt after the assign above, which may have moved the pixels the descriptor points to.
    m_videoDescriptor = WCVideoFrameDescriptor{kWCPixelCodeUYVY, static_cast<int32_t>(m_width),
                                               static_cast<int32_t>(m_height), static_cast<int32_t>(m_rowBytes),
                                               1.0f, 0, 0, 1, 0, m_frame.data()};
}

// Sound is on unless the stored settings hold a zero for this source. It must run before
// InitRingflow, which uses m_audioEnabled to choose the ring's audio system.
void VRDWirecastFrameGrabber::ConfigureAudio() {
    auto store = OpenSettingsStore(m_deviceName, [&] {
        std::string serial;
        m_card.GetSerialNumberString(serial);
        return serial;
    }());
    m_audioEnabled = true;
    const NumberEntries audio = ReadChannelAudio(*store, m_deviceName);
    if (m_sourceIndex >= 0 && static_cast<size_t>(m_sourceIndex) < audio.size()) {
        m_audioEnabled = audio[static_cast<size_t>(m_sourceIndex)].second != 0;
        ZAVDebug::Report(4242, 7, "vrdwirecastframegrabber", 685, "use_audio = %d", m_audioEnabled ? 1 : 0);
    }
    uint32_t embeddedInput = m_channel;
    if (m_fourK) {
        // Each 4K group has its own 4K audio entry.
        const NumberEntries fourKAudio = ReadFourKAudio(*store, m_deviceName);
        // For a 4K source this entry replaces the per-channel choice made above; without an entry
        // that choice stands.
        if (FourKGroup() < fourKAudio.size()) m_audioEnabled = fourKAudio[FourKGroup()].second != 0;
        embeddedInput = m_channel;
    }
    m_card.SetAudioControlBit3(VRD_AUDIO_LOOPBACK_ON, m_audioSystem);
    m_card.SetAudioSourceFromInput(m_audioSystem, static_cast<VRDInputSource>(m_inputSource));
    // DeliverAudio steps through the ring's audio in groups of eight samples, so this count and
    // that stride must change together.
    m_card.SetNumberAudioChannels(8, m_audioSystem);
    m_card.SetAudioControlBit18(0, m_audioSystem);
    m_card.SetAudioControlBit31(static_cast<VRDAudioBufferSize>(1), m_audioSystem);
    m_card.SetEmbeddedAudioInput(embeddedInput, m_audioSystem);
}

// Leaves the ring set up but not running; StartRingflow must follow.
void VRDWirecastFrameGrabber::InitRingflow() {
    // Stopping waits for a frame boundary; an idle ring has nothing to stop.
    VRDRingflowStatusMsg status;
    if (m_card.IsOpen() && m_card.RingflowGetStatus(m_channel, status) && status.state != 0)
        m_card.RingflowStop(m_channel, false);
    // The transfer lets go of the old audio buffer before the vector is refilled, so it does not
    // hold a pointer to storage that may be freed.
    m_transfer.SetAudioBuffer(nullptr, 0);
    m_ringAudio.assign(kAudioBufferBytes, 0);
    m_transfer.SetAudioBuffer(m_ringAudio.data(), kAudioBufferBytes);
    // ConfigureChannel and ConfigureFourKChannels pick audio systems from 0 to 7; with sound off,
    // 8 is passed, which lies outside that range.
    m_card.RingflowInitForInput(m_channel, kRingFrames, m_audioEnabled ? m_audioSystem : 8, 0, 1);
}

void VRDWirecastFrameGrabber::StartRingflow() {
    if (m_card.IsOpen()) m_card.RingflowStart(m_channel, 0);
}

void VRDWirecastFrameGrabber::StopRingflow() {
    if (m_card.IsOpen()) m_card.RingflowStop(m_channel, false);
}

// Drops a part-filled block and restarts the timeline, so sound from before a break is not joined
// to sound after it. The vectors keep their size; on the first call they are still empty and
// DeliverAudio allocates them.
void VRDWirecastFrameGrabber::ResetAudioCollection() {
    std::fill(m_left.begin(), m_left.end(), 0);
    std::fill(m_right.begin(), m_right.end(), 0);
    m_collected = 0;
    m_timeline.Reset();
}

// Each pass compares the format on the input with the one configured. A match drains the ring and
// waits for the next frame, a new format rebuilds the ring, and no signal yields a test pattern.
bool VRDWirecastFrameGrabber::ThreadLoop() {
    // Published first, because the callback setters pass this id along with the callback.
    m_threadId = std::this_thread::get_id();
    // The thread keeps up with the board's frame clock: it asks for
    // real-time scheduling where the process may have it.
    ZAVRealtime::LogOnce("Capture source thread", ZAVRealtime::RequestForCurrentThread(80));
    // 0: nothing reported yet, so the first state the host can hear of
    // (a source without signal included) is told once it listens.
    uint32_t lastReported = 0;
    bool listening = false;
    bool skipStale = false;
    while (!m_stopRequest && !StopRequested()) {
        uint32_t state = lastReported;
        // A host may listen to the pictures only, or to the sound only: the
        // source runs as soon as either is wanted.
        if (!m_started || (!m_audio.IsSet() && !m_video.IsSet())) {
            listening = false;
            ZAVTime::Sleep(10);
            continue;
        }
        if (!listening) {
            // A new listener: its line starts at its first live frame.
            listening = true;
            skipStale = true;
            ResetAudioCollection();
        }
        if (!m_card.IsOpen()) {
            ZAVTime::Sleep(10);
            state = kStateUnknown;
        } else {
            const int32_t d = DetectInputFormat();
            // Zero is tested separately: with no signal both values can be 0, and that must not
            // count as a match.
            if (d != 0 && d == m_configuredFormat) {
                VRDRingflowStatusMsg status;
                if (m_card.RingflowGetStatus(m_channel, status) && status.state == 5) {
                    if (skipStale) {
                        SkipStaleFrames(status);
                        skipStale = false;
                    } else {
                        DrainRing(status);
                    }
                }
                // Paces the loop at the input's frame rate; this branch has no sleep of its own.
                m_card.WaitForInputVerticalInterrupt(m_channel);
                state = kStateSaving;
            } else {
                ZAVTime::Sleep(100);
                // The second reading decides, so a format seen while the signal was still settling
                // is not acted on. If the signal was gone for a moment and returns unchanged, the
                // ring is restarted all the same.
                const int32_t d2 = DetectInputFormat();
                if (d2 != 0) {
                    // The ring must be stopped before ConfigureFormat replaces the frame buffer,
                    // and set up again before it starts.
                    StopRingflow();
                    ResetAudioCollection();
                    ConfigureFormat(d2);
                    ZAVTime::Sleep(100);
                    InitRingflow();
                    StartRingflow();
                    // The ring has just been started afresh and holds no frames from before the
                    // listener came.
                    skipStale = false;
                    state = kStateFormatChange;
                } else {
                    state = kStateUnknown;
                    // With the 100 ms sleep above, the host gets at most about ten pattern
                    // pictures a second.
                    DeliverTestPattern();
                }
            }
        }
        // Checked once more so that a stop asked for during the pass is not followed by a state
        // report.
        if (m_stopRequest || StopRequested()) break;
        // A state counts as reported only once the host has heard it.
        if (state != lastReported && m_sourceChanged.Call(state)) lastReported = state;
    }
    ResetAudioCollection();
    return false;
}

int64_t VRDWirecastFrameGrabber::FramePeriodNs() const {
    return FrameDurationMicroseconds(GetVideoFormatFrameRate(static_cast<VRDVideoFormat>(m_configuredFormat))) * 1000;
}

// Empties the ring of frames gathered while nobody listened, keeping the newest if it is less than
// one frame period old. With 5 waiting, a period of 33.366 ms and the newest 10 ms old, four are
// passed over and one is delivered; at 40 ms old all five are passed over.
void VRDWirecastFrameGrabber::SkipStaleFrames(const VRDRingflowStatusMsg& status) {
    // times[1]: when the newest frame was captured; times[2]: the board's now.
    const int64_t newest = static_cast<int64_t>(status.times[1]), now = static_cast<int64_t>(status.times[2]);
    const uint32_t keep = status.bufferLevel > 0 && now - newest < FramePeriodNs() ? 1 : 0;
    // Passed over without copying: no buffers in the transfer.
    VRDRingflowTransferMsg skip;
    for (uint32_t i = keep; i < status.bufferLevel && i < kRingFrames; ++i)
        if (!m_card.RingflowTransfer(m_channel, skip)) break;
    // The status still shows the old level, which is enough to let DrainRing begin. After its
    // first transfer it goes by the fresh level.
    if (keep) DrainRing(status);
}

void VRDWirecastFrameGrabber::DrainRing(const VRDRingflowStatusMsg& status) {
    // Every frame waiting is taken now, so a host that was late for a few
    // frames gets them all and the ring never stays full; bounded by the
    // ring's size so a stop request is seen.
    uint32_t waiting = status.bufferLevel;
    for (uint32_t n = 0; n < kRingFrames && waiting > 0 && !m_stopRequest && !StopRequested(); ++n) {
        // Set again for each transfer, as ConfigureFormat and DeliverTestPattern may have moved or
        // resized m_frame.
        m_transfer.SetVideoBuffer(m_frame.data(), static_cast<uint32_t>(m_frame.size()));
        if (!m_card.RingflowTransfer(m_channel, m_transfer)) break;
        // Picture and sound of one transfer are both placed by this frame time, which keeps them
        // together.
        const int64_t frameNs = static_cast<int64_t>(m_transfer.status.frameStamp.frameTime);
        DeliverVideo(m_timeline.VideoStamp(frameNs));
        DeliverAudio(frameNs);
        waiting = m_transfer.status.bufferLevel;
    }
}

// Works in place: row 0 is copied to row 1, row 2 to row 3, and so on. The picture then shows one
// field, without the comb edges of two moments mixed. With an odd height the last row stays as it
// is.
void VRDWirecastFrameGrabber::LineDouble(uint8_t* picture, uint32_t rowBytes, uint32_t height) {
    for (uint32_t y = 0; y + 1 < height; y += 2)
        std::memcpy(picture + static_cast<size_t>(y + 1) * rowBytes, picture + static_cast<size_t>(y) * rowBytes,
                    rowBytes);
}

// The host is handed a pointer into m_frame, and the next transfer overwrites those pixels.
void VRDWirecastFrameGrabber::DeliverVideo(int64_t timeStamp) {
    if (m_transfer.videoBuffer.count == 0 || m_frame.empty()) return;
    if (IsInterlaced(m_configuredFormat)) LineDouble(m_frame.data(), m_rowBytes, m_height);
    m_videoDescriptor.timeStamp = timeStamp;
    m_video.Call(static_cast<const WCVideoFrameDescriptor*>(&m_videoDescriptor));
}

// Takes the first two of the ring's eight channels and feeds them to AppendAudio, which sends a
// block whenever enough samples are collected. One transfer may therefore yield no block or
// several.
void VRDWirecastFrameGrabber::DeliverAudio(int64_t frameNs) {
    if (m_left.empty()) {
        m_left.assign(kCollectSamples, 0);
        m_right.assign(kCollectSamples, 0);
        m_collected = 0;
    }
    if (!m_audioEnabled || m_ringAudio.empty()) return;
    const uint32_t bytes = m_transfer.status.audioTransferSize;
    // One sample for eight channels of 4 bytes is 32 bytes, so 6400 bytes make 200. The limit
    // keeps the loop below inside m_ringAudio.
    const uint32_t frames = std::min<uint32_t>(bytes, kAudioBufferBytes) / (8 * 4);
    if (frames == 0) return;
    // Audio of frames the board dropped is silence of its length, so every
    // block after it still starts at its own time.
    bool skipped = false;
    const uint64_t lost = m_timeline.AudioGap(frameNs, frames, &skipped);
    // When the gap is reported as skipped, the samples collected before it are dropped, so a block
    // does not join sound from both sides.
    if (skipped) m_collected = 0;
    for (uint64_t i = 0; i < lost; ++i) AppendAudio(0, 0);
    const int32_t* samples = reinterpret_cast<const int32_t*>(m_ringAudio.data());
    // The upper 16 bits of each 32-bit sample are kept: 0x12345678 becomes 0x1234.
    for (uint32_t i = 0; i < frames; ++i)
        AppendAudio(static_cast<int16_t>(samples[i * 8] >> 16), static_cast<int16_t>(samples[i * 8 + 1] >> 16));
}

// Needs both vectors at kCollectSamples, which DeliverAudio sees to. m_collected stays below that
// size because a full block sets it back to 0. Filled silence is counted on the timeline like real
// sound.
void VRDWirecastFrameGrabber::AppendAudio(int16_t left, int16_t right) {
    m_left[m_collected] = left;
    m_right[m_collected] = right;
    m_timeline.AddAudioSamples(1);
    if (++m_collected < kCollectSamples) return;
    // Both calls write to every second place of the output, left from 0 and right from 1, which
    // gives interleaved stereo.
    ResampleCubic(m_left.data(), m_audioOut.data(), 0, kCollectSamples, kCollectSamples, kHostSamples, 2);
    ResampleCubic(m_right.data(), m_audioOut.data() + 1, 0, kCollectSamples, kCollectSamples, kHostSamples, 2);
    // Two channels of 2 bytes make 4 bytes for each output sample.
    m_audioDescriptor.byteCount = static_cast<int32_t>(kHostSamples * 4);
    m_collected = 0;
    // Stamped at the block's first 48 kHz sample: two blocks of one transfer
    // never share a time, and a filled gap moves the stamps on with it.
    m_audioDescriptor.timeStamp = WCSourceTimeline::AudioStamp(m_timeline.AudioSamples() - kCollectSamples);
    m_audio.Call(static_cast<const WCAudioBlockDescriptor*>(&m_audioDescriptor));
}

// Stands in for the live picture while there is no signal. Size and format come from the channel's
// setting on the card, since the input has none to offer. m_configuredFormat is left alone, so a
// returning signal is still compared with the format the ring was set up for.
void VRDWirecastFrameGrabber::DeliverTestPattern() {
    VRDVideoFormat format = VRD_FORMAT_UNKNOWN;
    if (!m_card.GetVideoFormat(format, m_channel) || format == VRD_FORMAT_UNKNOWN) return;
    const uint32_t width = GetVideoFormatWidth(format), height = GetVideoFormatHeight(format);
    const uint32_t rowBytes = width ? CalcRowBytesForFormat(VRD_FBF_8BIT_YCBCR, width) : 0;
    if (width == 0 || height == 0 || static_cast<uint64_t>(rowBytes) * height == 0) return;
    m_width = width;
    m_height = height;
    m_rowBytes = rowBytes;
    if (m_frame.size() != static_cast<size_t>(rowBytes) * height) m_frame.assign(static_cast<size_t>(rowBytes) * height, 0);
    m_videoDescriptor = WCVideoFrameDescriptor{kWCPixelCodeUYVY, static_cast<int32_t>(width),
                                               static_cast<int32_t>(height), static_cast<int32_t>(rowBytes),
                                               1.0f, 0, 0, 1, 0, m_frame.data()};
    ZAVTestPatternGen generator;
    std::vector<uint8_t> pattern;
    if (!generator.DrawTestPattern(1, static_cast<int32_t>(width), static_cast<int32_t>(height), kPatternPixelFormat,
                                   pattern))
        return;
    // The smaller of the two sizes is copied, so neither buffer is overrun if the generator's
    // picture differs in length.
    std::memcpy(m_frame.data(), pattern.data(), std::min(pattern.size(), m_frame.size()));
    if (IsInterlaced(format)) LineDouble(m_frame.data(), rowBytes, height);
    // No board frame comes with a pattern, so its time is taken from the system clock and passed
    // through the same timeline.
    m_videoDescriptor.timeStamp = m_timeline.PatternStamp(ZAVTime::GetSystemMicroseconds());
    m_video.Call(static_cast<const WCVideoFrameDescriptor*>(&m_videoDescriptor));
}

// Callbacks are cleared first, then the thread is ended, and only then is the hardware touched,
// because the worker uses the card until it returns. Calling it again is harmless to the board:
// m_started is false by then and the closing steps are skipped.
void VRDWirecastFrameGrabber::StopSource() {
    m_video.Set(nullptr, nullptr, m_threadId.load());
    m_audio.Set(nullptr, nullptr, m_threadId.load());
    m_sourceChanged.Set(nullptr, nullptr, m_threadId.load());
    m_stopRequest = true;
    // The thread's members are freed after this: a thread that outlives the
    // 500 ms is waited for rather than left running.
    if (Stop(500) != 2) Stop();
    if (m_started) {
        StopRingflow();
        m_card.UnsubscribeInputVerticalEvent(m_channel);
        // Must precede Close, as giving the board back writes to the card.
        ReleaseDevice();
        m_card.Close();
        m_started = false;
    }
}
