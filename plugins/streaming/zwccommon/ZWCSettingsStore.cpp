// Settings keys, listings and defaults of the streaming-host plug-ins (see
// ZWCSettingsStore.h).
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"

#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCText.h"

namespace {

// These literals are part of the stored key names, so changing one leaves existing values
// unreachable. "_channel_" is also the beginning of longer literals, yet its listing does not pick
// those up: the pattern allows exactly one character after it, and "_channel_audio_1" is longer.
constexpr const char* kChannel = "_channel_";
constexpr const char* kChannelAudio = "_channel_audio_";
constexpr const char* kChannelOutputFormat = "_channel_output_format_";
constexpr const char* kReference = "_reference_";
constexpr const char* kOutputName = "_output_name_";
constexpr const char* kOutputSource = "_output_source_";
constexpr const char* kFourK = "_channel_fourk_";
constexpr const char* kFourKAudio = "_channel_fourk_audio_";
constexpr const char* kFourKHdmi = "_output_fourk_hdmi_";

// Device "Dev" with "_channel_" and 3 gives "Dev_channel_3".
std::string Key(const std::string& deviceName, const char* literal, uint32_t n) {
    return deviceName + literal + NumberToText(n);
}

// "_" matches one character under LIKE, so the pattern lists the keys whose
// number has one digit.
std::string Pattern(const std::string& deviceName, const char* literal) { return deviceName + literal + "_"; }

// Each entry holds the full key, not just its number, and the value. A failed listing returns an
// empty list, so callers cannot tell it from a device with nothing stored.
TextEntries ListText(ZAVPersistence& store, const std::string& deviceName, const char* literal) {
    std::vector<std::string> names, values;
    TextEntries out;
    if (!store.ListValues(Pattern(deviceName, literal).c_str(), names, values)) return out;
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) out.emplace_back(names[i], values[i]);
    return out;
}

NumberEntries ListNumbers(ZAVPersistence& store, const std::string& deviceName, const char* literal) {
    NumberEntries out;
    // Clearing drops whatever a failed listing may already have put in, so a partial result is
    // never returned.
    if (!store.ListValues(Pattern(deviceName, literal).c_str(), out)) out.clear();
    return out;
}

// The value travels as an untyped address plus a type tag, so the tag must match what the address
// points to. SetNumber does the same with a 32-bit integer.
void SetText(ZAVPersistence::Batch& batch, const std::string& name, const std::string& value) {
    batch.Add(name.c_str(), &value, ZAVPersistence::kTypeString, 0);
}

void SetNumber(ZAVPersistence::Batch& batch, const std::string& name, int32_t value) {
    batch.Add(name.c_str(), &value, ZAVPersistence::kTypeInt32, 0);
}

}  // namespace

// Each call creates a new store object, owned by the caller, for this device name and serial.
std::unique_ptr<ZAVPersistence> OpenSettingsStore(const std::string& deviceName, const std::string& serial) {
    return std::make_unique<ZAVPersistence>(kSettingsApplicationId, deviceName.c_str(), serial.c_str(), false);
}

// The key makers below accept any number, but the listings find only one-digit ones: a channel 10
// would be written and then never listed. The defaults count from 1.
std::string MakeChannelKey(const std::string& d, uint32_t n) { return Key(d, kChannel, n); }
std::string MakeChannelAudioKey(const std::string& d, uint32_t n) { return Key(d, kChannelAudio, n); }
std::string MakeChannelOutputFormatKey(const std::string& d, uint32_t n) { return Key(d, kChannelOutputFormat, n); }
std::string MakeReferenceKey(const std::string& d, uint32_t n) { return Key(d, kReference, n); }
std::string MakeOutputNameKey(const std::string& d, uint32_t n) { return Key(d, kOutputName, n); }
std::string MakeOutputSourceKey(const std::string& d, uint32_t n) { return Key(d, kOutputSource, n); }
std::string MakeFourKKey(const std::string& d, uint32_t n) { return Key(d, kFourK, n); }
std::string MakeFourKAudioKey(const std::string& d, uint32_t n) { return Key(d, kFourKAudio, n); }
std::string MakeFourKHdmiKey(const std::string& d, uint32_t n) { return Key(d, kFourKHdmi, n); }

TextEntries ReadChannelInputs(ZAVPersistence& store, const std::string& d) { return ListText(store, d, kChannel); }
NumberEntries ReadChannelAudio(ZAVPersistence& store, const std::string& d) {
    return ListNumbers(store, d, kChannelAudio);
}
// The role value works like two bits: 1 is capture, 2 is output, 3 is both and 0 is neither, as
// CountFourKRoles reads it.
NumberEntries ReadFourKRoles(ZAVPersistence& store, const std::string& d) { return ListNumbers(store, d, kFourK); }
NumberEntries ReadFourKAudio(ZAVPersistence& store, const std::string& d) {
    return ListNumbers(store, d, kFourKAudio);
}
NumberEntries ReadChannelOutputFormats(ZAVPersistence& store, const std::string& d) {
    return ListNumbers(store, d, kChannelOutputFormat);
}
NumberEntries ReadFourKHdmi(ZAVPersistence& store, const std::string& d) { return ListNumbers(store, d, kFourKHdmi); }

