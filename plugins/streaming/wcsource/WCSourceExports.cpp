// The capture-source plug-in's exports: the device list (one record per
// supported board, one source per configured input channel or 4K group),
// names and states for the host, callback registration into the sources'
// capture objects, and the outside configuration program.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/system/ZAVDebug.h"
#include "base/system/ZAVProcess.h"
#include "plugins/streaming/host/WCHostInterface.h"
#include "plugins/streaming/wcsource/VRDWirecastFrameGrabber.h"
#include "plugins/streaming/zwccommon/ZWCDebugMessage.h"
#include "plugins/streaming/zwccommon/ZWCHelperProgram.h"
#include "plugins/streaming/zwccommon/ZWCNameTables.h"
#include "plugins/streaming/zwccommon/ZWCSettingsStore.h"
#include "plugins/streaming/zwccommon/ZWCText.h"
#include "sdk/src/CVRDCard.h"
#include "sdk/src/CVRDDeviceScanner.h"

// Keeps the host's list of boards and their capture sources in g_devices and runs one
// VRDWirecastFrameGrabber per source. Initialisation scans the boards, builds the records and
// starts capture at once, before the host has registered a callback. Later calls name a device and
// a source by text, and the lookups turn these into one position that is valid in the id, record
// and grabber lists alike. Registrations go into the record first and then to the running grabber,
// so they outlive a grabber that is destroyed on disconnection and rebuilt on connection.
// Uninitialisation stops capture but leaves the list in place.
#define WC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What the host registered for one source. Kept by the device so that a
// source rebuilt by WCP_ConnectDevice delivers to the same callbacks.
struct SourceRecord {
    // Zero-based position in the stored channel list for a single input, or the zero-based group
    // number for a 4K source. It is not the position in DeviceRecord::sources, which can be lower.
    int32_t index = 0;
    // The channel's stored input setting, or "fourk1", "fourk2" and so on for a 4K group. Kept
    // with index and fourK so that StartGrabber can build the same source again.
    std::string key;
    bool fourK = false;
    WCVideoDataArrivedCallback video = nullptr;
    void* videoContext = nullptr;
    WCAudioDataArrivedCallback audio = nullptr;
    void* audioContext = nullptr;
    WCSourceChangedCallback changed = nullptr;
    void* changedContext = nullptr;
};

// sourceIds, sources and grabbers share their positions, so an entry must not be added to or
// removed from one of them alone. A stopped source leaves a null pointer in grabbers to hold its
// place.
struct DeviceRecord {
    uint32_t deviceId = 0;
    int32_t boardIndex = 0;
    // The text the host receives from WCP_GetDeviceId and passes back in later calls. Settings are
    // looked up by deviceName and serial instead.
    std::string identifier;
    std::string deviceName;
    std::string serial;
    std::vector<std::string> sourceIds;
    std::vector<SourceRecord> sources;  // parallel to sourceIds
    WCDeviceStateChangedCallback stateCallback = nullptr;
    void* stateContext = nullptr;
    WCLogCallback logCallback = nullptr;
    void* logContext = nullptr;
    std::vector<std::unique_ptr<VRDWirecastFrameGrabber>> grabbers;
};

std::unique_ptr<CVRDDeviceScanner> g_scanner;
// FindDevice and FindSourceRecord return pointers into this vector. Its size changes only in
// WCP_IntitializeLibrary, so such a pointer is good within one host call but must not be kept
// across an initialisation.
std::vector<DeviceRecord> g_devices;
// Between initialisation and uninitialisation: only then may a connection
// start capture threads.
bool g_initialised = false;

const char* kGroupName = "ZAV Wirecast MultiInput";
const char* kModelInfo = "ZAV Wirecast Support v1.0";

std::string ParameterText() {
    return std::string(" <source>") + std::string(8, '\t') + " <parameter name=\"paneltext1\"/>" +
           std::string(8, ' ') + "<parameter name=\"paneltext2\"/>" + std::string(8, ' ') + "</source>";
}

