// The viewer state's module operations, routing and the building and
// tearing down of device node, clip, engines, edit engine and deck nodes.
#include "ingestdesk/engines/state/UvoViewerState.h"

#include "base/common/ZAVTimeBase.h"
#include "ingestdesk/capture/AppStrings.h"
#include "ingestdesk/capture/CodecTables.h"
#include "ingestdesk/capture/FrameworkRecordFill.h"
#include "ingestdesk/capture/UvoCaptureSettings.h"
#include "ingestdesk/engines/EngineCapture.h"
#include "ingestdesk/engines/EngineEdit.h"
#include "ingestdesk/engines/EnginePlayback.h"
#include "ingestdesk/engines/state/UvoDataSingleton.h"
#include "media/core/RynDataControl.h"
#include "media/core/RynRect.h"
#include "media/core/RynMessageBox.h"
#include "media/core/ZAVVideoFormat.h"
#include "media/core/clip/RynClip.h"
#include "media/core/data/RynDataClip.h"
#include "media/core/data/RynDataDeviceFeatures.h"
#include "media/core/data/RynDataFile.h"
#include "media/core/data/RynDataFrameworkStatus.h"
#include "media/core/data/RynDataProtocolSetting.h"
#include "media/core/data/RynDataSerial.h"
#include "media/devices/RynAutoSettings.h"
#include "media/devices/RynControl.h"
#include "media/devices/RynDevice.h"
#include "media/devices/RynDeviceFactory.h"
#include "media/devices/RynIoVrdSerial.h"
#include "media/processing/codecs/RynPack.h"

#include <QMetaObject>
#include <QSettings>

#include <cstring>

namespace {

// Routes data objects by their name to the device, clip, engines, deck protocol, canvas or codec
// collection, and rebuilds those parts when the engine data or the device record changes. Query,
// Set, Read and Write take the re-entrant state lock, then pick the target; a new kind, deck or
// path goes through setEngineData, a new board through setDevice. Both end in the same order:
// engine made, clip opened, device format applied, engine linked and opened. Slots per mode
// remember marks, rate and path while another mode is active. Teardown joins threads before it
// deletes what they use.
const uint8_t kInitialFlags[UvoViewerState::kModeCount][26] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
    {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0},
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0},
};

constexpr uint32_t kSignature = 0x5A6F5261;   // 'ZoRa'

// Holds the lock for a scope, so that early returns release it too. Scopes nest, since operations
// call one another with the state lock already held.
struct Held {
    explicit Held(ZAVLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~Held() { m_lock.Unlock(); }
    ZAVLock& m_lock;
};

// Clears links 0 to 7, which covers the numbers linkEngine uses (1, 2, 6 and 7). Null is accepted,
// so teardown can pass members that were never built.
void DetachLinks(RynLib* module)
{
    if (!module)
        return;
    for (unsigned i = 0; i < 8; ++i)
        module->DetachLib(i);
}

}  // namespace

UvoViewerState::UvoViewerState(RynLib* canvas) : m_canvas(canvas)
{
    SetName("UvoViewerState");
    // Index -1 means no board. The openDevice call further down then takes its fail path, which
    // leaves m_device null and playback as the one available mode until a board is set.
    m_deviceRecord.SetType64(RynDataDevice::kBoardIndex, -1);
    m_pack = UvoDataSingleton::instance()->pack();
    m_autoOpen = 1;
    // 48 kHz, two channels of 16-bit little-endian integers.
    m_media.SetTypeAudioBase(RynDataMedia::kAudioFormat, ZAVAudioBase(48000, 2, 2, 0, 0, 1));
    resetState();
    if (m_canvas)
        m_canvas->Open();
    if (!m_device)
        openDevice();
    // A process that ends while this state lives (a library's exit()) ends
    // its take and joins its engines first, as Close does.
    m_teardown = std::make_unique<UvoTeardown::Entry>([this] { UvoViewerState::Close(); });
}

UvoViewerState::~UvoViewerState()
{
    // The teardown entry goes first: if finishAll is running it on another thread, the reset waits
    // for it, and afterwards nothing can call Close on a state that is being destroyed.
    m_teardown.reset();
    UvoViewerState::Close();
}

bool UvoViewerState::closedCaptionPreference()
{
    QString key = appString(QStringLiteral("prefs_enable_closed_captioning_key"));
    // An application string may supply the key; the fixed key is used when that string is empty.
    // With no stored value captions are off.
    if (key.isEmpty())
        key = QStringLiteral("prefs/enable_closed_captioning");
    return QSettings().value(key, false).toBool();
}

void UvoViewerState::resetState()
{
    for (int m = 0; m < kModeCount; ++m) {
        ModeSlot& slot = m_slots[m];
        // The slot's flags and a row of kInitialFlags must have the same size, because the copy
        // takes its length from the slot.
        std::memcpy(slot.transportFlags, kInitialFlags[m], sizeof slot.transportFlags);
        slot.markIn = slot.markOut = slot.mediaIn = 0;
        slot.mediaOut = m == kPlayback ? 0 : kDefaultMediaOut;
        slot.videoFourcc = 0;
        slot.dropFrame = 0;
        slot.timeBase = ZAVTimeBase();
        slot.path.clear();
        slot.perClip.clear();
    }
    updateModeRate();
}

// Caches the whole frames per second of the current mode: 30000/1001 gives 29, 60000/1001 gives
// 59, and a rate without a frame duration gives 0. It has to run after a change of m_mode or of
// the current slot's time base, or currentModeRate's readers work with the old rate.
void UvoViewerState::updateModeRate()
{
    const ZAVTimeBase& rate = m_slots[m_mode].timeBase;
    m_modeRate = rate.GetFrameDuration() ? int(rate.GetFrameTimeScale() / rate.GetFrameDuration()) : 0;
}

// ---- plain operations -----------------------------------------------------------------------

RynDevice* UvoViewerState::deviceIfReady() const
{
    // Gives the device out once it is claimed and null before that, so callers have to check the
    // result.
    return m_device && m_device->IsClaimed() ? m_device : nullptr;
}

QString UvoViewerState::currentClipPath() const
{
    return m_slots[m_mode].path;
}

bool UvoViewerState::hasCurrentClip() const
{
    return !currentClipPath().isEmpty();
}

