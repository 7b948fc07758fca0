// The device settings model: identity, stored values, the generic getter and
// setter over the catalogue, the card operations of the settings that have
// them, default loading and the ordered apply sequence.
#include "devicepanel/settings/DeviceSettings.h"

#include <cstring>
#include <vector>

#include "base/persistence/ZAVPersistence.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/CVRDWinDriverInterface.h"
#include "devicepanel/settings/DpDebugOutput.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDRegisterTables.h"

namespace
{
// Stored values are filed under application id, device type name and device number. This id stands
// while no device is open; SetIdentity switches to the other, so values of the two states do not
// mix.
const char* const kClosedApplicationId = "com.zav.Device";
const char* const kApplicationId = "com.zav.devicesettings";

bool IsOneOf(uint32_t id, std::initializer_list<uint32_t> ids)
{
    for (uint32_t v : ids)
        if (v == id)
            return true;
    return false;
}
} // namespace

DeviceSettings::DeviceSettings() : mTimecode(new CRP188()), mApplicationId(kClosedApplicationId) {}

DeviceSettings::~DeviceSettings()
{
    mColorCorrection.reset();
    mCard.reset();
}

// ---- Life and device ----------------------------------------------------------

void DeviceSettings::OpenDevice(CVRDVidProc* card, uint32_t deviceId, int boardIndex, uint32_t boardType)
{
    // The members are released in the same order as in CloseDevice and the destructor, colour
    // correction before the card. The object takes ownership of the passed card, which must not be
    // the one it already holds; null is allowed and leaves the device closed.
    mColorCorrection.reset();
    mCard.reset(card);
    mApplicationId = kClosedApplicationId;
    mDeviceId = deviceId;
    mBoardIndex = boardIndex;
    if (mCard)
    {
        // A card that arrives open is used as it is. The result of Open is not looked at here;
        // IsDeviceOpen tells later whether it worked.
        if (!mCard->IsOpen())
            mCard->Open(uint32_t(boardIndex), false, boardType, nullptr);
        // Colour correction exists just for devices with at least one LUT, so mColorCorrection
        // stays null for the others.
        if (GetNumLUTs(VRDDeviceID(deviceId)) != 0)
            mColorCorrection.reset(new CVRDColorCorrection(uint32_t(boardIndex), false, uint16_t(boardType)));
    }
    // Must come after the open, because the serial number is read from the card.
    SetIdentity();
}

void DeviceSettings::CloseDevice()
{
    // The type name, device number and board index keep their last values until the next
    // OpenDevice; the application id is what separates later reads from those of the open device.
    mColorCorrection.reset();
    mCard.reset();
    mApplicationId = kClosedApplicationId;
    mDeviceId = 0;
}

bool DeviceSettings::IsDeviceOpen() const { return mCard && mCard->IsOpen(); }

void DeviceSettings::SetIdentity()
{
    mDeviceTypeName = DeviceIDToString(VRDDeviceID(mDeviceId), true);
    if (mCard)
    {
        std::string serial;
        mCard->GetSerialNumberString(serial);
        mDeviceNumber = serial;
    }
    else
        mDeviceNumber = "00000000";
    // From here on, reads and writes of stored values go to the opened device's own entries.
    mApplicationId = kApplicationId;
}

// ---- Stored values ----------------------------------------------------------------

int DeviceSettings::RestoreValue(const char* key, int defaultValue) const
{
    int32_t v = defaultValue;
    // The store is built anew for each call from the current identity, so a change of device takes
    // effect with the next read.
    ZAVPersistence store(mApplicationId.c_str(), mDeviceTypeName.c_str(), mDeviceNumber.c_str(), mDefaultsFlag);
    if (!store.GetValue(key, &v, ZAVPersistence::kTypeInt32, 0))
        return defaultValue;
    return v;
}

double DeviceSettings::RestoreDouble(const char* key, double defaultValue) const
{
    double v = defaultValue;
    ZAVPersistence store(mApplicationId.c_str(), mDeviceTypeName.c_str(), mDeviceNumber.c_str(), mDefaultsFlag);
    if (!store.GetValue(key, &v, ZAVPersistence::kTypeDouble, 0))
        return defaultValue;
    return v;
}