// The length always, the text with its zero only into a given buffer.
void StoreText(const std::string& text, char* buffer, uint32_t* length) {
    // The reported length leaves out the closing zero but the copy includes it: a 10-character
    // text reports 10 and writes 11 bytes. The length is output only and does not limit the copy,
    // so the caller has to bring a buffer of the reported length plus one.
    if (length) *length = static_cast<uint32_t>(text.size());
    if (buffer) std::memcpy(buffer, text.c_str(), text.size() + 1);
}

DeviceRecord* FindDevice(const char* deviceId) {
    if (!deviceId) return nullptr;
    for (DeviceRecord& d : g_devices)
        if (d.identifier == deviceId) return &d;
    return nullptr;
}

// The source's position in its device, -1 when unknown.
int32_t FindSource(const DeviceRecord* d, const char* sourceId) {
    // A null device is accepted so that the result of FindDevice can be passed straight in without
    // a test of its own.
    if (!d || !sourceId) return -1;
    for (size_t i = 0; i < d->sourceIds.size(); ++i)
        if (d->sourceIds[i] == sourceId) return static_cast<int32_t>(i);
    return -1;
}

// Null for an unknown device or source, but also for a known source whose slot StopGrabbers has
// emptied. Finding the source's record therefore does not mean that there is a grabber.
VRDWirecastFrameGrabber* FindGrabber(const char* deviceId, const char* sourceId) {
    DeviceRecord* d = FindDevice(deviceId);
    const int32_t s = FindSource(d, sourceId);
    if (s < 0 || static_cast<size_t>(s) >= d->grabbers.size()) return nullptr;
    return d->grabbers[static_cast<size_t>(s)].get();
}

// The source's record, null when the device or source is unknown.
SourceRecord* FindSourceRecord(const char* deviceId, const char* sourceId) {
    DeviceRecord* d = FindDevice(deviceId);
    const int32_t s = FindSource(d, sourceId);
    if (s < 0 || static_cast<size_t>(s) >= d->sources.size()) return nullptr;
    return &d->sources[static_cast<size_t>(s)];
}

// Starts capture first and attaches the callbacks afterwards. During initialisation the record has
// none yet, so all three tests fail and the registration exports attach them later; on a
// reconnection the stored ones are applied here.
std::unique_ptr<VRDWirecastFrameGrabber> StartGrabber(const DeviceRecord& d, const SourceRecord& s) {
    auto grabber = std::make_unique<VRDWirecastFrameGrabber>(d.deviceName, d.boardIndex, s.index, s.key, s.fourK);
    grabber->StartSource();
    if (s.changed) grabber->SetSourceChangedCallback(s.changed, s.changedContext);
    if (s.audio) grabber->SetAudioCallback(s.audio, s.audioContext);
    if (s.video) grabber->SetVideoCallback(s.video, s.videoContext);
    return grabber;
}

// A video or audio registration: a callback replaces the source's, a null
// callback with a context clears it, null with null leaves it. The source's
// running capture object takes it at once.
template <typename Fn>
void RegisterDataCallback(const char* deviceId, const char* sourceId, Fn callback, void* context,
                          Fn SourceRecord::*field, void* SourceRecord::*contextField,
                          void (VRDWirecastFrameGrabber::*apply)(Fn, void*)) {
    SourceRecord* s = FindSourceRecord(deviceId, sourceId);
    if (!s || (!callback && !context)) return;
    // The record is updated even when no grabber exists: after a disconnection this stored pair is
    // what WCP_ConnectDevice gives to the next grabber.
    s->*field = callback;
    // With a null callback the context only tells "clear" from "leave alone", so it is not kept.
    s->*contextField = callback ? context : nullptr;
    // Clearing waits inside the grabber until no call through the old callback is running, so this
    // can block for as long as the host's own callback takes.
    if (VRDWirecastFrameGrabber* g = FindGrabber(deviceId, sourceId)) (g->*apply)(s->*field, s->*contextField);
}

void AddSource(DeviceRecord& d, const std::string& id, int32_t index, const std::string& key, bool fourK) {
    SourceRecord s;
    s.index = index;
    s.key = key;
    s.fourK = fourK;
    d.grabbers.push_back(StartGrabber(d, s));
    d.sourceIds.push_back(id);
    d.sources.push_back(s);
}

