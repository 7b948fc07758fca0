// The fixed name tables the two streaming-host plug-ins agree on: supported
// devices and what each offers, input, output and channel names with their
// setting keys and SDK codes, the lookups between them, and the state codes
// reported to the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Four-character state codes, first character in the most significant byte.
constexpr uint32_t kStateConnected = 0x6B636F6E;    // 'kcon'
constexpr uint32_t kStateUnknown = 0x6B756E6E;      // 'kunn'
constexpr uint32_t kStateSaving = 0x6B736176;       // 'ksav'
constexpr uint32_t kStateFormatChange = 0x6B666F72; // 'kfor'

// Input source code that stands for no input source.
constexpr int32_t kNoInputSource = 26;

struct InputNameEntry {
    const char* displayName;
    const char* key;
    int32_t inputSource;
};
struct OutputNameEntry {
    const char* displayName;
    const char* key;
};
struct ChannelNameEntry {
    const char* displayName;
    const char* key;
    int32_t channel;
};
struct DeviceProfile {
    uint32_t deviceId;
    uint32_t channelCount;
    uint32_t fourKGroupCount;
    uint32_t audioDefaultCount;
    bool fourKHdmi;
    const char* inputs;   // '|'-separated display names
    const char* outputs;
    const char* channels;
};

const std::vector<InputNameEntry>& InputNameTable();
const std::vector<OutputNameEntry>& OutputNameTable();
const std::vector<ChannelNameEntry>& ChannelNameTable();
const std::vector<DeviceProfile>& DeviceProfileTable();
// The row of a device id; null when the device is not supported.
const DeviceProfile* FindDeviceProfile(uint32_t deviceId);

std::string InputKeyToDisplayName(const std::string& key);
std::string InputDisplayNameToKey(const std::string& displayName);
int32_t InputDisplayNameToSource(const std::string& displayName);
int32_t InputKeyToSource(const std::string& key);
std::string OutputDisplayNameToKey(const std::string& displayName);
std::string ChannelDisplayNameToKey(const std::string& displayName);
// Channel index of a channel key; 8 when none.
int32_t ChannelKeyToIndex(const std::string& key);

bool IsSupportedDevice(uint32_t deviceId);
uint32_t GetDeviceChannelCount(uint32_t deviceId);
uint32_t GetDeviceFourKGroupCount(uint32_t deviceId);
bool DeviceHasFourKHdmi(uint32_t deviceId);
std::vector<std::string> GetDeviceInputNames(uint32_t deviceId);
std::vector<std::string> GetDeviceOutputNames(uint32_t deviceId);
std::vector<std::string> GetDeviceChannelNames(uint32_t deviceId);

// Device traits the plug-ins ask of a model: bidirectional SDI connectors,
// the HDMI generation (0 none, 1-3), independent per-channel formats.
bool DeviceHasBidirectionalSdi(uint32_t deviceId);
uint32_t GetDeviceHdmiGeneration(uint32_t deviceId);
bool DeviceHasIndependentChannelFormats(uint32_t deviceId);