void DeviceSettings::RestoreString(const char* key, char* buffer, int size, const char* defaultText) const
{
    if (!buffer || size <= 0)
        return;
    // A null default becomes an empty text. A stored text replaces the default even when it is
    // empty.
    std::string text = defaultText ? defaultText : "";
    ZAVPersistence store(mApplicationId.c_str(), mDeviceTypeName.c_str(), mDeviceNumber.c_str(), mDefaultsFlag);
    std::string stored;
    if (store.GetValue(key, &stored, ZAVPersistence::kTypeString, 0))
        text = stored;
    std::memcpy(buffer, text.data(), text.size() < size_t(size) ? text.size() : size_t(size));
}

bool DeviceSettings::RestoreBlob(const char* key, void* buffer, int size, const char* defaultText) const
{
    if (!buffer || size <= 0)
        return false;
    // The default goes into the buffer first, without its terminating zero, and only if it is
    // shorter than the buffer. The return value tells whether a stored blob was found.
    if (defaultText && std::strlen(defaultText) < size_t(size))
        std::memcpy(buffer, defaultText, std::strlen(defaultText));
    ZAVPersistence store(mApplicationId.c_str(), mDeviceTypeName.c_str(), mDeviceNumber.c_str(), mDefaultsFlag);
    return store.GetValue(key, buffer, ZAVPersistence::kTypeBlob, size);
}

namespace
{
// One write to the per-user store, handed to the store's writer thread: the
// panes write from the GUI thread, which must never wait for a sync of the
// disk. This program reads the value back at once; it reaches the disk with
// the others written at the same time, in one transaction, a moment later
// (a write that then fails is reported by the store and tried again). A
// value the store refuses is reported here, never swallowed.
bool StoreOne(const std::string& app, const std::string& type, const std::string& number, const char* key,
              const void* value, int valueType, int length)
{
    // The last argument is fixed at false, unlike in the Restore methods: the Store methods return
    // before this point while mDefaultsFlag is set.
    ZAVPersistence store(app.c_str(), type.c_str(), number.c_str(), false);
    if (store.SetValueDeferred(key, value, valueType, length))
        return true;
    DpDebugOutput("## ERROR:  DeviceSettings - could not store \"%s\" for %s %s\n", key ? key : "",
                  type.c_str(), number.c_str());
    return false;
}
} // namespace

bool DeviceSettings::StoreValue(const char* key, int value)
{
    // While mDefaultsFlag is set, nothing is stored and success is reported, so applying defaults
    // leaves the user's stored values as they are. The other Store methods do the same.
    if (mDefaultsFlag)
        return true;
    // The store is told to expect 32 bits, so the value is copied into a variable of exactly that
    // size.
    const int32_t v = value;
    return StoreOne(mApplicationId, mDeviceTypeName, mDeviceNumber, key, &v, ZAVPersistence::kTypeInt32, 0);
}

bool DeviceSettings::StoreDouble(const char* key, double value)
{
    if (mDefaultsFlag)
        return true;
    return StoreOne(mApplicationId, mDeviceTypeName, mDeviceNumber, key, &value, ZAVPersistence::kTypeDouble, 0);
}

bool DeviceSettings::StoreString(const char* key, const std::string& text)
{
    if (mDefaultsFlag)
        return true;
    // The store gets the address of the std::string itself, not of its characters, matching what
    // RestoreString passes when reading.
    return StoreOne(mApplicationId, mDeviceTypeName, mDeviceNumber, key, &text, ZAVPersistence::kTypeString, 0);
}

bool DeviceSettings::StoreBlob(const char* key, const void* data, int size)
{
    if (mDefaultsFlag)
        return true;
    return StoreOne(mApplicationId, mDeviceTypeName, mDeviceNumber, key, data, ZAVPersistence::kTypeBlob, size);
}

// ---- Any catalogued setting ------------------------------------------------------