void UvoViewerState::editInfoForMode(int mode, UvoEditInfo* info) const
{
    const ModeSlot& slot = m_slots[clampMode(mode)];
    info->setMarkIn(slot.markIn);
    info->setMarkOut(slot.markOut);
    info->setMediaIn(slot.mediaIn);
    info->setMediaOut(slot.mediaOut);
    info->setDropFrame(slot.dropFrame != 0);
    info->setTimeBase(slot.timeBase);
    info->setVideoFourcc(slot.videoFourcc);
    info->setPath(slot.path.toStdString());
    info->setMode(clampMode(mode));
}

// Copies just the part of info that its change kind names and leaves the rest of the slot as it
// was; an unknown kind changes nothing. The mode need not be the current one.
void UvoViewerState::storeEditInfo(int mode, const UvoEditInfo& info)
{
    ModeSlot& slot = m_slots[clampMode(mode)];
    switch (info.changeKind()) {
    case 1:
        slot.markIn = info.markIn();
        slot.markOut = info.markOut();
        slot.mediaIn = info.mediaIn();
        slot.mediaOut = info.mediaOut();
        slot.dropFrame = info.isDropFrame() ? 1 : 0;
        slot.timeBase = info.timeBase();
        slot.videoFourcc = info.videoFourcc();
        slot.path = QString::fromStdString(info.path());
        break;
    case 3: slot.markIn = info.markIn(); break;
    case 4: slot.markOut = info.markOut(); break;
    case 5: {
        // Moves the marked range without changing its length, so the difference is taken before
        // markIn is overwritten. Marks 100 to 200 with a new in point of 150 give a delta of 50
        // and the range 150 to 250.
        const int64_t delta = info.markIn() - slot.markIn;
        slot.markIn = info.markIn();
        slot.markOut += delta;
        break;
    }
    case 6:
        slot.markIn = info.markIn();
        slot.markOut = info.markOut();
        break;
    case 8:
        slot.dropFrame = info.isDropFrame() ? 1 : 0;
        slot.timeBase = info.timeBase();
        break;
    default: break;
    }
    updateModeRate();
}

// Remembers the path in the mode's slot, where setMode finds it again, and then sends it on. The
// engine data is queried first so that kind and deck stay as they are and setEngineData sees a
// change of path alone.
int UvoViewerState::setClipPath(const QString& path)
{
    m_slots[m_mode].path = path;
    EngineDataStavel data;
    Query(&data);
    data.SetPath(EngineDataStavel::kClipPath, RynPath(path.toStdString().c_str()));
    return Set(&data);
}

int UvoViewerState::setDeviceIndex(int index)
{
    deviceIndex = index;
    RynDataDevice record;
    Query(&record);
    record.SetType64(RynDataDevice::kBoardIndex, index);
    // setDevice compares index, signature and raster variant. Setting the same index a second time
    // therefore finds nothing changed and does not reopen the board.
    record.SetType64(RynDataDevice::kSignature, kSignature);
    return Set(&record);
}

// Turns the mode into a kind, a deck value and the path stored for that mode, and lets Set rebuild
// whatever differs from the present engine data.
int UvoViewerState::setMode(int mode)
{
    mode = clampMode(mode);
    EngineDataStavel data;
    Query(&data);
    if (mode == kPlayback) {
        data.SetType64(EngineDataStavel::kKind, EngineDataStavel::kPlayback);
        data.SetType64(EngineDataStavel::kDeck, 0);
    } else if (mode == kEditToTape) {
        data.SetType64(EngineDataStavel::kKind, EngineDataStavel::kEditToTape);
        data.SetType64(EngineDataStavel::kDeck, 0);
    } else {
        // Capture leaves kDeck as it stands, while the other two modes reset it to 0. Whether a
        // capture runs through the edit engine is thus settled by the deck value already in the
        // engine data.
        data.SetType64(EngineDataStavel::kKind, EngineDataStavel::kCapture);
    }
    data.SetPath(EngineDataStavel::kClipPath, RynPath(m_slots[mode].path.toStdString().c_str()));
    const int r = Set(&data);
    // The mode changes whatever Set returned; the caller learns of a failure from r.
    m_mode = mode;
    updateModeRate();
    return r;
}

// When kind, deck and path still match the mode, setEngineData only copies them and keeps the
// engine. A kind or path that has changed since leads to a rebuild.
int UvoViewerState::reapplyMode()
{
    return setMode(m_mode);
}

// Moves one step along -800, -400, -200, -100, 100, 200, 400, 800: upwards for direction 1,
// downwards for any other value. Zero lies between the two halves and is not stepped onto, so 100
// goes down to -100 directly, and 0 goes to 100 or -100. Both ends stay where they are.
void UvoViewerState::stepShuttleSpeed(int direction)
{
    int32_t s = shuttleSpeedValue;
    if (direction == 1) {
        switch (s) {
        case 100: s = 200; break;
        case 200: s = 400; break;
        case 400:
        case 800: s = 800; break;
        case 0:
        case -100: s = 100; break;
        case -800: s = -400; break;
        case -400: s = -200; break;
        case -200: s = -100; break;
        default: break;
        }
    } else {
        switch (s) {
        case 0:
        case 100: s = -100; break;
        case 200: s = 100; break;
        case 400: s = 200; break;
        case 800: s = 400; break;
        case -100: s = -200; break;
        case -200: s = -400; break;
        case -400:
        case -800: s = -800; break;
        default: break;
        }
    }
    // Values outside the list pass through the switches unchanged and are limited here: 300 stays
    // 300, while 1000 becomes 800.
    shuttleSpeedValue = s < -800 ? -800 : s > 800 ? 800 : s;
}

// A value that is not one of the listed steps is reported as 100, in line with speedText, which
// then says "Play 1x".
int64_t UvoViewerState::shuttleSpeed() const
{
    switch (shuttleSpeedValue) {
    case 0: case 100: case 200: case 400: case 800: case -100: case -200: case -400: case -800:
        return shuttleSpeedValue;
    default: return 100;
    }
}

QString UvoViewerState::speedText() const
{
    switch (shuttleSpeedValue) {
    case 0: return QStringLiteral("Stop/Pause");
    case 200: return QStringLiteral("Play 2x");
    case 400: return QStringLiteral("Play 4x");
    case 800: return QStringLiteral("Play 8x");
    case -100: return QStringLiteral("Play -1x");
    case -200: return QStringLiteral("Play -2x");
    case -400: return QStringLiteral("Play -4x");
    case -800: return QStringLiteral("Play -8x");
    default: return QStringLiteral("Play 1x");
    }
}

