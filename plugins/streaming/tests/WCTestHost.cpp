// The test stand-in for the streaming host (see WCTestHost.h).
#include "plugins/streaming/tests/WCTestHost.h"

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/tests/support/ProcessTag.h"
#include "sdk/src/VRDSimBoardModels.h"
#include "sdk/src/VRDVideoFormats.h"
#include "simboard/ZAVSimBoardRegistry.h"
#include "simboard/ZAVSimInputSignals.h"
#include "simboard/ZAVSimPicture.h"
#include "simboard/ZAVRobustMutex.h"

namespace wchost {

// Loads a plug-in with dlopen, binds its entry points by name to typed function pointers, and
// gathers what its callbacks deliver in a sink that a test waits on. The callbacks append to the
// sink's vectors under its mutex and then wake the waiter, so a test reads those vectors inside
// WaitFor or with the mutex held. Environment sets process-wide variables and then opens a
// simulated board, so a test builds it before it loads a plug-in.
Plugin::Plugin(const std::string& path) {
    // Local binding: the plug-in's symbols never serve another object.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror gives its text once and later dl calls can replace it, so the text is copied
    // straight away.
    if (!m_handle) m_error = dlerror();
}

Plugin::~Plugin() {
    if (m_handle) dlclose(m_handle);
}

// An unresolved name does not stop the load: it is noted in missing and the pointer stays null.
// Without a handle every lookup ends this way, so Ready is false in both cases.
void* Plugin::Symbol(const char* name) {
    void* p = m_handle ? dlsym(m_handle, name) : nullptr;
    if (!p) missing.push_back(name);
    return p;
}

// The member, its type and the exported symbol share one spelling: WCP_GetDeviceId becomes
// WCP_GetDeviceId = lib.Resolve<WCP_GetDeviceId_t>("WCP_GetDeviceId").
#define WCHOST_RESOLVE(n) n = lib.Resolve<n##_t>(#n);

// An entry point declared in the struct needs its line here too; without it the pointer stays null
// and Ready does not notice, because only attempted lookups reach missing.
SourcePlugin::SourcePlugin(const std::string& path) : lib(path) {
    WCHOST_RESOLVE(WCP_IntitializeLibrary)
    WCHOST_RESOLVE(WCP_GetDeviceGroupDisplayName)
    WCHOST_RESOLVE(WCP_GetModelInfo)
    WCHOST_RESOLVE(WCP_GetDeviceCount)
    WCHOST_RESOLVE(WCP_GetDeviceId)
    WCHOST_RESOLVE(WCP_GetDeviceState)
    WCHOST_RESOLVE(WCP_ConnectDevice)
    WCHOST_RESOLVE(WCP_GetSourceCount)
    WCHOST_RESOLVE(WCP_GetSourceId)
    WCHOST_RESOLVE(WCP_GetSourceDisplayName)
    WCHOST_RESOLVE(WCP_GetSourceState)
    WCHOST_RESOLVE(WCP_GetValidParameterValues)
    WCHOST_RESOLVE(WCP_GetSourceSettings)
    WCHOST_RESOLVE(WCP_SetSourceSettings)
    WCHOST_RESOLVE(WCP_GetTimescaleTicksPerSec)
    WCHOST_RESOLVE(WCP_RegisterVideoDataArrivedCallback)
    WCHOST_RESOLVE(WCP_RegisterAudioDataArrivedCallback)
    WCHOST_RESOLVE(WCP_RegisterSourceChangedCallback)
    WCHOST_RESOLVE(WCP_RegisterDeviceStateChangedCallback)
    WCHOST_RESOLVE(WCP_RegisterLogCallback)
    WCHOST_RESOLVE(WCP_ShotEventReceived)
    WCHOST_RESOLVE(WCP_ShowCustomConfigDialog)
    WCHOST_RESOLVE(WCP_DisconnectDevice)
    WCHOST_RESOLVE(WCP_UninitializeLibrary)
}

// The first call passes no buffer and only asks for the length; the second fills a string of that
// size. A length left at zero gives an empty string without a second call.
std::string SourcePlugin::DeviceId(int32_t index) {
    uint32_t length = 0;
    WCP_GetDeviceId(index, nullptr, &length);
    std::string text(length, '\0');
    if (length) WCP_GetDeviceId(index, &text[0], &length);
    return text;
}

std::string SourcePlugin::SourceId(const std::string& device, int32_t index) {
    uint32_t length = 0;
    WCP_GetSourceId(device.c_str(), index, nullptr, &length);
    // The extra zeroed element keeps data() a real buffer even for length 0, since the second call
    // is made regardless.
    std::vector<char> text(length + 1, '\0');
    WCP_GetSourceId(device.c_str(), index, text.data(), &length);
    return std::string(text.data(), length);
}

OutputPlugin::OutputPlugin(const std::string& path) : lib(path) {
    WCHOST_RESOLVE(WCPO_InitializeLibrary)
    WCHOST_RESOLVE(WCO_RegisterDynamicOutputs)
    WCHOST_RESOLVE(WCPO_RequestVideoFormatsForPreset)
    WCHOST_RESOLVE(WCPO_RequestAudioFormatsForPreset)
    WCHOST_RESOLVE(WCPO_ConnectOutput)
    WCHOST_RESOLVE(WCPO_DisconnectOutput)
    WCHOST_RESOLVE(WCPO_GetOutputGroupDisplayName)
    WCHOST_RESOLVE(WCO_GetUpdatedMenu)
    WCHOST_RESOLVE(WCO_HandleMenuItemAction)
    WCHOST_RESOLVE(WCPO_UninitializeLibrary)
}

zavsim::ZAVSimRaster RasterOf(int32_t videoFormat) {
    zavsim::ZAVSimRaster r{};
    r.width = GetVideoFormatWidth(static_cast<VRDVideoFormat>(videoFormat));
    r.height = GetVideoFormatHeight(static_cast<VRDVideoFormat>(videoFormat));
    r.rowBytes = CalcRowBytesForFormat(VRD_FBF_8BIT_YCBCR, r.width);
    r.pixelFormat = VRD_FBF_8BIT_YCBCR;
    // Rows times row bytes: 1080 rows of 3840 bytes make 4147200.
    r.frameBytes = r.rowBytes * r.height;
    return r;
}

// Gives -1 when the channel is out of range, the board's mutex is not obtained or the interrupt
// count cannot be read. The clock is copied under the mutex, which is released before the count is
// read.
int64_t CurrentFrameTick(ZAVSimBoard& board, uint32_t channel) {
    static const uint32_t kInputType[8] = {2, 3, 24, 25, 29, 30, 31, 32};
    if (channel >= 8) return -1;
    zavsim::ChannelClock k{};
    {
        ZAVRobustGuard guard(board.Mutex());
        if (!guard.Held()) return -1;
        k = board.Header()->clocks[channel];
    }
    uint64_t count = 0;
    if (!board.InterruptCount(kInputType[channel], &count)) return -1;
    const unsigned shift = k.fieldBased ? 1 : 0;
    // Both counts are halved before the subtraction, so frame boundaries are counted and not pairs
    // of fields since the base. With baseTick 100, baseCount 5 and count 8 this gives 100 + 4 - 2
    // = 102, where halving the difference would give 101.
    return static_cast<int64_t>(k.baseTick + (count >> shift) - (k.baseCount >> shift));
}

void CaptureSink::OnVideo(void* context, const WCVideoFrameDescriptor* frame) {
    auto* sink = static_cast<CaptureSink*>(context);
    // exchange returns the old value, so true means another video callback on this sink has not
    // finished yet.
    if (sink->inCallback.exchange(true)) sink->overlapping++;
    // Taken before the picture is decoded and copied, so that work does not add to the measured
    // delivery time.
    const int64_t tick = sink->board ? CurrentFrameTick(*sink->board, sink->channel) : -1;
    const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    zavsim::ZAVSimRaster r{};
    r.width = static_cast<uint32_t>(frame->width);
    r.height = static_cast<uint32_t>(frame->height);
    r.rowBytes = static_cast<uint32_t>(frame->rowBytes);
    r.pixelFormat = VRD_FBF_8BIT_YCBCR;
    r.frameBytes = r.rowBytes * r.height;
    const uint64_t bytes = static_cast<uint64_t>(r.rowBytes) * r.height;
    uint32_t counter = 0;
    const bool hasCounter =
        ZAVSimPicture::ReadCounter(r, static_cast<const uint8_t*>(frame->buffer), bytes, &counter);
    bool stall = false;
    {
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->counters.push_back(hasCounter ? static_cast<int64_t>(counter) : -1);
        sink->videoStamps.push_back(frame->timeStamp);
        sink->widths.push_back(frame->width);
        sink->heights.push_back(frame->height);
        // Filled only with a board set; then entry i belongs to the same picture as counters[i].
        if (sink->board) sink->ticksAtDelivery.push_back(tick);
        sink->hostMicroseconds.push_back(now);
        if (sink->keepFrames) {
            const uint8_t* p = static_cast<const uint8_t*>(frame->buffer);
            sink->lastFrame.assign(p, p + bytes);
        }
        sink->lastRowBytes = frame->rowBytes;
        // The picture just stored has index size - 1. The default SIZE_MAX wraps to 0 here, which
        // never matches because the size is at least 1.
        stall = sink->counters.size() == sink->stallAt + 1;
    }
    // The sleep is outside the lock, so audio, states and waiting tests go on, but inside the
    // inCallback span, so a video callback arriving meanwhile counts as overlapping.
    if (stall)
        std::this_thread::sleep_for(std::chrono::milliseconds(sink->stallMs));
    sink->inCallback = false;
    sink->changed.notify_all();
}

void CaptureSink::OnAudio(void* context, const WCAudioBlockDescriptor* block) {
    auto* sink = static_cast<CaptureSink*>(context);
    {
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->audioStamps.push_back(block->timeStamp);
        sink->framesBeforeAudio.push_back(sink->counters.size());
        const int16_t* s = static_cast<const int16_t*>(block->buffer);
        // Samples are 16 bits: a block of 6400 bytes adds 3200 values, or 1600 stereo pairs.
        sink->audio.insert(sink->audio.end(), s, s + block->byteCount / 2);
    }
    sink->changed.notify_all();
}

void CaptureSink::OnState(void* context, uint32_t state) {
    auto* sink = static_cast<CaptureSink*>(context);
    {
        std::lock_guard<std::mutex> lock(sink->mutex);
        sink->states.push_back(state);
    }
    sink->changed.notify_all();
}

// The predicate runs with the mutex held, so it may read the vectors directly but must not call
// Frames or StatesSeen, which would lock the same non-recursive mutex again. On timeout the
// predicate's last result is returned.
bool CaptureSink::WaitFor(const std::function<bool()>& predicate, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), predicate);
}

