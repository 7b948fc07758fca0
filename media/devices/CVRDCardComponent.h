// The application's card class for one streaming channel of the older device
// module: a card object with its own frame-ring set-up, VANC switch, caption
// objects and ancillary buffers. It subscribes the channel-0 output vertical
// interrupt for its whole life so that its waits can pace the module.
#pragma once

#include "captions/CVRDCaptionDecoder708.h"
#include "captions/CVRDCaptionTranslator608to708.h"
#include "captions/VRDSharedRef.h"
#include "sdk/src/CVRDCard.h"

class RynData;

class CVRDCardComponent : public CVRDCard {
public:
    explicit CVRDCardComponent(uint32_t board);
    ~CVRDCardComponent() override;

    bool WaitForVerticalInterrupt() override;

    // Framework pixel format of the record (key 6, or the reduced-raster
    // format of key 19, or the card's own, written back) as a card format.
    int ResolvePixelFormat(RynData* device);
    // Framework video format of the record (key 7, or the card's own split
    // into format and level kind, written back to keys 7 and 16) as a card
    // format moved within its pair by key 16.
    int ResolveVideoFormat(RynData* device);
    bool Configure(int64_t flags, bool secondChannel, int videoFormat, int pixelFormat, uint32_t input,
                   uint32_t depth);
    bool SendCommand15();

    uint32_t Channel() const { return m_channel; }
    uint32_t RingCode() const { return m_ringCode; }
    uint32_t RingStart() const { return m_ringStart; }
    uint32_t RingEnd() const { return m_ringEnd; }
    uint32_t VancMode() const { return m_vancMode; }
    uint8_t* Field1() { return m_field1; }
    uint8_t* Field2() { return m_field2; }
    uint8_t* Scratch() { return m_scratch; }
    VRDSharedRef<CVRDCaptionDecoder708>& Decoder() { return m_decoder; }
    VRDSharedRef<CVRDCaptionTranslator608to708>& Translator() { return m_translator; }

private:
    uint32_t m_ringStart = 0;
    uint32_t m_ringEnd = 0;
    uint32_t m_vancRegister = 1;
    uint32_t m_channel = 0;
    uint32_t m_ringCode = 0;
    uint32_t m_input = 0;
    uint32_t m_vancMode = 0;
    VRDSharedRef<CVRDCaptionDecoder708> m_decoder;
    VRDSharedRef<CVRDCaptionTranslator608to708> m_translator;
    uint8_t* m_field1 = nullptr;
    uint8_t* m_field2 = nullptr;
    uint8_t* m_scratch = nullptr;
};
