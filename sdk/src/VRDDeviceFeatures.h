// What each board model can do.  The SDK never probes the hardware for its
// capabilities: every question is answered here from the model's row.  IDs
// that are not one of the twenty models answer false, 0 or none (unless a
// helper says otherwise).
#ifndef VRDDEVICEFEATURES_H
#define VRDDEVICEFEATURES_H

#include "sdk/include/VRDEnums.h"
#include "sdk/include/VRDWidgetID.h"

#include <cstdint>
#include <string>

// Set tests.
bool DeviceCanDo96kHzAudio(VRDDeviceID deviceID);
bool DeviceCanDoAudioDMA(VRDDeviceID deviceID);
bool DeviceCanDoCapture(VRDDeviceID deviceID);
bool DeviceCanDoMultiFormat(VRDDeviceID deviceID);
bool DeviceCanDoPlayback(VRDDeviceID deviceID);
bool DeviceCanDoQuadFormats(VRDDeviceID deviceID);
bool DeviceHasAnalogAudioInput(VRDDeviceID deviceID);
bool DeviceHasCSCRegisterBlock(VRDDeviceID deviceID);
bool DeviceHasColorSpaceMatrixSelect(VRDDeviceID deviceID);
bool DeviceHasFeatureA(VRDDeviceID deviceID);
bool DeviceHasFeatureB(VRDDeviceID deviceID);
bool DeviceHasFeatureC(VRDDeviceID deviceID);
bool DeviceHasFeatureD(VRDDeviceID deviceID);
bool DeviceHasFeatureE(VRDDeviceID deviceID);
bool DeviceHasFeatureF(VRDDeviceID deviceID);
bool DeviceHasFeatureFlag08(VRDDeviceID deviceID);
bool DeviceHasFeatureFlag100(VRDDeviceID deviceID);
bool DeviceHasFeatureFlag400(VRDDeviceID deviceID);
bool DeviceHasFeatureFlag80(VRDDeviceID deviceID);
bool DeviceHasFeatureG(VRDDeviceID deviceID);
bool DeviceHasFeatureH(VRDDeviceID deviceID);
bool DeviceHasFeatureI(VRDDeviceID deviceID);
bool DeviceHasFeatureJ(VRDDeviceID deviceID);
bool DeviceHasFeatureK(VRDDeviceID deviceID);
bool DeviceHasFeatureL(VRDDeviceID deviceID);
bool DeviceHasLUTSelect(VRDDeviceID deviceID);
bool DeviceIsOndra4KOrTolvan4(VRDDeviceID deviceID);

// Counts and values.
uint32_t GetAudioChannelCountA(VRDDeviceID deviceID);
uint32_t GetAudioChannelCountB(VRDDeviceID deviceID);
uint32_t GetAudioChannelCountC(VRDDeviceID deviceID);
uint32_t GetAudioChannelCountD(VRDDeviceID deviceID);
// Byte offset the audio DMA adds to an audio buffer address.
uint32_t GetAudioMemoryOffset(VRDDeviceID deviceID);
uint32_t GetConverterKind(VRDDeviceID deviceID);
uint32_t GetDeviceValueA(VRDDeviceID deviceID);
uint32_t GetDeviceValueB(VRDDeviceID deviceID);
uint32_t GetHDMIVersion(VRDDeviceID deviceID);
uint32_t GetLUTVersion(VRDDeviceID deviceID);
uint32_t GetMaxAudioChannels(VRDDeviceID deviceID);
uint32_t GetMaxRegisterNumber(VRDDeviceID deviceID);
uint32_t GetNumAnalogVideoInputs(VRDDeviceID deviceID);
uint32_t GetNumAnalogVideoOutputs(VRDDeviceID deviceID);
uint32_t GetNumAudioSystems(VRDDeviceID deviceID);
uint32_t GetNumCSCs(VRDDeviceID deviceID);
uint32_t GetNumEmbeddedAudioInputChannels(VRDDeviceID deviceID);
uint32_t GetNumFrameBufferUnits(VRDDeviceID deviceID);
uint32_t GetNumFrameStores(VRDDeviceID deviceID);
uint32_t GetNumHDMIAudioInputChannels(VRDDeviceID deviceID);
uint32_t GetNumHDMIAudioOutputChannels(VRDDeviceID deviceID);
uint32_t GetNumHDMIVideoInputs(VRDDeviceID deviceID);
uint32_t GetNumHDMIVideoOutputs(VRDDeviceID deviceID);
uint32_t GetNumLUTs(VRDDeviceID deviceID);
uint32_t GetNumMixers(VRDDeviceID deviceID);
uint32_t GetNumSerialPorts(VRDDeviceID deviceID);
uint32_t GetNumUpDownConverters(VRDDeviceID deviceID);
uint32_t GetNumVideoInputs(VRDDeviceID deviceID);
uint32_t GetNumVideoOutputs(VRDDeviceID deviceID);