int DeviceSettings::LoadedDefault(DeviceSettingId id) const
{
    // A row can borrow its default from another: defaultFrom names the row whose entry in
    // mDefaults is used, and a row that names itself uses its own.
    return mDefaults[DeviceSettingRow(DeviceSettingRow(id).defaultFrom).id];
}

DeviceSettingId DeviceSettings::SdiOutputId(int index)
{
    // The index counts from 0 and relies on the output ids being consecutive: 3 gives the id three
    // after kDsSdiOutput1. Values outside 0 to 4, such as -1 or 5, fall back to the first output.
    return index >= 1 && index <= 4 ? DeviceSettingId(kDsSdiOutput1 + index) : kDsSdiOutput1;
}

double DeviceSettings::Gain(DeviceSettingId id) const
{
    // Passing through float drops the digits a float cannot hold, so a stored 0.1 comes back as
    // about 0.1000000015.
    return double(float(RestoreDouble(DeviceSettingRow(id).key, LoadedDefault(id))));
}

int DeviceSettings::Get(DeviceSettingId id, bool fromDevice) const
{
    const DeviceSettingSpec& row = DeviceSettingRow(id);
    int value = 0;
    // IsDeviceOpen must be tested before ReadDeviceValue, which uses mCard without checking it. If
    // the board cannot supply the value, the stored one is used, and after that the loaded
    // default.
    if (fromDevice && row.place != kDsPlaceNone && IsDeviceOpen() && ReadDeviceValue(row.id, value))
        return (row.flags & kDsBool) ? (value != 0) : value;
    // ReadDeviceValue has no case for the audio input, because its select word must be decoded;
    // GetAudioInput does that and has its own fallback to the stored value.
    if (row.id == kDsAudioInput && fromDevice && IsDeviceOpen())
        return GetAudioInput(true);
    value = RestoreValue(row.key, LoadedDefault(row.id));
    return (row.flags & kDsBool) ? (value != 0) : value;
}

bool DeviceSettings::Set(DeviceSettingId id, int value)
{
    const DeviceSettingSpec& row = DeviceSettingRow(id);
    // Only the low byte decides: 1 and -1 give 1, while 256 has an empty low byte and gives 0.
    if (row.flags & kDsBool)
        value = (value & 0xFF) != 0 ? 1 : 0;
    bool stored = true;
    // The flag picks whether the value is stored before or after the board is written; either way
    // it is stored once. The result speaks of the storing alone, since WriteDeviceValue reports
    // nothing. With the device closed, storing is all that happens.
    if (row.flags & kDsStoresFirst)
        stored = StoreValue(row.key, value);
    if (IsDeviceOpen())
        WriteDeviceValue(row.id, value);
    if (!(row.flags & kDsStoresFirst))
        stored = StoreValue(row.key, value);
    return stored;
}

