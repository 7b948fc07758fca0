// The bulk operations of the device settings model: loading the machine-wide
// defaults, putting the stored settings onto a device in the catalogue's
// apply order, resetting one device, and the video-processing and debug
// groups.
#include "devicepanel/settings/DeviceSettings.h"

#include <cstring>

#include "base/persistence/ZAVPersistence.h"
#include "devicepanel/settings/DpDebugOutput.h"
#include "sdk/include/VRDRegisterNames.h"
#include "sdk/src/VRDDeviceFeatures.h"
#include "sdk/src/VRDRegisterTables.h"

// Fills mDefaults with one slot per catalogue row, indexed by setting id. Both callers here run it
// before anything is applied or stored, because the steps after it take their fallback values from
// LoadedDefault.
void DeviceSettings::LoadDefaults()
{
    // The flag stays raised for the whole loop, so each RestoreValue and RestoreDouble call below
    // runs with it set; it has to drop again before ordinary device reads resume.
    mDefaultsFlag = true;
    // Rows skipped by the loop keep this zero, so a second load leaves no value behind from the
    // first.
    std::memset(mDefaults, 0, sizeof mDefaults);
    for (size_t i = 0; i < DeviceSettingCount(); ++i)
    {
        // Three kinds of row get no slot of their own: those borrowing another setting's default,
        // text rows, and rows flagged kDsNotFromDefaults. HDMI Output range, for example, names
        // kDsHdmiInputRange as its source and is passed over.
        const DeviceSettingSpec& row = DeviceSettingRow(int(i));
        if (row.defaultFrom != row.id || (row.flags & (kDsNotFromDefaults | kDsText)))
            continue;
        // Of the double rows only the red gain gets here, since green and blue borrow from it. The
        // fallback 1.0 agrees with that row's built-in default of 1.
        if (row.flags & kDsDouble)
            mDefaults[i] = int32_t(RestoreDouble(row.key, 1.0));
        else
            mDefaults[i] = RestoreValue(row.key, row.builtInDefault);
    }
    mDefaultsFlag = false;
}

bool DeviceSettings::LoadAndApply()
{
    LoadDefaults();
    return ApplyToDevice(false);
}

// Deletes this device's rows, reloads the defaults, writes them back as the device's own rows and,
// if the device is open, applies them and draws the test pattern again. The result covers the
// delete and the stores only, not the apply.
bool DeviceSettings::ResetToDefaults()
{
    // Only this device's rows go: the store is shared by every device and
    // every program under the application identifier.
    ZAVPersistence store(mApplicationId.c_str(), mDeviceTypeName.c_str(), mDeviceNumber.c_str(), false);
    bool ok = store.DeleteDeviceValues();
    if (!ok)
        DpDebugOutput("## ERROR:  DeviceSettings::ResetToDefaults - could not delete the settings of %s %s\n",
                      mDeviceTypeName.c_str(), mDeviceNumber.c_str());
    // Must come before the loop, which writes what LoadedDefault answers.
    LoadDefaults();
    // Stored reads fall back to other devices of the same type; this device
    // gets its own rows holding the defaults so that the reset sticks.
    for (size_t i = 0; i < DeviceSettingCount(); ++i)
    {
        // The store call stands to the left of && ok below, so it still runs after an earlier
        // failure: one bad row makes the result false but does not stop the remaining rows from
        // being written.
        const DeviceSettingSpec& row = DeviceSettingRow(int(i));
        if (row.flags & kDsText)
            continue;
        if (row.flags & kDsDouble)
            ok = StoreDouble(row.key, double(LoadedDefault(row.id))) && ok;
        else
            ok = StoreValue(row.key, LoadedDefault(row.id)) && ok;
    }
    // The loop passes over text rows because they have no default slot, so the LUT path is written
    // separately.
    ok = StoreString(DeviceSettingRow(kDsUserLutFilePath).key, std::string()) && ok;
    if (IsDeviceOpen()) {
        ApplyToDevice(false);
        DownloadTestPattern(0, GetTestPatternChoice(false), GetTestPatternFrameBufferFormat());
    }
    return ok;
}

