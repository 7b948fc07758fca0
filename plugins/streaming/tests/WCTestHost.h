// The test stand-in for the streaming host: loads a plug-in with dlopen,
// resolves its entry points by name, and keeps what its callbacks deliver.
// Also the per-test environment: a simulated board of its own, settings and
// configuration folders of its own.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plugins/streaming/host/WCHostInterface.h"
#include "simboard/ZAVSimBoard.h"
#include "simboard/ZAVSimBoardLayout.h"

namespace wchost {

// Frames of the long capture and playout runs: 600, fewer under
// ThreadSanitizer (same paths, a fraction of the time).
#if defined(__SANITIZE_THREAD__)
constexpr size_t kRunFrames = 120;
#else
constexpr size_t kRunFrames = 600;
#endif

// One loaded shared object; unloaded on destruction.
class Plugin {
public:
    explicit Plugin(const std::string& path);
    ~Plugin();
    bool Loaded() const { return m_handle != nullptr; }
    const std::string& Error() const { return m_error; }
    void* Symbol(const char* name);
    template <typename T>
    T Resolve(const char* name) {
        return reinterpret_cast<T>(Symbol(name));
    }
    std::vector<std::string> missing;

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// The capture-source plug-in's 24 entry points.
struct SourcePlugin {
    explicit SourcePlugin(const std::string& path);
    bool Ready() const { return lib.Loaded() && lib.missing.empty(); }
    std::string DeviceId(int32_t index);
    std::string SourceId(const std::string& device, int32_t index);
    Plugin lib;
#define WCHOST_ENTRY(n) n##_t n = nullptr;
    WCHOST_ENTRY(WCP_IntitializeLibrary)
    WCHOST_ENTRY(WCP_GetDeviceGroupDisplayName)
    WCHOST_ENTRY(WCP_GetModelInfo)
    WCHOST_ENTRY(WCP_GetDeviceCount)
    WCHOST_ENTRY(WCP_GetDeviceId)
    WCHOST_ENTRY(WCP_GetDeviceState)
    WCHOST_ENTRY(WCP_ConnectDevice)
    WCHOST_ENTRY(WCP_GetSourceCount)
    WCHOST_ENTRY(WCP_GetSourceId)
    WCHOST_ENTRY(WCP_GetSourceDisplayName)
    WCHOST_ENTRY(WCP_GetSourceState)
    WCHOST_ENTRY(WCP_GetValidParameterValues)
    WCHOST_ENTRY(WCP_GetSourceSettings)
    WCHOST_ENTRY(WCP_SetSourceSettings)
    WCHOST_ENTRY(WCP_GetTimescaleTicksPerSec)
    WCHOST_ENTRY(WCP_RegisterVideoDataArrivedCallback)
    WCHOST_ENTRY(WCP_RegisterAudioDataArrivedCallback)
    WCHOST_ENTRY(WCP_RegisterSourceChangedCallback)
    WCHOST_ENTRY(WCP_RegisterDeviceStateChangedCallback)
    WCHOST_ENTRY(WCP_RegisterLogCallback)
    WCHOST_ENTRY(WCP_ShotEventReceived)
    WCHOST_ENTRY(WCP_ShowCustomConfigDialog)
    WCHOST_ENTRY(WCP_DisconnectDevice)
    WCHOST_ENTRY(WCP_UninitializeLibrary)
};

// The output plug-in's 10 entry points.
struct OutputPlugin {
    explicit OutputPlugin(const std::string& path);
    bool Ready() const { return lib.Loaded() && lib.missing.empty(); }
    Plugin lib;
    WCHOST_ENTRY(WCPO_InitializeLibrary)
    WCHOST_ENTRY(WCO_RegisterDynamicOutputs)
    WCHOST_ENTRY(WCPO_RequestVideoFormatsForPreset)
    WCHOST_ENTRY(WCPO_RequestAudioFormatsForPreset)
    WCHOST_ENTRY(WCPO_ConnectOutput)
    WCHOST_ENTRY(WCPO_DisconnectOutput)
    WCHOST_ENTRY(WCPO_GetOutputGroupDisplayName)
    WCHOST_ENTRY(WCO_GetUpdatedMenu)
    WCHOST_ENTRY(WCO_HandleMenuItemAction)
    WCHOST_ENTRY(WCPO_UninitializeLibrary)
#undef WCHOST_ENTRY
};

// What one source delivered: frame counters read from the board's bar code,
// time stamps, audio and the states reported.
class CaptureSink {
public:
    static void OnVideo(void* context, const WCVideoFrameDescriptor* frame);
    static void OnAudio(void* context, const WCAudioBlockDescriptor* block);
    static void OnState(void* context, uint32_t state);

    // Waits (real time, bounded) until the predicate over the sink holds.
    bool WaitFor(const std::function<bool()>& predicate, int timeoutMs = 10000);
    size_t Frames();
    size_t StatesSeen();

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int64_t> counters;  // -1: no bar code (test pattern)
    std::vector<int64_t> videoStamps;
    std::vector<int32_t> widths, heights;
    std::vector<int64_t> audioStamps;
    std::vector<int16_t> audio;  // interleaved stereo
    std::vector<uint32_t> states;
    std::vector<uint8_t> lastFrame;
    int32_t lastRowBytes = 0;
    std::atomic<bool> inCallback{false};
    std::atomic<int> overlapping{0};

    // Set before registering. keepFrames: copy each picture into lastFrame
    // (long real-time runs leave it off). board: record the input channel's
    // current frame tick at each delivery. stallAt: the video callback of
    // that frame (0-based) blocks stallMs, as a busy host would.
    bool keepFrames = true;
    ZAVSimBoard* board = nullptr;
    uint32_t channel = 0;
    size_t stallAt = SIZE_MAX;
    int stallMs = 0;
    std::vector<int64_t> ticksAtDelivery;  // with board set
    std::vector<int64_t> hostMicroseconds;  // steady clock at each picture
    std::vector<size_t> framesBeforeAudio;  // pictures delivered before each audio block
};

// The frame tick input channel `channel` of the board is at now: the count
// its live picture shows for the frame being captured.
int64_t CurrentFrameTick(ZAVSimBoard& board, uint32_t channel);

// A test's private world: one simulated board of a model under prefixes of
// its own, settings, configuration and output folders of its own.
class Environment {
public:
    explicit Environment(const std::string& boardConfig);
    ~Environment();
    ZAVSimBoard& Board() { return *m_board; }
    const std::string& Folder() const { return m_folder; }
    bool ok = false;

private:
    std::unique_ptr<ZAVSimBoard> m_board;
    std::string m_folder;
    std::string m_shmPrefix;
};

// The raster of 8-bit 4:2:2 frames of a format.
zavsim::ZAVSimRaster RasterOf(int32_t videoFormat);

}  // namespace wchost