bool DeviceSettings::ReadDeviceValue(DeviceSettingId id, int& value) const
{
    const DeviceSettingSpec& row = DeviceSettingRow(id);
    // The caller must have checked that the device is open. When false is returned, value may have
    // been overwritten and must not be used.
    CVRDVidProc& card = *mCard;
    uint32_t u = 0;
    bool ok = false;
    switch (row.place)
    {
    case kDsPlaceVirtual:
    case kDsPlaceField:
        ok = card.ReadRegister(row.reg, u, row.mask, row.shift);
        value = int(u);
        return ok;
    // Settings that need a card call are told apart by id in the second switch; other places
    // cannot be read.
    case kDsPlaceCard: break;
    default: return false;
    }
    switch (id)
    {
    case kDsEveryframeTaskMode:
    {
        VRDEveryFrameTaskMode m{};
        ok = card.GetEveryFrameTaskMode(m);
        value = int(m);
        return ok;
    }
    case kDsVideoHOffset:
    case kDsVideoVOffset:
    {
        int32_t o = 0;
        ok = id == kDsVideoHOffset ? card.GetVideoHOffset(o) : card.GetVideoVOffset(o);
        value = o;
        return ok;
    }
    // Read from the same register that WriteDeviceValue fills beside its card call, so the two
    // must be changed together.
    case kDsVideoFormat: ok = card.ReadRegister(kVRegVideoFormat, u); value = int(u); return ok;
    case kDsRp188InputSource: ok = card.ReadRegister(kVRegRP188InputSource, u); value = int(u); return ok;
    case kDsVideoInput: ok = card.GetInputVideoSelect(u); value = int(u); return ok;
    case kDsSecondaryVideoFormat:
    {
        VRDVideoFormat f{};
        ok = card.GetSecondaryVideoFormat(f);
        value = int(f);
        return ok;
    }
    case kDsAnalogAudioLevel:
        // Some devices keep the level in bits 29 and 30 of this register, giving 0 to 3. Reading
        // and writing both ask the same predicate, so they use the same place.
        if (UsesRegister24AnalogLevel())
            ok = card.ReadRegister(RegAud1Control, u, 0x60000000, 29);
        else
            ok = card.GetAudioAnalogLevel(u, 0);
        value = int(u);
        return ok;
    case kDsUpConvertMode: ok = card.GetUpConvertMode(u); value = int(u); return ok;
    case kDsPassLine21: ok = card.GetPassLine21(u); value = int(u); return ok;
    case kDsDownConvertMode: ok = card.GetDownConvertMode(u); value = int(u); return ok;
    case kDsIsoConvertMode: ok = card.GetIsoConvertMode(u); value = int(u); return ok;
    case kDsAnalogAudioMonitorOut:
        // The card's call also reports an audio system, which is dropped here. Other devices hold
        // the pair in bits 24 and 25 of the register, giving 0 to 3.
        if (UsesCardMonitorOutput())
        {
            VRDAudioMonitorSelect pair{};
            uint32_t system = 0;
            ok = card.GetAudioMonitorOutput(pair, system);
            value = int(pair);
            return ok;
        }
        ok = card.ReadRegister(RegAud1Control, u, 0x3000000, 24);
        value = int(u);
        return ok;
    case kDsDefaultVideoOutputMode: ok = card.GetDefaultVideoOutMode(u); value = int(u); return ok;
    case kDsVideoLimiting: ok = card.GetVideoLimiting(u); value = int(u); return ok;
    case kDsHdmiInputRange:
    case kDsHdmiOutputRange:
    {
        bool b = false;
        ok = id == kDsHdmiInputRange ? card.GetHDMIInputRange(b) : card.GetHDMIOutputRange(b);
        value = b ? 1 : 0;
        return ok;
    }
    case kDsHdmiAudioChannels: ok = card.GetHDMIOutAudioChannels(u); value = int(u); return ok;
    case kDsHdmiInputChannelCount:
    {
        bool b = false;
        ok = card.GetHDMIInputAudioChannels(b);
        // The sense is inverted: true from the card is setting 0, false is 1. WriteDeviceValue
        // sends value == 0, so a written value reads back unchanged.
        value = b ? 0 : 1;
        return ok;
    }
    case kDsHdmiInputColorSpace: ok = card.GetHDMIInputColorSpace(u); value = int(u); return ok;
    // This call gives no status, so the value is passed on as read.
    case kDsReferenceVideoFormat: value = int(card.GetReferenceVideoFormat()); return true;
    default: return false; // the audio input, channel map and colour matrix are not read back here
    }
}

bool DeviceSettings::UsesRegister24AnalogLevel() const
{
    return IsOneOf(mDeviceId, {0x10266400, 0x10352300, 0x10378800});
}

bool DeviceSettings::UsesCardMonitorOutput() const
{
    // This list differs from the one for the analogue level, and 0x10378800 is in both; a new
    // device has to be considered for each separately.
    return IsOneOf(mDeviceId, {0x10294700, 0x10322950, 0x10378800, 0x10478300, 0x10518400, 0x10518450});
}