// Index tests (0-based index): true when the index is below the model's count.
bool DeviceHas3GInputStatus(VRDDeviceID deviceID, uint32_t input);
bool DeviceHasAudioSystem(VRDDeviceID deviceID, uint32_t audioSystem);  // index 0: always
bool DeviceHasIndexedFeatureA(VRDDeviceID deviceID, uint32_t index);
bool DeviceHasIndexedFeatureB(VRDDeviceID deviceID, uint32_t index);
bool DeviceHasSerialPort(VRDDeviceID deviceID, uint32_t port);

// Tables of what a model offers.
bool DeviceCanDoFrameBufferFormat(VRDDeviceID deviceID, VRDFrameBufferFormat format);
bool DeviceCanDoVideoFormat(VRDDeviceID deviceID, VRDVideoFormat format);
bool DeviceCanDoWidget(VRDDeviceID deviceID, VRDWidgetID widget);
// Short widget name ("FB1", "CSC1", ...); "???" for 98 and unknown values.
std::string WidgetIDToString(VRDWidgetID widget);

// Numbered device functions (0-97).  The ones the programs ask about:
enum VRDDeviceFunction : int32_t {
    VRD_FUNCTION_FORMAT_CONVERTER = 36,  // a hardware format converter (a secondary format)
    VRD_FUNCTION_QUADRANT_OUTPUT5 = 59,  // a fifth output that shows a quadrant of a quad format
    VRD_FUNCTION_SDI_OUTPUT5 = 60,       // the "SDI Output 5" setting
    VRD_FUNCTION_LUT_BANKS_8_9 = 62,     // with 60: the user LUT's banks 8 and 9
    VRD_FUNCTION_4K_QUARTER_OUTPUT = 64  // 4K quarter and 4K half-rate output selections
};
// True when the model has the numbered function; derived from the model's
// counts, so a function number nobody asks about (or an unknown model) is false.
bool DeviceCanDoFunction(VRDDeviceID deviceID, int function);

// Frame memory, counted in units of 8 MiB.
uint32_t GetFrameBufferUnitSize(VRDDeviceID deviceID);
// Bytes reserved per frame of a geometry and format.
uint32_t GetFrameBufferSize(VRDDeviceID deviceID, VRDFrameGeometry geometry,
                            VRDFrameBufferFormat format);
// Frames that fit in the model's memory below its audio area; the remainder
// of the division (in units) goes to *remainder when given.
uint32_t GetNumFrameBuffers(VRDDeviceID deviceID, VRDFrameGeometry geometry,
                            VRDFrameBufferFormat format, uint32_t* remainder = nullptr);
// GetNumFrameBuffers minus 2 (negative for unknown models).
int32_t GetUsableFrameCount(VRDDeviceID deviceID, VRDFrameGeometry geometry,
                            VRDFrameBufferFormat format);

#endif
