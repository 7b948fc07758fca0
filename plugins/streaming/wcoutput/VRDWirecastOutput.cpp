// One output's card set-up, queues and playout thread (see VRDWirecastOutput.h).
#include "plugins/streaming/wcoutput/VRDWirecastOutput.h"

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

constexpr uint32_t kModeOutput = 0;
constexpr int32_t kPatternPixelFormat = 2;  // 8-bit 4:2:2, U Y V Y
constexpr uint32_t kOutputCodes[8] = {0, 1, 6, 7, 10, 11, 12, 13};
// HDMI 4K mode field (register 358 bits 0-1) and HDMI output standard.
constexpr uint32_t kRegHdmiOut4KMode = 358;

}  // namespace

VRDWirecastOutput::VRDWirecastOutput(const std::string& deviceName, int32_t boardIndex, int32_t channel,
                                     const std::string& name, bool enabled, const std::string& source, bool fourK)
    : m_deviceName(deviceName), m_boardIndex(boardIndex), m_channel(channel), m_name(name), m_enabled(enabled),
      m_source(source), m_fourK(fourK), m_timeBase(30000, 1001) {
    ZAVDebug::Open();
}

VRDWirecastOutput::~VRDWirecastOutput() {
    Shutdown();
    ClearQueues();
    ZAVDebug::Close();
}

void VRDWirecastOutput::FrameRateOfFormat(int32_t videoFormat, int32_t& numerator, int32_t& denominator) {
    static const int32_t kRates[19][2] = {{0, 0},         {60000, 1000}, {60000, 1001}, {30000, 1000}, {30000, 1001},
                                          {25000, 1000},  {24000, 1000}, {24000, 1001}, {50000, 1000}, {48000, 1000},
                                          {48000, 1001},  {120000, 1000}, {120000, 1001}, {15000, 1000}, {15000, 1001},
                                          {19000, 1000},  {19000, 1001}, {18000, 1000}, {18000, 1001}};
    const int32_t code = GetVideoFormatFrameRate(static_cast<VRDVideoFormat>(videoFormat));
    const int32_t i = (code >= 1 && code <= 18) ? code : 0;
    numerator = kRates[i][0];
    denominator = kRates[i][1];
}

int32_t VRDWirecastOutput::FrameNeeded(int32_t videoFormat, int64_t n) {
    int32_t r = 0, s = 0;
    FrameRateOfFormat(videoFormat, r, s);
    if (s == 0 || s == 1000 || n == 0) return 1;
    const double a = std::floor(static_cast<double>(n + 1) * 1000.0 / s);
    const double b = std::floor(static_cast<double>(n) * 1000.0 / s);
    return static_cast<int32_t>(a - b);
}

int64_t VRDWirecastOutput::SamplesForFrame(const ZAVTimeBase& timeBase, int64_t n) {
    const int64_t scale = timeBase.GetFrameTimeScale();
    const int64_t d = timeBase.GetFrameDuration();
    if (scale <= 0) return 0;
    if (n < 0) n = 0;
    return d * (n + 1) * 48000 / scale - d * n * 48000 / scale;
}

std::string VRDWirecastOutput::Serial() {
    std::string serial;
    if (m_card.IsOpen()) m_card.GetSerialNumberString(serial);
    return serial;
}

void VRDWirecastOutput::OpenCard() {
    if (!m_enabled || m_cardOpen) return;
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    if (!scanner.GetDeviceInfo(static_cast<uint32_t>(m_boardIndex), info)) return;
    m_deviceId = static_cast<int32_t>(info.deviceID);
    if (!m_card.Open(info.boardIndex)) return;
    m_audioChannels = 8;
    ClaimDevice();
    ConfigureOutput();
    ConfigureAudio();
    SetPriority(4);
    m_cardOpen = true;
}

