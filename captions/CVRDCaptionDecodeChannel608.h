// One CEA-608 data channel (CC1-CC4 or TX1-TX4) decoded into two caption
// screens (displayed and non-displayed) with a cursor, a caption mode and a
// roll-up window.  Every screen operation runs under the object's re-entrant
// lock, so another thread may read the screens while the feeding thread
// decodes.  Classes that turn 608 into other caption forms derive from this
// one and override the decoding handlers; keep them virtual.
#pragma once

#include "base/system/ZAVLock.h"
#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CaptionChangeInfo.h"
#include "captions/Line21Attributes.h"
#include "captions/Line21Types.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>
#include <set>
#include <string>

typedef void (*CaptionChangeCallback)(void* userData, const CaptionChangeInfo* change);

class CVRDCaptionDecodeChannel608 : public CVRDCaptionLogConfig
{
public:
    static bool Create(VRDSharedRef<CVRDCaptionDecodeChannel608>& outRef);

    CVRDCaptionDecodeChannel608();
    ~CVRDCaptionDecodeChannel608() override;

    virtual void Reset();
    virtual bool SetChannel(uint32_t channel);
    virtual bool IsTextChannel() const;
    virtual Line21CharacterSet GetCharacterSet() const;
    virtual Line21Channel GetCaptionChannel(uint8_t firstByte, uint8_t secondByte, uint32_t field);
    virtual bool DecodeBytePair(uint8_t firstByte, uint8_t secondByte, std::string& outDescription);
    virtual uint16_t GetRow() const;
    virtual uint16_t GetColumn() const;
    virtual std::string GetOnScreenCharacterUtf8(uint16_t row, uint16_t column) const;
    virtual uint16_t GetOnScreenCharacter(uint16_t row, uint16_t column, Line21Attributes& outAttributes) const;
    virtual std::string GetOnScreenCharacterUtf8(uint16_t row, uint16_t column,
                                                 Line21Attributes& outAttributes) const;
    virtual Line21CharacterSet GetOnScreenCharacterSet(uint16_t row, uint16_t column) const;
    virtual bool GetEffectiveAttributes(uint16_t screen, uint16_t row, uint16_t column,
                                        Line21Attributes& outAttributes) const;
    virtual uint16_t GetTextModeRows() const;
    virtual bool SetTextModeRows(uint16_t rows);
    virtual const Line21Attributes& GetTextModeAttributes() const;
    virtual void SetTextModeAttributes(const Line21Attributes& attributes);
    virtual std::string GetRowText(uint16_t row, bool withAttributes) const;
    virtual std::string GetScreenText(bool withAttributes) const;
    virtual void SetDebugRowsOfInterest(int firstRow, int lastRow, bool add);
    virtual void SetDebugColsOfInterest(int firstColumn, int lastColumn, bool add);
    virtual bool SubscribeChangeNotification(CaptionChangeCallback callback, void* userData);
    virtual bool UnsubscribeChangeNotification(CaptionChangeCallback callback, void* userData);

    // Decoding handlers (first byte, second byte, out description).
    virtual bool DecodeCharacters(uint8_t b1, uint8_t b2, std::string& outDescription);
    virtual bool DecodeTabOffset(uint8_t b1, uint8_t b2, std::string& outDescription);
    virtual bool DecodeCharacterSetSelection(uint8_t b1, uint8_t b2, std::string& outDescription);
    virtual bool DecodeBackgroundAttribute(uint8_t b1, uint8_t b2, std::string& outDescription);
    virtual bool DecodePreambleAddressCode(uint8_t b1, uint8_t b2, std::string& outDescription);
    virtual bool DecodeMidRowCode(uint8_t b1, uint8_t b2, std::string& outDescription);
    virtual bool DecodeSpecialCharacter(uint8_t b1, uint8_t b2, std::string& outDescription);
    virtual bool DecodeMiscControlCode(uint8_t b1, uint8_t b2, std::string& outDescription);
    virtual bool ResumeCaptionLoading();
    virtual bool Backspace();
    virtual bool DeleteToEndOfRow();
    virtual bool RollUpCaptions(uint16_t rows);
    virtual bool FlashOn();
    virtual bool ResumeDirectCaptioning();
    virtual bool TextRestart();
    virtual bool ResumeTextDisplay();
    virtual bool EraseDisplayedMemory();
    virtual bool CarriageReturn();
    virtual bool EraseNonDisplayedMemory();
    virtual bool EndOfCaption();

