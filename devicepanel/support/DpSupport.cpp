// The shared pane support: product names and the output selections that must
// keep coupled outputs consistent.
#include "devicepanel/support/DpSupport.h"

#include <QLabel>

#include "devicepanel/settings/DpDebugOutput.h"
#include "devicepanel/support/DpConversionModes.h"
#include "devicepanel/support/DpDevicePredicates.h"
#include "devicepanel/support/DpDeviceTables.h"
#include "devicepanel/support/DpInputVideoFormat.h"
#include "devicepanel/support/DpVideoFormats.h"
#include "devicepanel/support/DpWidgetSetters.h"
#include "sdk/src/VRDVideoFormats.h"

namespace
{
// Selections that drive both SDI outputs together.
bool DrivesBothOutputs(int selection) { return selection >= 2 && selection <= 4; }
} // namespace

// Joins the snapshot, the device record and the settings object into the operations that the panes
// share. Until setShared has supplied the pointers, methods return early, answer with a neutral
// value or work with device ID 0. The Show methods turn a format into a label text and a matching
// style sheet, the relation methods combine the snapshot with tables looked up by device ID, and
// the Select methods write through the settings object. Nothing here writes to the snapshot, so a
// new selection is not visible in mState when a Select method returns.
DpSupport::~DpSupport() = default;

// Keeps the raw pointers without taking ownership. The three are independent and may be null, so
// the methods test the ones they use.
void DpSupport::setShared(DeviceState* state, VRDDeviceInfo* info, DeviceSettings* settings)
{
    mState = state;
    mDeviceInfo = info;
    mSettings = settings;
}

QString DpSupport::DeviceIdName(int32_t deviceId) { return DeviceIdNameFor(deviceId); }

// Without a device record the ID is 0, which callers pass on to the device tables like any other
// ID.
int DpSupport::CurrentDeviceId() const { return mDeviceInfo ? int(mDeviceInfo->deviceID) : 0; }

// Holds only when both formats are the same one of the two codes: 32 with 32 passes, 32 with 33
// does not. SdiInFormatText relies on this to show state 1 for an input that matches the primary
// format.
bool DpSupport::IsSdIsoConversion() const
{
    if (!mState)
        return false;
    return mState->isoConvertEnable && mState->videoFormat == mState->secondaryVideoFormat &&
           (mState->videoFormat == 32 || mState->videoFormat == 33);
}

// Reads videoFormatCopy, whereas ShowSecondaryFormat compares against videoFormat. Format 28 gives
// state 2 when warn is set and 0 when it is not.
void DpSupport::ShowPrimaryFormat(QLabel* label, bool warn) const
{
    if (!label || !mState)
        return;
    const int format = mState->videoFormatCopy;
    SetTextIfChanged(label, RemoveLevelSuffix(VideoFormatNames(format)));
    label->setStyleSheet(StatusStyleSheet(warn && IsPsfVideoFormat(format) ? 2 : 0));
}

// Needs no mState test, because ReferenceFormatText falls back to an empty snapshot. Text and
// colour come from one result, so they cannot disagree.
void DpSupport::ShowReferenceFormat(QLabel* label) const
{
    if (!label)
        return;
    const DpStatusText t = ReferenceFormatText();
    SetTextIfChanged(label, t.text);
    label->setStyleSheet(StatusStyleSheet(t.state));
}

void DpSupport::ShowInputFormat(QLabel* label, int input) const
{
    if (!label)
        return;
    const DpStatusText t = SdiInFormatText(input);
    SetTextIfChanged(label, t.text);
    label->setStyleSheet(StatusStyleSheet(t.state));
}

void DpSupport::loadTestPattern()
{
    // A missing snapshot does not block the download; a non-zero owner signature does.
    if (!mSettings || !mSettings->IsDeviceOpen() || (mState && mState->ownerSignature != 0))
        return;
    const int mode = mSettings->GetDefaultVideoOutputMode(true);
    int pattern = 0;
    int format = 3;
    if (mode == 2) {
        pattern = 16;
    } else if (mode == 4) {
        pattern = mSettings->GetTestPatternChoice(true);
        format = mSettings->GetTestPatternFrameBufferFormat();
        // The accepted range grows with the file list: with 3 files, choices up to 19 pass and 20
        // falls back to pattern 8.
        if (pattern > mTestPatternFiles.size() + 16)
            pattern = 8;
        // Only a stored choice of 16 stops here; the 16 that mode 2 sets goes on to the download.
        if (pattern == 16) {
            DpDebugOutput("loadTestPattern: Can't render pattern kTestPatternCustom\n");
            return;
        }
    } else {
        return;
    }
    mSettings->DownloadTestPattern(0, pattern, format);
}

void DpSupport::SelectHdmiOutput(int selection)
{
    if (!mSettings)
        return;
    mSettings->SetHdmiOutputSelect(selection);
    if (CurrentDeviceId() == DEVICE_ID_PLINQ)
        mSettings->SetSdiOutput(0, selection); // its SDI output follows the HDMI output
    mSettings->Commit();
}

// Keeps output 2 in step whenever a selection from 2 to 4 is entered or left. Going from 3 to 1
// also moves output 2 to 1, while going from 0 to 1 leaves output 2 alone.
void DpSupport::SelectSdiOutput1(int selection)
{
    if (!mSettings)
        return;
    // Must be read before the next call overwrites it, or leaving a shared selection would go
    // unnoticed.
    const int old = mSettings->GetSdiOutput(0, false);
    mSettings->SetSdiOutput(0, selection);
    if (CurrentDeviceId() == DEVICE_ID_PLINQ)
        mSettings->SetHdmiOutputSelect(selection);
    if (DrivesBothOutputs(old) || DrivesBothOutputs(selection))
        mSettings->SetSdiOutput(1, selection);
    mSettings->Commit();
}

