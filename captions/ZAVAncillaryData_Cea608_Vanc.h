// A CEA-608 byte pair in a SMPTE 334-1 packet (DID 0x61, SDID 0x02) in the
// vertical blanking of a digital signal: field bit, line offset and the pair.
#pragma once

#include "captions/ZAVAncillaryData_Cea608.h"

class ZAVAncillaryData_Cea608_Vanc : public ZAVAncillaryData_Cea608
{
public:
    ZAVAncillaryData_Cea608_Vanc();
    ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData_Cea608_Vanc& other);
    explicit ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData_Cea608_Vanc* other);
    explicit ZAVAncillaryData_Cea608_Vanc(const ZAVAncillaryData* other);
    ~ZAVAncillaryData_Cea608_Vanc() override = default;

    using ZAVAncillaryData_Cea608::operator=;
    void Clear() override;
    ZAVAncillaryData* Clone() const override;
    ZAVStatus ParsePayloadData() override;
    ZAVStatus GeneratePayloadData() override;

    virtual ZAVAncillaryData_Cea608_Vanc& operator=(const ZAVAncillaryData_Cea608_Vanc& other);
    virtual ZAVStatus SetFieldAndLine(uint8_t field, uint8_t offset);
    virtual ZAVStatus GetFieldAndLine(uint8_t& outFieldBit, uint8_t& outLineOffset) const;

    static ZAVAncDataType RecognizeThisAncillaryData(const ZAVAncillaryData* packet);

private:
    void SetIdentity();

    uint8_t fieldBit = 0;
    uint8_t lineOffset = 12;
};