void VRDWirecastOutput::ClaimDevice() {
    if (m_claimed) return;
    m_claimed = true;
    // Only the first output of the board claims and prepares it.
    if (!ZWCBoardClaims::AddUser(m_boardIndex)) return;
    m_card.SetEveryFrameTaskMode(VRD_OEM_TASKS);
    m_card.ClaimBoardForApplication(kWirecastAppCode, static_cast<int32_t>(ZAVProcess::GetCurrentPid()));
    if (GetDeviceInputNames(static_cast<uint32_t>(m_deviceId)).empty()) m_card.ClearRouting();
    if (DeviceHasIndependentChannelFormats(static_cast<uint32_t>(m_deviceId))) m_card.SetMultiFormatMode(!m_fourK);
    VRDReferenceSource reference = VRD_REFERENCE_FREERUN;
    if (m_card.GetReference(reference) && reference != VRD_REFERENCE_FREERUN) m_card.SetReference(VRD_REFERENCE_FREERUN);
}

void VRDWirecastOutput::ReleaseDevice() {
    if (!m_claimed) return;
    m_claimed = false;
    // The board is given back when its last output in this process goes.
    if (ZWCBoardClaims::RemoveUser(m_boardIndex))
        m_card.ReleaseBoardForApplication(kWirecastAppCode, static_cast<int32_t>(ZAVProcess::GetCurrentPid()));
}

void VRDWirecastOutput::EnableOutputInterrupts(uint32_t c) {
    m_card.EnableOutputInterrupt(c);
    m_card.UnsubscribeOutputVerticalEvent(c);
    m_card.SubscribeOutputVerticalEvent(c);
}

void VRDWirecastOutput::ConfigureOutput() {
    const uint32_t deviceId = static_cast<uint32_t>(m_deviceId);
    auto store = OpenSettingsStore(m_deviceName, Serial());
    const NumberEntries formats = ReadChannelOutputFormats(*store, m_deviceName);
    std::string routing;
    if (m_fourK) {
        const uint32_t first = FourKFirstChannel();
        m_ringChannel = first;
        m_outputCode = first == 0 ? 0 : 10;
        m_audioSystem = first;
        bool switched = false;
        for (uint32_t c = first; c < first + 4; ++c) {
            m_card.EnableChannel(c);
            if (DeviceHasBidirectionalSdi(deviceId)) {
                m_card.SetSDIDirection(c, true);
                switched = true;
            }
        }
        if (switched) ZAVTime::Sleep(500);
        for (uint32_t c = first; c < first + 4; ++c) {
            m_card.SetMode(c, kModeOutput, false);
            m_card.SetFrameBufferFormat(c, static_cast<VRDFrameBufferFormat>(m_frameBufferFormat));
            m_card.SetChannelControlBit12(c, 0);
            ClearQuadGroupBits(m_card, static_cast<uint32_t>(m_deviceId), c);
        }
        for (uint32_t c = first; c < first + 4; ++c) EnableOutputInterrupts(c);
        if (m_channel >= 0 && static_cast<size_t>(m_channel) < formats.size()) {
            m_videoFormat = formats[static_cast<size_t>(m_channel)].second;
            for (uint32_t c = first; c < first + 4; ++c)
                m_card.SetVideoFormat(static_cast<VRDVideoFormat>(m_videoFormat), false, false, c);
        }
        routing = m_channel < 4 ? "fb1-sdi1_out|fb2-sdi2_out|fb3-sdi3_out|fb4-sdi4_out"
                                : "fb5-sdi5_out|fb6-sdi6_out|fb7-sdi7_out|fb8-sdi8_out";
        if (DeviceHasFourKHdmi(deviceId)) {
            const NumberEntries hdmi = ReadFourKHdmi(*store, m_deviceName);
            if (!hdmi.empty()) {
                std::string preset = RoutingPresetText(hdmi[0].second);
                if (m_channel > 3)
                    for (int k = 1; k <= 4; ++k) {
                        const std::string from = "fb" + std::to_string(k), to = "fb" + std::to_string(k + 4);
                        for (size_t at = preset.find(from); at != std::string::npos; at = preset.find(from, at + 1))
                            preset.replace(at, from.size(), to);
                    }
                routing += "|" + preset;
                m_card.SetHDMIOutControlBits0To3(static_cast<uint32_t>(GetVideoFormatStandard(
                    static_cast<VRDVideoFormat>(m_videoFormat))));
                m_card.WriteRegister(kRegHdmiOut4KMode, hdmi[0].second == 0 ? 2 : 0, 0x3, 0);
            }
        }
    } else {
        const uint32_t c = (m_channel >= 0 && m_channel <= 7) ? static_cast<uint32_t>(m_channel) : 0;
        m_ringChannel = c;
        m_outputCode = kOutputCodes[c];
        m_audioSystem = c;
        const std::string fb = "fb" + std::to_string(c + 1);
        m_card.EnableChannel(c);
        if (c < formats.size()) {
            m_videoFormat = formats[c].second;
            m_card.SetVideoFormat(static_cast<VRDVideoFormat>(m_videoFormat), false, false, c);
        }
        m_card.SetFrameBufferFormat(c, static_cast<VRDFrameBufferFormat>(m_frameBufferFormat));
        EnableOutputInterrupts(c);
        TextEntries names, sources;
        ReadOutputAssignments(*store, m_deviceName, names, sources);
        for (size_t i = 0; i < sources.size(); ++i) {
            if (ChannelKeyToIndex(sources[i].second) != static_cast<int32_t>(c) || i >= names.size()) continue;
            const std::string& k = names[i].second;
            if (!routing.empty()) routing += "|";
            routing += fb + "-" + k;
            if (k != "hdmi1_out" && k != "anlg1_out" && DeviceHasBidirectionalSdi(deviceId))
                m_card.SetSDIDirection(c, true);
            m_card.SetMode(c, kModeOutput, false);
            m_card.SetChannelControlBit12(c, 0);
        }
        // The channel plays out whether or not an output connector is assigned.
        m_card.SetMode(c, kModeOutput, false);
    }
    m_routing = routing;
    ApplyRoutingText(routing, m_card);
    ShowTestPattern(1);
}

