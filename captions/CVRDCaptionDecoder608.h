// CEA-608 decoder: turns one CaptionData per video frame into the caption
// screens of all nine 608 data channels (eight channel decoders and the XDS
// decoder), routes each field's byte pairs to the channel they belong to,
// drops repeated control codes, and shows one display channel: its cells,
// change notifications, text dumps, and captions burnt into a frame.
#pragma once

#include "captions/CVRDCaptionDecodeChannel608.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CVRDXDSDecodeChannel608.h"
#include "captions/CaptionData.h"
#include "captions/Line21Attributes.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>
#include <string>
#include <vector>

class CVRDCaptionDecoder608 : public CVRDCaptionLogConfig
{
public:
    static bool Create(VRDSharedRef<CVRDCaptionDecoder608>& outRef);
    // Reads the two line-21 rows of a standard-definition frame buffer.
    static CaptionData DecodeCaptionDataFromFrame(const uint8_t* frameBuffer, uint32_t frameBufferFormat,
                                                  uint32_t videoFormat, uint32_t frameGeometry);

    CVRDCaptionDecoder608();
    ~CVRDCaptionDecoder608() override;

    void SetLogMask(uint64_t mask) override;
    void SetLogStream(std::ostream* stream) override;

    virtual void Reset();
    virtual bool SetDisplayChannel(uint32_t channel);
    virtual Line21Channel GetDisplayChannel() const;
    virtual void AdvanceFrame();
    virtual bool ProcessNew608FrameData(const CaptionData& data);
    virtual uint16_t GetOnScreenCharacter(uint16_t row, uint16_t column, Line21Attributes& outAttributes) const;
    virtual std::string GetOnScreenCharacterUtf8(uint16_t row, uint16_t column) const;
    virtual std::string GetOnScreenCharacterUtf8(uint16_t row, uint16_t column,
                                                 Line21Attributes& outAttributes) const;
    virtual bool BurnCaptions(uint8_t* frameBuffer, uint32_t width, uint32_t height, uint32_t frameBufferFormat,
                              uint32_t bytesPerRow);
    virtual uint16_t GetTextModeRows(uint32_t channel) const;
    virtual bool SetTextModeRows(uint32_t channel, uint16_t rows);
    virtual const Line21Attributes& GetTextModeAttributes(uint32_t channel) const;
    virtual void SetTextModeAttributes(uint32_t channel, const Line21Attributes& attributes);
    // The single mCallback and mCallbackContext pair is all the decoder has room for, so it cannot
    // serve two subscribers at once.
    virtual bool SubscribeChangeNotification(CaptionChangeCallback callback, void* context);
    virtual bool UnsubscribeChangeNotification(CaptionChangeCallback callback, void* context);
    // Takes a raw pair that does not say which channel it belongs to. The caller of
    // ParseCaptionData must already know the channel, the kind of answer GetCaptionChannel gives.
    virtual bool ProcessBytePair(uint8_t firstByte, uint8_t secondByte, uint32_t field);
    virtual bool ParseCaptionData(uint8_t firstByte, uint8_t secondByte, uint32_t field, Line21Channel channel);
    virtual bool ParseXDSData(uint8_t firstByte, uint8_t secondByte, uint32_t field);
    virtual Line21Channel GetCaptionChannel(uint8_t firstByte, uint8_t secondByte, uint32_t field);
    // A member-wise copy would duplicate the raw callback and context pointers, leaving one
    // subscriber attached to two decoders, so both copy operations are deleted.
    CVRDCaptionDecoder608& operator=(const CVRDCaptionDecoder608&) = delete;
    virtual void DumpScreens(bool allChannels, bool text, bool textChannels) const;
    virtual void SetDebugRowsOfInterest(uint32_t channel, int firstRow, int lastRow, bool add);
    virtual void SetDebugColsOfInterest(uint32_t channel, int firstColumn, int lastColumn, bool add);
    virtual void NotifyChange(const CaptionChangeInfo* change);

    CVRDCaptionDecoder608(const CVRDCaptionDecoder608&) = delete;

    uint16_t GetFrameCounter() const { return mFrameCounter; }
    // The channel decoder of channel 0-7 (an empty reference otherwise).
    VRDSharedRef<CVRDCaptionDecodeChannel608> GetChannelDecoder(uint32_t channel) const;

private:
    // Static so that it can be passed as a plain function pointer; having no this, it gets the
    // decoder as an untyped first argument.
    static void RelayChange(void* decoder, const CaptionChangeInfo* change);
    static void RelayXDSChange(void* decoder, const void* change);
    void Unsubscribe(uint32_t channel);
    void Subscribe(uint32_t channel);

    Line21Channel mDisplayChannel = kLine21CC1;
    // In CEA-608 only control codes tell which channel they address, and the characters after them
    // belong to the channel last chosen in the same field. Each field therefore needs its own
    // memory; CC1 and CC3 are the first caption channels of fields 1 and 2.
    Line21Channel mField1Channel = kLine21CC1;
    Line21Channel mField2Channel = kLine21CC3;
    std::vector<VRDSharedRef<CVRDCaptionDecodeChannel608>> mChannels;
    VRDSharedRef<CVRDXDSDecodeChannel608> mXDS;
    // Line-21 encoders normally send a control code twice in a row, and acting on both would, for
    // example, backspace twice. 0 works as the empty state, because a control code has a first
    // byte from 0x10 to 0x1F once parity is removed.
    uint16_t mLastControlCode[2] = {0, 0};
    // Wraps from 65535 to 0, so compare two readings by their difference modulo 65536, not by
    // which is larger.
    uint16_t mFrameCounter = 0;
    CaptionChangeCallback mCallback = nullptr;
    void* mCallbackContext = nullptr;
};
