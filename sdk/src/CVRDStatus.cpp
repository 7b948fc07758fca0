// Status texts: each is the display name of what a query answers.
#include "sdk/src/CVRDStatus.h"

#include "sdk/src/VRDDeviceIDs.h"
#include "sdk/src/VRDVideoFormats.h"

CVRDStatus::CVRDStatus(uint32_t boardNumber, bool displayErrors, uint16_t boardType, const char* hostName)
    : CVRDCard(boardNumber, displayErrors, boardType, hostName)
{
}

// The text is derived from the device ID that the card reports at the time of the call.
void CVRDStatus::GetDeviceString(std::string& text)
{
    GetDeviceIDString(GetDeviceID(), text);
}

// Asks for the format of channel 0. The fallback text appears when the query itself fails; a query
// that succeeds is named by the format table, whatever format it gives.
void CVRDStatus::GetCurrentFormatString(std::string& text)
{
    VRDVideoFormat format = VRD_FORMAT_UNKNOWN;
    if (GetVideoFormat(format, 0))
        text = GetVideoFormatString(format);
    else
        text = "Unsupported format";
}

// These eight fix the source and go through the virtual GetInputFormatString(), so overriding that
// one method in a derived class changes all of them.
void CVRDStatus::GetInput1FormatString(std::string& text) { GetInputFormatString(VRD_INPUTSOURCE_SDI1, text); }
void CVRDStatus::GetInput2FormatString(std::string& text) { GetInputFormatString(VRD_INPUTSOURCE_SDI2, text); }
void CVRDStatus::GetInput3FormatString(std::string& text) { GetInputFormatString(VRD_INPUTSOURCE_SDI3, text); }
void CVRDStatus::GetInput4FormatString(std::string& text) { GetInputFormatString(VRD_INPUTSOURCE_SDI4, text); }
void CVRDStatus::GetInput5FormatString(std::string& text) { GetInputFormatString(VRD_INPUTSOURCE_SDI5, text); }
void CVRDStatus::GetInput6FormatString(std::string& text) { GetInputFormatString(VRD_INPUTSOURCE_SDI6, text); }
void CVRDStatus::GetInput7FormatString(std::string& text) { GetInputFormatString(VRD_INPUTSOURCE_SDI7, text); }
void CVRDStatus::GetInput8FormatString(std::string& text) { GetInputFormatString(VRD_INPUTSOURCE_SDI8, text); }

// Unlike the channel query, this one has no success flag to test: the returned format is turned
// into text directly, as for the analog input and the reference.
void CVRDStatus::GetHDMIInputFormatString(std::string& text)
{
    text = GetVideoFormatString(GetHDMIInputVideoFormat());
}

void CVRDStatus::GetAnalogInputFormatString(std::string& text)
{
    text = GetVideoFormatString(GetAnalogInputVideoFormat());
}

void CVRDStatus::GetReferenceFormatString(std::string& text)
{
    text = GetVideoFormatString(GetReferenceVideoFormat());
}

// Replaces the text with the name of the format detected at the given source.
void CVRDStatus::GetInputFormatString(VRDInputSource source, std::string& text)
{
    text = GetVideoFormatString(GetInputVideoFormatBySource(source, false));
}
