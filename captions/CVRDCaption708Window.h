// One of the eight windows of a received CEA-708 service: its definition,
// window attributes and pen state as the service's commands set them, and
// its visibility.  It keeps no caption text; only a defined window takes
// attributes and pen settings.
#pragma once

#include "captions/CVRDCaptionLogConfig.h"
#include "captions/Caption708Records.h"

#include <cstdint>

class CVRDCaption708Window : public CVRDCaptionLogConfig
{
public:
    CVRDCaption708Window();
    ~CVRDCaption708Window() override = default;

    virtual void Reset(int32_t windowID);
    virtual void SetDefaultDefinition();
    virtual void SetDefaultAttributes();
    virtual void SetDefaultPenAttributes();
    virtual void SetDefaultPenColor();
    virtual void ResetPenLocation();
    virtual void ClearText();
    virtual void SetWindowID(int32_t windowID);
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const;
    virtual void SetDefinition(const WindowDefinition* definition);
    virtual void SetAttributes(const WindowAttributes* attributes);
    virtual void SetPenAttributes(const PenAttributes* attributes);
    virtual void SetPenLocation(const PenLocation* location);
    virtual void SetPenColor(const PenColor* color);
    virtual void AddCharacter(int32_t code, CharacterSet708 set);
    virtual void EndOfText();
    virtual void Backspace();
    virtual void FormFeed();
    virtual void CarriageReturn();
    virtual void HorizontalCarriageReturn();
    // A null record prints the window's own record under its own ID; a
    // negative ID drops the bracketed window number.
    virtual void PrintDefinition(const WindowDefinition* definition = nullptr, int32_t windowID = -1);
    virtual void PrintAttributes(const WindowAttributes* attributes = nullptr, int32_t windowID = -1);
    virtual void PrintPenAttributes(const PenAttributes* attributes = nullptr, int32_t windowID = -1);
    virtual void PrintPenLocation(const PenLocation* location = nullptr, int32_t windowID = -1);
    virtual void PrintPenColor(const PenColor* color = nullptr, int32_t windowID = -1);

    int32_t GetWindowID() const { return mWindowID; }
    bool IsDefined() const { return mDefined; }
    const WindowDefinition& GetDefinition() const { return mDefinition; }
    const WindowAttributes& GetAttributes() const { return mAttributes; }
    const PenAttributes& GetPenAttributes() const { return mPenAttributes; }
    const PenColor& GetPenColor() const { return mPenColor; }
    const PenLocation& GetPenLocation() const { return mPenLocation; }

    static WindowDefinition DefaultDefinition();
    static WindowAttributes DefaultAttributes();
    static PenAttributes DefaultPenAttributes();
    static PenColor DefaultPenColor();

private:
    std::ostream& Log() const;
    std::string Header(int32_t id, const char* what, bool withName) const;

    unsigned mInstance;
    int32_t mWindowID = 0;
    bool mDefined = false;
    WindowDefinition mDefinition;
    WindowAttributes mAttributes;
    PenAttributes mPenAttributes;
    PenColor mPenColor;
    PenLocation mPenLocation;
};
