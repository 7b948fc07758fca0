// The per-device configuration of the streaming-host plug-ins in the
// settings store "com.zav.wirecastsettings": key builders, the listings by
// LIKE pattern (an entry's list position is the channel, group or output it
// stands for), the role counts and the defaults for a device without entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/persistence/ZAVPersistence.h"

constexpr const char* kSettingsApplicationId = "com.zav.wirecastsettings";

// Opens the store of the current user for a device name and serial.
std::unique_ptr<ZAVPersistence> OpenSettingsStore(const std::string& deviceName, const std::string& serial);

std::string MakeChannelKey(const std::string& deviceName, uint32_t n);
std::string MakeChannelAudioKey(const std::string& deviceName, uint32_t n);
std::string MakeChannelOutputFormatKey(const std::string& deviceName, uint32_t n);
std::string MakeReferenceKey(const std::string& deviceName, uint32_t n);
std::string MakeOutputNameKey(const std::string& deviceName, uint32_t n);
std::string MakeOutputSourceKey(const std::string& deviceName, uint32_t n);
std::string MakeFourKKey(const std::string& deviceName, uint32_t n);
std::string MakeFourKAudioKey(const std::string& deviceName, uint32_t n);
std::string MakeFourKHdmiKey(const std::string& deviceName, uint32_t n);

using TextEntries = std::vector<std::pair<std::string, std::string>>;
using NumberEntries = std::vector<std::pair<std::string, int32_t>>;

TextEntries ReadChannelInputs(ZAVPersistence& store, const std::string& deviceName);
NumberEntries ReadChannelAudio(ZAVPersistence& store, const std::string& deviceName);
NumberEntries ReadFourKRoles(ZAVPersistence& store, const std::string& deviceName);
NumberEntries ReadFourKAudio(ZAVPersistence& store, const std::string& deviceName);
NumberEntries ReadChannelOutputFormats(ZAVPersistence& store, const std::string& deviceName);
NumberEntries ReadFourKHdmi(ZAVPersistence& store, const std::string& deviceName);
void ReadOutputAssignments(ZAVPersistence& store, const std::string& deviceName, TextEntries& names,
                           TextEntries& sources);

bool HasStoredSettings(ZAVPersistence& store, const std::string& deviceName);
// (sources, outputs): "output" counts as an output, every other value as a source.
std::pair<uint32_t, uint32_t> CountChannelRoles(ZAVPersistence& store, const std::string& deviceName);
// (capture groups, output groups).
std::pair<uint32_t, uint32_t> CountFourKRoles(uint32_t deviceId, const std::string& deviceName,
                                              const std::string& serial);
void WriteDefaultSettings(uint32_t deviceId, const std::string& deviceName, const std::string& serial);
