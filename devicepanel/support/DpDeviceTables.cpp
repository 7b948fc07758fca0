// Product names, supported devices and layout families; the numbering of
// the video inputs is the SDK's.
#include "devicepanel/support/DpDeviceTables.h"

#include "devicepanel/settings/DpDebugOutput.h"
#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDVideoInputs.h"

namespace
{
// Shared by the whole program: SetOemOption writes it and IsDeviceSupported reads it, so the
// option must be set before devices are filtered.
bool gOemOption = false;

struct NameRow
{
    int32_t id;
    const char* name;
};
// Names are not unique: DEVICE_ID_TOLVAN3G and DEVICE_ID_TOLVAN3GQUAD read the same, so a name
// cannot be used to find a device. The row for -1 answers that ID without asking the SDK.
const NameRow kNames[] = {
    {DEVICE_ID_RVI, "Tolvan Rvi"},         {DEVICE_ID_ONDRAEXPRESS, "OndraExpress"},
    {DEVICE_ID_TOLVAN3G, "Tolvan 3G"},     {DEVICE_ID_TOLVAN3GQUAD, "Tolvan 3G"},
    {DEVICE_ID_RVE_PLUS, "Tolvan Rve+"},   {DEVICE_ID_ONDRAXT, "OndraXT"},
    {DEVICE_ID_PLINQ, "Plinq"},            {DEVICE_ID_ONDRA4K, "Ondra4K"},
    {DEVICE_ID_ONDRA4KUFC, "Ondra4K"},     {DEVICE_ID_TOLVAN4, "Tolvan 4"},
    {DEVICE_ID_TOLVAN4UFC, "Tolvan 4"},    {DEVICE_ID_VELMAR88, "Velmar88"},
    {DEVICE_ID_VELMAR44, "Velmar44"},      {-1, "Zav Device"},
};

// Only membership counts, not order. DEVICE_ID_VELMAR22 and DEVICE_ID_VELMAR24 have a layout
// family below but are not in this list.
const int32_t kSupported[] = {DEVICE_ID_PLINQ,    DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_RVI,        DEVICE_ID_ONDRAEXPRESS,
                              DEVICE_ID_TOLVAN3G, DEVICE_ID_RVE_PLUS,     DEVICE_ID_ONDRAXT,    DEVICE_ID_TOLVAN4UFC,
                              DEVICE_ID_ONDRA4K,  DEVICE_ID_ONDRA4KUFC,   DEVICE_ID_TOLVAN4,    DEVICE_ID_VELMAR88,
                              DEVICE_ID_VELMAR44};

struct FamilyRow
{
    int32_t id;
    int family;
};
// No row uses family 5, because DiagramLayoutForDevice returns it for devices without a row.
const FamilyRow kFamilies[] = {
    {DEVICE_ID_ONDRAEXPRESS, 0}, {DEVICE_ID_VELMAR22, 0},   {DEVICE_ID_RVE_PLUS, 0},   {DEVICE_ID_RVI, 1},
    {DEVICE_ID_TOLVAN3G, 2},     {DEVICE_ID_ONDRAXT, 2},    {DEVICE_ID_ONDRA4KUFC, 2}, {DEVICE_ID_TOLVAN4UFC, 2},
    {DEVICE_ID_VELMAR24, 3},     {DEVICE_ID_TOLVAN3GQUAD, 4}, {DEVICE_ID_ONDRA4K, 4},  {DEVICE_ID_TOLVAN4, 4},
    {DEVICE_ID_PLINQ, 6},        {DEVICE_ID_VELMAR88, 7},   {DEVICE_ID_VELMAR44, 7},
};

// Both input lookups test this first and answer 0 without asking the SDK.
bool HasNoInputs(int32_t deviceId) { return deviceId == DEVICE_ID_PLINQ || deviceId == -1; }
} // namespace

QString DeviceIdNameFor(int32_t deviceId)
{
    for (const NameRow& row : kNames)
        if (row.id == deviceId)
            return QString::fromLatin1(row.name);
    // A device without a row here gets the SDK's own name.
    return QString::fromStdString(DeviceIDToString(VRDDeviceID(deviceId), false));
}

void SetOemOption(bool oem) { gOemOption = oem; }

bool IsDeviceSupported(int32_t deviceId)
{
    for (int32_t id : kSupported)
        if (id == deviceId)
            return true;
    // A listed device has already answered true, so the option affects only the others.
    return gOemOption;
}

int DiagramLayoutForDevice(int32_t deviceId)
{
    for (const FamilyRow& row : kFamilies)
        if (row.id == deviceId)
            return row.family;
    return 5;
}

// Turns a menu-style index into a connector type. Index 0, a negative index and one past the SDK's
// range are all looked up as index 0. The result is 0 when the device has no inputs or the SDK
// does not handle it.
int getInputVideoTypeForIndex(int32_t deviceId, int index)
{
    if (HasNoInputs(deviceId))
        return 0;
    // Indexes the board does not number are its first SDI input.
    const uint32_t at = index >= 1 && uint32_t(index) < kVRDVideoInputIndexes ? uint32_t(index) : 0;
    VRDVideoInputType type = VRD_VIDEO_INPUT_SDI1;
    if (!GetVideoInputType(VRDDeviceID(deviceId), at, &type))
    {
        DpDebugOutput("getInputVideoTypeForIndex -- board type not handled\n");
        return 0;
    }
    return int(type);
}

// The reverse of getInputVideoTypeForIndex. An answer of 0 is ambiguous: it is the index of SDI 1
// and also the result for a type the device lacks, so callers cannot use it to detect a missing
// input.
int GetIndexForInputVideoType(int32_t deviceId, int type)
{
    if (HasNoInputs(deviceId) || type == kDpInputSdi1)
        return 0;
    // Starts at 1 because index 0 belongs to SDI 1, answered above.
    for (uint32_t index = 1; index < kVRDVideoInputIndexes; ++index)
    {
        VRDVideoInputType t = VRD_VIDEO_INPUT_NONE;
        // A refusal by the SDK ends the search; higher indexes are not tried.
        if (!GetVideoInputType(VRDDeviceID(deviceId), index, &t))
            return 0;
        if (int(t) == type && t != VRD_VIDEO_INPUT_SDI1)
            return int(index);
    }
    return 0;
}
