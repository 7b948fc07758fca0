// The entry points of both plug-ins as the host sees them: exactly the
// entry points are exported, texts follow the length convention, devices and
// sources come from the settings store, unknown ids give the unknown answers,
// and a second initialisation lists each device once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include <unistd.h>

#include "base/tests/support/ShellCommand.h"
#include "plugins/streaming/tests/WCTestHost.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDDeviceScanner.h"

using namespace wchost;

namespace {

// Takes what follows the last space of each nm line, so "0000000000001139 T WCP_GetDeviceId"
// yields "WCP_GetDeviceId". If nm prints nothing the set is empty, and the comparison with the
// expected names fails.
std::set<std::string> DynamicSymbols(const std::string& path) {
    std::set<std::string> names;
    std::istringstream lines(zavtest::RunShell("nm -D --defined-only '" + path + "'"));
    for (std::string l; std::getline(lines, l);) {
        while (!l.empty() && l.back() == '\r') l.pop_back();
        const size_t sp = l.rfind(' ');
        if (sp != std::string::npos) names.insert(l.substr(sp + 1));
    }
    return names;
}

// Gives the name the settings keys are built from, which is the scanned identifier passed through
// DeviceNameFromIdentifier and not the identifier itself. It is empty when the scanner finds no
// device.
std::string DeviceName() {
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    return scanner.GetDeviceInfo(0, info) ? DeviceNameFromIdentifier(info.name) : std::string();
}

// The value is handed over by address, so the type tag has to match the object behind it: a
// std::string here, an int32_t in SetNumber.
void SetText(const std::string& device, const std::string& key, const std::string& value) {
    auto store = OpenSettingsStore(device, "");
    store->SetValue(key.c_str(), &value, ZAVPersistence::kTypeString, 0);
}

void SetNumber(const std::string& device, const std::string& key, int32_t value) {
    auto store = OpenSettingsStore(device, "");
    store->SetValue(key.c_str(), &value, ZAVPersistence::kTypeInt32, 0);
}

// Walks the indices until the first empty id, without asking WCP_GetSourceCount, because the list
// and the count can differ. The limit of 8 ends the loop even if the plug-in keeps answering; a
// ninth source would not be seen.
std::vector<std::string> Sources(SourcePlugin& p, const std::string& device) {
    std::vector<std::string> ids;
    for (int32_t i = 0; i < 8; ++i) {
        const std::string id = p.SourceId(device, i);
        if (id.empty()) break;
        ids.push_back(id);
    }
    return ids;
}

}  // namespace

// Comparing whole sets fails both for a missing entry point and for an extra symbol that leaks out
// of the library.
TEST(WCEntryPoints, OnlyTheEntryPointsAreExported) {
    const std::set<std::string> source = DynamicSymbols(WC_SOURCE_PLUGIN);
    const std::set<std::string> expectedSource = {
        "WCP_IntitializeLibrary", "WCP_GetDeviceGroupDisplayName", "WCP_GetModelInfo", "WCP_GetDeviceCount",
        "WCP_GetDeviceId", "WCP_GetDeviceState", "WCP_ConnectDevice", "WCP_GetSourceCount", "WCP_GetSourceId",
        "WCP_GetSourceDisplayName", "WCP_GetSourceState", "WCP_GetValidParameterValues", "WCP_GetSourceSettings",
        "WCP_SetSourceSettings", "WCP_GetTimescaleTicksPerSec", "WCP_RegisterVideoDataArrivedCallback",
        "WCP_RegisterAudioDataArrivedCallback", "WCP_RegisterSourceChangedCallback",
        "WCP_RegisterDeviceStateChangedCallback", "WCP_RegisterLogCallback", "WCP_ShotEventReceived",
        "WCP_ShowCustomConfigDialog", "WCP_DisconnectDevice", "WCP_UninitializeLibrary"};
    EXPECT_EQ(source, expectedSource);
    const std::set<std::string> output = DynamicSymbols(WC_OUTPUT_PLUGIN);
    const std::set<std::string> expectedOutput = {
        "WCPO_InitializeLibrary", "WCO_RegisterDynamicOutputs", "WCPO_RequestVideoFormatsForPreset",
        "WCPO_RequestAudioFormatsForPreset", "WCPO_ConnectOutput", "WCPO_DisconnectOutput",
        "WCPO_GetOutputGroupDisplayName", "WCO_GetUpdatedMenu", "WCO_HandleMenuItemAction", "WCPO_UninitializeLibrary"};
    EXPECT_EQ(output, expectedOutput);
}