// ---- module operations ----------------------------------------------------------------------

int UvoViewerState::Query(RynData* data)
{
    // Missing data is turned away before the lock is taken and before IsName is called on it.
    if (!data)
        return kRynNotSupported;
    Held hold(m_stateLock);
    if (data->IsName("EngineDataStavel"))
        return m_engineData.Query(data);
    if (data->IsName("RynDataDevice")) {
        if (!m_device)
            return kRynNotSupported;
        // The record is refreshed from the device before it answers, so the caller gets the
        // device's present values and not those of the last Set.
        m_device->Query(&m_deviceRecord);
        return m_deviceRecord.Query(data);
    }
    if (data->IsName("RynDataDeviceFeatures"))
        return m_device ? m_device->Query(data) : kRynNotSupported;
    if (data->IsName("RynDataPack"))
        return m_pack ? m_pack->Query(data) : kRynNotSupported;
    if (data->IsName("RynDataWindow"))
        return m_canvas ? m_canvas->Query(data) : kRynNotSupported;
    if (data->IsName("RynDataProtocolSetting"))
        return m_protocol ? m_protocol->Query(data) : kRynNotSupported;
    // The names handled above are answered without an engine. Everything that routeQuery passes on
    // needs one.
    if (!m_engine)
        return kRynNotSupported;
    return routeQuery(data);
}

// The engine is the target unless the name belongs to the clip, the deck protocol or the edit
// engine. Any of those may be absent, which gives kRynNotSupported and does not fall back to the
// engine.
int UvoViewerState::routeQuery(RynData* data)
{
    RynLib* target = m_engine;
    if (data->IsName("RynDataClip") || data->IsName("RynDataMedia"))
        target = m_clip;
    else if (data->IsName("RynDataProtocolStatus"))
        target = m_protocol;
    else if (data->IsName("RynDataEdit") || data->IsName("RynDataEdl") || data->IsName("RynDataEditStatus"))
        target = m_editEngine;
    return target ? target->Query(data) : kRynNotSupported;
}

int UvoViewerState::Set(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    Held hold(m_stateLock);
    if (data->IsName("EngineDataStavel"))
        return setEngineData(data);
    if (data->IsName("RynDataDevice"))
        return setDevice(data);
    if (data->IsName("RynDataFile"))
        return setFile(data);
    if (data->IsName("RynDataPack"))
        return m_pack ? m_pack->Set(data) : kRynNotSupported;
    if (data->IsName("RynDataWindow"))
        return m_canvas ? m_canvas->Set(data) : kRynNotSupported;
    if (data->IsName("RynDataProtocolSetting"))
        return m_protocol ? m_protocol->Set(data) : kRynNotSupported;
    // The media description is kept here even when no engine exists yet, because setFile takes the
    // audio format for a newly written clip from m_media.
    if (data->IsName("RynDataMedia"))
        m_media.Set(data);
    if (!m_engine)
        return kRynNotSupported;
    return routeSet(data);
}

int UvoViewerState::routeSet(RynData* data)
{
    // Clip and media settings go to all three holders, so that the viewer's clip, the edit engine
    // and the engine agree. The result returned is the engine's alone.
    if (data->IsName("RynDataClip") || data->IsName("RynDataMedia")) {
        if (m_clip)
            m_clip->Set(data);
        if (m_editEngine)
            m_editEngine->Set(data);
        return m_engine->Set(data);
    }
    if (data->IsName("RynDataProtocolStatus"))
        return m_protocol ? m_protocol->Set(data) : kRynNotSupported;
    if (data->IsName("RynDataEdit") || data->IsName("RynDataEdl"))
        return m_editEngine ? m_editEngine->Set(data) : kRynNotSupported;
    return m_engine->Set(data);
}

// Copies the new data first and then compares it with the old values: openDevice and createEngine
// read kind and deck from m_engineData and must see the new ones. A changed kind or deck rebuilds
// engine and device; a changed path alone keeps the device and reopens the clip. With no change
// the result of the copy is returned.
int UvoViewerState::setEngineData(RynData* data)
{
    const int64_t oldKind = m_engineData.Get64(EngineDataStavel::kKind),
                  oldDeck = m_engineData.Get64(EngineDataStavel::kDeck);
    const RynPath oldPath = m_engineData.GetPath(EngineDataStavel::kClipPath);
    const int copied = m_engineData.Set(data);
    const int64_t kind = m_engineData.Get64(EngineDataStavel::kKind),
                  deck = m_engineData.Get64(EngineDataStavel::kDeck);
    const RynPath path = m_engineData.GetPath(EngineDataStavel::kClipPath);
    bool rebuilt = false;
    int r = copied;
    if (kind != oldKind || deck != oldDeck) {
        r = rebuildEngine(kind, deck);
        rebuilt = true;
    }
    // A rebuild has deleted the clip along with the old engine, so it is opened again even when
    // the path is the same.
    if (path != oldPath || rebuilt) {
        r = openClipForPath(path, kind);
        // The device gets its format before createEngine links and opens the engine on it, and
        // once more afterwards. The clip has to be open by now, since playback chooses the format
        // from the clip's raster.
        r = applyDeviceFormat();
        if (m_engine) {
            r = createEngine();
            r = applyDeviceFormat();
        }
        return r;
    }
    return copied;
}

int UvoViewerState::setDevice(RynData* data)
{
    const int64_t oldIndex = m_deviceRecord.Get64(RynDataDevice::kBoardIndex),
                  oldSig = m_deviceRecord.Get64(RynDataDevice::kSignature),
                  old19 = m_deviceRecord.Get64(RynDataDevice::kRasterVariant);
    m_deviceRecord.Set(data);
    // All three values unchanged means no reopening, which would stop the engine and close the
    // clip.
    if (m_deviceRecord.Get64(RynDataDevice::kBoardIndex) == oldIndex &&
        m_deviceRecord.Get64(RynDataDevice::kSignature) == oldSig &&
        m_deviceRecord.Get64(RynDataDevice::kRasterVariant) == old19)
        return 0;
    // Close and Open take the (re-entrant) state lock themselves.
    Close();
    // Close has deleted the device, so Open makes one from the new record. rebuildEngine then
    // replaces it once more along with the engine, and the steps after it are those of
    // setEngineData.
    Open();
    const int64_t kind = m_engineData.Get64(EngineDataStavel::kKind),
                  deck = m_engineData.Get64(EngineDataStavel::kDeck);
    int r = rebuildEngine(kind, deck);
    r = openClipForPath(m_engineData.GetPath(EngineDataStavel::kClipPath), kind);
    r = applyDeviceFormat();
    if (m_engine) {
        r = createEngine();
        r = applyDeviceFormat();
    }
    return r;
}

