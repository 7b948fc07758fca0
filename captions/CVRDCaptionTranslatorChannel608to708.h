// Translates one 608 data channel (CC1-CC4, Tx1-Tx4) into the commands of
// one 708 service.  It is a 608 channel decoder: each overridden handler
// first lets the decoder apply the code, then queues the equivalent 708
// commands, one service block each.  Pop-on captions load an invisible
// window (0 and 1 alternately) shown at end of caption; roll-up and
// paint-on write into visible window 0; text mode uses window 2.
#pragma once

#include "captions/CVRDCaption708ServiceBlockQueue.h"
#include "captions/CVRDCaptionDecodeChannel608.h"
#include "captions/CVRDCaptionEncoder708.h"
#include "captions/Caption708Records.h"
#include "captions/VRDSharedRef.h"

#include <cstdint>

struct WindowRecord
{
    bool defined;
    bool hasContent;
    WindowDefinition definition;
    WindowAttributes attributes;
    PenAttributes penAttributes;
    PenColor penColor;
    PenLocation penLocation;
};

class CVRDCaptionTranslatorChannel608to708 : public CVRDCaptionDecodeChannel608
{
public:
    CVRDCaptionTranslatorChannel608to708();
    ~CVRDCaptionTranslatorChannel608to708() override = default;

    // Overridden 608 handlers.
    void Reset() override;
    bool SetChannel(uint32_t channel) override;
    bool DecodeCharacters(uint8_t b1, uint8_t b2, std::string& outDescription) override;
    bool DecodeTabOffset(uint8_t b1, uint8_t b2, std::string& outDescription) override;
    bool DecodeCharacterSetSelection(uint8_t b1, uint8_t b2, std::string& outDescription) override;
    bool DecodeBackgroundAttribute(uint8_t b1, uint8_t b2, std::string& outDescription) override;
    bool DecodePreambleAddressCode(uint8_t b1, uint8_t b2, std::string& outDescription) override;
    bool DecodeMidRowCode(uint8_t b1, uint8_t b2, std::string& outDescription) override;
    bool DecodeSpecialCharacter(uint8_t b1, uint8_t b2, std::string& outDescription) override;
    bool Backspace() override;
    bool DeleteToEndOfRow() override;
    bool RollUpCaptions(uint16_t rows) override;
    bool FlashOn() override;
    bool TextRestart() override;
    bool ResumeTextDisplay() override;
    bool EraseDisplayedMemory() override;
    bool CarriageReturn() override;
    bool EraseNonDisplayedMemory() override;
    bool EndOfCaption() override;

    virtual bool Set708ServiceNumber(int number);
    virtual int Get708ServiceNumber() const;
    virtual void SetEnabled(bool enabled);
    virtual bool IsEnabled() const;
    virtual bool InitWindowRecord(int window, int mode);
    virtual bool GetDefaultWindowDefinition(WindowDefinition* out, int mode) const;
    virtual bool GetDefaultWindowAttributes(WindowAttributes* out, int mode) const;
    virtual bool GetDefaultPenAttributes(PenAttributes* out, int mode) const;
    virtual bool GetDefaultPenColor(PenColor* out, int mode) const;
    virtual bool GetDefaultPenLocation(PenLocation* out, int mode) const;
    virtual bool DeleteWindowRecord(int window);
    virtual bool IsWindowDefined(int window) const;
    virtual bool WindowHasContent(int window) const;
    virtual bool GetCurrentEditWindow(int& outWindow, int mode, bool& outCreated);
    virtual int GetCurrentWindowID() const;
    virtual bool PeekNextServiceBlockInfo(int& outTotalSize, int& outBlockSize, int& outServiceNumber,
                                          bool& outExtended) const;
    virtual int PopServiceBlock(uint8_t* outBuffer);
    virtual int PopServiceBlockData(uint8_t* outBuffer);
    virtual bool UpdatePenLocation(PenLocation& out, int window);
    virtual int GetWindowTopRow(int window) const;
    virtual bool UpdatePenColor(PenColor& out);
    virtual bool UpdatePenAttributes(PenAttributes& out);
    // The 708 code of a 608 standard character and a second byte (0 for none).
    virtual uint8_t Map608Character(uint8_t code, uint8_t& outSecond) const;
    virtual bool EmitCharacter(int service, uint8_t byte);
    virtual bool EmitCharacterPair(int service, uint8_t byte1, uint8_t byte2);
    virtual bool EmitSetCurrentWindow(int service, int window);
    virtual bool EmitDefineWindow(int service, int window, const WindowDefinition* definition);
    virtual bool EmitClearWindows(int service, uint8_t mask);
    virtual bool EmitDeleteWindows(int service, uint8_t mask);
    virtual bool EmitDisplayWindows(int service, uint8_t mask);
    virtual bool EmitHideWindows(int service, uint8_t mask);
    virtual bool EmitToggleWindows(int service, uint8_t mask);
    virtual bool EmitSetWindowAttributes(int service, const WindowAttributes* attributes);
    virtual bool EmitSetPenAttributes(int service, const PenAttributes* attributes);
    virtual bool EmitSetPenColor(int service, const PenColor* color);
    virtual bool EmitSetPenLocation(int service, const PenLocation* location);
    virtual bool EmitDelay(int service, uint8_t tenths);
    virtual bool EmitDelayCancel(int service);
    virtual bool EmitReset(int service);

    const WindowRecord& GetWindowRecord(int window) const { return mWindows[window & 7]; }
    int GetDisplayedWindow() const { return displayedWindow; }
    int GetPopOnWindow() const { return popOnWindow; }
    int GetRollUpWindow() const { return rollUpWindow; }
    int GetPaintOnWindow() const { return paintOnWindow; }
    int GetTextWindow() const { return textWindow; }
    int GetQueueDepth() const { return mBlockQueue.GetQueueDepth(); }

    CVRDCaptionTranslatorChannel608to708(const CVRDCaptionTranslatorChannel608to708&) = delete;
    CVRDCaptionTranslatorChannel608to708& operator=(const CVRDCaptionTranslatorChannel608to708&) = delete;

private:
    // Writes one command with the builder's maker, wraps it in a service
    // block and queues it (when enabled).
    template <typename Maker>
    bool Emit(int service, Maker maker);
    bool EmitMapped(uint16_t code);
    void MarkContent();
    bool SpecialCharacterTo708(uint8_t b1, uint8_t b2, uint16_t& outCode) const;
    bool ModeIsRollUp() const;

    int32_t mServiceNumber = 0;
    bool mEnabled = false;
    int32_t displayedWindow = -1;
    int32_t popOnWindow = -1;
    int32_t rollUpWindow = -1;
    int32_t paintOnWindow = -1;
    int32_t textWindow = -1;
    int32_t popOnToggle = 1;
    WindowRecord mWindows[8];
    VRDSharedRef<CVRDCaptionEncoder708> mBuilder;
    CVRDCaption708ServiceBlockQueue mBlockQueue;
    // Set while the decoder puts characters: the backspace before an
    // extended character and the wrap of a full text row are its own
    // bookkeeping, not codes to translate.
    int mInsideCharacter = 0;
};
