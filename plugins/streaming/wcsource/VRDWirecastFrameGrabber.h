// One capture source of the capture plug-in: its own card object on the
// source's board and a worker thread that takes every frame waiting in the
// channel's Ringflow capture with its audio, converts the audio from 48 kHz
// to 44.1 kHz stereo, stamps both from the board's clock and hands them to
// the host's callbacks. Only live frames reach the host: frames that waited
// in the ring before the host listened are passed over. It reconfigures
// itself when the input format changes, delivers a test pattern while there
// is no signal, and reports its state through the host's source-changed
// callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/system/ZAVThread.h"
#include "plugins/streaming/host/WCHostInterface.h"
#include "plugins/streaming/wcsource/WCSourceTimeline.h"
#include "plugins/streaming/zwccommon/ZWCCallbackSlot.h"
#include "sdk/include/VRDRingflowStatusMsg.h"
#include "sdk/include/VRDRingflowTransferMsg.h"
#include "sdk/src/CVRDCard.h"

class VRDWirecastFrameGrabber : public ZAVThread {
public:
    static constexpr uint32_t kRingFrames = 10;
    static constexpr uint32_t kAudioBufferBytes = 410624;
    static constexpr uint32_t kCollectSamples = 1600;
    static constexpr uint32_t kHostSamples = 1470;
    static constexpr uint32_t kAudioOutputBytes = 12800;

    VRDWirecastFrameGrabber(const std::string& deviceName, int32_t boardIndex, int32_t sourceIndex,
                            const std::string& sourceKey, bool fourK);
    ~VRDWirecastFrameGrabber() override;

    // Claims, configures and starts the source and its thread (host thread).
    void StartSource();
    // Stops the thread and releases the board (host thread); safe to repeat.
    void StopSource();
    bool ThreadLoop() override;
    void ShotEvent(int32_t event);

    // Registrations (host threads): published atomically; clearing waits
    // until no call through the old callback is running.
    void SetVideoCallback(WCVideoDataArrivedCallback callback, void* context);
    void SetAudioCallback(WCAudioDataArrivedCallback callback, void* context);
    void SetSourceChangedCallback(WCSourceChangedCallback callback, void* context);
    // A null source-changed registration: the loop ends, the rest of the
    // stop sequence waits for StopSource.
    void RequestStop();

    bool IsStarted() const { return m_started; }
    uint32_t Channel() const { return m_channel; }
    int32_t ConfiguredFormat() const { return m_configuredFormat; }

    // The 4K format that four equal 1080-line inputs make (0 for none).
    static int32_t QuadFormatFor(int32_t inputFormat);
    // Frame period in whole microseconds of a frame-rate code.
    static int64_t FrameDurationMicroseconds(int32_t frameRate);

private:
    bool ClaimDevice();
    void ReleaseDevice();
    void ConfigureChannel();
    void ConfigureFourKChannels();
    void ConfigureFormat(int32_t format);
    void ConfigureAudio();
    void InitRingflow();
    void StartRingflow();
    void StopRingflow();
    int32_t ReadQuadFormat();
    int32_t DetectInputFormat();
    // Moves every frame waiting in the ring to the host.
    void DrainRing(const VRDRingflowStatusMsg& status);
    // Passes over the frames that waited in the ring before the host
    // listened, keeping one captured within the last frame period.
    void SkipStaleFrames(const VRDRingflowStatusMsg& status);
    int64_t FramePeriodNs() const;
    void DeliverVideo(int64_t timeStamp);
    void DeliverAudio(int64_t frameNs);
    void AppendAudio(int16_t left, int16_t right);
    void DeliverTestPattern();
    void LineDouble(uint8_t* picture, uint32_t rowBytes, uint32_t height);
    void ResetAudioCollection();
    uint32_t FourKGroup() const { return static_cast<uint32_t>(m_sourceIndex); }

    ZWCCallbackSlot<WCVideoDataArrivedCallback> m_video;
    ZWCCallbackSlot<WCAudioDataArrivedCallback> m_audio;
    ZWCCallbackSlot<WCSourceChangedCallback> m_sourceChanged;
    std::atomic<bool> m_stopRequest{false};
    std::atomic<std::thread::id> m_threadId{};

    int32_t m_deviceId = -1;
    std::string m_deviceName;
    int32_t m_boardIndex;
    int32_t m_sourceIndex;
    std::string m_sourceKey;
    bool m_fourK;
    CVRDCard m_card;
    bool m_started = false;
    bool m_claimed = false;
    int32_t m_inputSource = 0;
    uint32_t m_channel = 0;
    uint32_t m_audioSystem = 0;
    int32_t m_configuredFormat = 0;
    uint32_t m_width = 0, m_height = 0, m_rowBytes = 0;
    VRDRingflowTransferMsg m_transfer;
    std::vector<uint8_t> m_ringAudio;
    bool m_audioEnabled = true;
    uint32_t m_audioChannels = 8;
    // Collection of one block of left and right samples.
    std::vector<int16_t> m_left, m_right;
    uint32_t m_collected = 0;
    WCSourceTimeline m_timeline;
    std::vector<uint8_t> m_frame;
    std::vector<int16_t> m_audioOut;
    WCVideoFrameDescriptor m_videoDescriptor{};
    WCAudioBlockDescriptor m_audioDescriptor{};
};