// Restores one setting, with its loaded default as the fallback, and then follows the apply rule
// in its row. Rows marked kDsApplySpecial or kDsApplyNone fall through to the default case and
// nothing is written or stored for them.
void DeviceSettings::ApplySetting(DeviceSettingId id)
{
    const DeviceSettingSpec& row = DeviceSettingRow(id);
    const bool isBool = (row.flags & kDsBool) != 0;
    int value = RestoreValue(row.key, LoadedDefault(id));
    // Any non-zero stored number becomes 1 before it reaches the device or goes back to the store,
    // so a stored 5 is rewritten as 1.
    if (isBool)
        value = value != 0 ? 1 : 0;
    switch (row.apply)
    {
    case kDsApplyStandard:
        WriteDeviceValue(id, value);
        StoreValue(row.key, value);
        break;
    case kDsApplyStoreThenWrite:
        StoreValue(row.key, value);
        WriteDeviceValue(id, value);
        break;
    case kDsApplyWriteOnly: WriteDeviceValue(id, value); break;
    case kDsApplySetter: Set(id, value); break;
    // The fixed rules ignore the restored value. Capture Reference Select, for example, is stored
    // and written as 2 whatever the store held.
    case kDsApplyFixedStoreWrite:
        StoreValue(row.key, row.builtInDefault);
        WriteDeviceValue(id, row.builtInDefault);
        break;
    case kDsApplyFixedWriteStore:
        WriteDeviceValue(id, row.builtInDefault);
        StoreValue(row.key, row.builtInDefault);
        break;
    case kDsApplyLoadedDefault:
        WriteDeviceValue(id, LoadedDefault(id));
        StoreValue(row.key, LoadedDefault(id));
        break;
    case kDsApplyStoreBack: StoreValue(row.key, value); break;
    default: break;
    }
}

void DeviceSettings::ApplyVideoFormat()
{
    int format = RestoreValue(DeviceSettingRow(kDsVideoFormat).key, LoadedDefault(kDsVideoFormat));
    // A stored format the device cannot do is replaced for this call only. Nothing is stored here,
    // so the user's choice is kept.
    if (!DeviceCanDoVideoFormat(VRDDeviceID(mDeviceId), VRDVideoFormat(format)))
        format = LoadedDefault(kDsVideoFormat);
    mCard->SetVideoFormat(VRDVideoFormat(format), false, false, 0);
}

void DeviceSettings::SetupChannels()
{
    CVRDVidProc& card = *mCard;
    card.SetFrameBufferFormat(0, VRDFrameBufferFormat(GetTestPatternFrameBufferFormat()), false);
    card.SetMode(0, 0, false);
    // Bit 7 of channel 1's control register.
    card.WriteRegister(vrdreg::ChannelControl.reg[1], 1, 0x80, 7);
    card.SetMode(1, 0, false);
    // Channel 0 uses frames 1, 2 and 3 for input, output and host access, and channel 1 uses 4, 5
    // and 7, so no two of these roles share a frame number.
    card.SetInputFrame(0, 1);
    card.SetOutputFrame(0, 2);
    card.WaitForOutputVerticalInterrupt(0);
    card.SetPCIAccessFrame(0, 3, false);
    card.SetInputFrame(1, 4);
    card.SetOutputFrame(1, 5);
    card.WaitForOutputVerticalInterrupt(1);
    card.SetPCIAccessFrame(1, 7, false);
    card.WriteRegister(RegPanControl, 0);
}

void DeviceSettings::ApplyUserLut()
{
    const char* pathKey = DeviceSettingRow(kDsUserLutFilePath).key;
    char path[4096] = {};
    RestoreString(pathKey, path, sizeof path, "");
    // strnlen bounds the length by the buffer, so a path that fills all 4096 bytes without a
    // terminator is not read past its end.
    const std::string text(path, strnlen(path, sizeof path));
    if (!text.empty())
        StoreString(pathKey, text);
    ApplySetting(kDsUserLutType);
    // Gains are doubles and their rows are kDsApplySpecial, so ApplySetting would do nothing for
    // them. They are read through Gain and stored back here, while the integer offsets below can
    // use ApplySetting.
    for (DeviceSettingId id : {kDsUserLutGainRed, kDsUserLutGainGreen, kDsUserLutGainBlue})
        StoreDouble(DeviceSettingRow(id).key, Gain(id));
    for (DeviceSettingId id : {kDsUserLutOffsetRed, kDsUserLutOffsetGreen, kDsUserLutOffsetBlue})
        ApplySetting(id);
}

// Brings the two output selections into the range for the device id. It is the last step of the
// sequence, after both settings have been applied by their own rows.
void DeviceSettings::CorrectOutputSelections()
{
    int h = Get(kDsHdmiOutputSelect, false);
    int a = Get(kDsAnalogOutput, false);
    if (mDeviceId == 0x10322950)
    {
        // Only 5 to 8 are kept here and anything else becomes 5, so 0 and 9 both turn into 5.
        h = (h < 5 || h > 8) ? 5 : h;
        a = (a < 5 || a > 8) ? 5 : a;
    }
    else if (mDeviceId == 0x10478300 || mDeviceId == 0x10518400)
    {
        // Here 5 to 10 are kept and the rest become 0, so 9 stays 9 and 3 turns into 0.
        h = (h < 5 || h > 10) ? 0 : h;
        a = (a < 5 || a > 10) ? 0 : a;
    }
    else
    {
        // For other devices the test is reversed: 5 to 8 become 0 and everything else stays, so 6
        // turns into 0 while 3 and 9 are kept.
        h = (h >= 5 && h <= 8) ? 0 : h;
        a = (a >= 5 && a <= 8) ? 0 : a;
    }
    Set(kDsHdmiOutputSelect, h);
    Set(kDsAnalogOutput, a);
}