size_t CaptureSink::Frames() {
    std::lock_guard<std::mutex> lock(mutex);
    return counters.size();
}

size_t CaptureSink::StatesSeen() {
    std::lock_guard<std::mutex> lock(mutex);
    return states.size();
}

Environment::Environment(const std::string& boardConfig) {
    const std::string tag = zavtest::NextTestTag();
    setenv("ZAV_SIMBOARD_PREFIX", ("zavwctest." + tag + ".").c_str(), 1);
    m_shmPrefix = "zavwctest" + tag;
    setenv("ZAV_SHM_PREFIX", m_shmPrefix.c_str(), 1);
    setenv("ZAV_SIMBOARD_CONFIG", boardConfig.c_str(), 1);
    char pattern[] = "/tmp/zavwctest.XXXXXX";
    // mkdtemp rewrites the pattern in place; if it fails, m_folder stays empty and the destructor
    // removes nothing.
    if (char* dir = mkdtemp(pattern)) m_folder = dir;
    setenv("ZAV_USER_DATA_DIR", (m_folder + "/data").c_str(), 1);
    setenv("ZAV_COMMON_DATA_DIR", (m_folder + "/common").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_folder + "/xdgdata").c_str(), 1);
    unsetenv("DISPLAY");
    VRDInstallSimBoardModels();
    std::string error;
    ZAVSimBoardRegistry registry;
    registry.Attach(&error);
    m_board = ZAVSimInputSignals::OpenBoard(0, &error);
    // Board() dereferences m_board unchecked, so callers test ok first.
    ok = m_board && m_board->SetClockControlled(true);
}

Environment::~Environment() {
    // The test's own board is let go before the registry destroys the boards.
    m_board.reset();
    ZAVSimBoardRegistry::DestroyAll();
    unsetenv("ZAV_SIMBOARD_CONFIG");
    if (DIR* d = opendir("/dev/shm")) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The added dot keeps prefixes apart: for a tag 1, "zavwctest1." does not match the
            // objects of a tag 12.
            if (name.compare(0, m_shmPrefix.size() + 1, m_shmPrefix + ".") == 0) shm_unlink(("/" + name).c_str());
        }
        closedir(d);
    }
    std::error_code ec;
    // The error_code overload reports failure without throwing out of the destructor.
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
}

}  // namespace wchost
