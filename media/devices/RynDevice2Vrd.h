// The device module through which the ingest program captures from and plays
// out to a board: one card object and one settings store per board, the
// board claim for the application, channel 0 programmed for capture or
// playout, and the card's frame ring kept running. Frames, audio, captions,
// time code and the RS-422 bytes move through Read and Write.
#pragma once

#include "captions/CVRDCaptionDecoder708.h"
#include "captions/CVRDCaptionTranslator608to708.h"
#include "captions/CaptionData.h"
#include "captions/VRDSharedRef.h"
#include "media/devices/DeviceSettings.h"
#include "media/devices/RynDevice.h"

#include <atomic>

class CVRDVidProc;
class RynDataAncillary;
class RynDataFrame;

class RynDevice2Vrd : public RynDevice {
public:
    RynDevice2Vrd();
    ~RynDevice2Vrd() override;

    int Query(RynData* data) override;
    int Set(RynData* data) override;
    int Close() override;
    int Read(RynData* data) override;
    int Write(RynData* data) override;
    using RynDevice::Open;
    int Open(uint8_t claim) override;
    int GetDefaultVideoFormat() override;
    int GetDefaultPixelFormat() override;
    bool IsProgressiveOff() override;
    bool CanDoVideoFormat(int index) override;
    bool CanDoPixelFormat(int id) override;
    bool IsClaimed() override;
    int SetMode(int32_t mode) override;
    int GetMode() override;
    int SetVideoFormat(int index) override;
    int GetVideoFormat() override;
    int SetPixelFormat(int id) override;
    int GetPixelFormat() override;
    int SetRateMultiplier(uint32_t multiplier) override;
    uint32_t GetRateMultiplier() override;
    int ConfigureChannel(uint8_t force) override;
    // Input measurement (RynDevice2VrdInput.cpp).
    int GetInputVideoFormat() override;
    int64_t GetClockMicroseconds() override;
    bool IsResponding() override;
    virtual int PrepareFrame(RynData* frame);
    virtual int TransferFrame(RynData* frame, bool toCard);
    virtual int QueryDeviceInfo(CVRDVidProc* card);

    // Ring circulation code of ring index 0-3 in either direction.
    static uint32_t SelectRingCode(uint32_t ringIndex, bool capture);

protected:
    bool HasCard() const { return m_card != nullptr; }
    void WaitForVertical();
    int WriteControl(RynData* control);
    int SerialReceive(RynData* buffer);
    int SerialTransmit(RynData* buffer);
    bool IsInterlacedOrSegmented(int frameworkIndex);
    void EnsureImageCount(RynDataFrame* frame);
    // The card video format (SDK number) of the signal at the selected
    // input: `card` itself when the signal is that format carried another
    // way; 0 with no signal, -1 without a card.
    int MeasureInput(int card);
    // Whether a capture frame's input differs from the one the channel was
    // configured with (a change of format, or a signal lost); adopts a
    // signal that arrives in the card's own format.
    bool InputChanged(int card);
    // In capture, the input measured when the channel was set up.
    void NoteConfiguredInput(bool capture);

    // Captions (RynDevice2VrdCaptions.cpp).
    bool EncodeLine21(RynDataAncillary* ancillary, uint8_t* buffer, uint32_t capacity, uint32_t* written);
    bool Encode708(int videoIndex, RynDataAncillary* ancillary, uint8_t* buffer, uint32_t capacity,
                   uint32_t* written);
    bool DecodeCapturedLine21(int videoIndex, const uint8_t* buffer, uint32_t count, RynDataAncillary* ancillary);
    bool DecodeCaptured708(const uint8_t* buffer, uint32_t count, RynDataAncillary* ancillary);
    bool Decode708To608(const uint8_t* packet, uint32_t size, CaptionData* out);
    bool Translate608To708(int videoIndex, const CaptionData& data, uint8_t* buffer, uint32_t* capacity);

    CVRDVidProc* m_card = nullptr;
    DeviceSettings* m_settings = nullptr;
    VRDSharedRef<CVRDCaptionDecoder708> m_decoder;
    VRDSharedRef<CVRDCaptionTranslator608to708> m_translator;
    uint32_t m_captionChannel = 0;
    uint8_t* m_anc1 = nullptr;
    uint8_t* m_anc2 = nullptr;
    int64_t m_lastFlags = 0;
    int32_t m_ringStart = 0;
    int32_t m_ringEnd = 0;
    int32_t m_ringCode = 0;
    // Noted by a device query on the caller's thread, read by the DMA
    // thread as it sizes each frame.
    std::atomic<uint32_t> m_vancMode{0};
    bool m_claimed = false;
    // The input (SDK format, 0 none) measured when the channel was last set
    // up for capture: a capture frame whose input differs is a change.
    // Written by the configuring thread, read by the transferring one.
    std::atomic<int> m_configuredInput{0};
};