void VRDWirecastOutput::ConfigureAudio() {
    auto store = OpenSettingsStore(m_deviceName, Serial());
    m_audioEnabled = true;
    const NumberEntries audio = ReadChannelAudio(*store, m_deviceName);
    if (m_channel >= 0 && static_cast<size_t>(m_channel) < audio.size())
        m_audioEnabled = audio[static_cast<size_t>(m_channel)].second != 0;
    if (m_fourK) {
        const NumberEntries fourK = ReadFourKAudio(*store, m_deviceName);
        if (!fourK.empty()) m_audioEnabled = fourK[0].second != 0;
    }
    m_card.SetNumberAudioChannels(8, m_audioSystem);
    m_card.SetAudioControlBit18(0, m_audioSystem);
    m_card.SetAudioControlBit31(static_cast<VRDAudioBufferSize>(1), m_audioSystem);
    m_card.SetSDIOutputAudioSystem(m_ringChannel, m_audioSystem);
    m_card.SetSDIOutputDS2AudioSystem(m_ringChannel, m_audioSystem);
    const uint32_t id = static_cast<uint32_t>(m_deviceId);
    if (id == 0x10294700 || id == 0x10378800 || id == 0x10478350 || id == 0x10518450) {
        m_card.SetSDIOutputAudioSystem(0, m_audioSystem);
        m_card.SetSDIOutputDS2AudioSystem(0, m_audioSystem);
    }
    const VRDDeviceID dev = static_cast<VRDDeviceID>(m_deviceId);
    if (DeviceCanDoWidget(dev, static_cast<VRDWidgetID>(60))) {
        m_card.SetSDIOutputAudioSystem(4, m_audioSystem);
        m_card.SetSDIOutputDS2AudioSystem(4, m_audioSystem);
    }
    if (DeviceCanDoWidget(dev, static_cast<VRDWidgetID>(35)) || DeviceCanDoWidget(dev, static_cast<VRDWidgetID>(59)) ||
        DeviceCanDoWidget(dev, static_cast<VRDWidgetID>(93))) {
        m_card.SetHDMIOutAudioChannels(1);
        m_card.SetHDMIOutAudioPair(0, m_audioSystem);
    }
    m_card.SetAudioControlBit3(VRD_AUDIO_LOOPBACK_OFF, m_audioSystem);
    m_card.SetAudioControlBit9(m_audioSystem, true);
}

