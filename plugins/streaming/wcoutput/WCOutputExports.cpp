// The output plug-in's exports: the device list with one output per channel
// configured for output (or one 4K output), registration with the host, the
// format records with their deliver functions, connect and disconnect, and
// the menu text.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/system/ZAVDebug.h"
#include "plugins/streaming/host/WCHostInterface.h"
#include "plugins/streaming/wcoutput/VRDWirecastOutput.h"
#include "plugins/streaming/zwccommon/ZWCDebugMessage.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"
#include "sdk/src/VRDVideoFormats.h"

// Offers the output plug-in to the host as C functions that find an output by its name.
// WCPO_InitializeLibrary lists the supported devices, and WCO_RegisterDynamicOutputs then creates
// their outputs, opens the cards and makes the names known to the host. The format requests hand
// over records holding the deliver functions, through which pictures and sound reach the output's
// queues once it is connected. The device list is shared by all of this and lasts until
// WCPO_UninitializeLibrary.
#define WC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// boardIndex is the position in the scanner's list. The outputs are held by pointer, so an address
// from FindOutput stays good when the vectors grow or their elements move, until the output itself
// is destroyed.
struct OutputDevice {
    uint32_t deviceId = 0;
    int32_t boardIndex = 0;
    std::string identifier;
    std::string deviceName;
    std::string serialText;
    std::vector<std::unique_ptr<VRDWirecastOutput>> outputs;
};

std::vector<OutputDevice> outputDevices;
std::unique_ptr<CVRDDeviceScanner> deviceScanner;

// Compares the text of the names, not the pointers. A null or unknown name gives null, and of
// equal names the first in device order wins.
OutputDevice* FindDeviceForOutput(const char* name) {
    if (!name) return nullptr;
    for (OutputDevice& d : outputDevices)
        for (const auto& o : d.outputs)
            if (o->Name() == name) return &d;
    return nullptr;
}

int32_t FindOutputIndex(const char* name) {
    OutputDevice* d = FindDeviceForOutput(name);
    if (!d) return -1;
    for (size_t i = 0; i < d->outputs.size(); ++i)
        if (d->outputs[i]->Name() == name) return static_cast<int32_t>(i);
    return -1;
}

// The devices lie next to each other in the vector, so the distance from its first element is the
// index.
int32_t FindDeviceIndexForOutput(const char* name) {
    OutputDevice* d = FindDeviceForOutput(name);
    return d ? static_cast<int32_t>(d - outputDevices.data()) : -1;
}

// Answers null for a name that is not in the list; the exports rely on this to ignore such calls.
// Disabled outputs are found as well, since they are listed too.
VRDWirecastOutput* FindOutput(const char* name) {
    if (FindDeviceIndexForOutput(name) < 0) return nullptr;
    OutputDevice* d = FindDeviceForOutput(name);
    const int32_t i = FindOutputIndex(name);
    return d && i >= 0 ? d->outputs[static_cast<size_t>(i)].get() : nullptr;
}