TEST(WCEntryPoints, SourceTextsStatesAndUnknownIds) {
    Environment env("Tolvan4");
    ASSERT_TRUE(env.ok);
    const std::string name = DeviceName();
    // Defaults go in first and the single override after them, so that channel 3 is "black" by the
    // time the plug-in initialises.
    WriteDefaultSettings(DEVICE_ID_TOLVAN4, name, "");
    SetText(name, MakeChannelKey(name, 3), "black");
    SourcePlugin p(WC_SOURCE_PLUGIN);
    ASSERT_TRUE(p.Ready());
    ASSERT_EQ(p.WCP_IntitializeLibrary(), 1);
    ASSERT_EQ(p.WCP_GetDeviceCount(), 1);
    const std::string device = p.DeviceId(0);
    EXPECT_EQ(DeviceNameFromIdentifier(device), name);

    // The 99 is a marker: reading 23 afterwards, the length of "ZAV Wirecast MultiInput" without
    // its zero, shows that a null buffer still gets the length stored.
    uint32_t length = 99;
    p.WCP_GetDeviceGroupDisplayName(nullptr, nullptr, &length);
    EXPECT_EQ(length, 23u);
    char buffer[256];
    // With the buffer full of 'x', the text compares equal only if its terminating zero was copied
    // too.
    std::memset(buffer, 'x', sizeof buffer);
    p.WCP_GetDeviceGroupDisplayName(nullptr, buffer, &length);
    EXPECT_STREQ(buffer, "ZAV Wirecast MultiInput");
    p.WCP_GetModelInfo(nullptr, buffer, &length);
    EXPECT_STREQ(buffer, "ZAV Wirecast Support v1.0");
    // "x" is not one of this device's sources, yet the call still answers 1 and a length, so this
    // text does not hang on a known source id.
    EXPECT_EQ(p.WCP_GetValidParameterValues(device.c_str(), "x", nullptr, &length), 1);
    EXPECT_EQ(length, 103u);
    p.WCP_GetDeviceId(1, buffer, &length);
    EXPECT_EQ(length, 0u);

    // The "black" channel keeps its place in the list under another name, so index 3 still means
    // "SDI In 4".
    EXPECT_EQ(Sources(p, device), (std::vector<std::string>{"SDI In 1", "SDI In 2", "disabled 3", "SDI In 4"}));
    // A disabled source is known and has a state of its own, while an unknown source or device
    // gives kStateUnknown. The device state differs: it is connected even for an id that does not
    // exist.
    EXPECT_EQ(p.WCP_GetSourceState(device.c_str(), "disabled 3"), kStateSaving);
    EXPECT_EQ(p.WCP_GetSourceState(device.c_str(), "SDI In 9"), kStateUnknown);
    EXPECT_EQ(p.WCP_GetSourceState("nope", "SDI In 1"), kStateUnknown);
    EXPECT_EQ(p.WCP_GetDeviceState("anything"), kStateConnected);
    EXPECT_EQ(p.WCP_GetSourceCount("nope"), 0);
    // The marker 1234 tells two kinds of failure apart. An index past the end stores a length of
    // 0, whereas the display name of an unknown source leaves the caller's length as it was.
    length = 1234;
    p.WCP_GetSourceId(device.c_str(), 8, buffer, &length);
    EXPECT_EQ(length, 0u);
    length = 1234;
    p.WCP_GetSourceDisplayName(device.c_str(), "SDI In 9", nullptr, buffer, &length);
    EXPECT_EQ(length, 1234u);
    p.WCP_GetSourceDisplayName(device.c_str(), "SDI In 2", nullptr, buffer, &length);
    EXPECT_EQ(std::string(buffer), device + " - SDI In 2");
    EXPECT_EQ(p.WCP_ConnectDevice(device.c_str()), 1);
    EXPECT_EQ(p.WCP_SetSourceSettings(device.c_str(), "SDI In 1", "x"), 1);
    p.WCP_GetSourceSettings(device.c_str(), "SDI In 1");
    p.WCP_ShotEventReceived(device.c_str(), "SDI In 1", 2);
    EXPECT_EQ(p.WCP_ShowCustomConfigDialog(device.c_str(), "SDI In 1", 0), 1);

    // A second initialisation lists the device once.
    p.WCP_UninitializeLibrary();
    // The device list outlives uninitialisation, so the next initialisation starts with one entry
    // present; adding the device again without a check would make the count 2.
    EXPECT_EQ(p.WCP_GetDeviceCount(), 1);
    ASSERT_EQ(p.WCP_IntitializeLibrary(), 1);
    EXPECT_EQ(p.WCP_GetDeviceCount(), 1);
    // Disconnecting does not empty the source list: all four ids are still answered.
    p.WCP_DisconnectDevice(device.c_str());
    EXPECT_EQ(Sources(p, device).size(), 4u);
    p.WCP_UninitializeLibrary();
}