int UvoViewerState::setFile(RynData* data)
{
    // The old clip goes before the new one is made. closeClip also closes the engine and notes
    // that it must open again, so the engine is not running while the clips are exchanged.
    closeClip();
    m_clip = new RynClip;
    m_clip->Set(data);
    if (data->Get64(RynDataFile::kWrite)) {
        RynDataMedia media;
        m_clip->Query(&media);
        // A file to be written gets its audio format from m_media, the last media description
        // passed to Set or the constructor's 48 kHz stereo default.
        ZAVAudioBase audio = m_media.GetAudioBase(RynDataMedia::kAudioFormat);
        media.SetTypeAudioBase(RynDataMedia::kAudioFormat, audio);
        // The side caption files take their time code rate when they open,
        // which is before the capture describes its media: the new clip gets
        // the rate of the format the device captures now.
        if (m_device) {
            m_device->Query(&m_deviceRecord);
            const ZAVTimeBase rate =
                ZAVVideoFormat(int(m_deviceRecord.Get64(RynDataDevice::kVideoFormat))).GetTimeBase();
            if (m_deviceRecord.Get64(RynDataDevice::kVideoFormat) > 0 && rate.GetFrameTimeScale() > 0 &&
                rate.GetFrameDuration() > 0)
                media.SetTypeTimeBase(RynDataMedia::kFrameRate, rate);
        }
        m_clip->Set(&media);
    }
    // rebuildEngine clears m_autoOpen for a capture with a deck. The clip is then described but
    // left closed, and 0 is returned.
    if (!m_autoOpen)
        return 0;
    RynDataClip settings;
    m_clip->Query(&settings);
    // The caption choice is read afresh from the preferences for this clip and set before Open.
    settings.SetType64(RynDataClip::kAncillaryUsed, closedCaptionPreference() ? 1 : 0);
    m_clip->Set(&settings);
    return m_clip->Open();
}

// Needs a canvas. When the device is missing the result is that of openDevice, and the canvas
// result is dropped; otherwise the canvas result is returned.
int UvoViewerState::Open()
{
    Held hold(m_stateLock);
    if (!m_canvas)
        return kRynNotSupported;
    const int r = m_canvas->Open();
    if (!m_device)
        return openDevice();
    return r;
}

// Ends everything in dependency order: the take, the links, the engines with the clip, the deck
// nodes, the device, the canvas. It can be called again: each step skips what is gone, and the
// result is kRynUnchanged when there was no engine.
int UvoViewerState::Close()
{
    Held hold(m_stateLock);
    // This must come before detachAll, while the engine is still linked to the clip and can write
    // the remaining frames to it.
    finishRunningTake();
    const bool hadEngine = m_engine != nullptr;
    detachAll();
    DetachLinks(m_engine);
    destroyEngine();
    releaseDeckNodes();
    if (m_device) {
        m_device->Close();
        delete m_device;
        m_device = nullptr;
    }
    if (m_canvas)
        m_canvas->Close();
    return hadEngine ? kRynOk : kRynUnchanged;
}

int UvoViewerState::Read(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    Held hold(m_stateLock);
    if (!m_engine)
        return kRynNotSupported;
    // Clip and media data are read from the clip and control data from the deck protocol; the
    // poller's status and position requests take the second way.
    if (data->IsName("RynDataClip") || data->IsName("RynDataMedia"))
        return m_clip ? m_clip->Read(data) : kRynNotSupported;
    if (data->IsName("RynDataControl"))
        return m_protocol ? m_protocol->Read(data) : kRynNotSupported;
    return m_engine->Read(data);
}

int UvoViewerState::Write(RynData* data)
{
    if (!data)
        return kRynNotSupported;
    Held hold(m_stateLock);
    if (!m_engine)
        return kRynNotSupported;
    // Links are refreshed before every write, since clip, protocol or edit engine may have come or
    // gone since the last one. This is also where an engine closed by closeClip opens again once
    // there is a clip.
    attachEngineLibs();
    return routeWrite(data);
}

int UvoViewerState::forwardToDeck(RynData* data)
{
    if (!m_protocol)
        return kRynNotSupported;
    const int64_t command = data->Get64(RynDataControl::kCommand);
    // Commands outside 1 to 20 are not deck commands.
    if (command < 1 || command > 20)
        return kRynNotSupported;
    // The listed commands are held back from the deck. routeWrite takes a 0 from here as "done by
    // the deck" and any other result as a reason to go on to the engine or the edit engine.
    switch (command) {
    case RynDataControl::kTell:
    case RynDataControl::kSize:
    case RynDataControl::kStatus:
    case RynDataControl::kChangeSpeed:
    case RynDataControl::kStart:
    case RynDataControl::kEditStart:
    case RynDataControl::kEditEnd:
    case RynDataControl::kEject: return kRynNotSupported;
    default: return m_protocol->Write(data);
    }
}

