/*
 * Translates between board models and firmware design names in both directions. Model to name is a
 * linear search of a constant table; name to model goes through a global map that a static object
 * fills during program start by running that search for each supported ID, then adding aliases.
 * Static initialisers in other source files have no guaranteed order against this one, so they
 * must not rely on the map being filled.
 */
#include "sdk/src/CDesignNameToDeviceIDMapMaker.h"

#include "sdk/src/VRDDeviceIDs.h"

namespace {

struct DesignNameRow {
    VRDDeviceID id;
    const char* designName;
};

const DesignNameRow kDesignNames[] = {
    {DEVICE_ID_VELMAR1, "velmar1pcie"},
    {DEVICE_ID_RVI, "top_lomar"},
    {DEVICE_ID_ONDRAEXPRESS, "tessin_00_pcie"},
    {DEVICE_ID_VELMAR22, "top_v22"},
    {DEVICE_ID_TOLVAN3G, "T3G_top"},
    {DEVICE_ID_VELMAR3G, "velmar1_3Gpcie"},
    {DEVICE_ID_TOLVAN3GQUAD, "T3G_quad"},
    {DEVICE_ID_RVE_PLUS, "rve_12_pcie"},
    {DEVICE_ID_ONDRAXT, "top_ONDRA_TX"},
    {DEVICE_ID_VELMAR24, "velmar24_quad"},
    {DEVICE_ID_PLINQ, "plinq_top"},
    {DEVICE_ID_ONDRA4K, "ONDRA_XT_4K"},
    {DEVICE_ID_ONDRA4KUFC, "ONDRA_XT_4K_UFC"},
    {DEVICE_ID_TOLVAN4, "tolvan_4_quad"},
    {DEVICE_ID_TOLVAN4UFC, "tolvan_4_ufc"},
    {DEVICE_ID_VELMAR88, "velmar_88"},
    {DEVICE_ID_VELMAR44, "velmar_44"},
};

}  // namespace

// Defined before the maker so that the map exists when the maker fills it.
VRDDesignNameToDeviceIDMap DesignNameToDeviceIDMap;

static CDesignNameToDeviceIDMapMaker sDesignNameToDeviceIDMapMaker;

CDesignNameToDeviceIDMapMaker::CDesignNameToDeviceIDMapMaker()
{
    // A supported ID needs a row in kDesignNames, because one without a row would be filed under
    // the empty name.
    for (VRDDeviceID id : GetSupportedDeviceIDs())
        DesignNameToDeviceIDMap[GetDesignNameForDeviceID(id)] = id;
    // Point-to-point variants of the 3G designs.
    DesignNameToDeviceIDMap["T3G_quad_p2p"] = DEVICE_ID_TOLVAN3GQUAD;
    DesignNameToDeviceIDMap["T3G_p2p"] = DEVICE_ID_TOLVAN3G;
}

CDesignNameToDeviceIDMapMaker::~CDesignNameToDeviceIDMapMaker()
{
    // Statics are destroyed in reverse order, so the map still exists here.
    DesignNameToDeviceIDMap.clear();
}

std::string GetDesignNameForDeviceID(VRDDeviceID deviceID)
{
    for (const DesignNameRow& row : kDesignNames) {
        if (row.id == deviceID)
            return row.designName;
    }
    return std::string();
}