TEST(WCEntryPoints, SourcesFollowTheChannelAndFourKRoles) {
    // The first part of each pair in numbers and texts is only the key's ending; the loop puts the
    // device name in front of it.
    struct Case {
        const char* model;
        VRDDeviceID id;
        std::vector<std::pair<std::string, int32_t>> numbers;
        std::vector<std::pair<std::string, std::string>> texts;
        std::vector<std::string> sources;
        int32_t count;
    };
    // In these cases a 4K value of 1 makes the group a source and 2 makes it an output. A group
    // used as a source replaces the single channels in the list. Velmar88 numbers its two groups,
    // while the only group of Tolvan4 is called "4K " with a trailing space and no number.
    const std::vector<Case> cases = {
        {"Tolvan4", DEVICE_ID_TOLVAN4, {}, {{"_channel_1", "output"}, {"_channel_2", "output"},
                                           {"_channel_3", "output"}, {"_channel_4", "output"}}, {}, 0},
        // A 4K output on a four-channel device: no source, while the count
        // still reports the non-output entries.
        {"Tolvan4", DEVICE_ID_TOLVAN4, {{"_channel_fourk_1", 2}}, {}, {}, 4},
        {"Velmar88", DEVICE_ID_VELMAR88, {{"_channel_fourk_1", 1}, {"_channel_fourk_2", 1}}, {}, {"4K 1", "4K 2"}, 2},
        // A second 4K group claimed on a device that has only one is not offered.
        {"Tolvan4", DEVICE_ID_TOLVAN4, {{"_channel_fourk_1", 1}, {"_output_fourk_hdmi_1", 1}}, {}, {"4K "}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Environment env(c.model);
        ASSERT_TRUE(env.ok);
        const std::string name = DeviceName();
        WriteDefaultSettings(c.id, name, "");
        // Overrides must follow the defaults and precede the initialisation below, as in the test
        // above.
        for (const auto& t : c.texts) SetText(name, name + t.first, t.second);
        for (const auto& n : c.numbers) SetNumber(name, name + n.first, n.second);
        SourcePlugin p(WC_SOURCE_PLUGIN);
        ASSERT_EQ(p.WCP_IntitializeLibrary(), 1);
        const std::string device = p.DeviceId(0);
        EXPECT_EQ(Sources(p, device), c.sources);
        // Checked apart from the list because the two may disagree: in the second case the list is
        // empty and the count is 4.
        EXPECT_EQ(p.WCP_GetSourceCount(device.c_str()), c.count);
        p.WCP_UninitializeLibrary();
    }
}

// The first initialisation, with no settings store yet, writes the
// device's defaults in one transaction: the file's change counter (which
// SQLite moves once for every commit) stands at 1 after it, and sqlite3
// reads every default back. Before, each of the 22 keys of a Tolvan 4 was a
// transaction of its own, with a sync of the disk each on the host's thread.
TEST(WCEntryPoints, FirstInitialisationWritesItsDefaultsInOneTransaction) {
    for (const char* model : {"Tolvan4", "Velmar88"}) {
        SCOPED_TRACE(model);
        Environment env(model);
        ASSERT_TRUE(env.ok);
        // Only the path is wanted here. The check that follows makes sure that asking for it
        // created no file, so every commit counted later comes from the initialisation.
        const std::string db = OpenSettingsStore("x", "")->GetDatabasePath();
        ASSERT_NE(access(db.c_str(), F_OK), 0) << "a store of its own, not there yet";
        SourcePlugin p(WC_SOURCE_PLUGIN);
        ASSERT_EQ(p.WCP_IntitializeLibrary(), 1);
        p.WCP_UninitializeLibrary();
        // 28 bytes reach just past the change counter, which SQLite keeps at offsets 24 to 27,
        // high byte first: 0, 0, 0, 1 reads as 1.
        unsigned char header[28] = {};
        FILE* f = std::fopen(db.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
        std::fclose(f);
        const uint32_t commits = uint32_t(header[24]) << 24 | uint32_t(header[25]) << 16 |
                                 uint32_t(header[26]) << 8 | header[27];
        EXPECT_EQ(commits, 1u);
        const std::string rows = zavtest::RunShell("sqlite3 -batch '" + db + "' 'SELECT count(*) FROM persistence;'");
        // The shell's answer keeps its line end, hence the "\n" in the expected texts; a failed
        // query would not match either.
        EXPECT_EQ(rows, std::string(model) == "Tolvan4" ? "22\n" : "31\n");
    }
}

TEST(WCEntryPoints, OutputsNamesFormatsAndMenu) {
    Environment env("Velmar88");
    ASSERT_TRUE(env.ok);
    const std::string name = DeviceName();
    WriteDefaultSettings(DEVICE_ID_VELMAR88, name, "");
    // Only the exact text "output" makes a channel an output. "outputs" begins the same way and
    // must not count, so of these four channels just the first is registered.
    SetText(name, MakeChannelKey(name, 1), "output");
    SetText(name, MakeChannelKey(name, 2), "black");
    SetText(name, MakeChannelKey(name, 3), "outputs");
    SetText(name, MakeChannelKey(name, 4), "Black");
    // This stored format is what the menu title 1080p29.97 and the rate 30000/1001, about 29.97,
    // are checked against below.
    SetNumber(name, MakeChannelOutputFormatKey(name, 1), 8);
    OutputPlugin p(WC_OUTPUT_PLUGIN);
    ASSERT_TRUE(p.Ready());
    ASSERT_EQ(p.WCPO_InitializeLibrary(), 1);
    std::vector<std::string> registered;
    // A lambda without captures converts to the plain function pointer the export takes, so the
    // vector travels through the context argument. Although the name is refused here, the plug-in
    // still answers menu and format requests for it below.
    p.WCO_RegisterDynamicOutputs(
        nullptr,
        [](const char* n, const char*, const char*, const char*, void* ctx) -> int32_t {
            static_cast<std::vector<std::string>*>(ctx)->push_back(n);
            return 0;  // refused: only logged
        },
        nullptr, &registered);
    CVRDDeviceScanner scanner(true, 256);
    VRDDeviceInfo info;
    ASSERT_TRUE(scanner.GetDeviceInfo(0, info));
    EXPECT_EQ(registered, (std::vector<std::string>{info.name + " - Channel 1"}));
    uint32_t length = 0;
    // A menu has at most 299 bytes, so 300 leaves room for the terminating zero.
    char buffer[300];
    p.WCPO_GetOutputGroupDisplayName(nullptr, buffer, &length);
    EXPECT_EQ(length, 14u);
    EXPECT_STREQ(buffer, "DynamicOutputs");
    // The length probe answers the text's length without its zero, and a
    // buffer of length + 1 bytes takes the whole text: the bytes after it
    // stay untouched.
    EXPECT_EQ(p.WCO_GetUpdatedMenu(registered[0].c_str(), nullptr, nullptr, nullptr, &length), 1);
    const std::string menu =
        "<menu>\n<menu_item action=\"start\" checked=\"0\">  <title lang=\"en\">Start</title></menu_item>\n"
        "<menu_sep/>\n<menu_item action=\"disabled\" checked=\"1\">  <title lang=\"en\">1080p29.97</title>"
        "</menu_item>\n</menu>";
    EXPECT_EQ(length, menu.size());
    std::vector<char> exact(length + 1 + 16, '#');
    ASSERT_EQ(p.WCO_GetUpdatedMenu(registered[0].c_str(), nullptr, nullptr, exact.data(), &length), 1);
    // Building the string from the bare pointer stops at the first zero; were the zero missing,
    // the '#' bytes would join the text and the comparison would fail.
    EXPECT_EQ(std::string(exact.data()), menu);
    EXPECT_EQ(length, menu.size());
    EXPECT_EQ(std::string(exact.data() + length + 1, 16), std::string(16, '#'));
    // Starts zeroed, so an offer that never came would fail the pixel code check. The callback
    // copies the record, which keeps the checks independent of how long the plug-in's own one
    // lives.
    WCVideoFormatRecord video{};
    p.WCPO_RequestVideoFormatsForPreset(
        registered[0].c_str(), nullptr, [](const WCVideoFormatRecord* r, void* u) { *static_cast<WCVideoFormatRecord*>(u) = *r; },
        &video);
    EXPECT_EQ(video.pixelCode, kWCPixelCodeUYVY);
    EXPECT_EQ(video.rateNumerator, 30000);
    EXPECT_EQ(video.rateDenominator, 1001);
    // An unknown output cannot be connected, and disconnecting it must simply return. Its menu
    // request still succeeds and holds the Start entry.
    EXPECT_EQ(p.WCPO_ConnectOutput("no such output"), 0);
    p.WCPO_DisconnectOutput("no such output");
    ASSERT_EQ(p.WCO_GetUpdatedMenu("no such output", nullptr, nullptr, buffer, &length), 1);
    EXPECT_NE(std::string(buffer).find(">Start<"), std::string::npos);
    p.WCPO_UninitializeLibrary();
}

TEST(WCEntryPoints, FourKOutputIsOneOutputNamedAfterItsGroup) {
    for (const auto& c : {std::make_pair(std::string("Velmar88"), std::string(" - Channel 5 (4K)")),
                          std::make_pair(std::string("Tolvan4"), std::string(" - Channel 1 (4K)"))}) {
        Environment env(c.first);
        ASSERT_TRUE(env.ok);
        const std::string name = DeviceName();
        CVRDDeviceScanner scanner(true, 256);
        VRDDeviceInfo info;
        ASSERT_TRUE(scanner.GetDeviceInfo(0, info));
        // The scanned device id selects the defaults, so each case needs only a model name and the
        // expected ending of the output name.
        WriteDefaultSettings(static_cast<uint32_t>(info.deviceID), name, "");
        SetNumber(name, MakeFourKKey(name, 1), 2);
        // Both groups of Velmar88 are set to output, yet a single name is expected.
        if (c.first == "Velmar88") SetNumber(name, MakeFourKKey(name, 2), 2);
        OutputPlugin p(WC_OUTPUT_PLUGIN);
        ASSERT_EQ(p.WCPO_InitializeLibrary(), 1);
        std::vector<std::string> registered;
        p.WCO_RegisterDynamicOutputs(
            nullptr,
            [](const char* n, const char*, const char*, const char*, void* ctx) -> int32_t {
                static_cast<std::vector<std::string>*>(ctx)->push_back(n);
                return 1;
            },
            nullptr, &registered);
        // Comparing the whole vector checks the number of registrations as well as the name, so
        // single channels registered beside the 4K output would fail here.
        EXPECT_EQ(registered, (std::vector<std::string>{info.name + c.second}));
        p.WCPO_UninitializeLibrary();
    }
}
