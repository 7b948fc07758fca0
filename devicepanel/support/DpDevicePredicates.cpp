// One table of device models and their capabilities answers every predicate.
#include "devicepanel/support/DpDevicePredicates.h"

#include "sdk/include/VRDEnums.h"
#include "sdk/src/VRDDeviceFeatures.h"

namespace {

// Each capability is a separate bit, so a row combines them with OR and a predicate tests one with
// AND.
enum : uint32_t
{
    kKeyer = 1u << 0,
    kColor = 1u << 1,
    kLtcRef = 1u << 2,
    kDsk0to5 = 1u << 3,
    kDsk0to2 = 1u << 4,
    kDskOpacity = 1u << 5,
    kExternal = 1u << 6,
};

struct DeviceRow
{
    uint32_t id;
    uint32_t flags;
};

// Every row needs at least one flag, because FlagsOf answers 0 for an unlisted device and
// DeviceCanDoFunction reads 0 as not listed. A row has kDsk0to5 or kDsk0to2 or neither, but not
// both.
constexpr DeviceRow kDevices[] = {
    {DEVICE_ID_VELMAR1, kLtcRef},
    {DEVICE_ID_RVI, kKeyer | kColor | kLtcRef | kDsk0to5 | kDskOpacity},
    {DEVICE_ID_ONDRAEXPRESS, kLtcRef | kExternal},
    {DEVICE_ID_VELMAR22, kKeyer | kDsk0to5},
    {DEVICE_ID_TOLVAN3G, kKeyer | kColor | kDsk0to5 | kDskOpacity},
    {DEVICE_ID_VELMAR3G, kKeyer | kLtcRef | kDsk0to5 | kDskOpacity},
    {DEVICE_ID_TOLVAN3GQUAD, kKeyer | kColor | kDsk0to5 | kDskOpacity},
    {DEVICE_ID_RVE_PLUS, kKeyer | kColor | kDsk0to2},
    {DEVICE_ID_ONDRAXT, kKeyer | kColor | kLtcRef | kDsk0to5 | kDskOpacity | kExternal},
    {DEVICE_ID_VELMAR24, kKeyer | kColor | kLtcRef | kDsk0to5 | kDskOpacity},
    {DEVICE_ID_PLINQ, kExternal},
    {DEVICE_ID_ONDRA4K, kKeyer | kColor | kLtcRef | kDsk0to5 | kDskOpacity | kExternal},
    {DEVICE_ID_ONDRA4KUFC, kKeyer | kColor | kLtcRef | kDsk0to5 | kDskOpacity | kExternal},
    {DEVICE_ID_TOLVAN4, kKeyer | kColor | kDsk0to5 | kDskOpacity},
    {DEVICE_ID_TOLVAN4UFC, kKeyer | kColor | kDsk0to5 | kDskOpacity},
    {DEVICE_ID_VELMAR88, kKeyer | kColor | kLtcRef | kDsk0to5},
    {DEVICE_ID_VELMAR44, kKeyer | kColor | kLtcRef | kDsk0to5},
};

uint32_t FlagsOf(uint32_t id)
{
    for (const DeviceRow& row : kDevices)
        if (row.id == id)
            return row.flags;
    return 0;
}

// Goes through the signed type so that a register word of 0xFFFFFFFF becomes -1, the form the
// device tables use.
VRDDeviceID Id(uint32_t id) { return VRDDeviceID(int32_t(id)); }

} // namespace

// The table acts as a gate: a device without a row answers false and the SDK is not asked. Id()
// also selects the SDK's overload; with the plain unsigned ID this function would call itself.
bool DeviceCanDoFunction(uint32_t deviceId, int function)
{
    return FlagsOf(deviceId) && DeviceCanDoFunction(Id(deviceId), function);
}

bool DeviceCanDoKeyer(uint32_t deviceId) { return FlagsOf(deviceId) & kKeyer; }
bool DeviceCanDoColorCorrection(uint32_t deviceId) { return FlagsOf(deviceId) & kColor; }
bool DeviceCanDoLtcOnRefIn(uint32_t deviceId) { return FlagsOf(deviceId) & kLtcRef; }
bool DeviceCanDoDskOpacity(uint32_t deviceId) { return FlagsOf(deviceId) & kDskOpacity; }
bool DeviceIsExternalBox(uint32_t deviceId) { return FlagsOf(deviceId) & kExternal; }

// The flag decides the highest mode: 5 for most keyer devices, 2 for DEVICE_ID_RVE_PLUS. Mode 3 is
// therefore refused there but accepted on DEVICE_ID_TOLVAN4. A device with neither flag refuses
// every mode.
bool DeviceCanDoDskMode(uint32_t deviceId, int mode)
{
    const uint32_t flags = FlagsOf(deviceId);
    if (flags & kDsk0to5)
        return mode >= 0 && mode <= 5;
    if (flags & kDsk0to2)
        return mode >= 0 && mode <= 2;
    return false;
}

// The SDK's connector counts separate no HDMI and output only. The counts cannot tell whether 3D
// is possible, so that last step goes by model.
int DeviceHdmiKind(uint32_t deviceId)
{
    const VRDDeviceID id = Id(deviceId);
    const bool in = GetNumHDMIVideoInputs(id) > 0;
    const bool out = GetNumHDMIVideoOutputs(id) > 0;
    if (!in && !out)
        return 0;
    if (!in)
        return 1;
    // The conditional applies to the whole OR, so both named models answer 3 and other devices
    // with an input answer 2.
    return deviceId == DEVICE_ID_ONDRA4KUFC || deviceId == DEVICE_ID_ONDRAXT ? 3 : 2;
}

// Kept as a list of models apart from the flag table, so a new device has to be added here as
// well.
bool DeviceHasFourInputBundles(uint32_t deviceId)
{
    switch (deviceId) {
    case DEVICE_ID_TOLVAN3GQUAD:
    case DEVICE_ID_VELMAR24:
    case DEVICE_ID_TOLVAN4:
    case DEVICE_ID_ONDRA4K:
    case DEVICE_ID_VELMAR88:
    case DEVICE_ID_VELMAR44: return true;
    default: return false;
    }
}

// These four models are also in the list of DeviceHasFourInputBundles; DEVICE_ID_TOLVAN3GQUAD and
// DEVICE_ID_VELMAR24 bundle inputs but are not listed here.
bool DeviceHasSmpte425Output(uint32_t deviceId)
{
    switch (deviceId) {
    case DEVICE_ID_VELMAR88:
    case DEVICE_ID_ONDRA4K:
    case DEVICE_ID_TOLVAN4:
    case DEVICE_ID_VELMAR44: return true;
    default: return false;
    }
}