void VRDWirecastOutput::InitRingflow() {
    if (m_card.IsOpen()) m_card.RingflowStop(m_ringChannel, false);
    m_ringAudio.assign(kAudioBufferBytes, 0);
    m_transfer.SetAudioBuffer(m_ringAudio.data(), kAudioBufferBytes);
    m_card.RingflowInitForOutput(m_ringChannel, kRingFrames, m_audioEnabled ? m_audioSystem : 8, 0, 1);
}

void VRDWirecastOutput::ShowTestPattern(int32_t pattern) {
    if (m_videoFormat == 0) return;
    const VRDVideoFormat f = static_cast<VRDVideoFormat>(m_videoFormat);
    const uint32_t width = GetVideoFormatWidth(f), height = GetVideoFormatHeight(f);
    if (width == 0 || height == 0) return;
    ZAVTestPatternGen generator;
    std::vector<uint8_t> frame;
    if (!generator.DrawTestPattern(pattern, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                   kPatternPixelFormat, frame))
        return;
    const uint32_t frameNumber = static_cast<uint32_t>(m_channel) * 10;
    // The output-frame register is the frame the idle output shows.
    m_card.SetOutputFrame(m_ringChannel, frameNumber);
    m_card.DMAWriteFrame(7, frameNumber, frame.data(), width * height * 2, true);
}

void VRDWirecastOutput::Connect() {
    {
        auto store = OpenSettingsStore(m_deviceName, Serial());
        const NumberEntries formats = ReadChannelOutputFormats(*store, m_deviceName);
        if (m_channel >= 0 && static_cast<size_t>(m_channel) < formats.size()) {
            m_videoFormat = formats[static_cast<size_t>(m_channel)].second;
            const VRDVideoFormat f = static_cast<VRDVideoFormat>(m_videoFormat);
            if (m_fourK) {
                for (uint32_t c = FourKFirstChannel(); c < FourKFirstChannel() + 4; ++c)
                    m_card.SetVideoFormat(f, false, false, c);
            } else {
                m_card.SetVideoFormat(f, false, false, m_ringChannel);
            }
            int32_t r = 0, s = 0;
            FrameRateOfFormat(m_videoFormat, r, s);
            if (r > 0 && s > 0) m_timeBase = ZAVTimeBase(r, s);
        }
    }
    InitRingflow();
    m_stopping = false;
    m_connected = true;
    Start();
}

void VRDWirecastOutput::Disconnect() {
    m_connected = false;
    // The thread goes first, so it never uses a stopped ring; a thread that
    // outlives the 500 ms is waited for rather than left running.
    if (Stop(500) != 2) Stop();
    if (m_card.IsOpen()) m_card.RingflowStop(m_ringChannel, false);
    ClearQueues();
    ShowTestPattern(1);
}

void VRDWirecastOutput::Shutdown() {
    m_stopping = true;
    m_connected = false;
    if (Stop(500) != 2) Stop();
    if (m_cardOpen) {
        if (m_card.IsOpen()) m_card.RingflowStop(m_ringChannel, false);
        m_card.UnsubscribeOutputVerticalEvent(m_ringChannel);
        ReleaseDevice();
        m_card.Close();
        m_cardOpen = false;
    }
}

void VRDWirecastOutput::ClearQueues() {
    {
        ZAVAutoLock lock(&m_videoLock);
        m_videoQueue.clear();
    }
    ZAVAutoLock lock(&m_audioLock);
    m_audioQueue.clear();
}

size_t VRDWirecastOutput::QueuedVideo() {
    ZAVAutoLock lock(&m_videoLock);
    return m_videoQueue.size();
}

size_t VRDWirecastOutput::QueuedAudio() {
    ZAVAutoLock lock(&m_audioLock);
    return m_audioQueue.size();
}