void DeviceSettings::WriteDeviceValue(DeviceSettingId id, int value)
{
    const DeviceSettingSpec& row = DeviceSettingRow(id);
    // As with reading, the caller must have checked that the device is open. Failed writes are not
    // reported.
    CVRDVidProc& card = *mCard;
    const uint32_t u = uint32_t(value);
    switch (row.place)
    {
    case kDsPlaceVirtual:
    case kDsPlaceField: card.WriteRegister(row.reg, u, row.mask, row.shift); return;
    case kDsPlaceCard: break;
    default: return;
    }
    switch (id)
    {
    case kDsEveryframeTaskMode: card.SetEveryFrameTaskMode(VRDEveryFrameTaskMode(value)); break;
    case kDsVideoHOffset: card.SetVideoHOffset(value); break;
    case kDsVideoVOffset: card.SetVideoVOffset(value); break;
    case kDsVideoFormat:
        // The chosen format is written to the register as well as applied through the card,
        // because ReadDeviceValue and GetVideoFormatSetting read the register.
        card.WriteRegister(kVRegVideoFormat, u);
        card.SetVideoFormat(VRDVideoFormat(value), false, false, 0);
        break;
    case kDsRp188InputSource:
        // The source is applied for both 0 and 1, then recorded in the register from which
        // ReadDeviceValue gets it back.
        card.SetRP188Source(0, u);
        card.SetRP188Source(1, u);
        card.WriteRegister(kVRegRP188InputSource, u);
        break;
    case kDsVideoInput: card.SetInputVideoSelect(u); break;
    case kDsSecondaryVideoFormat: card.SetSecondaryVideoFormat(VRDVideoFormat(value)); break;
    case kDsAudioInput: WriteAudioInput(value); break;
    case kDsAnalogAudioLevel:
        if (UsesRegister24AnalogLevel())
            card.WriteRegister(RegAud1Control, u, 0x60000000, 29);
        else
            card.SetAudioAnalogLevel(u, 0);
        break;
    case kDsUpConvertMode: card.SetUpConvertMode(u); break;
    case kDsPassLine21: card.SetPassLine21(u); break;
    case kDsDownConvertMode: card.SetDownConvertMode(u); break;
    case kDsIsoConvertMode: card.SetIsoConvertMode(u); break;
    case kDsAnalogAudioMonitorOut:
        if (UsesCardMonitorOutput())
            card.SetAudioMonitorOutput(VRDAudioMonitorSelect(value), 0);
        else
            card.WriteRegister(RegAud1Control, u, 0x3000000, 24);
        break;
    case kDsColorSpaceMatrix: card.SetColorSpaceMatrixSelect(value != 0, 0); break;
    case kDsDefaultVideoOutputMode: ApplyDefaultVideoOutputMode(value); break;
    case kDsVideoLimiting: card.SetVideoLimiting(u); break;
    case kDsHdmiInputRange: card.SetHDMIInputRange(value != 0); break;
    case kDsHdmiOutputRange: card.SetHDMIOutputRange(value != 0); break;
    case kDsHdmiAudioChannels: card.SetHDMIOutAudioChannels(u); break;
    case kDsHdmiAudioChannelMap:
        // The stored channel count decides between pair and source, so a new count has to be
        // stored before a map that depends on it is set. SetHdmiAudioChannelMap avoids this by
        // taking the count from its caller.
        if (Get(kDsHdmiAudioChannels, false) == 1)
            card.SetHDMIOutAudioPair(u, 0);
        else
            card.SetHDMIOutAudioSource(u, 0);
        break;
    case kDsHdmiInputChannelCount: card.SetHDMIInputAudioChannels(value == 0); break;
    case kDsHdmiInputColorSpace: card.SetHDMIInputColorSpace(u); break;
    default: break; // the reference video format is read only
    }
}

bool DeviceSettings::SetHdmiAudioChannelMap(int channelCount, int map)
{
    if (IsDeviceOpen())
    {
        // A count of 1 sends the map as a pair, other counts send it as a source. The map is
        // stored below even when the device is closed.
        if (channelCount == 1)
            mCard->SetHDMIOutAudioPair(uint32_t(map), 0);
        else
            mCard->SetHDMIOutAudioSource(uint32_t(map), 0);
    }
    return StoreValue(DeviceSettingRow(kDsHdmiAudioChannelMap).key, map);
}