// Clip data goes to the clip and data other than control data to the engine. For control commands
// the kind and deck decide: capture or edit-to-tape, each with or without a deck, has its own
// block below, and everything else, playback included, ends at the engine.
int UvoViewerState::routeWrite(RynData* data)
{
    const int64_t kind = m_engineData.Get64(EngineDataStavel::kKind),
                  deck = m_engineData.Get64(EngineDataStavel::kDeck);
    if (data->IsName("RynDataClip") || data->IsName("RynDataMedia"))
        return m_clip ? m_clip->Write(data) : kRynNotSupported;
    if (!data->IsName("RynDataControl"))
        return m_engine->Write(data);
    const int64_t command = data->Get64(RynDataControl::kCommand);
    if (kind == EngineDataStavel::kCapture && deck == 0) {
        // The last take holds the engine until its file is closed; a stop
        // meanwhile is the one already under way.
        if (m_takeFinisher.joinable() && (command == RynDataControl::kStart || command == RynDataControl::kStop))
            return command == RynDataControl::kStart ? kTakeStillFinishing : 0;
        // Without deck mode the engine carries out the command whatever the deck answers, so the
        // deck's result is not looked at.
        if (m_protocol)
            forwardToDeck(data);
        const int r = m_engine->Write(data);
        // The stop closes the file: a movie whose index did not reach the
        // disk is unreadable, and the caller must hear of it.
        if (command == RynDataControl::kStop) {
            const int closed = closeClip();
            // A failed stop is reported before a failed close. kRynUnchanged from closeClip means
            // there was no clip to close and counts as success, so a clean stop without a clip
            // still returns kRynOk.
            return r != kRynOk ? r : (closed == kRynUnchanged ? kRynOk : closed);
        }
        return r;
    }
    if (kind == EngineDataStavel::kCapture && deck != 0) {
        // With a deck the command is offered to the deck first, and the engine gets none of the
        // control commands here. A stop the deck accepts closes the clip as well, and the caller
        // gets 0.
        if (m_protocol && forwardToDeck(data) == 0) {
            if (command == RynDataControl::kStop)
                closeClip();
            return 0;
        }
        switch (command) {
        case RynDataControl::kStartEdit:
            // startEditEngine creates the edit engine when there is none, so the pointer is set on
            // the next line. The other edit commands do not create one and answer kRynNotSupported
            // without it.
            startEditEngine();
            return m_editEngine->Write(data);
        case RynDataControl::kStopEdit: {
            const int r = m_editEngine ? m_editEngine->Write(data) : kRynNotSupported;
            closeClip();
            return r;
        }
        case RynDataControl::kCancelEdit:
        case RynDataControl::kClearLineText: return m_editEngine ? m_editEngine->Write(data) : kRynNotSupported;
        case RynDataControl::kStop: return closeClip();
        default: return kRynNotSupported;
        }
    }
    if (kind == EngineDataStavel::kEditToTape && deck == 0) {
        if (m_protocol && forwardToDeck(data) == 0)
            return 0;
        // forwardToDeck holds a start back, so it arrives here and is refused; it does not reach
        // the engine in this mode.
        if (command == RynDataControl::kStart)
            return kRynNotSupported;
        return m_engine->Write(data);
    }
    if (kind == EngineDataStavel::kEditToTape && deck != 0) {
        // kCueOutput is not on forwardToDeck's list of held-back commands, so it is kept from the
        // deck here and goes to the engine below.
        if (command != RynDataControl::kCueOutput && m_protocol && forwardToDeck(data) == 0)
            return 0;
        if (command == RynDataControl::kStartEdit) {
            startEditEngine();
            return m_editEngine->Write(data);
        }
        if (command == RynDataControl::kStopEdit)
            return m_editEngine ? m_editEngine->Write(data) : kRynNotSupported;
        if (command == RynDataControl::kCueOutput) {
            // The cue becomes a seek from the start with the same argument, so a cue to 250 moves
            // the engine to 250.
            RynDataControl go(RynDataControl::kCommand, RynDataControl::kSeekFromStart);
            go.SetType64(RynDataControl::kArgument, data->Get64(RynDataControl::kArgument));
            return m_engine->Write(&go);
        }
        return kRynNotSupported;
    }
    return m_engine->Write(data);
}

// ---- building and tearing down ----------------------------------------------------------------

int UvoViewerState::openClipForPath(const RynPath& path, int64_t kind)
{
    // Without an engine the clip is left alone. Otherwise kind 2 opens the file for writing, and
    // the other kinds open it for reading.
    if (!m_engine)
        return kRynUnchanged;
    RynDataFile file;
    file.SetTypePath(RynDataFile::kPath, &path);
    file.SetType64(RynDataFile::kWrite, kind == 2 ? 1 : 0);
    file.SetType64(RynDataFile::kRead, kind == 2 ? 0 : 1);
    // A captured movie is written unbuffered: its frames go from the
    // capture's buffers to the disk without a copy into the page cache. A
    // played one has its large frames read the same way, disk to frame
    // memory (the rest of the file is read through the cache).
    const std::string text = path.GetUtf8();
    // The test wants at least one character before the ending and compares case: "a.mov" counts as
    // a movie, ".mov" and "A.MOV" do not.
    const bool movie = text.size() > 4 && text.compare(text.size() - 4, 4, ".mov") == 0;
    file.SetType64(RynDataFile::kUnbuffered, movie ? 1 : 0);
    return setFile(&file);
}

// The protocol has the serial port attached as link 1, so it is closed and deleted before the port
// it talks through.
void UvoViewerState::releaseDeckNodes()
{
    if (m_protocol) {
        DetachLinks(m_protocol);
        m_protocol->Close();
        delete m_protocol;
        m_protocol = nullptr;
    }
    if (m_serial) {
        DetachLinks(m_serial);
        m_serial->Close();
        delete m_serial;
        m_serial = nullptr;
    }
}

