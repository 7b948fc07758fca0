// Flat snapshot of the current device's settings and signal state, rebuilt on
// every status tick and read by every pane and the diagram. Plain data: it is
// zero-filled before each rebuild and compared field by field afterwards.
#pragma once

#include <cstdint>

// Holds one reading of the device as plain values, so that two readings can be compared and copied
// whole. The reader clears it with memset, which rules out members with constructors or owned
// memory. State codes are derived from the other fields after the comparison, and a new field
// affects that comparison only once DeviceStateDiffers lists it.
struct DeviceState
{
    static constexpr int kInputFormats = 5;
    static constexpr int kInputStates = 4;
    static constexpr int kOutputStates = 5;

    // Both words are stored byte-swapped, and only when both registers could be read; otherwise
    // valid stays false and the links 0.
    struct Vpid
    {
        bool valid;
        int linkA;
        int linkB;
    };
    // low and high stay 0 unless LTC input is present.
    struct Rp188
    {
        int dbb;
        int low;
        int high;
    };

    bool deviceReady;
    int channel1Mode;
    int videoFormat;
    int secondaryVideoFormat;
    int videoFormatCopy;
    int frameBuffer1Format;
    int frameBuffer2Format;
    int channel1ControlBit11;
    int ownerSignature;
    int everyFrameTaskMode;
    int register10377;
    // SDI inputs fill the first slots, then HDMI, then analog: with two SDI inputs HDMI is slot 2.
    // Inputs beyond five are not recorded.
    int inputFormat[kInputFormats];
    int inputState[kInputStates];
    bool inputIs3G[4];
    bool inputIs3Gb[4];
    int videoInput;
    int referenceSource;
    int displayReferenceSelect;
    int referenceVideoFormat;
    int hdmiOutputSelect;
    int analogOutput;
    // Holds four outputs only; the fifth has its own field, so index 4 must never be used here.
    int sdiOutput[4];
    int sdiOutput5;
    int outputState[kOutputStates];
    int dualStreamTransport;
    int fourKOutputTransport;
    int register10166;
    int analogOutputType;
    int analogOutBlackLevel;
    int analogAudioLevel;
    int gammaMode;
    int userLutLoaded;
    int isoConvertMode;
    bool isoConvertEnable;
    bool timelapseEnable;
    int timelapseCaptureValue;
    int timelapseCaptureUnits;
    int timelapseIntervalValue;
    int timelapseIntervalUnits;
    int sdiInput1FormatSelect;
    int sdiInput2FormatSelect;
    int sdiInput1RgbRange;
    int sdiInput2RgbRange;
    int sdiInput1Stereo3DMode;
    int sdiInput2Stereo3DMode;
    Vpid inputVpid[4];
    int analogInputType;
    int sdiOutput1RgbRange;
    int sdiOutput2RgbRange;
    int sdiOutput1Stereo3DMode;
    int sdiOutput2Stereo3DMode;
    int frameBuffer1Stereo3DMode;
    int frameBuffer1RgbRange;
    int rgb10Range;
    bool channel1Register267Bit;
    int hdmiInputRange;
    int hdmiInputChannels;
    int hdmiInputChannelCount;
    int hdmiInputColorSpace;
    int hdmiInputIsDvi;
    int hdmiInputIsRgb;
    int hdmiInputIs10Bit;
    int hdmiOutputRange;
    int hdmiOutputProtocol;
    int hdmiAudioChannels;
    int hdmiOutputAudioInfo;
    int hdmiOutputIsDvi;
    int hdmiOutputColorSpaceModeCtrl;
    int register10167;
    int hdmiOutStereoSelect;
    bool hdmiOutput3D;
    // 8 when the device has no HDMI output.
    int hdmiOutput3DMode;
    int timecodeBurnInMode;
    int dskMode;
    int defaultVideoOutputMode;
    int activeVideoOutFilter;
    bool followInputFormatMode;
    bool vancMode;
    bool vancGeometry;
    bool ltcOnReferenceInput;
    bool ltcInputPresent;
    Rp188 rp188;
};