// ---- Audio input ---------------------------------------------------------------------

void DeviceSettings::WriteAudioInput(int kind)
{
    // Kinds 0 and 1, and kinds without a case, keep a select word of 0.
    uint32_t select = 0;
    switch (kind)
    {
    case 2: select = 0x4321; break;
    case 3: select = 0x8765; break;
    case 4: select = 0x14321; break;
    case 5: select = 0x18765; break;
    case 6: select = 0x9999; break;
    case 7: select = 0x10000A; break;
    default: break;
    }
    mCard->SetAudioInputSelect(select, 0);
    // Kinds 0 and 1 share the select word 0, so bit 26 of the audio control register tells them
    // apart: 1 for kind 0, 0 for kind 1. GetAudioInput reads the same bit back.
    if (kind == 0 || kind == 1)
        mCard->WriteRegister(RegAud1Control, kind == 0 ? 1 : 0, 0x4000000, 26);
}

int DeviceSettings::GetAudioInputSystemType() const
{
    // If the register cannot be read, it counts as 0, which gives the type for a clear bit 27.
    uint32_t r24 = 0;
    if (!IsDeviceOpen() || !mCard->ReadRegister(RegAud1Control, r24))
        r24 = 0;
    // Bit 27 picks between two types for each device group; on this device a set bit gives 6 and a
    // clear one 1. Devices in none of the groups get 0, which GetAudioInput reports as kind 8 when
    // the select word is 0.
    if (mDeviceId == 0x10266400)
        return (r24 & (1u << 27)) ? 6 : 1;
    if (IsOneOf(mDeviceId, {0x10294700, 0x10322950, 0x10478300, 0x10518400, 0x10518450}))
        return (r24 & (1u << 27)) ? 8 : 2;
    if (mDeviceId == 0x10352300)
        return (r24 & (1u << 27)) ? 4 : 1;
    return 0;
}

int DeviceSettings::GetAudioInput(bool fromDevice) const
{
    uint32_t v = 0;
    if (fromDevice && IsDeviceOpen() && mCard->GetAudioInputSelect(v, 0))
    {
        // On this device bit 16 alone decides, so the answer is 4 or 2 whatever the other bits
        // hold.
        if (mDeviceId == 0x10293000)
            return (v & 0x10000) ? 4 : 2;
        // The mask keeps bits 4 to 11, 16 and 20, which is enough to tell the select words of
        // WriteAudioInput apart: 0x4321 becomes 0x320, 0x18765 becomes 0x10760 and 0x10000A
        // becomes 0x100000. A new select word needs a masked value that is not yet taken.
        switch (v & 0x110FF0)
        {
        case 0x320: return 2;
        case 0x760: return 3;
        case 0x990: return 6;
        case 0x10320: return 4;
        case 0x10760: return 5;
        case 0x100000: return 7;
        case 0:
        {
            // A select word of 0 can mean kind 0 or 1. Type 1 settles on 0, types 2 and 8 on 1,
            // and types 3 to 6 need bit 26 of the audio control register.
            const int type = GetAudioInputSystemType();
            if (type == 1)
                return 0;
            if (type == 2 || type == 8)
                return 1;
            if (type >= 3 && type <= 6)
            {
                uint32_t r24 = 0;
                if (!mCard->ReadRegister(RegAud1Control, r24))
                    return 8;
                return (r24 & 0x4000000) ? 0 : 1;
            }
            return 8;
        }
        // 8 stands for a selection that matches none of the kinds 0 to 7.
        default: return 8;
        }
    }
    return RestoreValue(DeviceSettingRow(kDsAudioInput).key, LoadedDefault(kDsAudioInput));
}

// ---- Default video output mode ------------------------------------------------------

