// Per-input and per-output state codes of the device-state snapshot (what the
// diagram colours), and the field comparison that decides whether the
// diagram must be redrawn. Pure functions of a snapshot and the device's
// traits; every index is bounded by the snapshot's arrays.
#pragma once

#include "devicepanel/state/DeviceState.h"

// What the codes need of the device-info record.
struct DeviceStateTraits
{
    int deviceId = 0;
    int sdiInputs = 0;
    int videoOutputs = 0;
    bool videoPlusKey = false;
    bool stereoOutput = false;
    bool dualLinkRgb = false;
};

// Frame rate of a video format's rate family in hundredths (6000 for 60); 0
// when unknown.
int FrameRateOfFormat(int videoFormat);

// State code of SDI input n (0-3) and of output n (0-4); 0 ("not used") for an
// index outside the snapshot.
int DeviceInputState(const DeviceState& s, const DeviceStateTraits& t, int n);
int DeviceOutputState(const DeviceState& s, const DeviceStateTraits& t, int n);

// Whether a field that the diagram shows differs; inputFormat[4], the input
// and output states, the 3G flags of inputs 3-4, the reference source,
// sdiOutput5, channel1Register267Bit and rp188.dbb are not compared.
bool DeviceStateDiffers(const DeviceState& a, const DeviceState& b);
