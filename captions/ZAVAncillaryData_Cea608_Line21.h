// A CEA-608 byte pair as the analog line-21 waveform: 720 8-bit luma
// samples of one picture line (clock run-in, start bits, 16 data bits).
#pragma once

#include "captions/ZAVAncillaryData_Cea608.h"

class ZAVAncillaryData_Cea608_Line21 : public ZAVAncillaryData_Cea608
{
public:
    static const uint32_t kLineSamples = 720;

    ZAVAncillaryData_Cea608_Line21();
    ZAVAncillaryData_Cea608_Line21(const ZAVAncillaryData_Cea608_Line21& other);
    explicit ZAVAncillaryData_Cea608_Line21(const ZAVAncillaryData_Cea608_Line21* other);
    explicit ZAVAncillaryData_Cea608_Line21(const ZAVAncillaryData* other);
    ~ZAVAncillaryData_Cea608_Line21() override = default;

    using ZAVAncillaryData_Cea608::operator=;
    void Clear() override;
    ZAVAncillaryData* Clone() const override;
    ZAVStatus ParsePayloadData() override;
    ZAVStatus GeneratePayloadData() override;

    virtual ZAVAncillaryData_Cea608_Line21& operator=(const ZAVAncillaryData_Cea608_Line21& other);
    virtual ZAVStatus AllocEncodeBuffer();

    // Decodes a line of samples; -2 without 720 samples; both bytes 0xFF
    // when no run-in is found.
    static ZAVStatus DecodeLine21(const uint8_t* samples, uint32_t count, uint8_t& outByte1, uint8_t& outByte2,
                                  bool& outFound);
    static ZAVAncDataType RecognizeThisAncillaryData(const ZAVAncillaryData* packet);

private:
    void SetIdentity();

    bool encodeBufferReady = false;
    uint32_t dataStartOffset = 0;
};