void BuildSources(DeviceRecord& d) {
    auto store = OpenSettingsStore(d.deviceName, d.serial);
    // Sources are derived from the stored settings, so a board without any gets its defaults
    // before the roles are counted below.
    if (!HasStoredSettings(*store, d.deviceName)) WriteDefaultSettings(d.deviceId, d.deviceName, d.serial);
    const auto roles = CountFourKRoles(d.deviceId, d.deviceName, d.serial);
    // 4K groups take precedence: with at least one of them, no single channel is offered as a
    // source.
    if (roles.first > 0) {
        // Each group needs four channels. On a board with 8, groups 1 and 2 reach channels 4 and 8
        // and are added; a third would need 12 and ends the loop.
        for (uint32_t j = 0; j < roles.first; ++j) {
            // A 4K group beyond the device's channels is not offered.
            if ((j + 1) * 4 > GetDeviceChannelCount(d.deviceId)) break;
            // A lone group is named "4K " with its trailing space, several are numbered from 1.
            // FindSource compares the whole text, so the space is part of the id.
            const std::string id = roles.first > 1 ? "4K " + std::to_string(j + 1) : "4K ";
            AddSource(d, id, static_cast<int32_t>(j), "fourk" + std::to_string(j + 1), true);
        }
    } else if (roles.second < 1 || GetDeviceChannelCount(d.deviceId) > 4) {
        // Reached without 4K groups, when the second count is zero or the board has more than four
        // channels. A board with up to four channels and a second count of 1 or more is listed
        // with no sources.
        const TextEntries inputs = ReadChannelInputs(*store, d.deviceName);
        for (size_t j = 0; j < inputs.size(); ++j) {
            const std::string& v = inputs[j].second;
            // Skipping does not shift j. If the first channel is an output and the second an
            // input, that input becomes list position 0 but keeps index 1, the channel it captures
            // from.
            if (v == "output") continue;
            // A "black" channel is still added as a source; the third channel would be called
            // "disabled 3".
            const std::string id = v == "black" ? "disabled " + std::to_string(j + 1) : InputKeyToDisplayName(v);
            AddSource(d, id, static_cast<int32_t>(j), v, false);
        }
    }
}

// Empties the slots but keeps them, along with the ids and records, so positions stay valid and
// WCP_ConnectDevice can see which sources to rebuild. Empty slots are passed over, which makes a
// repeated stop harmless.
void StopGrabbers(DeviceRecord& d) {
    for (auto& g : d.grabbers) {
        if (!g) continue;
        g->StopSource();
        g.reset();
    }
}

}  // namespace

WC_EXPORT int32_t WCP_IntitializeLibrary() {
    ZAVDebug::Open();
    // A second initialisation starts from an empty list rather than listing
    // every device twice.
    for (DeviceRecord& d : g_devices) StopGrabbers(d);
    // This also drops the callbacks registered in the earlier session; the host has to register
    // them again.
    g_devices.clear();
    g_scanner = std::make_unique<CVRDDeviceScanner>(true, 256);
    const uint32_t count = g_scanner->GetNumDevices();
    for (uint32_t i = 0; i < count; ++i) {
        VRDDeviceInfo info;
        if (!g_scanner->GetDeviceInfo(i, info, false)) continue;
        if (!IsSupportedDevice(static_cast<uint32_t>(info.deviceID))) continue;
        DeviceRecord d;
        d.deviceId = static_cast<uint32_t>(info.deviceID);
        // The scanner's number, not the position in g_devices. If entry 0 is unsupported and entry
        // 1 is supported, the first record carries 1.
        d.boardIndex = static_cast<int32_t>(i);
        d.identifier = info.name;
        d.deviceName = DeviceNameFromIdentifier(info.name);
        {
            CVRDCard card;
            // A board that cannot be opened here is still listed, with its serial left empty.
            if (card.Open(info.boardIndex)) card.GetSerialNumberString(d.serial);
        }
        g_devices.push_back(std::move(d));
    }
    // Capture starts only after the scan has finished: the cards opened for serial numbers are out
    // of scope, and g_devices no longer grows while sources run.
    for (DeviceRecord& d : g_devices) BuildSources(d);
    g_initialised = true;
    WriteDebugMessage("WCP_IntitializeLibrary> Done - returning\n");
    return 1;
}

