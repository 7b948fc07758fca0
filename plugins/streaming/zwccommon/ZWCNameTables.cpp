// Name tables and lookups of the streaming-host plug-ins (see ZWCNameTables.h).
#include "plugins/streaming/zwccommon/ZWCNameTables.h"

#include "plugins/streaming/zwccommon/ZWCText.h"

// Holds the fixed tables and answers lookups on them by scanning from the top and taking the first
// match. Each table is a local static built on first use, so references and row pointers stay
// valid while the program runs. Row order matters: "sdi1" stands in two rows, and the key lookup
// returns "SDI In 1" because that row comes before "SDI In". Device rows store display names
// joined by '|', which must match the name tables letter for letter to resolve to keys. The device
// traits at the end are separate id lists, so a new device needs a row and a look at each of them.
const std::vector<InputNameEntry>& InputNameTable() {
    static const std::vector<InputNameEntry> kTable = {
        {"SDI In 1", "sdi1", 0},   {"SDI In 2", "sdi2", 2},   {"SDI In 3", "sdi3", 6},
        {"SDI In 4", "sdi4", 7},   {"SDI In 5", "sdi5", 14},  {"SDI In 6", "sdi6", 15},
        {"SDI In 7", "sdi7", 16},  {"SDI In 8", "sdi8", 17},  {"HDMI In 1", "hdmi1", 3},
        {"ANLG In 1", "anlg1", 1}, {"SDI In", "sdi1", 0},     {"HDMI In", "hdmi1", 3},
        {"ANLG In", "anlg1", 1},   {"EXT REF", "extref", 26}, {"FREE RUN", "freerun", 26},
        {"output", "output", 26},  {"disabled", "black", 26},
    };
    return kTable;
}

// "SDI Monitor" and "SDI Out 5" share the key "sdi5_out", so a key does not lead back to one
// display name. The keys are also names in the routing table.
const std::vector<OutputNameEntry>& OutputNameTable() {
    static const std::vector<OutputNameEntry> kTable = {
        {"SDI Out 1", "sdi1_out"}, {"SDI Out 2", "sdi2_out"}, {"SDI Out 3", "sdi3_out"},
        {"SDI Out 4", "sdi4_out"}, {"SDI Out 5", "sdi5_out"}, {"SDI Out 6", "sdi6_out"},
        {"SDI Out 7", "sdi7_out"}, {"SDI Out 8", "sdi8_out"}, {"SDI Monitor", "sdi5_out"},
        {"HDMI Out", "hdmi1_out"}, {"ANLG Out", "anlg1_out"},
    };
    return kTable;
}

// The index is zero-based, one below the number in the name and key.
const std::vector<ChannelNameEntry>& ChannelNameTable() {
    static const std::vector<ChannelNameEntry> kTable = {
        {"Channel 1", "channel_1", 0}, {"Channel 2", "channel_2", 1}, {"Channel 3", "channel_3", 2},
        {"Channel 4", "channel_4", 3}, {"Channel 5", "channel_5", 4}, {"Channel 6", "channel_6", 5},
        {"Channel 7", "channel_7", 6}, {"Channel 8", "channel_8", 7},
    };
    return kTable;
}

// Values are positional and must follow the member order of DeviceProfile. The last column names a
// single channel, the highest one (4 channels give "Channel 4"), so take the number of channels
// from channelCount and not from that list. The input list can be shorter than the channel count,
// as for 0x10352300 with two channels and one input, or longer, as for 0x10478300 with four
// channels and five inputs.
const std::vector<DeviceProfile>& DeviceProfileTable() {
    static const std::vector<DeviceProfile> kTable = {
        {0x10402100, 4, 1, 4, false, "SDI In 1|SDI In 2|SDI In 3|SDI In 4", "SDI Out 4", "Channel 4"},
        {0x10478300, 4, 1, 4, true, "SDI In 1|SDI In 2|SDI In 3|SDI In 4|HDMI In 1", "SDI Out 4|SDI Monitor|HDMI Out",
         "Channel 4"},
        {0x10478350, 2, 0, 4, false, "SDI In 1|SDI In 2|HDMI In 1", "SDI Out 1|SDI Out 2|SDI Monitor|HDMI Out",
         "Channel 2"},
        {0x10378800, 2, 0, 2, false, "SDI In 1|SDI In 2|HDMI In 1", "SDI Out 1|SDI Out 2|HDMI Out|ANLG Out",
         "Channel 2"},
        {0x10294700, 2, 0, 2, false, "SDI In 1|SDI In 2", "SDI Out 1|SDI Out 2|HDMI Out|ANLG Out", "Channel 2"},
        {0x10322950, 4, 1, 4, false, "SDI In 1|SDI In 2|SDI In 3|SDI In 4", "SDI Out 4|HDMI Out|ANLG Out",
         "Channel 4"},
        {0x10518400, 4, 1, 4, true, "SDI In 1|SDI In 2|SDI In 3|SDI In 4", "SDI Out 4|HDMI Out|ANLG Out",
         "Channel 4"},
        {0x10518450, 2, 0, 2, false, "SDI In 1|SDI In 2", "SDI Out 1|SDI Out 2|HDMI Out|ANLG Out", "Channel 2"},
        {0x10352300, 2, 0, 1, false, "SDI In 1", "SDI Out 1|SDI Out 2|ANLG Out", "Channel 2"},
        {0x10266400, 2, 0, 1, false, "SDI In 1|HDMI In 1", "SDI Out 1|HDMI Out|ANLG Out", "Channel 2"},
        {0x10565400, 4, 1, 4, false, "SDI In 1|SDI In 2|SDI In 3|SDI In 4", "SDI Out 4", "Channel 4"},
        {0x10538200, 8, 2, 8, false,
         "SDI In 1|SDI In 2|SDI In 3|SDI In 4|SDI In 5|SDI In 6|SDI In 7|SDI In 8", "SDI Out 8", "Channel 8"},
        {0x10280300, 1, 0, 1, false, "SDI In 1|HDMI In 1", "SDI Out 1|HDMI Out|ANLG Out", "Channel 1"},
        {0x10416000, 1, 0, 1, false, "", "SDI Out 1|HDMI Out", "Channel 1"},
    };
    return kTable;
}