// The two lists come from separate queries and are not matched up here. A name and its source
// belong together by the number at the end of their keys, not by position, since either list can
// lack an entry.
void ReadOutputAssignments(ZAVPersistence& store, const std::string& d, TextEntries& names, TextEntries& sources) {
    names = ListText(store, d, kOutputName);
    sources = ListText(store, d, kOutputSource);
}

// One channel input or one output name is enough. Output sources alone do not count, although they
// are read along with the names.
bool HasStoredSettings(ZAVPersistence& store, const std::string& deviceName) {
    TextEntries names, sources;
    ReadOutputAssignments(store, deviceName, names, sources);
    return !(ReadChannelInputs(store, deviceName).empty() && names.empty());
}

// Every channel that is not "output" counts as a source, including one stored as "black": "sdi1",
// "black" and "output" give {2, 1}.
std::pair<uint32_t, uint32_t> CountChannelRoles(ZAVPersistence& store, const std::string& deviceName) {
    uint32_t sources = 0, outputs = 0;
    for (const auto& e : ReadChannelInputs(store, deviceName)) {
        if (e.second == "output")
            ++outputs;
        else
            ++sources;
    }
    return {sources, outputs};
}

std::pair<uint32_t, uint32_t> CountFourKRoles(uint32_t deviceId, const std::string& deviceName,
                                              const std::string& serial) {
    // Devices without a 4K group, and unknown ones, return here before a store is opened.
    if (GetDeviceFourKGroupCount(deviceId) < 1) return {0, 0};
    auto store = OpenSettingsStore(deviceName, serial);
    uint32_t capture = 0, output = 0;
    for (const auto& e : ReadFourKRoles(*store, deviceName)) {
        // Two separate tests rather than an else, because role 3 counts on both sides: roles 3 and
        // 1 give {2, 1}.
        if (e.second == 1 || e.second == 3) ++capture;
        if (e.second == 2 || e.second == 3) ++output;
    }
    return {capture, output};
}

// An unsupported device writes nothing. As an example, 0x10478350 gets channels 1 and 2 on "sdi1"
// and "sdi2" with audio 1 and output format 2, the reference "sdi1", four outputs that all take
// "channel_2", and no 4K keys.
void WriteDefaultSettings(uint32_t deviceId, const std::string& deviceName, const std::string& serial) {
    const DeviceProfile* p = FindDeviceProfile(deviceId);
    if (!p) return;
    const std::vector<std::string> inputs = SplitText(p->inputs, '|');
    const std::vector<std::string> outputs = SplitText(p->outputs, '|');
    const std::vector<std::string> channels = SplitText(p->channels, '|');
    // A channel without an input of its own (second channel of a Tolvan Rve+,
    // the only one of a Plinq) is written as disabled, never read past the list.
    auto inputKey = [&](size_t i) { return i < inputs.size() ? InputDisplayNameToKey(inputs[i]) : std::string("black"); };
    // One transaction for the whole set (in the order the listings rely
    // on): one commit where a write per key cost the host's thread a sync of
    // the disk each, and no reader ever sees half a configuration.
    ZAVPersistence::Batch batch;
    // Key numbers start at 1 while the input list starts at 0, hence n - 1. For 0x10352300, with
    // one input and an audio count of 1, channel 2 is stored as "black" with audio 0.
    for (uint32_t n = 1; n <= p->channelCount; ++n) {
        SetText(batch, MakeChannelKey(deviceName, n), inputKey(n - 1));
        SetNumber(batch, MakeChannelAudioKey(deviceName, n), n <= p->audioDefaultCount ? 1 : 0);
        SetNumber(batch, MakeChannelOutputFormatKey(deviceName, n), 2);
    }
    // Takes the same input as channel 1, so the two start out equal.
    SetText(batch, MakeReferenceKey(deviceName, 1), inputKey(0));
    // The profile's channel list holds only the highest channel, so "first" here means "channel_4"
    // on a four-channel device, and every output starts with that source.
    const std::string firstChannel = channels.empty() ? std::string() : ChannelDisplayNameToKey(channels[0]);
    // The name and source of an output share the number e, which is what ties the two keys
    // together.
    for (uint32_t e = 1; e <= outputs.size(); ++e) {
        SetText(batch, MakeOutputNameKey(deviceName, e), OutputDisplayNameToKey(outputs[e - 1]));
        SetText(batch, MakeOutputSourceKey(deviceName, e), firstChannel);
    }
    // Role 0 leaves each group neither capturing nor playing out. The HDMI key is written only
    // where fourKHdmi is set, so on other devices these defaults add nothing to the ReadFourKHdmi
    // listing.
    for (uint32_t g = 1; g <= p->fourKGroupCount; ++g) {
        SetNumber(batch, MakeFourKKey(deviceName, g), 0);
        SetNumber(batch, MakeFourKAudioKey(deviceName, g), 0);
        if (p->fourKHdmi) SetNumber(batch, MakeFourKHdmiKey(deviceName, g), 0);
    }
    // The batch is complete before the store is opened, and the temporary store lives only until
    // the end of this statement.
    OpenSettingsStore(deviceName, serial)->SetValues(batch);
}