// The text getters can be called twice: with a null buffer to learn the length, then with a buffer
// for the text. Only the second call is logged.
WC_EXPORT void WCP_GetDeviceGroupDisplayName(void*, char* buffer, uint32_t* length) {
    StoreText(kGroupName, buffer, length);
    if (buffer) WriteDebugMessage("WCP_GetDeviceGroupDisplayName");
}

WC_EXPORT void WCP_GetModelInfo(void*, char* buffer, uint32_t* length) {
    StoreText(kModelInfo, buffer, length);
    if (buffer) WriteDebugMessage("WCP_GetModelInfo");
}

WC_EXPORT int32_t WCP_GetDeviceCount() {
    WriteDebugMessage("WCP_GetDeviceCount devices: %d", static_cast<int32_t>(g_devices.size()));
    return static_cast<int32_t>(g_devices.size());
}

WC_EXPORT void WCP_GetDeviceId(int32_t index, char* buffer, uint32_t* length) {
    // An index out of range reports length 0 and leaves the buffer untouched.
    if (index < 0 || static_cast<size_t>(index) >= g_devices.size()) {
        if (length) *length = 0;
        return;
    }
    const std::string& id = g_devices[static_cast<size_t>(index)].identifier;
    StoreText(id, buffer, length);
    if (buffer) WriteDebugMessage("WCP_GetDeviceId deviceId: %s", id.c_str());
}

WC_EXPORT uint32_t WCP_GetDeviceState(const char*) {
    WriteDebugMessage("WCP_GetDeviceState");
    return kStateConnected;
}

WC_EXPORT int32_t WCP_ConnectDevice(const char* deviceId) {
    // After a disconnection the device's sources are built and started again
    // and deliver to the callbacks the host had registered.
    if (DeviceRecord* d = g_initialised ? FindDevice(deviceId) : nullptr)
        for (size_t i = 0; i < d->sources.size() && i < d->grabbers.size(); ++i)
            if (!d->grabbers[i]) d->grabbers[i] = StartGrabber(*d, d->sources[i]);
    WriteDebugMessage("WCP_ConnectDevice> %s - returning\n", deviceId ? deviceId : "");
    return 1;
}

WC_EXPORT int32_t WCP_GetSourceCount(const char* deviceId) {
    int32_t result = 0;
    if (DeviceRecord* d = FindDevice(deviceId)) {
        // Counted from the stored settings on each call, not from the list built at
        // initialisation. As in BuildSources, 4K groups replace the single channels when there are
        // any.
        auto store = OpenSettingsStore(d->deviceName, d->serial);
        const auto channels = CountChannelRoles(*store, d->deviceName);
        const auto fourK = CountFourKRoles(d->deviceId, d->deviceName, d->serial);
        result = static_cast<int32_t>(fourK.first > 0 ? fourK.first : channels.first);
    }
    WriteDebugMessage("WCP_GetSourceCount deviceID=%s, numSources=%d\n", deviceId ? deviceId : "", result);
    return result;
}

WC_EXPORT void WCP_GetSourceId(const char* deviceId, int32_t index, char* buffer, uint32_t* length) {
    // Outside 0 to 7 the buffer is left untouched. An index within that range but past the
    // device's sources, or an unknown device, stores an empty text with length 0.
    if (index < 0 || index > 7) {
        if (length) *length = 0;
        return;
    }
    std::string id;
    if (DeviceRecord* d = FindDevice(deviceId))
        if (static_cast<size_t>(index) < d->sourceIds.size()) id = d->sourceIds[static_cast<size_t>(index)];
    StoreText(id, buffer, length);
    if (buffer) WriteDebugMessage("WCP_GetSourceId deviceID=%s, sourceID=%s\n", deviceId ? deviceId : "", id.c_str());
}