// The result points into the static table: the caller neither frees it nor needs to copy the row.
const DeviceProfile* FindDeviceProfile(uint32_t deviceId) {
    for (const DeviceProfile& p : DeviceProfileTable())
        if (p.deviceId == deviceId) return &p;
    return nullptr;
}

std::string InputKeyToDisplayName(const std::string& key) {
    for (const InputNameEntry& e : InputNameTable())
        if (key == e.key) return e.displayName;
    return std::string();
}

// The "disabled" entry has the key "black", so the key is not always a form of the display name.
// An unlisted name gives empty text.
std::string InputDisplayNameToKey(const std::string& displayName) {
    for (const InputNameEntry& e : InputNameTable())
        if (displayName == e.displayName) return e.key;
    return std::string();
}

// An unlisted name gives 0, which is also the code of "SDI In 1"; the listed entries without an
// input carry 26 instead. A caller that has to tell these apart must check the name first.
int32_t InputDisplayNameToSource(const std::string& displayName) {
    for (const InputNameEntry& e : InputNameTable())
        if (displayName == e.displayName) return e.inputSource;
    return 0;
}

// Goes through the display name: "hdmi1" becomes "HDMI In 1" and then 3. An unknown key becomes an
// empty name, which matches no row and ends as 0.
int32_t InputKeyToSource(const std::string& key) { return InputDisplayNameToSource(InputKeyToDisplayName(key)); }

std::string OutputDisplayNameToKey(const std::string& displayName) {
    for (const OutputNameEntry& e : OutputNameTable())
        if (displayName == e.displayName) return e.key;
    return std::string();
}

std::string ChannelDisplayNameToKey(const std::string& displayName) {
    for (const ChannelNameEntry& e : ChannelNameTable())
        if (displayName == e.displayName) return e.key;
    return std::string();
}

// The fallback 8 is one past the last valid index, so check for it before indexing with the
// result.
int32_t ChannelKeyToIndex(const std::string& key) {
    for (const ChannelNameEntry& e : ChannelNameTable())
        if (key == e.key) return e.channel;
    return 8;
}

bool IsSupportedDevice(uint32_t deviceId) { return FindDeviceProfile(deviceId) != nullptr; }

// An unsupported device reports zero channels, so a loop up to the count does nothing.
uint32_t GetDeviceChannelCount(uint32_t deviceId) {
    const DeviceProfile* p = FindDeviceProfile(deviceId);
    return p ? p->channelCount : 0;
}

uint32_t GetDeviceFourKGroupCount(uint32_t deviceId) {
    const DeviceProfile* p = FindDeviceProfile(deviceId);
    return p ? p->fourKGroupCount : 0;
}

bool DeviceHasFourKHdmi(uint32_t deviceId) {
    const DeviceProfile* p = FindDeviceProfile(deviceId);
    return p && p->fourKHdmi;
}

std::vector<std::string> GetDeviceInputNames(uint32_t deviceId) {
    const DeviceProfile* p = FindDeviceProfile(deviceId);
    return p ? SplitText(p->inputs, '|') : std::vector<std::string>();
}

std::vector<std::string> GetDeviceOutputNames(uint32_t deviceId) {
    const DeviceProfile* p = FindDeviceProfile(deviceId);
    return p ? SplitText(p->outputs, '|') : std::vector<std::string>();
}

std::vector<std::string> GetDeviceChannelNames(uint32_t deviceId) {
    const DeviceProfile* p = FindDeviceProfile(deviceId);
    return p ? SplitText(p->channels, '|') : std::vector<std::string>();
}

// These are exactly the profile rows with at least one 4K group, but the list is kept by hand and
// does not follow the table.
bool DeviceHasBidirectionalSdi(uint32_t deviceId) {
    switch (deviceId) {
        case 0x10322950:  // Tolvan 3G Quad
        case 0x10402100:  // Velmar 24
        case 0x10478300:  // Ondra4K
        case 0x10518400:  // Tolvan 4
        case 0x10538200:  // Velmar 88
        case 0x10565400:  // Velmar 44
            return true;
        default:
            return false;
    }
}

// The supported devices that fall through to 0 are the four whose profiles list no "HDMI Out":
// 0x10352300, 0x10402100, 0x10538200 and 0x10565400. Generation 2 matches the rows with fourKHdmi
// set. An unknown id also gives 0.
uint32_t GetDeviceHdmiGeneration(uint32_t deviceId) {
    switch (deviceId) {
        case 0x10266400: case 0x10280300: case 0x10294700: case 0x10322950: case 0x10378800: case 0x10416000:
            return 1;
        case 0x10478300: case 0x10518400:
            return 2;
        case 0x10478350: case 0x10518450:
            return 3;
        default:
            return 0;
    }
}

// A subset of the bidirectional devices, without 0x10322950 and 0x10402100. ClearQuadGroupBits
// writes its register only for these ids.
bool DeviceHasIndependentChannelFormats(uint32_t deviceId) {
    return deviceId == 0x10478300 || deviceId == 0x10518400 || deviceId == 0x10538200 || deviceId == 0x10565400;
}