void DeviceSettings::ApplyDefaultVideoOutputMode(int mode)
{
    CVRDVidProc& card = *mCard;
    // Bits 28 and 29 of register 0 select channels 0 and 1.
    const VRDRegisterTable& select = vrdreg::GlobalChannelFlag;
    // Mode 1 moves the foreground crosspoint one past the value in its register, with a failed
    // read counting as 0 and so giving 1, and clears the select bits of channels 0 and 1.
    if (mode == 1)
    {
        uint32_t crosspoint = 0;
        if (!card.ReadRegister(kVRegForegroundCrosspoint, crosspoint))
            crosspoint = 0;
        card.SetForegroundVideoCrosspoint(crosspoint + 1);
        card.SetAudioControlBit3(VRDAudioLoopBack(1), 0);
        card.SetMode(0, 1, false);
        for (int ch = 0; ch < 2; ++ch)
            card.WriteRegister(select.reg[ch], 0, select.mask[ch], select.shift[ch]);
    }
    else if (mode >= 2 && mode <= 4)
    {
        // Modes 2 to 4 undo what mode 1 set up: mode and crosspoint go to 0, the loopback is
        // cleared and both select bits are set.
        card.SetMode(0, 0, false);
        card.SetForegroundVideoCrosspoint(0);
        card.SetAudioControlBit3(VRDAudioLoopBack(0), 0);
        for (int ch = 0; ch < 2; ++ch)
            card.WriteRegister(select.reg[ch], 1, select.mask[ch], select.shift[ch]);
    }
    // Runs for all modes, including those such as 0 that match neither branch above.
    card.SetDefaultVideoOutMode(uint32_t(mode));
    card.ReloadBitfileForMode(VRD_FORMAT_UNKNOWN);
}

// ---- Device queries ---------------------------------------------------------------------

int DeviceSettings::AreSettingsApplied() const
{
    uint32_t v = 0;
    // Three answers: -1 when the device is closed or the register cannot be read, otherwise 0 or
    // 1.
    if (!IsDeviceOpen() || !mCard->ReadRegister(kVRegSettingsApplied, v))
        return -1;
    return v != 0 ? 1 : 0;
}

int DeviceSettings::GetVideoFormat(bool fromDevice) const
{
    if (fromDevice && IsDeviceOpen())
    {
        VRDVideoFormat f{};
        // A format reported by the card is returned as it is; the capability check below applies
        // to the stored value alone.
        if (mCard->GetVideoFormat(f, 0))
            return int(f);
    }
    int format = RestoreValue(DeviceSettingRow(kDsVideoFormat).key, LoadedDefault(kDsVideoFormat));
    if (IsDeviceOpen() && !DeviceCanDoVideoFormat(VRDDeviceID(mDeviceId), VRDVideoFormat(format)))
        format = LoadedDefault(kDsVideoFormat);
    return format;
}

int DeviceSettings::GetVideoFormatSetting(bool fromDevice) const
{
    uint32_t v = 0;
    int format;
    // Unlike GetVideoFormat, this reads the register that holds the chosen format, and the check
    // below covers this value as well as the stored one. With the device closed the check is
    // skipped, so an unsupported stored format can be returned.
    if (fromDevice && IsDeviceOpen() && mCard->ReadRegister(kVRegVideoFormat, v))
        format = int(v);
    else
        format = RestoreValue(DeviceSettingRow(kDsVideoFormat).key, LoadedDefault(kDsVideoFormat));
    if (IsDeviceOpen() && !DeviceCanDoVideoFormat(VRDDeviceID(mDeviceId), VRDVideoFormat(format)))
        format = LoadedDefault(kDsVideoFormat);
    return format;
}

int DeviceSettings::GetTestPatternFrameBufferFormat() const
{
    if (!IsDeviceOpen())
        return 1;
    // A stored pattern choice of 17 or more gives 3 whatever the format setting says; up to 16 the
    // format setting decides, read from the device where possible.
    if (Get(kDsTestPatternChoice, false) > 16)
        return 3;
    switch (Get(kDsTestPatternFormat, true))
    {
    case 1: return 7;
    case 2: return 1;
    case 3: return 3;
    default: return 0;
    }
}