// Searches the table from the front, so 4 gives "720p59.94". A number without an entry gives an
// empty text, which leaves the menu title blank.
std::string VideoFormatDisplayName(int32_t format) {
    static const std::pair<int32_t, const char*> kNames[] = {
        {1, "1080i25"}, {2, "1080i29.97"}, {3, "1080i30"}, {4, "720p59.94"}, {5, "720p60"},
        {6, "1080sf23.98"}, {7, "1080sf24"}, {8, "1080p29.97"}, {9, "1080p30"}, {10, "1080p25"},
        {11, "1080p23.98"}, {12, "1080p24"}, {13, "1080p2K23.98"}, {14, "1080p2K24"}, {15, "1080sf2K23.98"},
        {16, "1080sf2K24"}, {17, "720p50"}, {18, "1080p50b"}, {19, "1080p59.94b"}, {20, "1080p60b"},
        {21, "720p23.98"}, {22, "720p25"}, {23, "1080p50a"}, {24, "1080p59.94a"}, {25, "1080p60a"},
        {26, "1080p2K25"}, {27, "1080sf2K25"}, {28, "1080sf25"}, {29, "1080sf29.97"}, {30, "1080sf30"},
        {32, "525i29.97"}, {33, "625i25"}, {34, "525i23.98"}, {35, "525i24"}, {36, "525sf29.97"},
        {37, "625sf25"}, {64, "2Kp14.98"}, {65, "2Kp15"}, {66, "2Kp23.98"}, {67, "2Kp24"}, {68, "2Kp25"},
        {80, "UHDsf23.98"}, {81, "UHDsf24"}, {82, "UHDsf25"}, {83, "UHDp23.98"}, {84, "UHDp24"}, {85, "UHDp25"},
        {86, "4Ksf23.98"}, {87, "4Ksf24"}, {88, "4Ksf25"}, {89, "4Kp23.98"}, {90, "4Kp24"}, {91, "4Kp25"},
        {92, "UHDp29.97"}, {93, "UHDp30"}, {94, "UHDsf29.97"}, {95, "UHDsf30"}, {96, "4Kp29.97"}, {97, "4Kp30"},
        {98, "4Ksf29.97"}, {99, "4Ksf30"}, {100, "UHDp50"}, {101, "UHDp59.94"}, {102, "UHDp60"}, {103, "4Kp50"},
        {104, "4Kp59.94"}, {105, "4Kp60"}, {106, "4Kp47.95"}, {107, "4Kp48"}, {110, "1080p2K60"},
        {111, "1080p2K59.94"}, {112, "1080p2K29.97"}, {113, "1080p2K30"}, {114, "1080p2K50"},
        {115, "1080p2K47.95"}, {116, "1080p2K48"},
    };
    for (const auto& n : kNames)
        if (n.first == format) return n.second;
    return std::string();
}

// Reads the settings on each call instead of asking the output, so a changed setting shows before
// the next connect. An unknown output or a channel without an entry gives 0.
int32_t GetOutputVideoFormat(const char* outputName) {
    OutputDevice* d = FindDeviceForOutput(outputName);
    VRDWirecastOutput* o = FindOutput(outputName);
    if (!d || !o) return 0;
    auto store = OpenSettingsStore(d->deviceName, d->serialText);
    const NumberEntries formats = ReadChannelOutputFormats(*store, d->deviceName);
    const int32_t c = o->ChannelIndex();
    return c >= 0 && static_cast<size_t>(c) < formats.size() ? formats[static_cast<size_t>(c)].second : 0;
}

// The host passes the name with each frame, and the output is looked up every time. The callback
// has no result, so a refused frame or an unknown name goes unreported to the host.
void DeliverVideoToOutput(const char* outputName, void*, const WCHostVideoFrame* frame) {
    if (VRDWirecastOutput* o = FindOutput(outputName)) o->DeliverVideo(frame);
}

void DeliverAudioToOutput(const char* outputName, void*, const WCHostAudioBuffer* buffer) {
    if (VRDWirecastOutput* o = FindOutput(outputName)) o->DeliverAudio(buffer);
}

}  // namespace

WC_EXPORT int32_t WCPO_InitializeLibrary() {
    ZAVDebug::Open();
    // Outputs from an earlier call are destroyed here, and their destructors shut them down.
    outputDevices.clear();
    deviceScanner = std::make_unique<CVRDDeviceScanner>(true, 256);
    const uint32_t count = deviceScanner->GetNumDevices();
    for (uint32_t i = 0; i < count; ++i) {
        VRDDeviceInfo info;
        if (!deviceScanner->GetDeviceInfo(i, info, false)) continue;
        if (!IsSupportedDevice(static_cast<uint32_t>(info.deviceID))) continue;
        OutputDevice d;
        d.deviceId = static_cast<uint32_t>(info.deviceID);
        // OpenCard later asks a scanner of its own for this same position, so the list index is
        // stored and not info.boardIndex.
        d.boardIndex = static_cast<int32_t>(i);
        d.identifier = info.name;
        d.deviceName = DeviceNameFromIdentifier(info.name);
        {
            // The card is needed just for the serial number and goes at the end of this block,
            // before any output opens its own. If it can't be opened, the serial text stays empty.
            CVRDCard card;
            if (card.Open(info.boardIndex)) card.GetSerialNumberString(d.serialText);
        }
        outputDevices.push_back(std::move(d));
    }
    WriteDebugMessage("WCPO_InitializeLibrary> Done - returning");
    return 1;
}