// Opens the board named in the device record for the present kind and deck, configures it, and
// works out from its feature bits which modes are available. Boards that offer edit-to-tape also
// get the serial port and deck protocol. Kind and deck must already be in m_engineData when this
// is called.
int UvoViewerState::openDevice()
{
    const int64_t index = m_deviceRecord.Get64(RynDataDevice::kBoardIndex);
    const int64_t signature = m_deviceRecord.Get64(RynDataDevice::kSignature);
    const int64_t key19 = m_deviceRecord.Get64(RynDataDevice::kRasterVariant);
    const int64_t kind = m_engineData.Get64(EngineDataStavel::kKind),
                  deck = m_engineData.Get64(EngineDataStavel::kDeck);
    // Shared by the failure paths: playback stays available, the other modes do not, and the deck
    // nodes and the device are deleted so that a later call starts afresh.
    auto fail = [this] {
        m_captureAvailable = 0;
        m_playbackAvailable = 1;
        m_editToTapeAvailable = 0;
        releaseDeckNodes();
        delete m_device;
        m_device = nullptr;
        return kRynMissing;
    };
    if (index < 0)
        return fail();
    if (!m_device) {
        m_device = RynDeviceFactory::CreateDevice(unsigned(index), 1);
        if (!m_device)
            return fail();
    }
    RynDataDevice request;
    request.SetType64(RynDataDevice::kBoardIndex, index);
    request.SetType64(RynDataDevice::kSignature, signature);
    // Direction 2 is asked for when capturing and for edit-to-tape without a deck, direction 1 in
    // the other cases.
    request.SetType64(RynDataDevice::kDirection,
                      kind == EngineDataStavel::kCapture || (kind == EngineDataStavel::kEditToTape && deck == 0) ? 2
                                                                                                                 : 1);
    request.SetType64(RynDataDevice::kTransfer, 13);
    request.SetType64(RynDataDevice::kRasterVariant, key19);
    request.SetType64(RynDataDevice::kCaptions, closedCaptionPreference() ? 1 : 0);
    UvoCaptureSettings settings;
    // Format and rate multiplier are requested for captures alone. Playback gets its format later
    // in applyDeviceFormat, from the clip.
    if (kind == EngineDataStavel::kCapture) {
        readCaptureSettings(&settings);
        request.SetType64(RynDataDevice::kVideoFormat, rateCodecFormatIndex(settings.videoFormatFourcc));
        request.SetType64(RynDataDevice::kRateMultiplier, codecRateMultiplier(settings.videoFormatFourcc));
    }
    m_device->Set(&request);
    if (m_device->Open(uint8_t(1)) != 0)
        return fail();
    if (kind == EngineDataStavel::kCapture)
        m_device->SetPixelFormat(hwPixelFormatForCodec(settings.videoFormatFourcc, m_device->GetDefaultPixelFormat()));
    RynDataDeviceFeatures features;
    m_device->Query(&features);
    m_deviceAudio = features.GetAudioBase(RynDataDeviceFeatures::kAudioFormat);
    RynDataDevice local;
    // This snapshot is taken before the configure command and becomes the device record after it.
    m_device->Query(&local);
    RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
    m_device->Write(&configure);
    const int copied = m_deviceRecord.Set(&local);
    // The features are queried a second time because the configure command has run since. Bits
    // 0x01, 0x02 and 0x40 stand for capture, playback and edit-to-tape: 0x43 allows all three,
    // 0x03 the first two and brings no deck nodes.
    m_device->Query(&features);
    const int64_t bits = features.Get64(RynDataDeviceFeatures::kFeatures);
    m_captureAvailable = (bits & 0x01) ? 1 : 0;
    m_playbackAvailable = (bits & 0x02) ? 1 : 0;
    m_editToTapeAvailable = (bits & 0x40) ? 1 : 0;
    // Deck nodes that exist are kept. closeEngineAndDevice does not release them, so the deck
    // connection lasts through a change of mode, while Close ends it.
    if (!m_protocol && m_editToTapeAvailable) {
        m_serial = new RynIoVrdSerial;
        RynDataSerial serial;
        serial.SetType64(RynDataSerial::kBoardIndex, index);
        serial.SetType64(RynDataSerial::kBaudRate, 115200);
        m_serial->Set(&serial);
        m_serial->Open(uint8_t(1));
        m_protocol = new RynControl(1);
        // The port is set and opened before the protocol gets it, and the protocol is opened last,
        // with its port and settings in place. The result is then the protocol's.
        m_protocol->AttachLib(m_serial, 1);
        RynDataProtocolSetting setting;
        fillDeckSettingsFromPreferences(&setting);
        m_protocol->Set(&setting);
        return m_protocol->Open();
    }
    return copied;
}

// Drops the old engines, clip and device, opens the device again and makes the engine that fits
// kind and deck, without linking or opening it; createEngine does that later. Kind 1 with a deck
// and unknown kinds give 3 and leave no engine, and the callers then skip createEngine.
int UvoViewerState::rebuildEngine(int64_t kind, int64_t deck)
{
    closeEngineAndDevice();
    if (!m_device)
        openDevice();
    int r = 0;
    switch (kind) {
    case 1:
        if (deck) {
            r = 3;
        } else {
            m_engine = new EnginePlayback;
            m_autoOpen = 1;
        }
        break;
    case 2:
        m_engine = new EngineCapture;
        // With a deck the edit engine works on a clip of its own, so the viewer's clip is not
        // opened by itself.
        m_autoOpen = deck ? 0 : 1;
        break;
    case 3:
        // Edit-to-tape uses the playback engine with a deck and the capture engine without one.
        if (deck)
            m_engine = new EnginePlayback;
        else
            m_engine = new EngineCapture;
        m_autoOpen = 1;
        break;
    default: r = 3; break;
    }
    if (m_engine)
        ++m_enginesBuilt;
    if (m_device) {
        m_device->Query(&m_deviceRecord);
        m_deviceRecord.SetType64(RynDataDevice::kDirection, kind == 2 ? 2 : 1);
        m_device->Set(&m_deviceRecord);
    }
    return r;
}

// Creates the edit engine on first need and does nothing after that until destroyEngine has
// deleted it. It is neither linked nor opened here; linkEngine and startEditEngine do that.
void UvoViewerState::ensureEditEngine()
{
    if (m_editEngine)
        return;
    m_editEngine = new EngineEdit;
    RynDataClip settings;
    m_editEngine->Query(&settings);
    settings.SetType64(RynDataClip::kAncillaryUsed, closedCaptionPreference() ? 1 : 0);
    m_editEngine->Set(&settings);
    m_editEngine->SetPromptHandler([this](uint64_t ticket, const std::string& caption, const std::string& text) {
        askOnGuiThread(ticket, caption, text);
    });
}

void UvoViewerState::askOnGuiThread(uint64_t ticket, const std::string& caption, const std::string& text)
{
    // Runs on the edit engine's work thread: the question goes to the GUI
    // thread, which answers it; a closed engine ignores a late answer.
    QPointer<QObject> context(&m_guiContext);
    QMetaObject::invokeMethod(
        &m_guiContext,
        [this, context, ticket, caption, text] {
            if (!context)
                return;
            int answer;
            // A prompt handler that has been set replaces the message box.
            if (m_promptHandler) {
                answer = m_promptHandler(caption, text);
            } else {
                RynMessageBox box;
                answer = box.Show(RynMessageBox::kOkCancel, caption.c_str(), text.c_str(), 0);
            }
            // The edit engine is looked up after the question was answered, since it may have been
            // deleted while the question waited or was on screen. The ticket tells it which
            // question the answer belongs to.
            if (m_editEngine)
                m_editEngine->AnswerPrompt(ticket, answer);
        },
        Qt::QueuedConnection);
}

