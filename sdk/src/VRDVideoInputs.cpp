// Connectors of the video input indexes, by board, and their reference sources.
#include "sdk/src/VRDVideoInputs.h"

namespace {

// Boards of one row share the connector of each input index 1-7; index 0
// (and 0 in a row) is the first SDI input.
struct InputRow {
    // Unfilled places hold kNone, so one row can serve from one to four boards.
    VRDDeviceID ids[4];
    // Holds VRDVideoInputType numbers as plain integers, with 0 read as "no entry".
    int32_t types[kVRDVideoInputIndexes];
};
constexpr VRDDeviceID kNone = static_cast<VRDDeviceID>(0);
const InputRow kInputs[] = {
    {{DEVICE_ID_ONDRA4K, kNone, kNone, kNone}, {0, 101, 102, 103, 300, 400, 500, 600}},
    {{DEVICE_ID_RVI, kNone, kNone, kNone}, {0, 300, 200, 0, 0, 0, 0, 0}},
    {{DEVICE_ID_ONDRAEXPRESS, kNone, kNone, kNone}, {0, 300, 0, 0, 0, 0, 0, 0}},
    {{DEVICE_ID_TOLVAN3G, DEVICE_ID_TOLVAN4UFC, kNone, kNone}, {0, 101, 0, 0, 0, 400, 0, 0}},
    {{DEVICE_ID_RVE_PLUS, kNone, kNone, kNone}, {0, 200, 0, 0, 0, 0, 0, 0}},
    {{DEVICE_ID_ONDRAXT, DEVICE_ID_ONDRA4KUFC, kNone, kNone}, {0, 101, 300, 0, 0, 400, 0, 0}},
    {{DEVICE_ID_TOLVAN3GQUAD, DEVICE_ID_TOLVAN4, DEVICE_ID_VELMAR88, DEVICE_ID_VELMAR44},
     {0, 101, 102, 103, 0, 400, 500, 600}},
};

const InputRow* RowFor(VRDDeviceID deviceID) {
    // The kNone test matters: without it a device ID of 0 would match the padding of the first
    // row.
    for (const InputRow& row : kInputs)
        for (VRDDeviceID id : row.ids)
            if (id != kNone && id == deviceID) return &row;
    return nullptr;
}

}  // namespace

bool GetVideoInputType(VRDDeviceID deviceID, uint32_t index, VRDVideoInputType* type) {
    const InputRow* row = RowFor(deviceID);
    // The range check comes before the array access, so index 8 and above never reads past the
    // row. DEVICE_ID_ONDRA4K with index 4 gives 300 (HDMI); DEVICE_ID_RVI with index 3 gives 0,
    // which becomes SDI 1 below.
    int32_t t = row && index >= 1 && index < kVRDVideoInputIndexes ? row->types[index] : 0;
    // Written even when the result is false, so callers that ignore the result still get a usable
    // connector.
    if (type) *type = static_cast<VRDVideoInputType>(t != 0 ? t : VRD_VIDEO_INPUT_SDI1);
    return row != nullptr;
}

VRDReferenceSource VideoInputReferenceSource(VRDDeviceID deviceID, uint32_t index) {
    VRDVideoInputType type = VRD_VIDEO_INPUT_SDI1;
    // The result can be dropped because an unlisted board yields SDI 1, hence input 1.
    GetVideoInputType(deviceID, index, &type);
    switch (type) {
        case VRD_VIDEO_INPUT_SDI2: return VRD_REFERENCE_INPUT2;
        case VRD_VIDEO_INPUT_SDI3: return VRD_REFERENCE_INPUT3;
        case VRD_VIDEO_INPUT_SDI4: return VRD_REFERENCE_INPUT4;
        case VRD_VIDEO_INPUT_ANALOG: return VRD_REFERENCE_ANALOG_INPUT;
        case VRD_VIDEO_INPUT_HDMI: return VRD_REFERENCE_HDMI_INPUT;
        // SDI 1 and the bundles 400, 500 and 600 end here.
        default: return VRD_REFERENCE_INPUT1;
    }
}
