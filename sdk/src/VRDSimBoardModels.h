// Board models of the simulated boards, from the SDK's device tables: a model
// word of the board configuration (a short or long model name, or a device ID
// such as 0x10518400) becomes the board's facts (channels, memory, flash,
// power-on registers). Installed once per process before the first board is
// opened; the default model is the one that offers the most of what the
// programs use: several SDI channels, HDMI, analog, reference, LTC, RS-422.
#ifndef VRDSIMBOARDMODELS_H
#define VRDSIMBOARDMODELS_H

#include <string>

#include "sdk/include/VRDEnums.h"
#include "simboard/ZAVSimBoardModel.h"

constexpr VRDDeviceID kVRDDefaultSimBoardModel = DEVICE_ID_TOLVAN4;

// Installs the resolver and frame-size hook of the simulated boards (once).
void VRDInstallSimBoardModels();
// The facts of a model word; false with a message for an unknown one.
bool VRDSimBoardModelFor(const std::string& word, ZAVSimBoardModel* model, std::string* error);
// The facts of a device ID.
bool VRDSimBoardModelForID(VRDDeviceID deviceID, ZAVSimBoardModel* model);

#endif
