// A CEA-608 byte pair (bit 7 the odd-parity bit) carried by an ancillary
// packet; the generic form has no payload format of its own.
#pragma once

#include "captions/ZAVAncillaryData.h"

// Base for the packet classes that carry a byte pair. The pair is kept apart from the payload:
// parsing fills it from there and generating writes it back, so a changed pair does not reach the
// payload until GeneratePayloadData of a subclass runs.
class ZAVAncillaryData_Cea608 : public ZAVAncillaryData
{
public:
    ZAVAncillaryData_Cea608();
    ZAVAncillaryData_Cea608(const ZAVAncillaryData_Cea608& other);
    explicit ZAVAncillaryData_Cea608(const ZAVAncillaryData_Cea608* other);
    explicit ZAVAncillaryData_Cea608(const ZAVAncillaryData* other);
    ~ZAVAncillaryData_Cea608() override = default;

    using ZAVAncillaryData::operator=;
    void Clear() override;
    ZAVAncillaryData* Clone() const override;
    ZAVStatus ParsePayloadData() override;
    ZAVStatus GeneratePayloadData() override;

    virtual ZAVAncillaryData_Cea608& operator=(const ZAVAncillaryData_Cea608& other);
    virtual ZAVStatus SetCEA608Bytes(uint8_t byte1, uint8_t byte2);
    virtual ZAVStatus GetCEA608Bytes(uint8_t& outByte1, uint8_t& outByte2, bool& outValid) const;
    virtual ZAVStatus SetCEA608Characters(uint8_t character1, uint8_t character2);
    virtual ZAVStatus GetCEA608Characters(uint8_t& outChar1, uint8_t& outChar2, bool& outValid) const;
    virtual uint8_t AddOddParity(uint8_t byte) const;

    static ZAVAncDataType RecognizeThisAncillaryData(const ZAVAncillaryData* packet);

protected:
    // Stored with parity. 0x80 is the character 0 with its parity bit set, so a new or cleared
    // object holds a null pair.
    uint8_t char1 = 0x80;
    uint8_t char2 = 0x80;
};
