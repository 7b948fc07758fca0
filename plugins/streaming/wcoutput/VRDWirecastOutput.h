// One output of the output plug-in: a card channel (or four channels as one
// 4K picture) fed by the host's deliver calls through two locked queues and
// played out by its own thread through the card's Ringflow, with pre-fill,
// pacing by the card's buffer level, late-frame dropping and 1000/1001 rate
// compensation.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/common/ZAVTimeBase.h"
#include "base/system/ZAVLock.h"
#include "base/system/ZAVThread.h"
#include "plugins/streaming/host/WCHostInterface.h"
#include "sdk/include/VRDRingflowTransferMsg.h"
#include "sdk/src/CVRDCard.h"

class VRDWirecastOutput : public ZAVThread {
public:
    static constexpr uint32_t kPrefillFrames = 10;
    static constexpr uint32_t kRingFrames = 10;
    static constexpr size_t kQueueLimit = 20;  // more than this drops the oldest
    static constexpr uint32_t kAudioBufferBytes = 410624;

    struct VideoItem {
        std::vector<uint8_t> data;
        uint32_t length = 0;
        int64_t sequence = 0;
        int64_t counter = 0;
        int32_t value = 0;
        uint32_t width = 0, height = 0, rowBytes = 0;
    };
    struct AudioItem {
        std::vector<uint8_t> data;
        uint32_t length = 0;
        uint32_t consumed = 0;
        int64_t counter = 0;
    };

    VRDWirecastOutput(const std::string& deviceName, int32_t boardIndex, int32_t channel, const std::string& name,
                      bool enabled, const std::string& source, bool fourK);
    ~VRDWirecastOutput() override;

    void OpenCard();
    void Connect();
    void Disconnect();
    void Shutdown();
    // Host media threads. Answer false when the item was refused.
    bool DeliverVideo(const WCHostVideoFrame* frame);
    bool DeliverAudio(const WCHostAudioBuffer* buffer);
    // The thread body: ZAVThread's loop step runs Run once, which loops
    // itself until disconnected.
    bool ThreadLoop() override;
    bool Run();

    const std::string& Name() const { return name; }
    bool Enabled() const { return enabled; }
    bool FourK() const { return fourK; }
    int32_t ChannelIndex() const { return channel; }
    const std::string& Source() const { return source; }
    bool IsConnected() const { return connected; }
    bool IsCardOpen() const { return cardOpen; }
    int32_t VideoFormat() const { return videoFormat; }
    const std::string& Routing() const { return routing; }
    uint32_t FailedTransfers() const { return failedTransfers; }
    size_t QueuedVideo();
    size_t QueuedAudio();

    // 1 when frame n of the sequence is played, 0 for the one in about a
    // thousand dropped at 1000/1001 rates.
    static int32_t FrameNeeded(int32_t videoFormat, int64_t n);
    // 48 kHz samples of frame n at a time base.
    static int64_t SamplesForFrame(const ZAVTimeBase& timeBase, int64_t n);
    // (numerator, denominator) of a format's rate; 0/0 without one.
    static void FrameRateOfFormat(int32_t videoFormat, int32_t& numerator, int32_t& denominator);

private:
    void ClaimDevice();
    void ReleaseDevice();
    void ConfigureOutput();
    void ConfigureAudio();
    void EnableOutputInterrupts(uint32_t c);
    void InitRingflow();
    void ShowTestPattern(int32_t pattern);
    bool AudioReady(int64_t n);
    uint32_t AssembleAudio(int64_t n);
    bool TransferFrame(int64_t n, const VideoItem& item, bool audioReady);
    int32_t FindFrameIndex(int64_t n);
    void WaitVertical();
    void ClearQueues();
    uint32_t FourKFirstChannel() const { return (channel < 4 || channel > 7) ? 0 : 4; }
    std::string Serial();

    int32_t deviceId = -1;
    std::string deviceName;
    int32_t boardIndex;
    int32_t channel;
    std::string name;
    bool enabled;
    std::string source;
    bool fourK;
    std::atomic<bool> connected{false};
    std::atomic<bool> threadActive{false};
    std::atomic<bool> stopping{false};
    bool cardOpen = false;
    bool claimed = false;
    uint32_t ringChannel = 0;
    uint32_t outputCode = 0;
    uint32_t audioSystem = 0;
    uint32_t frameBufferFormat = 1;
    int32_t videoFormat = 0;
    bool audioEnabled = true;
    uint32_t audioChannels = 8;
    ZAVLock videoLock;
    ZAVLock audioLock;
    ZAVTimeBase timeBase;
    CVRDCard card;
    VRDRingflowTransferMsg transfer;
    std::vector<uint8_t> ringAudio;
    std::vector<int16_t> staging;
    std::deque<std::unique_ptr<VideoItem>> videoQueue;
    std::deque<std::unique_ptr<AudioItem>> audioQueue;
    std::string routing;
    std::atomic<uint32_t> failedTransfers{0};
    // Bytes of host audio owed to frames that went out with silence.
    uint64_t audioDebt = 0;
};