// Makes either one 4K output or one output per channel for each device, depending on the two
// counts from CountFourKRoles; if the first is above 0 and the second is 0, the device gets none.
// Needs the device list from WCPO_InitializeLibrary.
WC_EXPORT void WCO_RegisterDynamicOutputs(void*, WCRegisterOutputFunction registerOutput, void*, void* context) {
    for (OutputDevice& d : outputDevices) {
        const auto roles = CountFourKRoles(d.deviceId, d.deviceName, d.serialText);
        std::vector<std::unique_ptr<VRDWirecastOutput>> created;
        if (roles.second >= 1) {
            const uint32_t c = GetDeviceChannelCount(d.deviceId);
            // With fewer than five channels the output sits on channel 0 and is named Channel 1;
            // with more it sits on channel 4 and is named Channel 5.
            const std::string name = d.identifier + " - Channel " + (c < 5 ? "1" : "5") + " (4K)";
            created.push_back(std::make_unique<VRDWirecastOutput>(d.deviceName, d.boardIndex, c < 5 ? 0 : 4, name,
                                                                  true, "fourk", true));
        } else if (roles.first == 0) {
            auto store = OpenSettingsStore(d.deviceName, d.serialText);
            const TextEntries inputs = ReadChannelInputs(*store, d.deviceName);
            // Every channel gets an object, also one not set to "output". Those are created
            // disabled, so OpenCard returns at once and the host is not told of them.
            for (size_t j = 0; j < inputs.size(); ++j) {
                const std::string& v = inputs[j].second;
                const std::string number = std::to_string(j + 1);
                const std::string name =
                    v == "black" ? "disabled Channel " + number : d.identifier + " - Channel " + number;
                created.push_back(std::make_unique<VRDWirecastOutput>(d.deviceName, d.boardIndex,
                                                                      static_cast<int32_t>(j), name, v == "output",
                                                                      v, false));
            }
        }
        for (auto& o : created) {
            o->OpenCard();
            if (o->Enabled() && registerOutput) {
                const int32_t result = registerOutput(o->Name().c_str(), o->Name().c_str(), "Dummy", "Dummy", context);
                if (result == 1)
                    WriteDebugMessage("WCO created output device: %s", o->Name().c_str());
                else
                    WriteDebugMessage("WCO could NOT created output device: %s", o->Name().c_str());
            }
            // Lookups by name succeed from here on, so a call the host makes by name from inside
            // registerOutput doesn't find this output yet. An output the host turned down is kept
            // as well.
            d.outputs.push_back(std::move(o));
        }
    }
    WriteDebugMessage("WCO_RegisterDynamicOutputs> Done - returning");
}

// The record lives on the stack, so the host has to copy what it needs while offerFormat runs.
WC_EXPORT int32_t WCPO_RequestVideoFormatsForPreset(const char* outputName, void*, WCOfferVideoFormatFunction offerFormat,
                                                    void* user) {
    const int32_t format = GetOutputVideoFormat(outputName);
    WCVideoFormatRecord record{};
    record.pixelCode = kWCPixelCodeUYVY;
    record.width = static_cast<int32_t>(GetVideoFormatWidth(static_cast<VRDVideoFormat>(format)));
    record.height = static_cast<int32_t>(GetVideoFormatHeight(static_cast<VRDVideoFormat>(format)));
    VRDWirecastOutput::FrameRateOfFormat(format, record.rateNumerator, record.rateDenominator);
    record.deliver = &DeliverVideoToOutput;
    if (offerFormat) offerFormat(&record, user);
    WriteDebugMessage("WCPO_RequestVideoFormatsForPreset> Done - returning");
    return 1;
}

