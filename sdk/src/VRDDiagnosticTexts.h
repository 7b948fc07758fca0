// SDK values as text for diagnostics: each enumeration gives its enumerator's
// name or, with the short form, a display text. A value outside the
// enumeration gives an empty text unless a function says otherwise. No
// program logic depends on these texts; they go to logs and reports.
#ifndef VRDDIAGNOSTICTEXTS_H
#define VRDDIAGNOSTICTEXTS_H

#include <cstdint>
#include <string>

// Enumerations the card's messages carry as plain numbers.
enum VRDVideoProcessingMode : int32_t {
    VRD_VIDPROCMODE_MIX = 0,
    VRD_VIDPROCMODE_HWIPE = 1,
    VRD_VIDPROCMODE_VWIPE = 2,
    VRD_VIDPROCMODE_KEY = 3,
    VRD_VIDPROCMODE_INVALID = 4
};
enum VRDOutputDestination : int32_t {
    VRD_OUTPUTDEST_SDI1 = 0,
    VRD_OUTPUTDEST_ANALOG = 1,
    VRD_OUTPUTDEST_SDI2 = 2,
    VRD_OUTPUTDEST_HDMI = 3,
    VRD_OUTPUTDEST_DUALLINK1 = 4,
    VRD_OUTPUTDEST_HDMI_14 = 5,
    VRD_OUTPUTDEST_DUALLINK2 = 6,
    VRD_OUTPUTDEST_SDI3 = 7,   // SDI3 to SDI8: 7 to 12
    VRD_OUTPUTDEST_DUALLINK3 = 13  // SDI3 DL to SDI8 DL: 13 to 18
};
enum VRDRegisterWriteMode : int32_t {
    VRD_REGWRITE_SYNCTOFIELD = 0,
    VRD_REGWRITE_SYNCTOFRAME = 1,
    VRD_REGWRITE_IMMEDIATE = 2
};
// The second-generation standard continues VRDStandard's values 0-5.
enum VRDStandard2 : int32_t {
    VRD_STANDARD2_2K1080p = 6,
    VRD_STANDARD2_2K1080i = 7,
    VRD_STANDARD2_UHD = 8,
    VRD_STANDARD2_4K = 9,
    VRD_STANDARD2_UHDHFR = 10,
    VRD_STANDARD2_4KHFR = 11
};
// Time-code source: 0 default, 1-8 SDI1-SDI8, 9-16 their LTC, 17-18 LTC1-LTC2.
enum VRDTimecodeSource : int32_t {
    VRD_TCSOURCE_DEFAULT = 0,
    VRD_TCSOURCE_SDI1 = 1,
    VRD_TCSOURCE_SDI1_LTC = 9,
    VRD_TCSOURCE_LTC1 = 17,
    VRD_TCSOURCE_LTC2 = 18
};
enum VRDRingflowState : int32_t {
    VRD_RINGFLOW_STATE_DISABLED = 0,
    VRD_RINGFLOW_STATE_INITIALIZING = 1,
    VRD_RINGFLOW_STATE_STARTING = 2,
    VRD_RINGFLOW_STATE_PAUSED = 3,
    VRD_RINGFLOW_STATE_STOPPING = 4,
    VRD_RINGFLOW_STATE_RUNNING = 5,
    VRD_RINGFLOW_STATE_STARTING_AT_TIME = 6
};
// The scanner's device type of the system's cards.
constexpr int32_t VRD_DEVICETYPE_VRD = 1;

// With short form: a display text; without: the enumerator's name.
std::string VRDVideoProcessingModeString(int32_t value, bool shortForm);  // "??" outside
std::string VRDOutputDestinationString(int32_t value, bool shortForm);
std::string VRDReferenceSourceString(int32_t value, bool shortForm);
std::string VRDRegisterWriteModeString(int32_t value, bool shortForm);
std::string VRDStandardString(int32_t value, bool shortForm);   // values 0-5
std::string VRDStandard2String(int32_t value, bool shortForm);  // values 0-11
std::string VRDTimecodeSourceString(int32_t value, bool shortForm);
std::string VRDEveryFrameTaskModeString(int32_t value, bool shortForm);
std::string VRDWidgetString(int32_t value, bool shortForm);
std::string VRDRingflowStateString(int32_t value, bool shortForm);  // "<invalid>" above 6

// Enumerator names only.
std::string VRDDeviceIDName(int32_t value);          // "Unknown Board ID" outside
std::string VRDModelName(int32_t value);             // the model's long name
std::string VRDDeviceTypeName(int32_t value);        // "Unknown Device Type" outside
std::string VRDFrameGeometryName(int32_t value);
std::string VRDFrameRateName(int32_t value);
std::string VRDStandardName(int32_t value);          // "Unknown Standard" outside
std::string VRDVideoFormatName(int32_t value);       // two names joined by "  /  "
std::string VRDRegisterName(uint32_t number);        // empty for unnamed registers

#endif