WC_EXPORT void WCP_GetSourceDisplayName(const char* deviceId, const char* sourceId, void*, char* buffer,
                                        uint32_t* length) {
    DeviceRecord* d = FindDevice(deviceId);
    std::string name;
    const bool known = FindSource(d, sourceId) >= 0;
    // For an unknown source neither the buffer nor the length is written, so the caller's values
    // stay as they were.
    if (known) {
        name = d->identifier + " - " + sourceId;
        StoreText(name, buffer, length);
    }
    // Only a name that was written is logged; the caller's buffer is never read.
    WriteDebugMessage("WCP_GetSourceDisplayName deviceId=%s sourceId=%s displayName=%s\n", deviceId ? deviceId : "",
                      sourceId ? sourceId : "", known && buffer ? name.c_str() : "");
}

WC_EXPORT uint32_t WCP_GetSourceState(const char* deviceId, const char* sourceId) {
    WriteDebugMessage("WCP_GetSourceState deviceId=%s sourceId=%s", deviceId ? deviceId : "", sourceId ? sourceId : "");
    return FindSource(FindDevice(deviceId), sourceId) >= 0 ? kStateSaving : kStateUnknown;
}

WC_EXPORT int32_t WCP_GetValidParameterValues(const char* deviceId, const char* sourceId, char* buffer,
                                              uint32_t* length) {
    StoreText(ParameterText(), buffer, length);
    if (buffer)
        WriteDebugMessage("WCP_GetValidParameterValues deviceId=%s sourceId=%s\n", deviceId ? deviceId : "",
                          sourceId ? sourceId : "");
    return 1;
}

WC_EXPORT void WCP_GetSourceSettings(const char* deviceId, const char* sourceId) {
    WriteDebugMessage("WCP_GetSourceSettings deviceId=%s sourceId=%s\n", deviceId ? deviceId : "",
                      sourceId ? sourceId : "");
}

WC_EXPORT int32_t WCP_SetSourceSettings(const char* deviceId, const char* sourceId, const char* settings) {
    WriteDebugMessage("WCP_SetSourceSettings deviceId=%s sourceId=%s settings=%s\n", deviceId ? deviceId : "",
                      sourceId ? sourceId : "", settings ? settings : "");
    return 1;
}

// Ticks are microseconds, the unit WCSourceTimeline stamps in: a frame captured 40,000,000 ns
// after the first gets stamp 40000. The two have to change together.
WC_EXPORT int64_t WCP_GetTimescaleTicksPerSec() { return 1000000; }

WC_EXPORT void WCP_RegisterVideoDataArrivedCallback(const char* deviceId, const char* sourceId,
                                                    WCVideoDataArrivedCallback callback, void* context) {
    WriteDebugMessage("WCP_RegisterVideoDataArrivedCallback %s %s callback = %p, context = %p",
                      deviceId ? deviceId : "", sourceId ? sourceId : "", reinterpret_cast<void*>(callback), context);
    RegisterDataCallback(deviceId, sourceId, callback, context, &SourceRecord::video, &SourceRecord::videoContext,
                         &VRDWirecastFrameGrabber::SetVideoCallback);
}

WC_EXPORT void WCP_RegisterAudioDataArrivedCallback(const char* deviceId, const char* sourceId,
                                                    WCAudioDataArrivedCallback callback, void* context) {
    WriteDebugMessage("WCP_RegisterAudioDataArrivedCallback %s %s callback = %p, context = %p",
                      deviceId ? deviceId : "", sourceId ? sourceId : "", reinterpret_cast<void*>(callback), context);
    RegisterDataCallback(deviceId, sourceId, callback, context, &SourceRecord::audio, &SourceRecord::audioContext,
                         &VRDWirecastFrameGrabber::SetAudioCallback);
}