WC_EXPORT int32_t WCPO_RequestAudioFormatsForPreset(const char*, void*, WCOfferAudioFormatFunction offerFormat,
                                                    void* user) {
    WCAudioFormatRecord record{};
    // The playout arithmetic depends on these three values: SamplesForFrame counts at 48000 and
    // AudioReady reckons 4 bytes a sample, two channels of 16 bits.
    record.sampleRate = 48000;
    record.channels = 2;
    record.bitsPerSample = 16;
    record.deliver = &DeliverAudioToOutput;
    if (offerFormat) offerFormat(&record, user);
    return 1;
}

// The result 1 says that the name was known; Connect itself reports nothing back.
WC_EXPORT int32_t WCPO_ConnectOutput(const char* outputName) {
    VRDWirecastOutput* o = FindOutput(outputName);
    if (!o) return 0;
    o->Connect();
    return 1;
}

WC_EXPORT void WCPO_DisconnectOutput(const char* outputName) {
    if (VRDWirecastOutput* o = FindOutput(outputName)) o->Disconnect();
}

// The length given is 14, without the closing zero, but 15 bytes are copied, so the buffer must
// have room for the zero.
WC_EXPORT void WCPO_GetOutputGroupDisplayName(void*, char* buffer, uint32_t* length) {
    static const char kName[] = "DynamicOutputs";
    if (length) *length = 14;
    if (buffer) std::memcpy(buffer, kName, sizeof kName);
}

namespace {

// The menu of an output: its start item and, greyed, its video format.
std::string MenuText(const char* outputName) {
    VRDWirecastOutput* o = FindOutput(outputName);
    const bool connected = o && o->IsConnected();
    std::string menu = "<menu>\n";
    // The title changes between Start and Stop with the connection, while the action stays "start"
    // in both cases.
    menu += std::string("<menu_item action=\"start\" checked=\"0\">  <title lang=\"en\">") +
            (connected ? "Stop" : "Start") + "</title></menu_item>\n";
    menu += "<menu_sep/>\n";
    menu += "<menu_item action=\"disabled\" checked=\"1\">  <title lang=\"en\">" +
            VideoFormatDisplayName(o ? GetOutputVideoFormat(outputName) : 0) + "</title></menu_item>\n";
    menu += "</menu>";
    return menu;
}

}  // namespace

WC_EXPORT int32_t WCO_GetUpdatedMenu(const char* outputName, void*, void*, char* buffer, uint32_t* length) {
    // Never more than the host's menu buffer holds.
    constexpr size_t kMenuBytes = 300;
    std::string menu = MenuText(outputName);
    // Cutting to 299 characters leaves room for the closing zero, so at most 300 bytes are written
    // to the buffer.
    if (menu.size() > kMenuBytes - 1) menu.resize(kMenuBytes - 1);
    // The length probe answers the text's length without its zero, as every
    // text result does; the host then passes length + 1 bytes.
    if (!buffer) {
        if (length) *length = static_cast<uint32_t>(menu.size());
        return 1;
    }
    std::memcpy(buffer, menu.c_str(), menu.size() + 1);
    if (length) *length = static_cast<uint32_t>(menu.size());
    WriteDebugMessage("WCO_GetUpdatedMenu> Done - returning");
    return 1;
}

// Choosing a menu item changes nothing here; playout starts and stops through WCPO_ConnectOutput
// and WCPO_DisconnectOutput.
WC_EXPORT void WCO_HandleMenuItemAction(const char*, const char*) {}

// The host must have ended its deliver calls before this, because the outputs they look up are
// destroyed here. Debug output is closed last, after the final message, and pairs with the Open in
// WCPO_InitializeLibrary.
WC_EXPORT void WCPO_UninitializeLibrary() {
    WriteDebugMessage("WCPO_UninitializeLibrary> Start...");
    for (OutputDevice& d : outputDevices)
        for (auto& o : d.outputs) {
            // Ends the playout thread and gives the board back before the object goes; the
            // destructor's own Shutdown then finds the card closed.
            o->Shutdown();
            o.reset();
        }
    outputDevices.clear();
    deviceScanner.reset();
    WriteDebugMessage("WCPO_UninitializeLibrary> Done - returning");
    ZAVDebug::Close();
}