// After a rebuild the engine exists already, and this links and opens it. Clip and engine are made
// here when they are missing, so the links have both ends.
int UvoViewerState::createEngine()
{
    if (!m_clip) {
        m_clip = new RynClip;
        if (m_autoOpen)
            m_clip->Open();
    }
    const int64_t kind = m_engineData.Get64(EngineDataStavel::kKind);
    if (!m_engine) {
        if (kind == EngineDataStavel::kCapture)
            m_engine = new EngineCapture;
        else
            m_engine = new EnginePlayback;
        ++m_enginesBuilt;
    }
    linkEngine();
    // The engine is opened on the next line, so a reopening left over from closeClip is settled;
    // otherwise the next write would open it a second time.
    m_engineNeedsOpen = false;
    const int r = openEngine();
    if (m_engineData.Get64(EngineDataStavel::kDeck) && !m_editEngine)
        ensureEditEngine();
    return r;
}

// Attaches whatever exists at the moment and skips the rest, so it can be called at any stage and
// is repeated before each write. The engine has the device as link 1, the clip as 2, the canvas as
// 6 and the codec collection as 7. The edit engine has the deck protocol as link 1 and the engine
// as link 2.
void UvoViewerState::linkEngine()
{
    if (m_engine && m_canvas)
        m_engine->AttachLib(m_canvas, 6);
    if (m_clip && m_pack)
        m_clip->AttachLib(m_pack, 7);
    // During an edit the engine's clip is the edit engine's own.
    if (m_engine && m_clip && !(m_editEngine && m_editEngine->IsBusy()))
        m_engine->AttachLib(m_clip, 2);
    if (m_engine && m_pack)
        m_engine->AttachLib(m_pack, 7);
    if (m_engine && m_device)
        m_engine->AttachLib(m_device, 1);
    if (m_engineData.Get64(EngineDataStavel::kDeck) && m_editEngine) {
        if (m_protocol)
            m_editEngine->AttachLib(m_protocol, 1);
        if (m_engine)
            m_editEngine->AttachLib(m_engine, 2);
    }
}

void UvoViewerState::startEditEngine()
{
    // Creation comes before linking, so that linkEngine finds the edit engine and attaches
    // protocol and engine to it. The engine is opened before the edit engine that drives it.
    ensureEditEngine();
    linkEngine();
    // An engine closed with the viewer's clip (closeClip) opens again here:
    // the edit drives it, and a closed engine would take the start command
    // and write nothing (the files of a second batch run came out empty).
    if (m_engineNeedsOpen && m_engine) {
        m_engineNeedsOpen = false;
        // The engine's close stopped the card's ring: set the channel up again
        // so that the engine's start finds a ring to start.
        if (m_device) {
            RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
            m_device->Write(&configure);
        }
        m_engine->Open();
    }
    m_editEngine->Open();
}

void UvoViewerState::attachEngineLibs()
{
    linkEngine();
    // Unlike startEditEngine this also waits for a clip: after closeClip the engine stays closed
    // until setFile or createEngine has made a new one.
    if (m_engineNeedsOpen && m_engine && m_clip) {
        m_engineNeedsOpen = false;
        openEngine();
    }
}

int UvoViewerState::openEngine()
{
    // Closing the engine for a new clip stopped the card's ring; the ring is
    // configured again before the engine starts it (a configured ring stays
    // as it is).
    if (m_device) {
        RynDataControl configure(RynDataControl::kCommand, RynDataControl::kConfigure);
        m_device->Write(&configure);
    }
    return m_engine->Open();
}

// Settles the device's format by direction. When recording, the device's present settings are read
// and set again unchanged. When playing, a chooser picks settings from the clip's media and the
// device's features. Without a device, or without a clip when playing, it returns
// kRynNoDeviceNode; a kind and deck outside both groups returns 0 and changes nothing.
int UvoViewerState::applyDeviceFormat()
{
    const int64_t kind = m_engineData.Get64(EngineDataStavel::kKind),
                  deck = m_engineData.Get64(EngineDataStavel::kDeck);
    RynDataDevice fresh;
    int r = 0;
    if (kind == EngineDataStavel::kCapture || (kind == EngineDataStavel::kEditToTape && deck == 0)) {
        if (!m_device)
            return kRynNoDeviceNode;
        r = m_device->Query(&fresh);
    } else if (kind == EngineDataStavel::kPlayback || (kind == EngineDataStavel::kEditToTape && deck == 1)) {
        if (!m_device || !m_clip)
            return kRynNoDeviceNode;
        RynDataMedia media;
        m_clip->Query(&media);
        RynRect raster;
        media.QueryTypeRect(RynDataMedia::kRaster, &raster);
        if (raster.GetWidth() <= 0 || raster.GetHeight() <= 0) {
            // No clip (or one without pictures) asks for no format: the card
            // keeps its own. Chosen for an empty description it went to
            // 1080p29.97, which a capture mode entered next then kept.
            r = m_device->Query(&fresh);
        } else {
            RynDataDevice request;
            m_device->Query(&request);
            RynDataDeviceFeatures features;
            m_device->Query(&features);
            // The present formats are cleared so that they do not go into the chooser as part of
            // the request.
            request.SetType64(RynDataDevice::kVideoFormat, 0);
            request.SetType64(RynDataDevice::kPixelFormat, 0);
            RynAutoSettings chooser;
            chooser.Set(&media);
            chooser.Set(&features);
            r = chooser.Do(&request, &fresh);
        }
    } else {
        return 0;
    }
    if (m_device)
        m_device->Set(&fresh);
    return r;
}

int UvoViewerState::closeClip()
{
    // The engine is closed below: a take being finished is written first.
    joinTakeFinisher();
    if (!m_clip)
        return kRynUnchanged;
    // The clip goes only once no thread can reach it. While an edit runs, the
    // engine works on the edit engine's own clip and this one is not attached
    // (linkEngine leaves it out); otherwise the engine is closed, which joins
    // its threads, before the clip is detached, closed and deleted, and it
    // opens again before the next command that needs it.
    const bool editRunning = m_editEngine && m_editEngine->IsBusy();
    if (m_engine && editRunning) {
        // During an edit link 2 normally holds the edit engine's own clip, so it is detached only
        // if it is still the clip about to be deleted.
        if (m_engine->GetLib(2) == m_clip)
            m_engine->DetachLib(2);
    } else if (m_engine) {
        m_engine->Close();
        m_engine->DetachLib(2);
        m_engineNeedsOpen = true;
    }
    // The result of the close is handed on, because routeWrite reports it as the result of a stop.
    const int closed = m_clip->Close();
    delete m_clip;
    m_clip = nullptr;
    return closed;
}

