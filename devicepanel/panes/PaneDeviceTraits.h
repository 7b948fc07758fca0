// What the format, output, input, time-code and LUT panes need to know about
// a device model beyond the counts in its device record: one row per model,
// so that every pane asks the same table, and the format families the panes
// test by value.
#pragma once

#include <cstdint>

struct VRDDeviceInfo;

struct PaneDeviceTraits
{
    int deviceId = 0;
    int sdiInputs = 0;
    int videoOutputs = 0;
    int analogVideoInputs = 0;
    int analogVideoOutputs = 0;
    int hdmiVideoInputs = 0;
    bool hdmiOutput = false;
    bool downConverter = false;
    bool upConverter = false;
    bool isoConversion = false;
    bool dualLink = false;
    bool fourK = false;
    bool rgbOutput = false;
    bool rgbInput = false;
    bool sdi3G = false;
    bool sdiStereo = false;
    bool stereoInput = false;
    bool ltcPort = false;
    bool ltcOnReference = false;
    bool hdmiStereo = false;
    bool smpte425 = false;
    bool sixteenChannelHdmiAudio = false;
    int analogAudioInputs = 0;
    int aesAudioInputs = 0;
    int embeddedAudioInputs = 0;
    int hdmiAudioInputs = 0;
};

// The traits of the device a record describes (counts from the record,
// capabilities by model).
PaneDeviceTraits PaneDeviceTraitsFor(const VRDDeviceInfo* info);

// Format families tested by value.
bool IsPaneFormatA(int format);
bool IsPaneFormatB(int format);
bool IsPaneFormat2K(int format);
bool IsPaneQuadFormat(int format);
