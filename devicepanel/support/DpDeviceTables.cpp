// Product names, supported devices, layout families and input numbering.
#include "devicepanel/support/DpDeviceTables.h"

#include "devicepanel/settings/DpDebugOutput.h"
#include "sdk/src/VRDDeviceIDs.h"

namespace
{
bool gOemOption = false;

struct NameRow
{
    int32_t id;
    const char* name;
};
const NameRow kNames[] = {
    {DEVICE_ID_RVI, "Tolvan Rvi"},         {DEVICE_ID_ONDRAEXPRESS, "OndraExpress"},
    {DEVICE_ID_TOLVAN3G, "Tolvan 3G"},     {DEVICE_ID_TOLVAN3GQUAD, "Tolvan 3G"},
    {DEVICE_ID_RVE_PLUS, "Tolvan Rve+"},   {DEVICE_ID_ONDRAXT, "OndraXT"},
    {DEVICE_ID_PLINQ, "Plinq"},            {DEVICE_ID_ONDRA4K, "Ondra4K"},
    {DEVICE_ID_ONDRA4KUFC, "Ondra4K"},     {DEVICE_ID_TOLVAN4, "Tolvan 4"},
    {DEVICE_ID_TOLVAN4UFC, "Tolvan 4"},    {DEVICE_ID_VELMAR88, "Velmar88"},
    {DEVICE_ID_VELMAR44, "Velmar44"},      {-1, "Zav Device"},
};

const int32_t kSupported[] = {DEVICE_ID_PLINQ,    DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_RVI,        DEVICE_ID_ONDRAEXPRESS,
                              DEVICE_ID_TOLVAN3G, DEVICE_ID_RVE_PLUS,     DEVICE_ID_ONDRAXT,    DEVICE_ID_TOLVAN4UFC,
                              DEVICE_ID_ONDRA4K,  DEVICE_ID_ONDRA4KUFC,   DEVICE_ID_TOLVAN4,    DEVICE_ID_VELMAR88,
                              DEVICE_ID_VELMAR44};

struct FamilyRow
{
    int32_t id;
    int family;
};
const FamilyRow kFamilies[] = {
    {DEVICE_ID_ONDRAEXPRESS, 0}, {DEVICE_ID_VELMAR22, 0},   {DEVICE_ID_RVE_PLUS, 0},   {DEVICE_ID_RVI, 1},
    {DEVICE_ID_TOLVAN3G, 2},     {DEVICE_ID_ONDRAXT, 2},    {DEVICE_ID_ONDRA4KUFC, 2}, {DEVICE_ID_TOLVAN4UFC, 2},
    {DEVICE_ID_VELMAR24, 3},     {DEVICE_ID_TOLVAN3GQUAD, 4}, {DEVICE_ID_ONDRA4K, 4},  {DEVICE_ID_TOLVAN4, 4},
    {DEVICE_ID_PLINQ, 6},        {DEVICE_ID_VELMAR88, 7},   {DEVICE_ID_VELMAR44, 7},
};

// Input numbering: devices of one row share the map of index -> type for
// indexes 1-7; index 0 and unlisted indexes are the first SDI input.
struct InputRow
{
    int32_t ids[4];
    int types[8]; // by index 0-7; 0 = the first SDI input
};
const InputRow kInputs[] = {
    {{DEVICE_ID_ONDRA4K, 0, 0, 0}, {0, 101, 102, 103, 300, 400, 500, 600}},
    {{DEVICE_ID_RVI, 0, 0, 0}, {0, 300, 200, 0, 0, 0, 0, 0}},
    {{DEVICE_ID_ONDRAEXPRESS, 0, 0, 0}, {0, 300, 0, 0, 0, 0, 0, 0}},
    {{DEVICE_ID_TOLVAN3G, DEVICE_ID_TOLVAN4UFC, 0, 0}, {0, 101, 0, 0, 0, 400, 0, 0}},
    {{DEVICE_ID_RVE_PLUS, 0, 0, 0}, {0, 200, 0, 0, 0, 0, 0, 0}},
    {{DEVICE_ID_ONDRAXT, DEVICE_ID_ONDRA4KUFC, 0, 0}, {0, 101, 300, 0, 0, 400, 0, 0}},
    {{DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_TOLVAN4, DEVICE_ID_VELMAR88, DEVICE_ID_VELMAR44},
     {0, 101, 102, 103, 0, 400, 500, 600}},
};

const InputRow* InputRowFor(int32_t deviceId)
{
    for (const InputRow& row : kInputs)
        for (int32_t id : row.ids)
            if (id != 0 && id == deviceId)
                return &row;
    return nullptr;
}

bool HasNoInputs(int32_t deviceId) { return deviceId == DEVICE_ID_PLINQ || deviceId == -1; }
} // namespace

QString DeviceIdNameFor(int32_t deviceId)
{
    for (const NameRow& row : kNames)
        if (row.id == deviceId)
            return QString::fromLatin1(row.name);
    return QString::fromStdString(DeviceIDToString(VRDDeviceID(deviceId), false));
}

void SetOemOption(bool oem) { gOemOption = oem; }

bool IsDeviceSupported(int32_t deviceId)
{
    for (int32_t id : kSupported)
        if (id == deviceId)
            return true;
    return gOemOption;
}

int DiagramLayoutForDevice(int32_t deviceId)
{
    for (const FamilyRow& row : kFamilies)
        if (row.id == deviceId)
            return row.family;
    return 5;
}

int getInputVideoTypeForIndex(int32_t deviceId, int index)
{
    if (HasNoInputs(deviceId))
        return 0;
    const InputRow* row = InputRowFor(deviceId);
    if (!row)
    {
        DpDebugOutput("getInputVideoTypeForIndex -- board type not handled\n");
        return 0;
    }
    const int type = index >= 1 && index <= 7 ? row->types[index] : 0;
    return type != 0 ? type : int(kDpInputSdi1);
}

int GetIndexForInputVideoType(int32_t deviceId, int type)
{
    if (HasNoInputs(deviceId))
        return 0;
    const InputRow* row = InputRowFor(deviceId);
    if (!row || type == kDpInputSdi1)
        return 0;
    for (int index = 1; index <= 7; ++index)
        if (row->types[index] == type)
            return index;
    return 0;
}
