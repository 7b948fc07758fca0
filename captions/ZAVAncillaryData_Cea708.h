// A CEA-708 caption distribution packet in a SMPTE 334 packet (DID 0x61,
// SDID 0x01).  The CDP bytes stay in the payload; reading them is the 708
// decoder's business.
#pragma once

#include "captions/ZAVAncillaryData.h"

class ZAVAncillaryData_Cea708 : public ZAVAncillaryData
{
public:
    ZAVAncillaryData_Cea708();
    ZAVAncillaryData_Cea708(const ZAVAncillaryData_Cea708& other);
    explicit ZAVAncillaryData_Cea708(const ZAVAncillaryData_Cea708* other);
    explicit ZAVAncillaryData_Cea708(const ZAVAncillaryData* other);
    ~ZAVAncillaryData_Cea708() override = default;

    using ZAVAncillaryData::operator=;
    void Clear() override;
    ZAVAncillaryData* Clone() const override;
    ZAVStatus ParsePayloadData() override;
    ZAVStatus GeneratePayloadData() override;

    virtual ZAVAncillaryData_Cea708& operator=(const ZAVAncillaryData_Cea708& other);

    static ZAVAncDataType RecognizeThisAncillaryData(const ZAVAncillaryData* packet);
};
