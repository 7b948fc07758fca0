// The numbering of a board's video inputs as the driver's "Video Input"
// setting (virtual register kVRegVideoInput) counts them: the connector each index
// selects, and the reference source that locks the outputs to that input.
#pragma once

#include "sdk/include/VRDEnums.h"

#include <cstdint>

enum VRDVideoInputType : int32_t {
    VRD_VIDEO_INPUT_NONE = 0,
    VRD_VIDEO_INPUT_SDI1 = 100,
    VRD_VIDEO_INPUT_SDI2 = 101,
    VRD_VIDEO_INPUT_SDI3 = 102,
    VRD_VIDEO_INPUT_SDI4 = 103,
    VRD_VIDEO_INPUT_ANALOG = 200,
    VRD_VIDEO_INPUT_HDMI = 300,
    VRD_VIDEO_INPUT_COMBINED5 = 400,  // the SDI inputs bundled (dual or quad link)
    VRD_VIDEO_INPUT_COMBINED6 = 500,
    VRD_VIDEO_INPUT_COMBINED7 = 600,
};

constexpr uint32_t kVRDVideoInputIndexes = 8;

// The connector of input `index`: index 0, and indexes the board does not
// number, are its first SDI input. False (type SDI 1) for a board without a
// numbering of its own.
bool GetVideoInputType(VRDDeviceID deviceID, uint32_t index, VRDVideoInputType* type);

// The reference source of input `index`: its own SDI input, the HDMI or the
// analog input; a bundle of SDI inputs locks to input 1.
VRDReferenceSource VideoInputReferenceSource(VRDDeviceID deviceID, uint32_t index);