bool VRDWirecastOutput::DeliverVideo(const WCHostVideoFrame* frame) {
    if (!frame || !m_connected || m_stopping) return false;
    // A frame shorter than its rows claim is refused, never read past.
    if (!frame->pixels || frame->width <= 0 || frame->height <= 0 || frame->rowBytes <= 0 || frame->byteLength <= 0 ||
        static_cast<int64_t>(frame->byteLength) < static_cast<int64_t>(frame->rowBytes) * frame->height) {
        WriteDebugMessage("VRDWirecastOutput::DeliverVideo %s: frame of %d bytes refused (%d rows of %d bytes)",
                          m_name.c_str(), frame->byteLength, frame->height, frame->rowBytes);
        return false;
    }
    auto item = std::make_unique<VideoItem>();
    const uint8_t* pixels = static_cast<const uint8_t*>(frame->pixels);
    item->data.assign(pixels, pixels + frame->byteLength);
    item->length = static_cast<uint32_t>(frame->byteLength);
    item->sequence = frame->timeStamp / 1000;
    item->counter = ZAVTime::GetSystemCounter();
    item->value = frame->value;
    item->width = static_cast<uint32_t>(frame->width);
    item->height = static_cast<uint32_t>(frame->height);
    item->rowBytes = static_cast<uint32_t>(frame->rowBytes);
    ZAVAutoLock lock(&m_videoLock);
    if (m_videoQueue.size() > kQueueLimit) m_videoQueue.pop_front();
    m_videoQueue.push_back(std::move(item));
    return true;
}

bool VRDWirecastOutput::DeliverAudio(const WCHostAudioBuffer* buffer) {
    if (!buffer || !m_connected || m_stopping) return false;
    if (!buffer->samples || buffer->byteLength <= 0) return false;
    auto item = std::make_unique<AudioItem>();
    const uint8_t* samples = static_cast<const uint8_t*>(buffer->samples);
    item->data.assign(samples, samples + buffer->byteLength);
    item->length = static_cast<uint32_t>(buffer->byteLength);
    item->counter = ZAVTime::GetSystemCounter();
    ZAVAutoLock lock(&m_audioLock);
    if (m_audioQueue.size() > kQueueLimit) {
        m_audioQueue.pop_front();
        WriteDebugMessage("bad!! should not be stacking up extra audio");
    }
    m_audioQueue.push_back(std::move(item));
    return true;
}

bool VRDWirecastOutput::AudioReady(int64_t n) {
    // A channel whose audio is off plays without host audio.
    if (!m_audioEnabled) return true;
    ZAVAutoLock lock(&m_audioLock);
    if (m_audioQueue.empty()) return false;
    const uint64_t need = 4 * static_cast<uint64_t>(SamplesForFrame(m_timeBase, n));
    uint64_t have = 0;
    for (const auto& item : m_audioQueue) {
        have += item->length - item->consumed;
        if (have >= need) return true;
    }
    return false;
}

uint32_t VRDWirecastOutput::AssembleAudio(int64_t n) {
    const uint32_t k = static_cast<uint32_t>(SamplesForFrame(m_timeBase, n));
    m_staging.assign(static_cast<size_t>(k) * 2, 0);
    uint8_t* staging = reinterpret_cast<uint8_t*>(m_staging.data());
    uint32_t needed = 4 * k, taken = 0;
    {
        ZAVAutoLock lock(&m_audioLock);
        while (needed > 0 && !m_audioQueue.empty()) {
            AudioItem& item = *m_audioQueue.front();
            if (item.data.empty() || item.length == 0) {
                m_audioQueue.pop_front();
                continue;
            }
            const uint32_t left = item.length - item.consumed;
            if (left <= needed) {
                std::memcpy(staging + taken, item.data.data() + item.consumed, left);
                taken += left;
                needed -= left;
                m_audioQueue.pop_front();
            } else {
                std::memcpy(staging + taken, item.data.data() + item.consumed, needed);
                item.consumed += needed;
                taken += needed;
                needed = 0;
            }
        }
    }
    int32_t* out = reinterpret_cast<int32_t*>(m_ringAudio.data());
    const uint32_t frames = std::min<uint32_t>(k, kAudioBufferBytes / 32);
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t left = static_cast<int32_t>(m_staging[2 * i]) * 65536;
        const int32_t right = static_cast<int32_t>(m_staging[2 * i + 1]) * 65536;
        for (int pair = 0; pair < 4; ++pair) {
            out[i * 8 + pair * 2] = left;
            out[i * 8 + pair * 2 + 1] = right;
        }
    }
    return 32 * frames;
}