int DeviceSettings::GetOwnerSignature() const
{
    uint32_t signature = 0, process = 0;
    if (!IsDeviceOpen() || !mCard->ReadRegister(kVRegOwnerCode, signature))
        return 0;
    // A process id of 0 means that nobody holds the board, even if a signature is still in its
    // register.
    if (!mCard->ReadRegister(kVRegOwnerPid, process) || process == 0)
        return 0;
    // A program that ended while it held a board of this machine (killed,
    // crashed) leaves its claim behind until the next claim releases it: it
    // holds nothing, and the board is shown free, not "In use by" it.
    if (!mCard->IsRemote() && !CVRDWinDriverInterface::IsProcessAlive(int32_t(process)))
        return 0;
    return int(signature);
}

bool DeviceSettings::ReadInputTimecode(int index, VRDRP188Data& out) const
{
    // The index selects an entry in three register tables and must lie in 0 to 7.
    if (!IsDeviceOpen() || index < 0 || index > 7)
        return false;
    // Reading stops at the first failure, so out may be partly filled when false is returned.
    return mCard->ReadRegister(vrdreg::RP188InOutDBB.reg[index], out.dbb) &&
           mCard->ReadRegister(vrdreg::RP188InOutBits0_31.reg[index], out.low) &&
           mCard->ReadRegister(vrdreg::RP188InOutBits32_63.reg[index], out.high);
}

bool DeviceSettings::IsVancGeometry() const
{
    // The card hands out both flags in one call; the second is needed for the call but not for the
    // answer.
    bool vanc = false, taller = false;
    if (!IsDeviceOpen() || !mCard->GetVANCFlags(vanc, taller, 0))
        return false;
    return vanc;
}

bool DeviceSettings::GetSdiInputStatusBit0(int input) const
{
    if (!IsDeviceOpen() || input < 0 || input > 3 || !DeviceHas3GInputStatus(VRDDeviceID(mDeviceId), 0))
        return false;
    if (input > 0 && GetNumVideoInputs(VRDDeviceID(mDeviceId)) < uint32_t(input))
        return false;
    bool flag = false;
    // A failed read counts as a clear flag, so false does not prove that the input was read.
    return mCard->GetSDIInput3GPresent(flag, uint32_t(input)) && flag;
}

bool DeviceSettings::GetSdiInputStatusBit1(int input) const
{
    if (!IsDeviceOpen() || input < 0 || input > 3 || !DeviceHas3GInputStatus(VRDDeviceID(mDeviceId), 0))
        return false;
    if (input > 0 && GetNumVideoInputs(VRDDeviceID(mDeviceId)) < uint32_t(input))
        return false;
    bool flag = false;
    return mCard->GetSDIInput3GbPresent(flag, uint32_t(input)) && flag;
}

int DeviceSettings::IsUserLutLoaded() const
{
    uint32_t v = 0;
    if (!IsDeviceOpen() || !mCard->ReadRegister(kVRegLoadedCurveType, v))
        return 0;
    // The raw register value is returned, not just 0 or 1; 0 also stands for a closed device or a
    // failed read.
    return int(v);
}

bool DeviceSettings::GetRegister10168Flag() const
{
    uint32_t v = 0;
    return IsDeviceOpen() && mCard->ReadRegister(kVRegDeviceReady, v) && v != 0;
}

bool DeviceSettings::GetRegister10179Flag() const
{
    uint32_t v = 0;
    return IsDeviceOpen() && mCard->ReadRegister(kVReg10179, v) && v != 0;
}

void DeviceSettings::ReadRegister(uint32_t reg, uint32_t& value, uint32_t defaultValue) const
{
    // The full mask with shift 0 makes the field read return the whole register.
    ReadRegisterField(reg, value, 0xFFFFFFFF, 0, defaultValue);
}

void DeviceSettings::ReadRegisterField(uint32_t reg, uint32_t& value, uint32_t mask, uint32_t shift,
                                       uint32_t defaultValue) const
{
    // The default is assigned first, so value is set on all paths. The read goes into a separate
    // variable, so a failed one cannot disturb the default.
    value = defaultValue;
    uint32_t v = 0;
    if (IsDeviceOpen() && mCard->ReadRegister(reg, v, mask, shift))
        value = v;
}

void DeviceSettings::Commit()
{
    // The card's commit operation does nothing in this system.
}