    // Screen operations.
    virtual bool SetScreenCharacter(uint16_t screen, uint16_t row, uint16_t column, Line21CharCode code);
    virtual Line21CharCode GetScreenCharacter(uint16_t screen, uint16_t row, uint16_t column) const;
    virtual bool SetScreenAttributes(uint16_t screen, uint16_t row, uint16_t column,
                                     const Line21Attributes& attributes);
    virtual const Line21Attributes& GetScreenAttributes(uint16_t screen, uint16_t row, uint16_t column) const;
    virtual void SetLoadingScreenAttributes(uint16_t row, uint16_t column, const Line21Attributes& attributes);
    virtual bool EraseScreen(uint16_t screen);
    virtual bool SetRow(uint16_t row);
    virtual bool MoveRow(int16_t delta);
    virtual bool SetColumn(uint16_t column);
    virtual bool MoveColumn(int16_t delta);
    virtual bool SetCaptionMode(uint32_t mode);
    virtual Line21Mode GetCaptionMode() const;
    virtual uint16_t GetDisplayedScreen() const;
    virtual bool SetDisplayedScreen(uint16_t screen);
    virtual bool SetRollUpBaseRow(uint16_t row);
    virtual bool PutCharacter(uint8_t firstByte, uint8_t secondByte);
    virtual bool PutCharacterWithAttributes(uint8_t firstByte, uint8_t secondByte,
                                            const Line21Attributes& attributes);
    virtual bool PutTextCharacter(char ascii);

    // Change notifiers: call the subscriber, then write the diagnostic line.
    virtual void ChannelChanged(uint32_t oldChannel, uint32_t newChannel);
    virtual void RowChanged(uint16_t oldRow, uint16_t newRow);
    virtual void ColumnChanged(uint16_t oldColumn, uint16_t newColumn);
    virtual void ScreenChanged(uint16_t oldScreen, uint16_t newScreen);
    virtual void ModeChanged(uint32_t oldMode, uint32_t newMode);
    virtual void CharacterChanged(uint16_t screen, uint16_t row, uint16_t column, Line21CharCode oldCode,
                                  Line21CharCode newCode);
    virtual void AttributeChanged(uint16_t screen, uint16_t row, uint16_t column,
                                  const Line21Attributes& oldAttributes, const Line21Attributes& newAttributes);

    CVRDCaptionDecodeChannel608(const CVRDCaptionDecodeChannel608&) = delete;
    CVRDCaptionDecodeChannel608& operator=(const CVRDCaptionDecodeChannel608&) = delete;

    // The pen: attributes that characters put from now on carry.  Preamble
    // address codes, mid-row codes, background codes and Flash On set it; a
    // new row (carriage return, text restart, reset) starts it at default.
    virtual const Line21Attributes& GetPenAttributes() const;
    virtual void SetPenAttributes(const Line21Attributes& attributes);
    virtual uint16_t GetRollUpBaseRow() const;

protected:
    uint16_t GetLoadingScreen() const;
    bool IsCell(uint16_t screen, uint16_t row, uint16_t column) const;
    std::string CursorPrefix() const;
    bool RowOfInterest(int row) const;
    bool ColumnOfInterest(int column) const;
    void NotifySubscriber(const CaptionChangeInfo& change);

    // Re-entrant: screen operations call one another while holding it.
    ZAVLock* mScreenLock;

private:
    Line21CharCode mCharacters[2][16][33];
    Line21Attributes mAttributes[2][16][33];
    uint16_t mDisplayedScreen = 0;
    uint16_t mRow = 15;
    uint16_t mColumn = 1;
    // The cursor stays on column 32 after a character is written there; set
    // while that character is the last thing written, so a backspace (or an
    // extended character replacing its fallback) erases that cell alone.
    bool mLastColumnHeld = false;
    uint16_t mRollUpBaseRow = 15;
    uint16_t mTextModeRows = 15;
    Line21Attributes mTextModeAttributes;
    Line21Mode mCaptionMode = kLine21PopOn;
    Line21Channel mChannel = kLine21CC1;
    Line21CharacterSet mCharacterSet = VRD_CC608_DefaultCharacterSet;
    std::set<int> mRowsOfInterest;
    std::set<int> mColsOfInterest;
    CaptionChangeCallback mCallback = nullptr;
    void* mCallbackUserData = nullptr;
    Line21Attributes mPenAttributes;
};