// The mirror of SelectSdiOutput1: going from 0 to 4 writes 4 to both outputs.
void DpSupport::SelectSdiOutput2(int selection)
{
    if (!mSettings)
        return;
    const int old = mSettings->GetSdiOutput(1, false);
    mSettings->SetSdiOutput(1, selection);
    if (DrivesBothOutputs(old) || DrivesBothOutputs(selection))
        mSettings->SetSdiOutput(0, selection);
    mSettings->Commit();
}

// The settings call takes the input first and the format second, the reverse of this method's
// order. Both are ints, so the compiler would not catch a swap.
void DpSupport::SelectSdiInputFormat(int format, int input)
{
    if (mSettings)
        mSettings->SetSdiInputFormatSelect(input, format);
}

// ---- Format relations of the current device -------------------------------------

bool DpSupport::IsConversionSupported(int from, int to) const
{
    // Equal formats need no conversion, so this holds on every device, even with ID 0.
    if (from == to)
        return true;
    // The pair must have a conversion mode at all before the device is asked about it, which keeps
    // the kNoConversionMode marker out of the device query.
    const int mode = GetConversionMode(from, to);
    return mode != kNoConversionMode && DeviceCanDoConversionMode(uint32_t(CurrentDeviceId()), mode);
}

int DpSupport::BestConvertibleFormat(int format, int target) const
{
    return BestConvertibleFormatOn(uint32_t(CurrentDeviceId()), format, target);
}

// Reads the card itself instead of the snapshot. The primary and secondary formats in the context
// also come from the settings object, so mState may be null here.
int DpSupport::InputVideoFormat(int input) const
{
    if (!mSettings || !mSettings->IsDeviceOpen() || !mSettings->Card())
        return 0;
    DpInputFormatContext context;
    context.deviceId = uint32_t(CurrentDeviceId());
    context.primary = mSettings->GetVideoFormat(true);
    context.secondary = mSettings->GetSecondaryVideoFormat(true);
    context.converterCount = mDeviceInfo ? mDeviceInfo->numUpDownConverters : 0;
    return ReadInputVideoFormat(*mSettings->Card(), context, input);
}

// Changes a format only on devices of HDMI kind 2, where 30 becomes 9 and the dual-link code 18
// becomes 23. No result is itself a key of the table, so applying the mapping twice is harmless.
int DpSupport::PsfToProgressiveOnHdmi(int format) const
{
    if (DeviceHdmiKind(uint32_t(CurrentDeviceId())) != 2)
        return format;
    static const int kMap[][2] = {{6, 11},  {7, 12},  {15, 13}, {16, 14}, {18, 23}, {19, 24}, {20, 25},
                                  {27, 26}, {28, 10}, {29, 8},  {30, 9},  {80, 83}, {81, 84}, {82, 85},
                                  {86, 89}, {87, 90}, {88, 91}, {94, 92}, {95, 93}, {98, 96}, {99, 97}};
    for (const auto& row : kMap)
        if (row[0] == format)
            return row[1];
    return format;
}

// Compares frame-rate codes, not formats, and lets related rates pass for each other. The test is
// one-way: with a current rate of 13 a reference of 1 passes, but with a current rate of 1 a
// reference of 13 does not.
bool DpSupport::IsReferenceCompatible(int format) const
{
    if (!mSettings || !mSettings->IsDeviceOpen() || !mState)
        return false;
    const int family = int(GetVideoFormatFrameRate(VRDVideoFormat(format)));
    const int current = int(GetVideoFormatFrameRate(VRDVideoFormat(mState->videoFormat)));
    switch (current) {
    case 1: case 3: case 13: return family == 1 || family == 3;
    case 2: case 4: case 14: return family == 2 || family == 4;
    case 5: case 8: return family == 5 || family == 8;
    default: return family == current;
    }
}

// Loads the word into the shared mVpid decoder, which is why this is not const: a later
// vpidDecoder() call sees this entry. An invalid entry leaves the decoder as it was.
bool DpSupport::IsVpidStandard22(const DeviceState::Vpid& entry)
{
    if (!entry.valid)
        return false;
    mVpid.SetVPID(uint32_t(entry.linkA));
    return mVpid.GetStandard() == 22;
}

bool DpSupport::CanDoSecondaryFormat() const
{
    const uint32_t id = uint32_t(CurrentDeviceId());
    return DeviceCanDoFunction(id, kFnFormatConverter) || (mDeviceInfo && mDeviceInfo->numUpDownConverters > 0);
}

// State 2 means that the primary cannot be converted to the secondary, or that warn is set and the
// secondary is PsF; otherwise the state is 1, never 0.
void DpSupport::ShowSecondaryFormat(QLabel* label, bool warn) const
{
    if (!label || !mState)
        return;
    const int primary = mState->videoFormat;
    const int secondary = mState->secondaryVideoFormat;
    SetTextIfChanged(label, RemoveLevelSuffix(VideoFormatNames(secondary)));
    const bool bad = (primary != secondary && !IsConversionSupported(primary, secondary)) ||
                     (warn && IsPsfVideoFormat(secondary));
    label->setStyleSheet(StatusStyleSheet(bad ? 2 : 1));
}