bool VRDWirecastOutput::TransferFrame(int64_t n, const VideoItem& item) {
    m_transfer.SetVideoBuffer(const_cast<uint8_t*>(item.data.data()), item.length);
    if (m_audioEnabled)
        m_transfer.SetAudioBuffer(m_ringAudio.data(), AssembleAudio(n));
    else
        m_transfer.SetAudioBuffer(nullptr, 0);
    const bool sd = item.width == 720 && ((item.height == 486 && item.length == 715392) ||
                                          (item.height == 576 && item.length == 847872));
    if (sd) {
        m_transfer.SetSegmentInfo(item.height, 1440, item.rowBytes, 1440);
        m_transfer.SetVideoBuffer(const_cast<uint8_t*>(item.data.data()), 1440);
    } else {
        m_transfer.SetSegmentInfo(0, 0, 0, 0);
    }
    const bool ok = m_card.RingflowTransfer(m_ringChannel, m_transfer);
    if (!ok) {
        ++m_failedTransfers;
        WriteDebugMessage("VRDWirecastOutput %s: transfer of frame %lld failed", m_name.c_str(),
                          static_cast<long long>(n));
    }
    return ok;
}

int32_t VRDWirecastOutput::FindFrameIndex(int64_t n) {
    for (size_t i = 0; i < m_videoQueue.size(); ++i)
        if (m_videoQueue[i]->sequence == n) return static_cast<int32_t>(i);
    return -1;
}

bool VRDWirecastOutput::ThreadLoop() {
    int64_t n = -1;
    std::unique_ptr<VideoItem> current;
    m_threadActive = true;
    // Pre-fill: a stop or disconnect ends the wait at once.
    while (m_connected && !m_stopping && !StopRequested() && QueuedVideo() < kPrefillFrames)
        m_card.WaitForOutputVerticalInterrupt(m_ringChannel);
    if (m_connected && !m_stopping && m_card.IsOpen()) m_card.RingflowStart(m_ringChannel, 0);
    while (m_connected && !StopRequested()) {
        if (m_stopping) {
            m_threadActive = false;
            return false;
        }
        bool sent = false;
        VRDRingflowStatusMsg status;
        if (AudioReady(n) && m_card.RingflowGetStatus(m_ringChannel, status) &&
            (status.state == 1 || status.state == 2 || status.state == 3 || status.state == 5) &&
            status.bufferLevel + 1 < status.endFrame - status.startFrame) {
            std::unique_ptr<VideoItem> next;
            bool skip = false, idle = false;
            {
                ZAVAutoLock lock(&m_videoLock);
                if (n == -1 && !m_videoQueue.empty()) n = m_videoQueue.front()->sequence;
                if (FrameNeeded(m_videoFormat, n) == 0) {
                    if (!m_videoQueue.empty()) m_videoQueue.pop_front();
                    ++n;
                    skip = true;
                } else if (!current && m_videoQueue.empty()) {
                    idle = true;
                } else {
                    const int32_t i = FindFrameIndex(n);
                    if (i > 0) m_videoQueue.erase(m_videoQueue.begin(), m_videoQueue.begin() + i);
                    if (i >= 0) {
                        current = std::move(m_videoQueue.front());
                        m_videoQueue.pop_front();
                    } else if (current && status.bufferLevel > 5) {
                        idle = true;
                    } else if (!m_videoQueue.empty()) {
                        current = std::move(m_videoQueue.front());
                        m_videoQueue.pop_front();
                    }
                }
            }
            if (!skip && !idle && current) {
                sent = TransferFrame(n, *current);
                ++n;
            }
            if (skip) continue;
        }
        if (!sent) m_card.WaitForOutputVerticalInterrupt(m_ringChannel);
    }
    // Disconnected: the body ends rather than being run again.
    return false;
}
