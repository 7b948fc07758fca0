// Identity, store access and the single-setting operations of the device
// settings store. Every read and write opens the persistence store anew
// under the current identity; while defaults load, reads go to the shared
// store and writes are dropped. Writes are handed to the store's writer
// thread (SetValueDeferred): the program's GUI thread applies a device's
// settings and must never wait for a sync of the disk; this process reads
// its values back at once, and they reach the disk together a moment later.
#include "media/devices/DeviceSettings.h"

#include "base/persistence/ZAVPersistence.h"
#include "media/devices/DeviceSettingsTable.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDColorCorrection.h"
#include "sdk/src/CVRDVidProc.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDRegisterTables.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// Binds one owned card, and a colour correction object where the device has LUTs, to a store
// identity of application id, device type name and serial number. OpenDevice takes the card, opens
// the board and calls SetIdentity, after which the Restore and Store functions address that
// device's values. The setters follow one path: program the card if it is open, then store the
// value, so a choice made without an open card is still kept. All store functions look at
// m_defaultsFlag, which LoadDefaults sets for the length of its run.
constexpr const char* kDeviceAppId = "com.zav.Device";
// Takes the place of kDeviceAppId once SetIdentity has run, so values stored before and after that
// call lie under different application ids.
constexpr const char* kSettingsAppId = "com.zav.devicesettings";
}  // namespace