WC_EXPORT void WCP_RegisterSourceChangedCallback(const char* deviceId, const char* sourceId,
                                                 WCSourceChangedCallback callback, void* context) {
    WriteDebugMessage("WCP_RegisterSourceChangedCallback %s %s callback = %p, context = %p", deviceId ? deviceId : "",
                      sourceId ? sourceId : "", reinterpret_cast<void*>(callback), context);
    SourceRecord* s = FindSourceRecord(deviceId, sourceId);
    if (!s) return;
    VRDWirecastFrameGrabber* g = FindGrabber(deviceId, sourceId);
    // The null cases differ from the data callbacks: here null with a null context clears, while
    // null with a context changes nothing.
    if (callback) {
        s->changed = callback;
        s->changedContext = context;
        if (g) g->SetSourceChangedCallback(callback, context);
    } else if (!context) {
        s->changed = nullptr;
        s->changedContext = nullptr;
        // This ends the capture loop but leaves the grabber in its slot, so WCP_ConnectDevice will
        // not replace it. WCP_DisconnectDevice has to empty the slot before a connection can build
        // a new one.
        if (g) g->RequestStop();
    }
}

WC_EXPORT void WCP_RegisterDeviceStateChangedCallback(const char* deviceId, WCDeviceStateChangedCallback callback,
                                                      void* context) {
    WriteDebugMessage("WCP_RegisterDeviceStateChangedCallback %s callback = %p, context = %p",
                      deviceId ? deviceId : "", reinterpret_cast<void*>(callback), context);
    DeviceRecord* d = FindDevice(deviceId);
    if (!d) return;
    if (callback) {
        d->stateCallback = callback;
        d->stateContext = context;
    } else if (!context) {
        d->stateCallback = nullptr;
        d->stateContext = nullptr;
    }
}

WC_EXPORT void WCP_RegisterLogCallback(const char* deviceId, WCLogCallback callback, void* context) {
    WriteDebugMessage("WCP_RegisterLogCallback %s callback = %p, context = %p", deviceId ? deviceId : "",
                      reinterpret_cast<void*>(callback), context);
    DeviceRecord* d = FindDevice(deviceId);
    if (!d) return;
    if (callback) {
        d->logCallback = callback;
        d->logContext = context;
    } else if (!context) {
        d->logCallback = nullptr;
        d->logContext = nullptr;
    }
}

WC_EXPORT void WCP_ShotEventReceived(const char* deviceId, const char* sourceId, int32_t event) {
    WriteDebugMessage("WCP_ShotEventReceived %s %s event = %d", deviceId ? deviceId : "", sourceId ? sourceId : "",
                      event);
    // Only event 2 reaches the grabber; other values are just logged.
    if (event != 2) return;
    if (VRDWirecastFrameGrabber* g = FindGrabber(deviceId, sourceId)) g->ShotEvent(event);
}

WC_EXPORT int32_t WCP_ShowCustomConfigDialog(const char* deviceId, const char* sourceId, int32_t index) {
    // An open configuration window is only brought forward; otherwise the
    // stored command line is started as an argument array, never by a shell.
    if (!ZAVProcess::ActivateWindow("*ZAV Multi-Channel")) {
        std::string commandLine;
        if (ReadZavKeyValue("multiChannelConfigPath", commandLine)) StartHelperProgram(commandLine);
    }
    WriteDebugMessage("WCP_ShowCustomConfigDialog Request for deviceId=%s sourceId=%s index=%d\n",
                      deviceId ? deviceId : "", sourceId ? sourceId : "", index);
    return 1;
}

WC_EXPORT void WCP_DisconnectDevice(const char* deviceId) {
    // Only the grabbers go. The source records keep their callbacks for the next
    // WCP_ConnectDevice.
    if (DeviceRecord* d = FindDevice(deviceId)) StopGrabbers(*d);
    WriteDebugMessage("WCP_DisconnectDevice> %s - returning\n", deviceId ? deviceId : "");
}

WC_EXPORT void WCP_UninitializeLibrary() {
    WriteDebugMessage("WCP_UninitializeLibrary> Start... \n");
    // Cleared before the grabbers are stopped, since WCP_ConnectDevice would otherwise see the
    // emptied slots and start capture again.
    g_initialised = false;
    for (DeviceRecord& d : g_devices) StopGrabbers(d);
    g_scanner.reset();
    WriteDebugMessage("WCP_UninitializeLibrary> Done - returning\n");
    // Closed last because the messages above are still reported through it.
    ZAVDebug::Close();
}