// Walks the catalogue's steps in order. A closed device gives false before anything is touched;
// true means the sequence ran to its end, not that each write succeeded.
bool DeviceSettings::ApplyToDevice(bool defaultsFlag)
{
    if (!IsDeviceOpen())
        return false;
    // Every value stored below reaches the disk in one transaction.
    ZAVPersistence::DeferredGroup oneWrite;
    size_t count = 0;
    const DeviceApplyStep* steps = DeviceApplySequence(&count);
    for (size_t i = 0; i < count; ++i)
    {
        switch (steps[i].action)
        {
        case kDsStepSetting: ApplySetting(steps[i].id); break;
        case kDsStepIdentity:
            // This is the first step, so the caller's flag is in force for all later steps until
            // it is cleared after the loop.
            mDefaultsFlag = defaultsFlag;
            SetIdentity();
            mCard->WriteRegister(kVRegSettingsApplied, 1);
            break;
        case kDsStepVideoFormat: ApplyVideoFormat(); break;
        case kDsStepChannelSetup: SetupChannels(); break;
        case kDsStepVideoProcessing: ApplyVideoProcessing(); break;
        case kDsStepDebugSettings: ApplyDebugSettings(); break;
        // The DSK Mode setting is applied one step earlier, so Get sees the restored mode here.
        case kDsStepDskGraphic: LoadDskGraphic(Get(kDsDskMode, false)); break;
        case kDsStepHdmiAudioChannelMap:
            SetHdmiAudioChannelMap(Get(kDsHdmiAudioChannels, false), Get(kDsHdmiAudioChannelMap, false));
            break;
        case kDsStepUserLut: ApplyUserLut(); break;
        case kDsStepOutputCorrection: CorrectOutputSelections(); break;
        }
    }
    mDefaultsFlag = false;
    return true;
}

bool DeviceSettings::ApplyVideoProcessing()
{
    if (!IsDeviceOpen())
        return false;
    CVRDVidProc& card = *mCard;
    auto stored = [this](DeviceSettingId id) { return Get(id, false); };
    // With processing off, the mixer goes to its default setup and the remaining stored values are
    // left alone, except for the channel 2 output mode, which is set on both paths.
    if (stored(kDsVideoProcessingEnable) == 0)
    {
        card.SetupDefaultMixer();
        card.SetCh2OutputMode(uint32_t(stored(kDsCh2OutputMode)));
        return true;
    }
    card.SetForegroundVideoCrosspoint(uint32_t(stored(kDsForegroundVideoCrosspoint)));
    card.SetBackgroundVideoCrosspoint(uint32_t(stored(kDsBackgroundVideoCrosspoint)));
    card.SetForegroundKeyCrosspoint(uint32_t(stored(kDsForegroundKeyCrosspoint)));
    card.SetBackgroundKeyCrosspoint(uint32_t(stored(kDsBackgroundKeyCrosspoint)));
    card.SetCh2OutputMode(uint32_t(stored(kDsCh2OutputMode)));
    const int split = stored(kDsSplitMode);
    const int mode = stored(kDsVidProcMode);
    card.SetSplitMode(uint32_t(split));
    card.SetVidProcMode(uint32_t(mode));
    // Only the parameters that fit the mode are sent: mode 0 takes the mix coefficient, mode 1
    // takes wipe values for splits 0 and 1 or slit values for splits 2 and 3. Other combinations
    // send none.
    if (mode == 0)
        card.SetMixCoefficient(uint32_t(stored(kDsMixCoefficient)));
    else if (mode == 1 && (split == 0 || split == 1))
        card.SetSplitParameters(stored(kDsWipePosition), stored(kDsWipeSoftness));
    else if (mode == 1 && (split == 2 || split == 3))
        card.SetSlitParameters(stored(kDsSlitStart), stored(kDsSlitWidth));
    return true;
}

bool DeviceSettings::ApplyDebugSettings()
{
    if (!IsDeviceOpen())
        return false;
    auto level = [this](DeviceSettingId id) {
        const int v = Get(id, false);
        // Levels of 8 and above are capped at 7, so 12 reads as 7; lower values pass unchanged.
        return v >= 8 ? 7 : v;
    };
    const int appLevel = level(kDsAppDebugLevel);
    const int kernelLevel = level(kDsKernelDebugLevel);
    const int appPing = Get(kDsAppPingLevel, false);
    const int kernelPing = Get(kDsKernelPingLevel, false);
    char include[128] = {};
    char exclude[128] = {};
    RestoreString(DeviceSettingRow(kDsIncludeString).key, include, sizeof include, "*");
    RestoreString(DeviceSettingRow(kDsExcludeString).key, exclude, sizeof exclude, "");
    // The card's debug-configuration operations are empty in this system:
    // the values are read and passed nowhere.
    (void)appLevel;
    (void)kernelLevel;
    (void)appPing;
    (void)kernelPing;
    return true;
}