inline namespace mediadevices {

using namespace devicesettings;

DeviceSettings::DeviceSettings() : m_applicationId(kDeviceAppId) {}

DeviceSettings::~DeviceSettings()
{
    CloseDevice();
}

// May be called again without CloseDevice, because the objects held so far are deleted first. The
// card passed in must therefore not be the one already held. A null card still gets an identity,
// with the fallback serial number.
void DeviceSettings::OpenDevice(CVRDVidProc* card, uint32_t deviceId, int boardIndex)
{
    delete m_card;
    delete m_colorCorrection;
    m_card = nullptr;
    m_colorCorrection = nullptr;
    m_applicationId = kDeviceAppId;
    m_deviceId = deviceId;
    m_boardIndex = boardIndex;
    m_card = card;
    if (m_card) {
        m_card->CVRDWinDriverInterface::Open(uint32_t(boardIndex), false, 256, nullptr);
        // Devices without LUTs get no colour correction object, and ApplyUserLut takes the null
        // pointer as its sign to load nothing.
        if (GetNumLUTs(VRDDeviceID(deviceId)) != 0)
            m_colorCorrection = new CVRDColorCorrection(uint32_t(boardIndex), false, 256);
    }
    // Comes last because the serial number is read from the card opened above.
    SetIdentity();
}

void DeviceSettings::CloseDevice()
{
    delete m_card;
    delete m_colorCorrection;
    m_card = nullptr;
    m_colorCorrection = nullptr;
    m_applicationId = kDeviceAppId;
}

void DeviceSettings::SetIdentity()
{
    m_deviceTypeName = DeviceIDToString(VRDDeviceID(m_deviceId), true);
    std::string serial;
    // Without a serial number the values are kept under eight zeros, so all such boards of one
    // device type share one set.
    if (!m_card || !m_card->GetSerialNumberString(serial))
        serial = "00000000";
    m_serialNumber = serial;
    m_applicationId = kSettingsAppId;
}

bool DeviceSettings::IsCardOpen()
{
    // Null is tested first, so callers may dereference m_card after a true result.
    return m_card && m_card->IsOpen();
}

// A failed register read gives -1 as well, so -1 alone does not prove that the card is closed.
// ApplyToDevice writes the 1 that is found here.
int DeviceSettings::AreSettingsApplied()
{
    uint32_t value = 0;
    if (!IsCardOpen() || !m_card->ReadRegister(kVRegSettingsApplied, value))
        return -1;
    return value != 0 ? 1 : 0;
}

// ---- Store -------------------------------------------------------------------------------

int DeviceSettings::RestoreValue(const char* key, int defaultValue)
{
    // The last argument is true only while LoadDefaults runs, which is how the same call fetches a
    // default then and the user's value at other times.
    ZAVPersistence store(m_applicationId.c_str(), m_deviceTypeName.c_str(), m_serialNumber.c_str(), m_defaultsFlag);
    int32_t value = defaultValue;
    // The default is put back on failure, so nothing a failed read may have left in value reaches
    // the caller.
    if (!store.GetValue(key, &value, ZAVPersistence::kTypeInt32, 0))
        value = defaultValue;
    return value;
}

void DeviceSettings::StoreValue(const char* key, int value)
{
    // The store below is opened with false, the device's own one. Without this test a value set
    // while defaults load would land there.
    if (m_defaultsFlag)
        return;
    ZAVPersistence store(m_applicationId.c_str(), m_deviceTypeName.c_str(), m_serialNumber.c_str(), false);
    const int32_t v = value;
    store.SetValueDeferred(key, &v, ZAVPersistence::kTypeInt32, 0);
}

double DeviceSettings::RestoreDouble(const char* key, double defaultValue)
{
    ZAVPersistence store(m_applicationId.c_str(), m_deviceTypeName.c_str(), m_serialNumber.c_str(), m_defaultsFlag);
    double value = defaultValue;
    if (!store.GetValue(key, &value, ZAVPersistence::kTypeDouble, 0))
        value = defaultValue;
    return value;
}

void DeviceSettings::StoreDouble(const char* key, double value)
{
    if (m_defaultsFlag)
        return;
    ZAVPersistence store(m_applicationId.c_str(), m_deviceTypeName.c_str(), m_serialNumber.c_str(), false);
    store.SetValueDeferred(key, &value, ZAVPersistence::kTypeDouble, 0);
}

// Apart from a null buffer or a size below 1, the buffer always ends up as a terminated string,
// empty when the key cannot be read.
void DeviceSettings::RestoreString(const char* key, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = '\0';
    ZAVPersistence store(m_applicationId.c_str(), m_deviceTypeName.c_str(), m_serialNumber.c_str(), m_defaultsFlag);
    std::string text;
    if (!store.GetValue(key, &text, ZAVPersistence::kTypeString, 0))
        return;
    // One byte is kept for the terminator: with size 4 the text "abcdef" gives n = 3 and the
    // buffer holds "abc".
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void DeviceSettings::StoreLutFilePath(const char* text)
{
    if (m_defaultsFlag || !text)
        return;
    ZAVPersistence store(m_applicationId.c_str(), m_deviceTypeName.c_str(), m_serialNumber.c_str(), false);
    const std::string value(text);
    store.SetValueDeferred("User LUT File Path", &value, ZAVPersistence::kTypeString, 0);
}

// There is no fallback value here, so the caller must test the result before using the buffer. The
// size is in bytes: a LUT table of 1025 doubles passes 8200.
bool DeviceSettings::RestoreBlob(const char* key, void* buffer, int size)
{
    if (!buffer || size <= 0)
        return false;
    ZAVPersistence store(m_applicationId.c_str(), m_deviceTypeName.c_str(), m_serialNumber.c_str(), m_defaultsFlag);
    return store.GetValue(key, buffer, ZAVPersistence::kTypeBlob, size);
}

int DeviceSettings::LoadedDefault(const char* key) const
{
    // A row's index in the table is also its index in m_loaded. Before LoadDefaults has run, a
    // known key gives 0 just like an unknown one.
    const int row = FindRow(key);
    return row < 0 ? 0 : m_loaded[row];
}

// ---- Video format ------------------------------------------------------------------------

int DeviceSettings::GetVideoFormat()
{
    // The format the card reports for channel 0 wins; the stored one is used when the card is
    // closed or the call fails.
    if (IsCardOpen()) {
        VRDVideoFormat format{};
        if (m_card->GetVideoFormat(format, 0))
            return int(format);
    }
    return GetValidVideoFormat();
}

int DeviceSettings::GetValidVideoFormat()
{
    const int loaded = LoadedDefault("Video Format");
    int format = RestoreValue("Video Format", loaded);
    // The loaded default that replaces an unsupported format is not tested itself, and without an
    // open card the stored value is returned as it is.
    if (IsCardOpen() && !DeviceCanDoVideoFormat(VRDDeviceID(m_deviceId), VRDVideoFormat(format)))
        format = loaded;
    return format;
}

// ---- Single settings ---------------------------------------------------------------------

void DeviceSettings::WriteVirtual(uint32_t reg, uint32_t value)
{
    if (IsCardOpen())
        m_card->WriteRegister(reg, value);
}

void DeviceSettings::SetVirtualAndStore(const char* key, uint32_t reg, int value, bool flag)
{
    // A flag is reduced before both uses, so register and store agree: 5 becomes 1 in each.
    if (flag)
        value = value != 0 ? 1 : 0;
    WriteVirtual(reg, uint32_t(value));
    StoreValue(key, value);
}

void DeviceSettings::SetRP188InputSource(int value)
{
    if (IsCardOpen()) {
        m_card->SetRP188Source(0, uint32_t(value));
        m_card->SetRP188Source(1, uint32_t(value));
        m_card->WriteRegister(kVRegRP188InputSource, uint32_t(value));
    }
    StoreValue("RP188 Input Source", value);
}

void DeviceSettings::SetAudioInput(int type)
{
    if (IsCardOpen()) {
        // Types 0 and 1 and unknown types keep code 0, which is still sent to the card.
        uint32_t code = 0;
        switch (type) {
        case 2: code = 0x4321; break;
        case 3: code = 0x8765; break;
        case 4: code = 0x14321; break;
        case 5: code = 0x18765; break;
        case 6: code = 0x9999; break;
        case 7: code = 0x10000A; break;
        default: break;
        }
        m_card->SetAudioInputSelect(code, 0);
        // Types 0 and 1 share code 0 and are told apart here by bit 26 (0x4000000): type 0 writes
        // 1, type 1 writes 0.
        if (type == 0 || type == 1)
            m_card->WriteRegister(RegAud1Control, type == 0 ? 1 : 0, 0x4000000, 26);
    }
    StoreValue("Audio Input", type);
}

void DeviceSettings::SetAnalogAudioLevel(int value)
{
    if (IsCardOpen()) {
        const VRDDeviceID id = VRDDeviceID(m_deviceId);
        // On these three devices the level goes straight into bits 29 and 30 (mask 0x60000000), so
        // level 2 sets bit 30 only.
        if (id == DEVICE_ID_RVI || id == DEVICE_ID_RVE_PLUS || id == DEVICE_ID_ONDRAXT)
            m_card->WriteRegister(RegAud1Control, uint32_t(value), 0x60000000, 29);
        else
            m_card->SetAudioAnalogLevel(uint32_t(value), 0);
    }
    StoreValue("Analog Audio Level", value);
}

void DeviceSettings::SetAnalogAudioMonitorOut(int value)
{
    if (IsCardOpen()) {
        const VRDDeviceID id = VRDDeviceID(m_deviceId);
        // Devices not listed take the selection in bits 24 and 25 (mask 0x3000000), which have
        // room for 0 to 3.
        if (id == DEVICE_ID_TOLVAN3G || id == DEVICE_ID_TOLVAN3GQUAD || id == DEVICE_ID_ONDRAXT ||
            id == DEVICE_ID_ONDRA4K || id == DEVICE_ID_TOLVAN4 || id == DEVICE_ID_TOLVAN4UFC)
            m_card->SetAudioMonitorOutput(VRDAudioMonitorSelect(value), 0);
        else
            m_card->WriteRegister(RegAud1Control, uint32_t(value), 0x3000000, 24);
    }
    StoreValue("Analog Audio Monitor Out", value);
}

// Mode 1 and modes 2 to 4 set the crosspoint, the loop-back, the mode of channel 0 and the flags
// of both channels in opposite ways. Other modes skip that part and are only passed on to the card
// and stored.
void DeviceSettings::SetDefaultVideoOutputMode(int mode)
{
    if (IsCardOpen()) {
        const VRDRegisterTable& select = vrdreg::GlobalChannelFlag;
        if (mode == 1) {
            uint32_t crosspoint = 0;
            // A failed read counts as crosspoint 0, so the card is then given 1; a crosspoint of 4
            // gives 5.
            if (!m_card->ReadRegister(kVRegForegroundCrosspoint, crosspoint))
                crosspoint = 0;
            m_card->SetForegroundVideoCrosspoint(crosspoint + 1);
            m_card->SetAudioControlBit3(VRDAudioLoopBack(1), 0);
            m_card->SetMode(0, 1, false);
            for (int ch = 0; ch < 2; ++ch)
                m_card->WriteRegister(select.reg[ch], 0, select.mask[ch], select.shift[ch]);
        } else if (mode >= 2 && mode <= 4) {
            m_card->SetMode(0, 0, false);
            m_card->SetForegroundVideoCrosspoint(0);
            m_card->SetAudioControlBit3(VRDAudioLoopBack(0), 0);
            for (int ch = 0; ch < 2; ++ch)
                m_card->WriteRegister(select.reg[ch], 1, select.mask[ch], select.shift[ch]);
        }
        m_card->SetDefaultVideoOutMode(uint32_t(mode));
        m_card->ReloadBitfileForMode(VRD_FORMAT_UNKNOWN);
    }
    StoreValue("Default Video Output Mode", mode);
}

// The setters built on SetVirtualAndStore differ only in key, register and flag. Changing a key's
// text would leave the values already stored under it unread.
void DeviceSettings::SetHdmiOutputSelect(int v)
{
    SetVirtualAndStore("HDMI Output Select", kVRegHDMIOutputSelect, v, false);
}
void DeviceSettings::SetAnalogOutput(int v) { SetVirtualAndStore("Analog Output", kVRegAnalogOutput, v, false); }
void DeviceSettings::SetDskMode(int v) { SetVirtualAndStore("DSK Mode", kVRegDSKMode, v, false); }
void DeviceSettings::SetTimecodeBurnInMode(int v)
{
    SetVirtualAndStore("Timecode BurnIn Mode", kVRegTimecodeBurnInMode, v, false);
}
void DeviceSettings::SetUseQtTimecode(int v) { SetVirtualAndStore("Use QT Timecode", kVRegUseQTTimecode, v, true); }
void DeviceSettings::SetHdmiOutputColorSpaceModeCtrl(int v)
{
    SetVirtualAndStore("HDMI Output Color Space Mode Ctrl", kVRegHDMIOutputColorSpaceModeCtrl, v, false);
}
void DeviceSettings::SetHdmiOutputProtocol(int v)
{
    SetVirtualAndStore("HDMI Output Protocol", kVRegHDMIOutputProtocol, v, false);
}
void DeviceSettings::SetHdmiOutStereoSelect(int v)
{
    SetVirtualAndStore("HDMI Out Stereo Select", kVRegHDMIOutStereoSelect, v, false);
}
// Passes true, as SetUseQtTimecode does, so any non-zero value counts as 1. The value and units
// setters below pass false and keep the number given.
void DeviceSettings::SetTimelapseEnable(int v)
{
    SetVirtualAndStore("Timelapse Enable", kVRegTimelapseEnable, v, true);
}
void DeviceSettings::SetTimelapseCaptureValue(int v)
{
    SetVirtualAndStore("Timelapse Capture Value", kVRegTimelapseCaptureValue, v, false);
}
void DeviceSettings::SetTimelapseCaptureUnits(int v)
{
    SetVirtualAndStore("Timelapse Capture Units", kVRegTimelapseCaptureUnits, v, false);
}
void DeviceSettings::SetTimelapseIntervalValue(int v)
{
    SetVirtualAndStore("Timelapse Interval Value", kVRegTimelapseIntervalValue, v, false);
}
void DeviceSettings::SetTimelapseIntervalUnits(int v)
{
    SetVirtualAndStore("Timelapse Interval Units", kVRegTimelapseIntervalUnits, v, false);
}
void DeviceSettings::SetPanMode(int v) { SetVirtualAndStore("PanMode", kVRegPanMode, v, false); }
void DeviceSettings::SetPanModeOffsetH(int v) { SetVirtualAndStore("PanMode Offset H", kVRegPanModeOffsetH, v, false); }
void DeviceSettings::SetPanModeOffsetV(int v) { SetVirtualAndStore("PanMode Offset V", kVRegPanModeOffsetV, v, false); }

// The channel count only picks the call: 1 sends the map as an audio pair, anything else as an
// audio source. It is not stored here; ApplyRow reads it from its own key.
void DeviceSettings::SetHdmiAudioChannelMap(int channels, int map)
{
    if (IsCardOpen()) {
        if (channels == 1)
            m_card->SetHDMIOutAudioPair(uint32_t(map), 0);
        else
            m_card->SetHDMIOutAudioSource(uint32_t(map), 0);
    }
    StoreValue("HDMI Audio Channel Map", map);
}

void DeviceSettings::SetHdmiInputChannelCount(int value)
{
    // The card takes a bool while the store keeps the number: 0 passes true, every other count
    // false.
    if (IsCardOpen())
        m_card->SetHDMIInputAudioChannels(value == 0);
    StoreValue("HDMI Input Channel Count", value);
}

}  // namespace mediadevices
