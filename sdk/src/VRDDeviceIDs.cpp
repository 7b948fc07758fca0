// Model name table and the supported-model list.
#include "sdk/src/VRDDeviceIDs.h"

namespace {

// One model's names. DeviceIDToString picks between the two texts, so a row needs both.
struct DeviceNameRow {
    VRDDeviceID id;
    const char* longName;
    const char* shortName;
};

// The three BOARD_ID_ rows have names here but are absent from kSupportedDeviceIDs, so a model can
// have a name without being supported. The DEVICE_ID_NOTFOUND row gives that ID its own text
// instead of the one for unlisted IDs.
const DeviceNameRow kDeviceNames[] = {
    {BOARD_ID_TOLVAN3, "TOLVAN 3", "Tolvan3"},
    {DEVICE_ID_VELMAR1, "Velmar 1", "Velmar"},
    {DEVICE_ID_RVI, "TOLVAN Rvi", "TolvanRvi"},
    {BOARD_ID_RVI_DVI, "TOLVAN Rvi DVI", "TolvanRviDVI"},
    {BOARD_ID_RVI_T, "TOLVAN Rvi T", "TolvanRviT"},
    {DEVICE_ID_ONDRAEXPRESS, "TOLVAN OndraExpress", "OndraExpress"},
    {DEVICE_ID_VELMAR22, "Velmar 22", "Velmar22"},
    {DEVICE_ID_TOLVAN3G, "TOLVAN 3G", "Tolvan3G"},
    {DEVICE_ID_VELMAR3G, "Velmar 3G", "Velmar3G"},
    {DEVICE_ID_TOLVAN3GQUAD, "TOLVAN 3G QUAD", "Tolvan3GQuad"},
    {DEVICE_ID_RVE_PLUS, "TOLVAN Rve+", "TolvanRve+"},
    {DEVICE_ID_ONDRAXT, "OndraXT", "OndraXT"},
    {DEVICE_ID_VELMAR24, "Velmar 24", "Velmar24"},
    {DEVICE_ID_PLINQ, "Plinq", "Plinq"},
    {DEVICE_ID_ONDRA4K, "Ondra4K", "Ondra4K"},
    {DEVICE_ID_ONDRA4KUFC, "Ondra4K UFC", "Ondra4KUfc"},
    {DEVICE_ID_TOLVAN4, "TOLVAN 4", "Tolvan4"},
    {DEVICE_ID_TOLVAN4UFC, "TOLVAN 4 UFC", "Tolvan4Ufc"},
    {DEVICE_ID_VELMAR88, "Velmar 88", "Velmar88"},
    {DEVICE_ID_VELMAR44, "Velmar 44", "Velmar44"},
    {DEVICE_ID_NOTFOUND, "DEVICE NOT FOUND", "(Not Found)"},
};

// Stored list of supported models; -1 ends it and is not one of them.
const VRDDeviceID kSupportedDeviceIDs[] = {
    DEVICE_ID_VELMAR1, DEVICE_ID_RVI, DEVICE_ID_ONDRAEXPRESS, DEVICE_ID_VELMAR22,
    DEVICE_ID_TOLVAN3G, DEVICE_ID_VELMAR3G, DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_RVE_PLUS,
    DEVICE_ID_ONDRAXT, DEVICE_ID_VELMAR24, DEVICE_ID_PLINQ, DEVICE_ID_ONDRA4K,
    DEVICE_ID_ONDRA4KUFC, DEVICE_ID_TOLVAN4, DEVICE_ID_TOLVAN4UFC, DEVICE_ID_VELMAR88,
    DEVICE_ID_VELMAR44, DEVICE_ID_NOTFOUND,
};

}  // namespace

// Scans the table from the top and returns the first row whose ID matches, so a second row with
// the same ID would never be reached. The result is a fresh string, not a pointer into the table.
std::string DeviceIDToString(VRDDeviceID deviceID, bool longForm)
{
    for (const DeviceNameRow& row : kDeviceNames) {
        if (row.id == deviceID)
            return longForm ? row.longName : row.shortName;
    }
    return longForm ? "Unknown" : "???";
}

void GetDeviceIDString(VRDDeviceID deviceID, std::string& text)
{
    text = DeviceIDToString(deviceID, false);
}

// The set sorts the IDs and drops repeats, so the order of the stored list has no effect on the
// result.
VRDDeviceIDSet GetSupportedDeviceIDs()
{
    VRDDeviceIDSet ids;
    // DEVICE_ID_NOTFOUND is the loop's only stop. Without it as the last entry the pointer would
    // run past the array, and a model placed after it would be left out.
    for (const VRDDeviceID* p = kSupportedDeviceIDs; *p != DEVICE_ID_NOTFOUND; ++p)
        ids.insert(*p);
    return ids;
}
