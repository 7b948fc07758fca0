/*
 * Lets the base 608 decoder update its screen and state, then expresses the same command as 708
 * window, pen and character commands for one service. An override typically calls the base first,
 * brings the window record up to date from the new state, and emits. Emit builds a service block
 * in mBuilder and pushes it to mBlockQueue, from which blocks are later popped for the packet. The
 * window records mirror the windows as commanded so far: captions use windows 0 and 1, text uses
 * window 2, and an id counts only while IsWindowDefined accepts it.
 */
#include "captions/CVRDCaptionTranslatorChannel608to708.h"

#include "captions/CVRDCaption708Window.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace
{
std::atomic<unsigned> sTranslatorChannelCount{0};

// 608 caption modes as plain numbers.
const int kPopOn = 1;
// Roll-up modes are numbered by their row count, so 3 is also valid and the mode doubles as the
// number of rows.
const int kRollUp2 = 2;
const int kRollUp4 = 4;
const int kPaintOn = 5;

// 708 codes of the 608 special (0x11 0x30-0x3F) and extended (0x12, 0x13
// 0x20-0x3F) characters; kG2 marks a code sent after EXT1.
const uint16_t kG2 = 0x1000;
// Indexed by the second byte minus 0x30, or minus 0x20 for the two tables below.
const uint16_t kSpecial11[16] = {0xAE, 0xBA, 0xBD, 0xBF, kG2 | 0x39, 0xA2, 0xA3, 0x7F,
                                 0xE0, kG2 | 0x20, 0xE8, 0xE2, 0xEA, 0xEE, 0xF4, 0xFB};
const uint16_t kExtended12[32] = {0xC1, 0xC9, 0xD3, 0xDA, 0xDC, 0xFC, kG2 | 0x31, 0xA1,
                                  0x2A, 0x27, kG2 | 0x7D, 0xA9, kG2 | 0x3D, kG2 | 0x35, kG2 | 0x33, kG2 | 0x34,
                                  0xC0, 0xC2, 0xC7, 0xC8, 0xCA, 0xCB, 0xEB, 0xCE,
                                  0xCF, 0xEF, 0xD4, 0xD9, 0xF9, 0xDB, 0xAB, 0xBB};
const uint16_t kExtended13[32] = {0xC3, 0xE3, 0xCD, 0xCC, 0xEC, 0xD2, 0xF2, 0xD5,
                                  0xF5, 0x7B, 0x7D, 0x5C, 0x5E, 0x5F, 0x7C, 0x7E,
                                  0xC4, 0xE4, 0xD6, 0xF6, 0xDF, 0xA5, 0xA4, kG2 | 0x7A,
                                  0xC5, 0xE5, 0xD8, 0xF8, kG2 | 0x7F, kG2 | 0x7B, kG2 | 0x7C, kG2 | 0x7E};

// 708 colour of each 608 colour number.
const CaptionColor k608Colors[8] = {{3, 3, 3, 0}, {0, 3, 0, 0}, {0, 0, 3, 0}, {0, 3, 3, 0},
                                    {3, 0, 0, 0}, {3, 3, 0, 0}, {3, 0, 3, 0}, {0, 0, 0, 0}};

bool IsRollUpMode(int mode)
{
    return mode >= kRollUp2 && mode <= kRollUp4;
}
}  // namespace

CVRDCaptionTranslatorChannel608to708::CVRDCaptionTranslatorChannel608to708()
{
    ++sTranslatorChannelCount;
    if (!CVRDCaptionEncoder708::Create(mBuilder))
        throw std::bad_alloc();
    Reset();
}

// Leaves the window ids alone: with every record undefined, the next use of an id creates its
// window anew. Service number and enabled state also survive.
void CVRDCaptionTranslatorChannel608to708::Reset()
{
    for (int i = 0; i < 8; ++i)
    {
        // Filled with defaults first, so even an undefined record has its visible flag cleared,
        // which EraseNonDisplayedMemory reads before it checks defined.
        InitWindowRecord(i, kPopOn);
        mWindows[i].defined = false;
    }
    mBlockQueue.Flush();
    mBuilder->Reset();
}