// Takes things down from user to used: a take still being finished, the edit engine that drives
// the engine, the engine, and last the clip whose file the engine's threads work on. Members are
// set to null, so a second call finds nothing to do.
void UvoViewerState::destroyEngine()
{
    joinTakeFinisher();
    const int64_t kind = m_engineData.Get64(EngineDataStavel::kKind);
    if (m_editEngine) {
        // Close joins the edit thread before anything it uses goes.
        m_editEngine->Close();
        DetachLinks(m_editEngine);
        delete m_editEngine;
        m_editEngine = nullptr;
    }
    if (m_engine) {
        m_engine->Close();
        m_engine->DetachLib(6);
        delete m_engine;
        m_engine = nullptr;
    }
    if (m_clip) {
        m_clip->Close();
        delete m_clip;
        m_clip = nullptr;
    }
    if (kind == EngineDataStavel::kEditToTape)
        editToTapeRunning = 0;
}

// Ends a running take on a thread of its own, so the caller does not wait for the file to close.
// False means there was nothing to hand over (wrong mode, no clip, no running capture, or a take
// already being finished); done is then dropped without being called.
bool UvoViewerState::stopCaptureInBackground(std::function<void(int result)> done)
{
    Held hold(m_stateLock);
    auto* capture = dynamic_cast<EngineCapture*>(m_engine);
    if (m_engineData.Get64(EngineDataStavel::kKind) != EngineDataStavel::kCapture ||
        m_engineData.Get64(EngineDataStavel::kDeck) != 0 || !capture || !m_clip || m_takeFinisher.joinable())
        return false;
    // Started (2) or writing (4); a capture that ended on its own (a failed
    // write) has nothing left to write.
    RynDataFrameworkStatus status;
    capture->Query(&status);
    if (status.Get64(RynDataFrameworkStatus::kEngineState) != RynDataFrameworkStatus::kStarted &&
        status.Get64(RynDataFrameworkStatus::kEngineState) != RynDataFrameworkStatus::kRunning)
        return false;
    RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
    if (m_protocol)
        forwardToDeck(&stop);
    // After the engine's stop no thread of it writes to the clip, so the
    // clip is closed without closing the engine, which previews on.
    RynClip* clip = m_clip;
    // From here the clip belongs to the finisher thread, which closes and deletes it. Clearing
    // m_clip under the state lock keeps other commands from reaching it, and finishRunningTake
    // sees from the null that no take is left to stop.
    m_clip = nullptr;
    if (m_engine->GetLib(2) == clip)
        m_engine->DetachLib(2);
    m_takeDone = std::move(done);
    // The thread uses the engine through a plain pointer. closeClip, destroyEngine and
    // finishRunningTake therefore join it before they close or delete the engine.
    m_takeFinisher = std::thread([this, capture, clip] {
        RynDataControl command(RynDataControl::kCommand, RynDataControl::kStop);
        const int stopped = capture->Write(&command);
        // A movie whose index did not reach the disk is unreadable: the
        // result says so, as the stop command's does.
        const int closed = clip->Close();
        delete clip;
        // A failed stop takes precedence over a failed close: stop 0 and close 5 give 5, stop 4
        // and close 5 give 4.
        m_takeResult = stopped != 0 ? stopped : closed;
        // The thread cannot join itself, so the join and the call of done are queued for the
        // thread of m_guiContext.
        QMetaObject::invokeMethod(&m_guiContext, [this] { finishTakeNow(); }, Qt::QueuedConnection);
    });
    return true;
}

bool UvoViewerState::finishingTake() const
{
    Held hold(m_stateLock);
    // A thread that has ended stays joinable until it is joined, so this is true up to
    // finishTakeNow or another join, and routeWrite refuses a new start for as long.
    return m_takeFinisher.joinable();
}

// Joins the finisher and then hands its result to done, outside the state lock so that the
// callback does not hold up other threads. If closeClip or destroyEngine joined first, the join
// does nothing and done is still called.
void UvoViewerState::finishTakeNow()
{
    {
        Held hold(m_stateLock);
        joinTakeFinisher();
    }
    // Once: the finisher's own call finds it gone when this came first.
    std::function<void(int)> done = std::move(m_takeDone);
    m_takeDone = nullptr;
    if (done)
        done(m_takeResult.load());
}

void UvoViewerState::joinTakeFinisher()
{
    // The finisher never takes the state lock, so it ends while this waits.
    if (m_takeFinisher.joinable())
        m_takeFinisher.join();
}

// A take being finished in the background is waited for first. After that it writes a stop to the
// engine itself, if this is a capture without a deck that still has its clip. The clip stays open
// here; destroyEngine closes it.
void UvoViewerState::finishRunningTake()
{
    joinTakeFinisher();
    if (m_engineData.Get64(EngineDataStavel::kKind) != EngineDataStavel::kCapture ||
        m_engineData.Get64(EngineDataStavel::kDeck) != 0 || !m_clip || !dynamic_cast<EngineCapture*>(m_engine))
        return;
    // Every frame read so far goes to the file before the engine closes.
    RynDataControl stop(RynDataControl::kCommand, RynDataControl::kStop);
    m_engine->Write(&stop);
}

void UvoViewerState::detachAll()
{
    // The edit engine's links are cleared in deck mode, the same condition under which linkEngine
    // makes them.
    if (m_engineData.Get64(EngineDataStavel::kDeck))
        DetachLinks(m_editEngine);
    DetachLinks(m_engine);
    DetachLinks(m_clip);
}

// Clears the way for rebuildEngine: engines, clip and device go, while canvas and deck nodes stay,
// which is the difference from Close.
void UvoViewerState::closeEngineAndDevice()
{
    detachAll();
    DetachLinks(m_engine);
    destroyEngine();
    if (m_device) {
        m_device->Close();
        delete m_device;
        m_device = nullptr;
    }
}
