// Card class of texts for a status display: the model name and the display
// names of the formats that the channel, the inputs and the reference carry.
#ifndef CVRDSTATUS_H
#define CVRDSTATUS_H

#include <string>

#include "sdk/src/CVRDCard.h"

class CVRDStatus : public CVRDCard {
public:
    CVRDStatus(uint32_t boardNumber, bool displayErrors = false, uint16_t boardType = BOARDTYPE_VRD,
               const char* hostName = nullptr);

    virtual void GetDeviceString(std::string& text);
    virtual void GetCurrentFormatString(std::string& text);
    virtual void GetInput1FormatString(std::string& text);
    virtual void GetInput2FormatString(std::string& text);
    virtual void GetInput3FormatString(std::string& text);
    virtual void GetInput4FormatString(std::string& text);
    virtual void GetInput5FormatString(std::string& text);
    virtual void GetInput6FormatString(std::string& text);
    virtual void GetInput7FormatString(std::string& text);
    virtual void GetInput8FormatString(std::string& text);
    virtual void GetHDMIInputFormatString(std::string& text);
    virtual void GetAnalogInputFormatString(std::string& text);
    virtual void GetReferenceFormatString(std::string& text);
    virtual void GetInputFormatString(VRDInputSource source, std::string& text);
};

#endif