bool CVRDCaptionTranslatorChannel608to708::SetChannel(uint32_t channel)
{
    if (channel > 8)
        return false;
    const bool ok = CVRDCaptionDecodeChannel608::SetChannel(channel);
    mBlockQueue.SetDebugChannel(int(channel));
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::ModeIsRollUp() const
{
    return IsRollUpMode(int(GetCaptionMode()));
}

// Remembers that text was sent to the current window; the next preamble then keeps the window's
// top in place instead of moving it.
void CVRDCaptionTranslatorChannel608to708::MarkContent()
{
    const int w = GetCurrentWindowID();
    if (IsWindowDefined(w))
        mWindows[w].hasContent = true;
}

// 0x10 is EXT1. The pair 0x11 0x34 maps to 0x1039 and leaves as 0x10 0x39, while 0x11 0x30 maps to
// 0xAE and leaves as one byte.
bool CVRDCaptionTranslatorChannel608to708::EmitMapped(uint16_t code)
{
    if (code & kG2)
        return EmitCharacterPair(mServiceNumber, 0x10, uint8_t(code & 0xFF));
    return EmitCharacter(mServiceNumber, uint8_t(code));
}

bool CVRDCaptionTranslatorChannel608to708::DecodeCharacters(uint8_t b1, uint8_t b2, std::string& outDescription)
{
    // While the counter is above zero, Backspace and CarriageReturn emit nothing, so calls the
    // base decoder may make for its own screen do not reach the 708 stream.
    ++mInsideCharacter;
    const bool ok = CVRDCaptionDecodeChannel608::DecodeCharacters(b1, b2, outDescription);
    --mInsideCharacter;
    // Only printable 608 characters become 708 characters; a null second
    // byte is padding.
    const uint8_t chars[2] = {b1, b2};
    for (int i = 0; i < 2; ++i)
    {
        if (chars[i] < 0x20 || (i == 1 && chars[0] < 0x20))
            break;
        uint8_t second = 0;
        const uint8_t code = Map608Character(chars[i], second);
        if (second)
            EmitCharacterPair(mServiceNumber, code, second);
        else
            EmitCharacter(mServiceNumber, code);
        MarkContent();
    }
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::DecodeTabOffset(uint8_t b1, uint8_t b2, std::string& outDescription)
{
    const bool ok = CVRDCaptionDecodeChannel608::DecodeTabOffset(b1, b2, outDescription);
    const int w = GetCurrentWindowID();
    if (ok && IsWindowDefined(w))
    {
        // The tab is sent as an absolute pen position, read back after the base has moved the
        // cursor.
        UpdatePenLocation(mWindows[w].penLocation, w);
        EmitSetPenLocation(mServiceNumber, &mWindows[w].penLocation);
    }
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::DecodeCharacterSetSelection(uint8_t b1, uint8_t b2,
                                                                       std::string& outDescription)
{
    return CVRDCaptionDecodeChannel608::DecodeCharacterSetSelection(b1, b2, outDescription);
}

bool CVRDCaptionTranslatorChannel608to708::DecodeBackgroundAttribute(uint8_t b1, uint8_t b2,
                                                                     std::string& outDescription)
{
    return CVRDCaptionDecodeChannel608::DecodeBackgroundAttribute(b1, b2, outDescription);
}

// Positions the text that follows. Text channels only set the pen in their fixed window. Caption
// modes also move or resize the window and define it again before the pen is set, because pen
// commands act on the current window and a define makes its window current.
bool CVRDCaptionTranslatorChannel608to708::DecodePreambleAddressCode(uint8_t b1, uint8_t b2,
                                                                     std::string& outDescription)
{
    const bool ok = CVRDCaptionDecodeChannel608::DecodePreambleAddressCode(b1, b2, outDescription);
    const int row = GetRow();
    const int mode = int(GetCaptionMode());
    int w = -1;
    bool created = false;
    if (IsTextChannel())
    {
        if (!GetCurrentEditWindow(w, 0, created))
            return ok;
        WindowRecord& r = mWindows[w];
        UpdatePenAttributes(r.penAttributes);
        UpdatePenColor(r.penColor);
        UpdatePenLocation(r.penLocation, w);
        // Selected first, as the pen commands below carry no window number.
        EmitSetCurrentWindow(mServiceNumber, textWindow);
        EmitSetPenAttributes(mServiceNumber, &r.penAttributes);
        EmitSetPenColor(mServiceNumber, &r.penColor);
        EmitSetPenLocation(mServiceNumber, &r.penLocation);
        return ok;
    }
    if (mode == kPopOn || mode == kPaintOn)
    {
        if (!GetCurrentEditWindow(w, 0, created) || !IsWindowDefined(w))
        {
            GetLogStream() << (mode == kPopOn ? "Parse608CCData - ERROR: Couldn't define new offscreen window - "
                                                      "both windows are already active"
                                                    : "Parse608PACCommand - ERROR: Couldn't define new offscreen "
                                                      "window - all windows are already active")
                           << std::endl;
            return ok;
        }
        WindowDefinition& d = mWindows[w].definition;
        if (created)
        {
            // Absolute anchor units are 75 to the frame height, five to each of the 15 rows: row
            // 12 gives 55.
            d.anchorV = (row - 1) * 5;
            d.rowCount = 1;
        }
        else if (!WindowHasContent(w))
        {
            // Nothing has been written yet, so the window can still move to the new row. Pen style
            // 0 in a redefinition leaves the pen style as it is.
            d.anchorV = (row - 1) * 5;
            d.penStyleID = 0;
        }
        else
        {
            // Text is already in place, so the top stays and the window grows downward. With the
            // top at row 12 (55) and a preamble for row 14, 14 - 55 / 5 gives 3 rows; a smaller
            // result does not shrink it.
            d.rowCount = std::max(std::max(d.rowCount, row - d.anchorV / 5), 1);
            d.penStyleID = 0;
        }
        if (mode == kPopOn)
            d.visible = false;
    }
    else if (IsRollUpMode(mode))
    {
        if (!GetCurrentEditWindow(w, 0, created) || !IsWindowDefined(w))
            return ok;
        WindowDefinition& d = mWindows[w].definition;
        const int rows = mode;
        // The window extends upward from its base row, which therefore cannot be less than the row
        // count: three rows with a preamble for row 1 use base row 3.
        const int baseRow = std::max(row, rows);
        d.rowCount = rows;
        // A percentage this time, as roll-up windows are anchored relatively and at the bottom.
        // Row 15 gives 99 and row 3 gives 19; taking one off keeps the value under 100, and
        // GetWindowTopRow turns it back into rows 14 and 2, counted from zero.
        d.anchorV = baseRow * 100 / 15 - 1;
    }
    else
        return ok;
    WindowRecord& r = mWindows[w];
    UpdatePenAttributes(r.penAttributes);
    UpdatePenColor(r.penColor);
    UpdatePenLocation(r.penLocation, w);
    EmitDefineWindow(mServiceNumber, w, &r.definition);
    EmitSetPenAttributes(mServiceNumber, &r.penAttributes);
    EmitSetPenColor(mServiceNumber, &r.penColor);
    EmitSetPenLocation(mServiceNumber, &r.penLocation);
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::DecodeMidRowCode(uint8_t b1, uint8_t b2, std::string& outDescription)
{
    ++mInsideCharacter;
    const bool ok = CVRDCaptionDecodeChannel608::DecodeMidRowCode(b1, b2, outDescription);
    --mInsideCharacter;
    const int w = GetCurrentWindowID();
    if (ok && IsWindowDefined(w))
    {
        // A mid-row code takes up one cell on a 608 screen. The space is sent before the new
        // colour and style so that it keeps the old ones.
        EmitCharacter(mServiceNumber, 0x20);
        UpdatePenColor(mWindows[w].penColor);
        UpdatePenAttributes(mWindows[w].penAttributes);
        EmitSetPenColor(mServiceNumber, &mWindows[w].penColor);
        EmitSetPenAttributes(mServiceNumber, &mWindows[w].penAttributes);
        mWindows[w].hasContent = true;
    }
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::SpecialCharacterTo708(uint8_t b1, uint8_t b2, uint16_t& outCode) const
{
    // Bit 0x08 marks the second data channel; without it 0x19 reads as 0x11, and one set of tables
    // serves both.
    const uint8_t first = uint8_t(b1 & ~0x08);
    if (first == 0x11 && b2 >= 0x30 && b2 <= 0x3F)
        outCode = kSpecial11[b2 - 0x30];
    else if (first == 0x12 && b2 >= 0x20 && b2 <= 0x3F)
        outCode = kExtended12[b2 - 0x20];
    else if (first == 0x13 && b2 >= 0x20 && b2 <= 0x3F)
        outCode = kExtended13[b2 - 0x20];
    else
        return false;
    return true;
}

bool CVRDCaptionTranslatorChannel608to708::DecodeSpecialCharacter(uint8_t b1, uint8_t b2,
                                                                  std::string& outDescription)
{
    ++mInsideCharacter;
    const bool ok = CVRDCaptionDecodeChannel608::DecodeSpecialCharacter(b1, b2, outDescription);
    --mInsideCharacter;
    uint16_t code = 0;
    if (SpecialCharacterTo708(b1, b2, code))
    {
        EmitMapped(code);
        MarkContent();
    }
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::Backspace()
{
    const bool ok = CVRDCaptionDecodeChannel608::Backspace();
    if (mInsideCharacter == 0)
        EmitCharacter(mServiceNumber, 0x08);
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::DeleteToEndOfRow()
{
    const bool ok = CVRDCaptionDecodeChannel608::DeleteToEndOfRow();
    int w = -1;
    bool created = false;
    if (!GetCurrentEditWindow(w, 0, created) || !IsWindowDefined(w))
        return ok;
    // Overwrites the rest of the row with transparent spaces, code 0x20 after EXT1, then puts the
    // pen back. From column 30 that is three pairs.
    for (int column = GetColumn(); column <= 32; ++column)
        EmitCharacterPair(mServiceNumber, 0x10, 0x20);
    UpdatePenLocation(mWindows[w].penLocation, w);
    EmitSetPenLocation(mServiceNumber, &mWindows[w].penLocation);
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::RollUpCaptions(uint16_t rows)
{
    // The base call comes first because GetCurrentEditWindow picks the window by the caption mode
    // in force after it.
    const bool ok = CVRDCaptionDecodeChannel608::RollUpCaptions(rows);
    if (IsTextChannel() || !ok)
        return ok;
    int w = -1;
    bool created = false;
    if (!GetCurrentEditWindow(w, 0, created) || !IsWindowDefined(w))
        return ok;
    WindowRecord& r = mWindows[w];
    r.definition.rowCount = rows;
    UpdatePenAttributes(r.penAttributes);
    UpdatePenColor(r.penColor);
    UpdatePenLocation(r.penLocation, w);
    EmitDefineWindow(mServiceNumber, w, &r.definition);
    EmitSetPenAttributes(mServiceNumber, &r.penAttributes);
    EmitSetPenColor(mServiceNumber, &r.penColor);
    EmitSetPenLocation(mServiceNumber, &r.penLocation);
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::FlashOn()
{
    ++mInsideCharacter;
    const bool ok = CVRDCaptionDecodeChannel608::FlashOn();
    --mInsideCharacter;
    const int w = GetCurrentWindowID();
    if (ok && IsWindowDefined(w))
    {
        UpdatePenColor(mWindows[w].penColor);
        // Sent before the pen colour so that the command's own cell keeps the old look;
        // UpdatePenColor above changes only the record.
        EmitCharacter(mServiceNumber, 0x20);
        EmitSetPenColor(mServiceNumber, &mWindows[w].penColor);
    }
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::TextRestart()
{
    const bool ok = CVRDCaptionDecodeChannel608::TextRestart();
    if (!IsTextChannel())
        return ok;
    int w = -1;
    bool created = false;
    if (!GetCurrentEditWindow(w, 0, created))
        return ok;
    WindowRecord& r = mWindows[w];
    // Leaves just the text window on the service: for window 2 the mask is 0xFB, and the clear
    // below uses 0x04.
    EmitDeleteWindows(mServiceNumber, uint8_t(~(1u << w) & 0xFF));
    UpdatePenAttributes(r.penAttributes);
    UpdatePenColor(r.penColor);
    EmitClearWindows(mServiceNumber, uint8_t(1u << w));
    EmitDefineWindow(mServiceNumber, w, &r.definition);
    EmitSetWindowAttributes(mServiceNumber, &r.attributes);
    EmitSetPenAttributes(mServiceNumber, &r.penAttributes);
    EmitSetPenColor(mServiceNumber, &r.penColor);
    return ok;
}

// Works like TextRestart but sends no clear command, so text already in the window stays.
bool CVRDCaptionTranslatorChannel608to708::ResumeTextDisplay()
{
    const bool ok = CVRDCaptionDecodeChannel608::ResumeTextDisplay();
    if (!IsTextChannel())
        return ok;
    int w = -1;
    bool created = false;
    if (!GetCurrentEditWindow(w, 0, created))
        return ok;
    WindowRecord& r = mWindows[w];
    EmitDeleteWindows(mServiceNumber, uint8_t(~(1u << w) & 0xFF));
    UpdatePenAttributes(r.penAttributes);
    UpdatePenColor(r.penColor);
    EmitDefineWindow(mServiceNumber, w, &r.definition);
    EmitSetWindowAttributes(mServiceNumber, &r.attributes);
    EmitSetPenAttributes(mServiceNumber, &r.penAttributes);
    EmitSetPenColor(mServiceNumber, &r.penColor);
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::EraseDisplayedMemory()
{
    const bool ok = CVRDCaptionDecodeChannel608::EraseDisplayedMemory();
    if (IsTextChannel())
        return ok;
    uint8_t mask = 0;
    // Several ids can name one window, as paint-on and roll-up both use 0. The first match deletes
    // the record, so the others fail the check and keep a number that no longer counts.
    int32_t* ids[3] = {&displayedWindow, &rollUpWindow, &paintOnWindow};
    for (int32_t* id : ids)
        if (IsWindowDefined(*id))
        {
            mask = uint8_t(mask | (1u << *id));
            DeleteWindowRecord(*id);
            *id = -1;
        }
    if (mask)
        EmitDeleteWindows(mServiceNumber, mask);
    // Makes window 0 the first choice for the next pop-on caption, since GetCurrentEditWindow
    // starts from 1 - popOnToggle.
    if (int(GetCaptionMode()) == kPopOn)
        popOnToggle = 1;
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::CarriageReturn()
{
    const bool ok = CVRDCaptionDecodeChannel608::CarriageReturn();
    if (mInsideCharacter != 0)
        return ok;
    if (IsTextChannel() && IsWindowDefined(textWindow))
    {
        WindowRecord& r = mWindows[textWindow];
        UpdatePenColor(r.penColor);
        UpdatePenAttributes(r.penAttributes);
        UpdatePenLocation(r.penLocation, textWindow);
        // The return goes first, so the pen state that follows applies to the new row.
        EmitCharacter(mServiceNumber, 0x0D);
        EmitSetPenAttributes(mServiceNumber, &r.penAttributes);
        EmitSetPenColor(mServiceNumber, &r.penColor);
        EmitSetPenLocation(mServiceNumber, &r.penLocation);
    }
    else if (!IsTextChannel() && ModeIsRollUp() && IsWindowDefined(rollUpWindow))
    {
        WindowRecord& r = mWindows[rollUpWindow];
        UpdatePenColor(r.penColor);
        UpdatePenAttributes(r.penAttributes);
        EmitCharacter(mServiceNumber, 0x0D);
        EmitSetPenAttributes(mServiceNumber, &r.penAttributes);
        EmitSetPenColor(mServiceNumber, &r.penColor);
    }
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::EraseNonDisplayedMemory()
{
    const bool ok = CVRDCaptionDecodeChannel608::EraseNonDisplayedMemory();
    if (IsTextChannel())
        return ok;
    uint8_t mask = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Bits of undefined windows are set too, since their visible flag is off. With only window
        // 0 on screen the mask is 0xFE.
        if (mWindows[i].definition.visible)
            continue;
        mask = uint8_t(mask | (1u << i));
        if (!IsWindowDefined(i))
            continue;
        DeleteWindowRecord(i);
        for (int32_t* id : {&displayedWindow, &popOnWindow, &rollUpWindow, &paintOnWindow})
            if (*id == i)
                *id = -1;
    }
    EmitDeleteWindows(mServiceNumber, mask);
    return ok;
}

bool CVRDCaptionTranslatorChannel608to708::EndOfCaption()
{
    const bool ok = CVRDCaptionDecodeChannel608::EndOfCaption();
    if (IsTextChannel() || int(GetCaptionMode()) != kPopOn)
        return ok;
    // The old caption is deleted before the new one is displayed, so the two do not overlap.
    if (IsWindowDefined(displayedWindow))
    {
        EmitDeleteWindows(mServiceNumber, uint8_t(1u << displayedWindow));
        DeleteWindowRecord(displayedWindow);
        displayedWindow = -1;
    }
    if (IsWindowDefined(popOnWindow))
    {
        EmitDisplayWindows(mServiceNumber, uint8_t(1u << popOnWindow));
        mWindows[popOnWindow].definition.visible = true;
        // displayedWindow names no defined window at this point, so popOnWindow takes over an
        // unused id and the next preamble creates a fresh window.
        std::swap(displayedWindow, popOnWindow);
    }
    return ok;
}

// Rejects numbers outside 0 to 63 and keeps the old one. Above 6, Emit reserves two header bytes
// instead of one.
bool CVRDCaptionTranslatorChannel608to708::Set708ServiceNumber(int number)
{
    if (number < 0 || number >= 64)
        return false;
    mServiceNumber = number;
    return true;
}

int CVRDCaptionTranslatorChannel608to708::Get708ServiceNumber() const
{
    return mServiceNumber;
}

void CVRDCaptionTranslatorChannel608to708::SetEnabled(bool enabled)
{
    mEnabled = enabled;
}

bool CVRDCaptionTranslatorChannel608to708::IsEnabled() const
{
    return mEnabled;
}

// Takes modes 1 to 5 and overwrites whatever record was there. It marks the window as defined
// here, but the receiver learns of it only from a define command.
bool CVRDCaptionTranslatorChannel608to708::InitWindowRecord(int window, int mode)
{
    if (window < 0 || window > 7 || mode < 1 || mode > 5)
        return false;
    WindowRecord& r = mWindows[window];
    r.defined = true;
    r.hasContent = false;
    GetDefaultWindowDefinition(&r.definition, mode);
    GetDefaultWindowAttributes(&r.attributes, mode);
    GetDefaultPenAttributes(&r.penAttributes, mode);
    GetDefaultPenColor(&r.penColor, mode);
    GetDefaultPenLocation(&r.penLocation, mode);
    return true;
}

bool CVRDCaptionTranslatorChannel608to708::GetDefaultWindowDefinition(WindowDefinition* out, int mode) const
{
    if (!out || mode < 1 || mode > 5)
        return false;
    // Text wins over the mode, so a text window gets 15 rows even though it is created with
    // kPopOn.
    const bool text = IsTextChannel();
    const bool rollUp = !text && IsRollUpMode(mode);
    WindowDefinition d{};
    d.priority = 3;
    // Anchor 6 is the bottom left corner, so rows are added upward; 0 is the top left.
    d.anchorPt = rollUp ? 6 : 0;
    d.relativePos = rollUp;
    d.anchorV = 0;
    d.anchorH = 0;
    d.rowCount = text ? 15 : 1;
    d.colCount = 32;
    d.rowLock = true;
    d.colLock = true;
    d.visible = false;
    d.windowStyleID = text ? 4 : 2;
    d.penStyleID = rollUp ? 0 : 4;
    *out = d;
    return true;
}

bool CVRDCaptionTranslatorChannel608to708::GetDefaultWindowAttributes(WindowAttributes* out, int) const
{
    if (!out)
        return false;
    WindowAttributes a{};
    a.scrollDirection = 3;
    a.effectSpeed = IsTextChannel() ? 1 : 2;
    *out = a;
    return true;
}

bool CVRDCaptionTranslatorChannel608to708::GetDefaultPenAttributes(PenAttributes* out, int) const
{
    if (!out)
        return false;
    *out = CVRDCaption708Window::DefaultPenAttributes();
    return true;
}

bool CVRDCaptionTranslatorChannel608to708::GetDefaultPenColor(PenColor* out, int) const
{
    if (!out)
        return false;
    *out = CVRDCaption708Window::DefaultPenColor();
    return true;
}

bool CVRDCaptionTranslatorChannel608to708::GetDefaultPenLocation(PenLocation* out, int) const
{
    if (!out)
        return false;
    *out = PenLocation{0, 0};
    return true;
}

// Changes the record only; the caller emits the delete command and deals with the id. Clearing
// visible lets EraseNonDisplayedMemory count the window as not shown.
bool CVRDCaptionTranslatorChannel608to708::DeleteWindowRecord(int window)
{
    if (window < 0 || window > 7)
        return false;
    mWindows[window].defined = false;
    mWindows[window].hasContent = false;
    mWindows[window].definition.visible = false;
    return true;
}

bool CVRDCaptionTranslatorChannel608to708::IsWindowDefined(int window) const
{
    return window >= 0 && window <= 7 && mWindows[window].defined;
}

bool CVRDCaptionTranslatorChannel608to708::WindowHasContent(int window) const
{
    // An undefined window counts as having content, so check IsWindowDefined before relying on the
    // answer.
    if (!IsWindowDefined(window))
        return true;
    return mWindows[window].hasContent;
}

// Finds the window that the given mode, or with 0 the current mode, writes to, and creates its
// record if needed. No command is emitted here; outCreated tells the caller that the placement is
// still at its defaults.
bool CVRDCaptionTranslatorChannel608to708::GetCurrentEditWindow(int& outWindow, int mode, bool& outCreated)
{
    outCreated = false;
    if (mode == 0)
        mode = int(GetCaptionMode());
    if (IsTextChannel())
    {
        if (!IsWindowDefined(textWindow))
        {
            textWindow = 2;
            InitWindowRecord(2, kPopOn);
            outCreated = true;
        }
        outWindow = textWindow;
        mWindows[textWindow].definition.visible = true;
        return true;
    }
    if (mode == kPopOn)
    {
        if (!IsWindowDefined(popOnWindow))
        {
            // Pop-on alternates between windows 0 and 1 so that one can be loaded while the other
            // is shown. The alternate is passed over if it is still in use and the other is free:
            // with popOnToggle at 1 and window 0 displayed, the new caption goes to 1.
            int candidate = 1 - popOnToggle;
            if (IsWindowDefined(candidate) && !IsWindowDefined(popOnToggle))
                candidate = popOnToggle;
            popOnWindow = popOnToggle = candidate;
            InitWindowRecord(candidate, kPopOn);
            outCreated = true;
        }
        outWindow = popOnWindow;
        // Stays hidden until EndOfCaption displays it.
        mWindows[popOnWindow].definition.visible = false;
        return true;
    }
    int32_t* id = nullptr;
    if (mode == kPaintOn)
        id = &paintOnWindow;
    else if (IsRollUpMode(mode))
        id = &rollUpWindow;
    if (!id)
    {
        GetLogStream() << "GetCurrentEditWindow - ERROR: can't find an edit window!" << std::endl;
        return false;
    }
    // Paint-on and roll-up share window 0 and write straight to the screen, so the window is
    // marked visible at once.
    if (!IsWindowDefined(*id))
    {
        *id = 0;
        InitWindowRecord(0, mode);
        outCreated = true;
    }
    outWindow = *id;
    mWindows[*id].definition.visible = true;
    return true;
}

// Unlike GetCurrentEditWindow it creates nothing, so the id can be -1 or stale and callers test it
// with IsWindowDefined.
int CVRDCaptionTranslatorChannel608to708::GetCurrentWindowID() const
{
    if (IsTextChannel())
        return textWindow;
    const int mode = int(GetCaptionMode());
    if (mode == kPopOn)
        return popOnWindow;
    if (IsRollUpMode(mode))
        return rollUpWindow;
    if (mode == kPaintOn)
        return paintOnWindow;
    return -1;
}

bool CVRDCaptionTranslatorChannel608to708::PeekNextServiceBlockInfo(int& outTotalSize, int& outBlockSize,
                                                                    int& outServiceNumber, bool& outExtended) const
{
    return mBlockQueue.PeekNextServiceBlockInfo(outTotalSize, outBlockSize, outServiceNumber, outExtended);
}

int CVRDCaptionTranslatorChannel608to708::PopServiceBlock(uint8_t* outBuffer)
{
    return mBlockQueue.PopServiceBlock(outBuffer);
}

int CVRDCaptionTranslatorChannel608to708::PopServiceBlockData(uint8_t* outBuffer)
{
    return mBlockQueue.PopServiceBlockData(outBuffer);
}

// Turns the 1-based screen position into a 0-based one inside the window: row 14 in a window whose
// top is 11 gives pen row 2. A row above the window goes to row 0.
bool CVRDCaptionTranslatorChannel608to708::UpdatePenLocation(PenLocation& out, int window)
{
    int row = GetRow() - 1;
    const int column = GetColumn() - 1;
    if (IsWindowDefined(window))
    {
        const int top = GetWindowTopRow(window);
        row = row < top ? 0 : row - top;
    }
    out.row = row;
    out.column = column;
    return true;
}

int CVRDCaptionTranslatorChannel608to708::GetWindowTopRow(int window) const
{
    if (window < 0 || window > 7)
        return 0;
    const WindowDefinition& d = mWindows[window].definition;
    if (d.anchorPt < 0 || d.anchorPt > 8)
        return 0;
    // Both forms become a row counted from zero: an absolute 55 is row 11, and a relative 99 is 99
    // * 15 / 100, or 14.
    const int v = d.relativePos ? d.anchorV * 15 / 100 : d.anchorV / 5;
    int top = v;
    // The anchor may sit at the top, middle or bottom of the window. Three rows anchored at bottom
    // row 14 start at 14 - 3 + 1, or 12.
    if (d.anchorPt >= 3 && d.anchorPt <= 5)
        top = v - (d.rowCount - 1) / 2;
    else if (d.anchorPt >= 6)
        top = v - d.rowCount + 1;
    if (top > 14 || top < 0)
        top = 14;
    return top;
}

bool CVRDCaptionTranslatorChannel608to708::UpdatePenColor(PenColor& out)
{
    // The attributes that the next character of this channel will carry.
    const Line21Attributes a = GetPenAttributes();
    if (a.IsDefault())
    {
        out = CVRDCaption708Window::DefaultPenColor();
        return true;
    }
    // Masking keeps the colour number inside the eight-entry table.
    out.foreground = k608Colors[a.GetForegroundColor() & 7];
    out.background = k608Colors[a.GetBackgroundColor() & 7];
    if (a.IsFlashing())
        out.foreground.opacity = 1;
    // 708 opacities are 0 solid, 1 flash, 2 translucent and 3 transparent, so 608 opacity 1
    // becomes 2 and 2 becomes 3.
    const uint32_t opacity = a.GetOpacity();
    out.background.opacity = opacity == 1 ? 2 : opacity == 2 ? 3 : 0;
    out.edge = out.foreground;
    return true;
}

bool CVRDCaptionTranslatorChannel608to708::UpdatePenAttributes(PenAttributes& out)
{
    // Starts from the defaults each time, so italics and underline switch off when the 608 state
    // drops them.
    out = CVRDCaption708Window::DefaultPenAttributes();
    const Line21Attributes a = GetPenAttributes();
    if (!a.IsDefault())
    {
        out.italics = a.IsItalic();
        out.underline = a.IsUnderlined();
    }
    return true;
}

// Gives the 708 code for a basic 608 character. When outSecond is not zero both bytes must be
// sent, the return value first: 0x7F becomes 0x10 0x30.
uint8_t CVRDCaptionTranslatorChannel608to708::Map608Character(uint8_t code, uint8_t& outSecond) const
{
    outSecond = 0;
    switch (code)
    {
    case 0x2A: return 0xE1;
    case 0x5C: return 0xE9;
    case 0x5E: return 0xED;
    case 0x5F: return 0xF3;
    case 0x60: return 0xFA;
    case 0x7B: return 0xE7;
    case 0x7C: return 0xF7;
    case 0x7D: return 0xD1;
    case 0x7E: return 0xF1;
    case 0x7F: outSecond = 0x30; return 0x10;
    default: return code;
    }
}

// Builds one service block in mBuilder from offset 0. The header's bytes are skipped first and
// filled in after maker has moved next, because the header holds the data size: for a service up
// to 6, one character gives next 2 and a size of 1. If maker fails, nothing is queued.
template <typename Maker>
bool CVRDCaptionTranslatorChannel608to708::Emit(int service, Maker maker)
{
    CVRDCaptionEncoder708& b = *mBuilder;
    b.ClearCaptionChannelPacket();
    const int headerBytes = service > 6 ? 2 : 1;
    int next = headerBytes;
    if (!maker(b, next))
        return false;
    if (!b.MakeServiceBlockHeader(0, service, next - headerBytes))
        return false;
    b.SetCaptionChannelPacketSize(next);
    // A disabled channel reports success without queuing, so its window records go on following
    // the 608 state.
    if (!mEnabled)
        return true;
    return mBlockQueue.PushServiceBlock(b.GetCaptionChannelPacket(), next);
}

bool CVRDCaptionTranslatorChannel608to708::EmitCharacter(int service, uint8_t byte)
{
    return Emit(service, [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeServiceBlockCharData(next, byte, next); });
}

// Both bytes share one block, so EXT1 and the code it applies to stay together however blocks are
// merged later.
bool CVRDCaptionTranslatorChannel608to708::EmitCharacterPair(int service, uint8_t byte1, uint8_t byte2)
{
    return Emit(service, [&](CVRDCaptionEncoder708& b, int& next) {
        return b.MakeServiceBlockCharData(next, byte1, next) && b.MakeServiceBlockCharData(next, byte2, next);
    });
}

bool CVRDCaptionTranslatorChannel608to708::EmitSetCurrentWindow(int service, int window)
{
    return Emit(service,
                [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeSetCurrentWindowCommand(next, window, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitDefineWindow(int service, int window, const WindowDefinition* d)
{
    if (!d)
        return false;
    return Emit(service,
                [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeDefineWindowCommand(next, window, *d, next); });
}

// Bit n of a mask stands for window n, here and in the other mask commands.
bool CVRDCaptionTranslatorChannel608to708::EmitClearWindows(int service, uint8_t mask)
{
    return Emit(service, [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeClearWindowsCommand(next, mask, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitDeleteWindows(int service, uint8_t mask)
{
    return Emit(service,
                [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeDeleteWindowsCommand(next, mask, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitDisplayWindows(int service, uint8_t mask)
{
    return Emit(service,
                [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeDisplayWindowsCommand(next, mask, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitHideWindows(int service, uint8_t mask)
{
    return Emit(service, [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeHideWindowsCommand(next, mask, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitToggleWindows(int service, uint8_t mask)
{
    return Emit(service,
                [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeToggleWindowsCommand(next, mask, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitSetWindowAttributes(int service, const WindowAttributes* a)
{
    if (!a)
        return false;
    return Emit(service,
                [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeSetWindowAttributesCommand(next, *a, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitSetPenAttributes(int service, const PenAttributes* a)
{
    if (!a)
        return false;
    return Emit(service,
                [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeSetPenAttributesCommand(next, *a, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitSetPenColor(int service, const PenColor* c)
{
    if (!c)
        return false;
    return Emit(service, [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeSetPenColorCommand(next, *c, next); });
}

// Row and column count from zero inside the current window.
bool CVRDCaptionTranslatorChannel608to708::EmitSetPenLocation(int service, const PenLocation* l)
{
    if (!l)
        return false;
    return Emit(service,
                [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeSetPenLocationCommand(next, *l, next); });
}

// Time counts in tenths of a second, so the byte reaches at most 25.5 seconds.
bool CVRDCaptionTranslatorChannel608to708::EmitDelay(int service, uint8_t tenths)
{
    return Emit(service, [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeDelayCommand(next, tenths, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitDelayCancel(int service)
{
    return Emit(service, [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeDelayCancelCommand(next, next); });
}

bool CVRDCaptionTranslatorChannel608to708::EmitReset(int service)
{
    return Emit(service, [&](CVRDCaptionEncoder708& b, int& next) { return b.MakeResetCommand(next, next); });
}
