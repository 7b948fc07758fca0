#include "captions/CVRDCaptionDecodeChannel608.h"

#include "captions/CaptionCharacterTables.h"
#include "captions/CaptionStaticTables.h"
#include "captions/VRDCCFont.h"

#include "base/system/ZAVAutoLock.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <sstream>

namespace
{
std::atomic<unsigned> sChannelDecoderCount{0};


// Pads to at least two digits, so 7 becomes "07" and 15 stays "15".
std::string TwoDigits(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02u", value);
    return text;
}

// Needs the three roll-up modes to be consecutive. Their values must also be 2, 3 and 4, because
// RollUpCaptions passes a row count as the mode and CarriageReturn reads the mode back as a row
// count.
bool IsRollUp(uint32_t mode)
{
    return mode >= kLine21RollUp2 && mode <= kLine21RollUp4;
}

// 0x14 and 0x15 belong to the first data channel of a field, 0x1C and 0x1D to the second; the two
// pairs differ by 8, as the other control codes do.
bool IsMiscControlFirstByte(uint8_t b1)
{
    return b1 == 0x14 || b1 == 0x15 || b1 == 0x1C || b1 == 0x1D;
}

// Code text for the character-change line: set, first and second byte in
// hexadecimal, then the character or four blanks.
std::string CodeText(Line21CharCode code)
{
    // The character set sits in the top byte, the first caption byte in bits 8 to 15 and the
    // second in bits 0 to 7; bits 16 to 23 are not printed.
    std::string text = std::string(gByteHexTexts[(code >> 24) & 0xFF]) + gByteHexTexts[(code >> 8) & 0xFF] +
                       gByteHexTexts[code & 0xFF];
    const std::string utf8 = CodePointToUtf8(code);
    if (utf8.empty())
        text += "    ";
    else
        text += " '" + utf8 + "'";
    return text;
}
}  // namespace

// The reference is released first, so after a failure it is empty instead of still holding an
// earlier decoder. Running out of memory, in the allocation or inside the constructor, becomes a
// false result; other exceptions pass through.
bool CVRDCaptionDecodeChannel608::Create(VRDSharedRef<CVRDCaptionDecodeChannel608>& outRef)
{
    outRef.Release();
    try
    {
        outRef.Reset(new CVRDCaptionDecodeChannel608());
    }
    catch (const std::bad_alloc&)
    {
        outRef.Release();
    }
    return bool(outRef);
}

// The lock is created in the initializer list because EraseScreen, called from the body, already
// takes it.
CVRDCaptionDecodeChannel608::CVRDCaptionDecodeChannel608()
    : CVRDCaptionLogConfig(std::string()), mScreenLock(new ZAVLock())
{
    SetName("CaptionDecodeChannel608-" + std::to_string(++sChannelDecoderCount));
    // Clears the whole arrays directly, including the unused row 0 and column 0. It must come
    // before EraseScreen, which compares each old cell with the new value and would otherwise read
    // indeterminate codes.
    for (auto& screen : mCharacters)
        for (auto& row : screen)
            for (auto& cell : row)
                cell = 0;
    EraseScreen(0);
    EraseScreen(1);
}

// The decoder owns the lock, so no thread may still be inside one of its methods when it is
// destroyed.
CVRDCaptionDecodeChannel608::~CVRDCaptionDecodeChannel608()
{
    delete mScreenLock;
}

// Works through the setters where there is one, so the subscriber hears of the values that really
// change. The subscription, the debug filters and the text-mode attributes survive a reset. Both
// screens are erased explicitly because switching to pop-on does not clear them.
void CVRDCaptionDecodeChannel608::Reset()
{
    ZAVAutoLock guard(mScreenLock);
    SetDisplayedScreen(0);
    SetRow(15);
    SetColumn(1);
    SetCaptionMode(kLine21PopOn);
    SetChannel(kLine21CC1);
    mRollUpBaseRow = 15;
    mTextModeRows = 15;
    mCharacterSet = VRD_CC608_DefaultCharacterSet;
    mPenAttributes = Line21Attributes();
    EraseScreen(0);
    EraseScreen(1);
}

// Channels above kLine21XDS are refused and the current one stays. A switch leaves the screens,
// cursor, pen and mode as they were, so a caller that wants a fresh start has to call Reset first,
// which itself selects kLine21CC1.
bool CVRDCaptionDecodeChannel608::SetChannel(uint32_t channel)
{
    if (channel > kLine21XDS)
        return false;
    ZAVAutoLock guard(mScreenLock);
    if (channel != mChannel)
    {
        const uint32_t old = mChannel;
        mChannel = Line21Channel(channel);
        ChannelChanged(old, channel);
    }
    AppendName("-" + Line21ChannelToString(channel));
    return true;
}

// Relies on the text channel values being consecutive from kLine21TX1 to kLine21TX4.
bool CVRDCaptionDecodeChannel608::IsTextChannel() const
{
    return mChannel >= kLine21TX1 && mChannel <= kLine21TX4;
}

Line21CharacterSet CVRDCaptionDecodeChannel608::GetCharacterSet() const
{
    return mCharacterSet;
}

uint16_t CVRDCaptionDecodeChannel608::GetRow() const
{
    ZAVAutoLock guard(mScreenLock);
    return mRow;
}

uint16_t CVRDCaptionDecodeChannel608::GetColumn() const
{
    ZAVAutoLock guard(mScreenLock);
    return mColumn;
}

// Rows and columns count from 1, so index 0 of the arrays is never a valid cell. Callers that use
// the displayed screen pass 0 for the screen, as mDisplayedScreen is kept at 0 or 1.
bool CVRDCaptionDecodeChannel608::IsCell(uint16_t screen, uint16_t row, uint16_t column) const
{
    return screen <= 1 && row >= 1 && row <= 15 && column >= 1 && column <= 32;
}

// With screen 0 displayed, pop-on mode loads screen 1, while roll-up and paint-on write straight
// to screen 0.
uint16_t CVRDCaptionDecodeChannel608::GetLoadingScreen() const
{
    return mCaptionMode == kLine21PopOn ? uint16_t(1 - mDisplayedScreen) : mDisplayedScreen;
}

// An empty string means the position is outside the grid; a blank cell gives one space, so the
// caller can tell the two apart.
std::string CVRDCaptionDecodeChannel608::GetOnScreenCharacterUtf8(uint16_t row, uint16_t column) const
{
    ZAVAutoLock guard(mScreenLock);
    if (!IsCell(0, row, column))
        return std::string();
    const std::string text = CodePointToUtf8(mCharacters[mDisplayedScreen][row][column]);
    return text.empty() ? " " : text;
}

uint16_t CVRDCaptionDecodeChannel608::GetOnScreenCharacter(uint16_t row, uint16_t column,
                                                           Line21Attributes& outAttributes) const
{
    ZAVAutoLock guard(mScreenLock);
    if (!IsCell(0, row, column))
        return 0;
    GetEffectiveAttributes(mDisplayedScreen, row, column, outAttributes);
    return GetNormalCCFont().GetCharCodeForCodePoint(mCharacters[mDisplayedScreen][row][column]);
}

std::string CVRDCaptionDecodeChannel608::GetOnScreenCharacterUtf8(uint16_t row, uint16_t column,
                                                                  Line21Attributes& outAttributes) const
{
    // Held across both calls, so the attributes and the text come from the same moment even if
    // another thread is decoding.
    ZAVAutoLock guard(mScreenLock);
    if (!IsCell(0, row, column))
        return std::string();
    GetEffectiveAttributes(mDisplayedScreen, row, column, outAttributes);
    return GetOnScreenCharacterUtf8(row, column);
}

Line21CharacterSet CVRDCaptionDecodeChannel608::GetOnScreenCharacterSet(uint16_t row, uint16_t column) const
{
    ZAVAutoLock guard(mScreenLock);
    if (!IsCell(0, row, column))
        return VRD_CC608_InvalidCharacterSet;
    // The set was stored in the top byte when the character was written, so a later change of
    // mCharacterSet does not alter the answer. An empty cell holds 0 and therefore reports set 0.
    return Line21CharacterSet(mCharacters[mDisplayedScreen][row][column] >> 24);
}

// Searches leftward from the cell, stopping at column 1. If column 5 holds italics and columns 6
// to 8 are empty with default attributes, column 8 reports italics.
bool CVRDCaptionDecodeChannel608::GetEffectiveAttributes(uint16_t screen, uint16_t row, uint16_t column,
                                                         Line21Attributes& outAttributes) const
{
    ZAVAutoLock guard(mScreenLock);
    if (!IsCell(screen, row, column))
        return false;
    // A cell shows the attributes of the nearest cell at or left of it that
    // carries attributes of its own: non-default ones, or any that came with
    // a character (so a white character after a red one stays white).
    for (uint16_t c = column; c >= 1; --c)
    {
        const Line21Attributes& a = mAttributes[screen][row][c];
        if (!a.IsDefault() || mCharacters[screen][row][c] != 0)
        {
            outAttributes = a;
            return true;
        }
    }
    // Nothing from column 1 up to the cell carried attributes. This is still a success; false is
    // kept for a position outside the grid.
    outAttributes = Line21Attributes();
    return true;
}

uint16_t CVRDCaptionDecodeChannel608::GetTextModeRows() const
{
    return mTextModeRows;
}

// Refuses a count outside 1 to 15 instead of clamping it as SetRow does. The value takes effect at
// the next CarriageReturn on a text channel; the cursor and existing text do not move.
bool CVRDCaptionDecodeChannel608::SetTextModeRows(uint16_t rows)
{
    if (rows < 1 || rows > 15)
        return false;
    ZAVAutoLock guard(mScreenLock);
    mTextModeRows = rows;
    return true;
}

const Line21Attributes& CVRDCaptionDecodeChannel608::GetTextModeAttributes() const
{
    return mTextModeAttributes;
}

// A non-default value replaces the pen for characters written later on a text channel; a default
// value turns the override off. Cells already written keep their attributes.
void CVRDCaptionDecodeChannel608::SetTextModeAttributes(const Line21Attributes& attributes)
{
    ZAVAutoLock guard(mScreenLock);
    mTextModeAttributes = attributes;
}

// With attributes requested, the result holds attribute codes in place of the characters: a space
// and a hexadecimal code per column, or " xxx" if the row is out of range. Without them, an
// out-of-range row reads as 32 spaces.
std::string CVRDCaptionDecodeChannel608::GetRowText(uint16_t row, bool withAttributes) const
{
    ZAVAutoLock guard(mScreenLock);
    std::string text;
    for (uint16_t column = 1; column <= 32; ++column)
    {
        if (withAttributes)
        {
            Line21Attributes a;
            text += " ";
            text += GetEffectiveAttributes(mDisplayedScreen, row, column, a) ? a.ToHexString() : "xxx";
        }
        else
        {
            const std::string utf8 =
                IsCell(0, row, column) ? CodePointToUtf8(mCharacters[mDisplayedScreen][row][column]) : std::string();
            text += utf8.empty() ? " " : utf8;
        }
    }
    return text;
}

std::string CVRDCaptionDecodeChannel608::GetScreenText(bool withAttributes) const
{
    ZAVAutoLock guard(mScreenLock);
    // The box is 32 wide for plain text and 128 for attributes, which is 32 columns of a space
    // plus three characters. It has to change if the width of a column in GetRowText does.
    const std::string line = RepeatText(withAttributes ? 128 : 32, gSingleLineBox.horizontal);
    std::string text = std::string(gSingleLineBox.upperLeft) + line + gSingleLineBox.upperRight + "\n";
    for (uint16_t row = 1; row <= 15; ++row)
        text += std::string(gSingleLineBox.vertical) + GetRowText(row, withAttributes) + gSingleLineBox.vertical + "\n";
    text += std::string(gSingleLineBox.lowerLeft) + line + gSingleLineBox.lowerRight + "\n";
    return text;
}

// Without add, the new range replaces the old filter. A range whose first row exceeds its last
// inserts nothing, so SetDebugRowsOfInterest(1, 0, false) empties the set, and an empty set means
// no filtering. The filter limits log lines, not calls to the subscriber.
void CVRDCaptionDecodeChannel608::SetDebugRowsOfInterest(int firstRow, int lastRow, bool add)
{
    ZAVAutoLock guard(mScreenLock);
    if (!add)
        mRowsOfInterest.clear();
    for (int r = firstRow; r <= lastRow; ++r)
        mRowsOfInterest.insert(r);
    if (TestLogMask(0x7000, false))
    {
        if (mRowsOfInterest.empty())
            GetLogStream() << "## " << GetName() << ":  SetDebugRowsOfInterest:  Not filtering rows" << std::endl;
        else
            GetLogStream() << "## " << GetName() << ":  SetDebugRowsOfInterest:  Filtering rows "
                           << IntSetToText(mRowsOfInterest) << std::endl;
    }
}

// Works like the row filter. Character and attribute changes are logged when their row and their
// column both pass.
void CVRDCaptionDecodeChannel608::SetDebugColsOfInterest(int firstColumn, int lastColumn, bool add)
{
    ZAVAutoLock guard(mScreenLock);
    if (!add)
        mColsOfInterest.clear();
    for (int c = firstColumn; c <= lastColumn; ++c)
        mColsOfInterest.insert(c);
    if (TestLogMask(0x7000, false))
    {
        if (mColsOfInterest.empty())
            GetLogStream() << "## " << GetName() << ":  SetDebugColsOfInterest:  Not filtering columns" << std::endl;
        else
            GetLogStream() << "## " << GetName() << ":  SetDebugColsOfInterest:  Filtering columns "
                           << IntSetToText(mColsOfInterest) << std::endl;
    }
}

// There is room for one subscriber, so a second call replaces the first without notice. The user
// data must stay valid until it is unsubscribed or replaced, and the callback should be brief
// because decoding waits for it under the lock.
bool CVRDCaptionDecodeChannel608::SubscribeChangeNotification(CaptionChangeCallback callback, void* userData)
{
    ZAVAutoLock guard(mScreenLock);
    mCallback = callback;
    mCallbackUserData = userData;
    return true;
}

bool CVRDCaptionDecodeChannel608::UnsubscribeChangeNotification(CaptionChangeCallback callback, void* userData)
{
    ZAVAutoLock guard(mScreenLock);
    // Both values must match, so a subscriber that has been replaced cannot remove its successor.
    // Since notifications run under the same lock, a callback started on another thread has
    // finished by the time this returns.
    if (callback != mCallback || userData != mCallbackUserData)
        return false;
    mCallback = nullptr;
    mCallbackUserData = nullptr;
    return true;
}

// ---- channel selection and dispatch ----------------------------------------

Line21Channel CVRDCaptionDecodeChannel608::GetCaptionChannel(uint8_t b1, uint8_t b2, uint32_t field)
{
    // Most codes do not say whether they mean captions or text, so the current kind is kept unless
    // a miscellaneous code below changes it.
    bool text = IsTextChannel();
    if (IsMiscControlFirstByte(b1))
    {
        // Resume Caption Loading, the three roll-up codes, Resume Direct Captioning and End of
        // Caption select captions; Text Restart and Resume Text Display select text. The remaining
        // ones, such as Carriage Return, apply to whichever kind is current.
        if (b2 == 0x20 || (b2 >= 0x25 && b2 <= 0x27) || b2 == 0x29 || b2 == 0x2F)
            text = false;
        else if (b2 == 0x2A || b2 == 0x2B)
            text = true;
    }
    // First bytes 0x10 to 0x17 address the field's first data channel and 0x18 to 0x1F its second.
    // For example, 0x1C 0x2A in field 1 gives kLine21TX2, and in field 2 kLine21TX4. Plain
    // characters carry no channel and stay with the current one; 0x01 to 0x0F outside field 1
    // means XDS.
    Line21Channel result = mChannel;
    if (b1 >= 0x10 && b1 <= 0x17)
        result = field == 1 ? (text ? kLine21TX1 : kLine21CC1) : (text ? kLine21TX3 : kLine21CC3);
    else if (b1 >= 0x18 && b1 <= 0x1F)
        result = field == 1 ? (text ? kLine21TX2 : kLine21CC2) : (text ? kLine21TX4 : kLine21CC4);
    else if (field != 1 && b1 >= 0x01 && b1 <= 0x0F)
        result = kLine21XDS;
    // The redirection is logged but not carried out; the caller has to pass the result to
    // SetChannel before decoding the pair.
    if (result != mChannel && TestLogMask(0x2000, false))
        GetLogStreamForMask(0x2000) << "## " << GetName() << ":  " << CursorPrefix() << "]  Incoming data bytes 0x"
                                    << gByteHexTexts[b1] << " 0x" << gByteHexTexts[b2] << " "
                                    << (field == 1 ? "F1" : "F2") << " will redirect from channel "
                                    << Line21ChannelToString(mChannel) << " to " << Line21ChannelToString(result)
                                    << std::endl;
    return result;
}

bool CVRDCaptionDecodeChannel608::DecodeBytePair(uint8_t b1, uint8_t b2, std::string& outDescription)
{
    ZAVAutoLock guard(mScreenLock);
    if (b1 < 0x10 || b1 > 0x1F)
        return DecodeCharacters(b1, b2, outDescription);
    // The handlers index tables with the second byte and do not check it again, so the ranges
    // tested from here on are what keep those indexes in bounds.
    const bool misc = IsMiscControlFirstByte(b1);
    if ((b1 == 0x17 || b1 == 0x1F) && b2 >= 0x21 && b2 <= 0x23)
        return DecodeTabOffset(b1, b2, outDescription);
    if ((b1 == 0x17 || b1 == 0x1F) && b2 >= 0x24 && b2 <= 0x2A)
        return DecodeCharacterSetSelection(b1, b2, outDescription);
    if ((b1 == 0x17 || b1 == 0x1F) && b2 >= 0x2D && b2 <= 0x2F)
        return DecodeBackgroundAttribute(b1, b2, outDescription);
    if ((b1 == 0x10 || b1 == 0x18) && b2 >= 0x20 && b2 <= 0x2F)
        return DecodeBackgroundAttribute(b1, b2, outDescription);
    if (misc && b2 >= 0x20 && b2 <= 0x2F)
        return DecodeMiscControlCode(b1, b2, outDescription);
    if (b2 >= 0x40 && b2 <= 0x7F)
        return DecodePreambleAddressCode(b1, b2, outDescription);
    if ((b1 == 0x11 || b1 == 0x19) && b2 >= 0x20 && b2 <= 0x2F)
        return DecodeMidRowCode(b1, b2, outDescription);
    if ((b1 == 0x11 || b1 == 0x19) && b2 >= 0x30 && b2 <= 0x3F)
        return DecodeSpecialCharacter(b1, b2, outDescription);
    if ((b1 == 0x12 || b1 == 0x13 || b1 == 0x1A || b1 == 0x1B) && b2 >= 0x20 && b2 <= 0x3F)
        return DecodeSpecialCharacter(b1, b2, outDescription);
    // An unknown code changes nothing and still returns true; the description is the one sign of
    // it.
    outDescription = "Unknown command code!";
    return true;
}

// ---- handlers ----------------------------------------------------------------

bool CVRDCaptionDecodeChannel608::DecodeCharacters(uint8_t b1, uint8_t b2, std::string& outDescription)
{
    // Either byte below 0x20 is skipped, so the pair 0x41 0x00 writes one character. The
    // description stays empty, which sets plain text apart from a described command.
    ZAVAutoLock guard(mScreenLock);
    outDescription.clear();
    if (b1 >= 0x20)
        PutCharacterWithAttributes(b1, 0, mPenAttributes);
    if (b2 >= 0x20)
        PutCharacterWithAttributes(b2, 0, mPenAttributes);
    return true;
}

bool CVRDCaptionDecodeChannel608::DecodeTabOffset(uint8_t, uint8_t b2, std::string& outDescription)
{
    ZAVAutoLock guard(mScreenLock);
    // 0x21 to 0x23 give 1 to 3 columns. SetColumn stops the cursor at 32, and the cells passed
    // over keep their contents.
    const int16_t columns = int16_t(b2 - 0x20);
    MoveColumn(columns);
    outDescription = "[TO" + std::to_string(columns) + "] Tab Offset " + std::to_string(columns) + " Column";
    return true;
}

bool CVRDCaptionDecodeChannel608::DecodeCharacterSetSelection(uint8_t, uint8_t b2, std::string& outDescription)
{
    static const char* const kTexts[7] = {
        "Select VRD_CC608_DefaultCharacterSet",   "Select VRD_CC608_DoubleSizeCharacterSet",
        "Select VRD_CC608_PrivateCharacterSet1",  "Select VRD_CC608_PrivateCharacterSet2",
        "Select VRD_CC608_PRChinaCharacterSet",   "Select VRD_CC608_KoreanCharacterSet",
        "Select VRD_CC608_RegisteredCharacterSet1"};
    ZAVAutoLock guard(mScreenLock);
    // Maps 0x24 to 0x2A onto 0 to 6, which index the seven texts, so the set values must run in
    // the order of the table. The choice affects characters written from now on, since a cell's
    // code includes its set.
    const uint32_t set = uint32_t(b2 - 0x24);
    mCharacterSet = Line21CharacterSet(set);
    outDescription = kTexts[set];
    return true;
}

// Changes the background, or for 0x17 and 0x1F the transparency or a black foreground, while the
// rest of the pen carries over.
bool CVRDCaptionDecodeChannel608::DecodeBackgroundAttribute(uint8_t b1, uint8_t b2, std::string& outDescription)
{
    static const char* const kBackgroundTexts[16] = {"[BWO]", "[BWS]", "[BGO]", "[BGS]", "[BBO]", "[BBS]",
                                                     "[BCO]", "[BCS]", "[BRO]", "[BRS]", "[BYO]", "[BYS]",
                                                     "[BMO]", "[BMS]", "[BAO]", "[BAS]"};
    static const uint32_t kBackgroundColors[8] = {kLine21White, kLine21Green, kLine21Blue,    kLine21Cyan,
                                                  kLine21Red,   kLine21Yellow, kLine21Magenta, kLine21Black};
    ZAVAutoLock guard(mScreenLock);
    Line21Attributes a = mPenAttributes;
    const char* code;
    if (b1 == 0x17 || b1 == 0x1F)
    {
        if (b2 == 0x2D)
        {
            a.SetOpacity(kLine21Transparent);
            code = "[BT] ";
        }
        else
        {
            a.SetForegroundColor(kLine21Black);
            a.SetUnderline(b2 == 0x2F);
            code = b2 == 0x2F ? "[FAU]" : "[FA] ";
        }
    }
    else
    {
        // Codes come in pairs, one pair per colour, with the odd one translucent. For 0x25, n is
        // 5, so the colour is entry 2, blue, the opacity is translucent and the text is "[BBS]".
        const unsigned n = b2 - 0x20u;
        a.SetBackgroundColor(kBackgroundColors[n / 2]);
        a.SetOpacity((n & 1) ? kLine21Translucent : kLine21Opaque);
        code = kBackgroundTexts[n];
    }
    outDescription = std::string(code) + " " + Line21AttributesToString(a);
    mPenAttributes = a;
    // Marks the cell under the cursor without moving the cursor, so empty cells to its right show
    // the new background through GetEffectiveAttributes.
    SetLoadingScreenAttributes(mRow, mColumn, a);
    return true;
}

// Sets row, column and pen in one code. Take 0x1C 0x74: the first byte folds to 0x14, entry 4, row
// 14, and a second byte of 0x60 or more selects the row below, 15. The second byte folds to 0x54,
// so n is 20 and the column is 1 + 4 * ((20 - 16) / 2) = 9, without underline.
bool CVRDCaptionDecodeChannel608::DecodePreambleAddressCode(uint8_t b1, uint8_t b2, std::string& outDescription)
{
    static const uint16_t kRows[8] = {11, 1, 3, 12, 14, 5, 7, 9};
    static const char* const kColorTexts[8] = {"PAC: White", "PAC: Green",   "PAC: Blue",   "PAC: Cyan",
                                               "PAC: Red",   "PAC: Yellow",  "PAC: Magenta", "PAC: Italics"};
    ZAVAutoLock guard(mScreenLock);
    const uint8_t first = b1 >= 0x18 ? uint8_t(b1 - 8) : b1;
    const uint8_t second = b2 >= 0x60 ? uint8_t(b2 - 0x20) : b2;
    uint16_t row = uint16_t(kRows[first - 0x10] + (b2 >= 0x60 ? 1 : 0));
    const unsigned n = second - 0x40u;  // 0-31
    // Starts from defaults, not from the current pen, so this code also ends any flashing,
    // background or italics in force.
    Line21Attributes a;
    a.SetUnderline((n & 1) != 0);
    uint16_t column = 1;
    bool indent = false;
    if (n < 16)
    {
        // Values 0 to 6 are used directly as foreground colours and must match the order of
        // kColorTexts; 7 means italics and leaves the default colour.
        const unsigned color = n / 2;
        if (color == 7)
            a.SetItalic(true);
        else
            a.SetForegroundColor(color);
        outDescription = kColorTexts[color];
    }
    else
    {
        indent = true;
        column = uint16_t(1 + 4 * ((n - 16) / 2));
        outDescription = second == 0x5C ? "Indent" : "PAC: Indent";
    }
    // On a text channel the row in the code is ignored; the column and pen still apply.
    if (!IsTextChannel())
    {
        if (IsRollUp(mCaptionMode))
        {
            // The mode value is the number of visible rows. The base row is lowered on the screen
            // until they fit, so row 1 in three-row mode becomes row 3, and a changed base takes
            // the displayed lines with it.
            const uint16_t rows = uint16_t(mCaptionMode);
            if (row < rows)
                row = rows;
            if (row != mRollUpBaseRow)
                SetRollUpBaseRow(row);
        }
        SetRow(row);
    }
    SetColumn(column);
    // Colour codes pass column 0, which SetLoadingScreenAttributes refuses, so just the indent
    // codes mark a cell. For the others the attributes reach the screen with the characters that
    // follow.
    SetLoadingScreenAttributes(mRow, indent ? column : 0, a);
    // The colour, italics and underline take effect on the characters that
    // follow the code on this row.
    mPenAttributes = a;
    return true;
}

// Changes the style in the middle of a row. Flashing and background return to their defaults,
// while colour codes switch italics off and the italics codes keep the current colour.
bool CVRDCaptionDecodeChannel608::DecodeMidRowCode(uint8_t, uint8_t b2, std::string& outDescription)
{
    ZAVAutoLock guard(mScreenLock);
    Line21Attributes a = mPenAttributes;
    a.SetFlashing(false);
    a.SetBackgroundColor(kLine21Black);
    a.SetOpacity(kLine21Opaque);
    // The low bit is underline and the rest the colour: 0x25 gives n = 5, colour 2 with underline.
    // 14 and 15 are italics, plain and underlined.
    const unsigned n = b2 - 0x20u;
    a.SetUnderline((n & 1) != 0);
    if (n < 14)
    {
        a.SetForegroundColor(n / 2);
        a.SetItalic(false);
    }
    else
        a.SetItalic(true);
    outDescription = "Attribute: " + Line21AttributesToString(a);
    mPenAttributes = a;
    // The code takes up one column, so an empty-looking cell is written and the cursor advances.
    // That cell carries the new attributes for empty cells to its right.
    PutCharacterWithAttributes(GetNormalCCFont().GetEmptyCellCharCode(), 0, a);
    return true;
}

bool CVRDCaptionDecodeChannel608::DecodeSpecialCharacter(uint8_t b1, uint8_t b2, std::string& outDescription)
{
    ZAVAutoLock guard(mScreenLock);
    outDescription.clear();
    // Special characters from 0x11 and 0x19 are sent without a fallback character, so erasing for
    // them would lose real text.
    const bool extended = b1 == 0x12 || b1 == 0x13 || b1 == 0x1A || b1 == 0x1B;
    if (extended)
        Backspace();  // removes the standard character sent before it as a fallback
    PutCharacterWithAttributes(b1, b2, mPenAttributes);
    return true;
}

// Passes on the handler's result, so Text Restart on a caption channel gives false although the
// description is filled in. The alarm codes are described and have no effect. All sixteen values
// from 0x20 to 0x2F have a case, so the default is not reached from DecodeBytePair.
bool CVRDCaptionDecodeChannel608::DecodeMiscControlCode(uint8_t, uint8_t b2, std::string& outDescription)
{
    ZAVAutoLock guard(mScreenLock);
    bool result = true;
    switch (b2)
    {
    case 0x20: result = ResumeCaptionLoading(); outDescription = "[RCL] Resume Caption Loading"; break;
    case 0x21: result = Backspace(); outDescription = "[BS]  Backspace"; break;
    case 0x22: outDescription = "[AOF] Alarm Off"; break;
    case 0x23: outDescription = "[AON] Alarm On"; break;
    case 0x24: result = DeleteToEndOfRow(); outDescription = "[DER] Delete to End of Row"; break;
    case 0x25: result = RollUpCaptions(2); outDescription = "[RU2] Roll up Captions 2 Rows"; break;
    case 0x26: result = RollUpCaptions(3); outDescription = "[RU3] Roll up Captions 3 Rows"; break;
    case 0x27: result = RollUpCaptions(4); outDescription = "[RU4] Roll up Captions 4 Rows"; break;
    case 0x28: result = FlashOn(); outDescription = "[FON] Flash On"; break;
    case 0x29: result = ResumeDirectCaptioning(); outDescription = "[RDC] Resume Direct Captioning"; break;
    case 0x2A: result = TextRestart(); outDescription = "[TR]  Text Restart"; break;
    case 0x2B: result = ResumeTextDisplay(); outDescription = "[RTD] Resume Text Display"; break;
    case 0x2C: result = EraseDisplayedMemory(); outDescription = "[EDM] Erase Displayed Memory"; break;
    case 0x2D: result = CarriageReturn(); outDescription = "[CR]  Carriage Return"; break;
    case 0x2E: result = EraseNonDisplayedMemory(); outDescription = "[ENM] Erase Non-displayed Memory"; break;
    case 0x2F: result = EndOfCaption(); outDescription = "[EOC] End of Caption (flip memories)"; break;
    default: outDescription = "Unknown command code!"; break;
    }
    return result;
}

// Neither screen is erased, so a displayed roll-up caption stays visible while the next one is
// loaded out of sight.
bool CVRDCaptionDecodeChannel608::ResumeCaptionLoading()
{
    return SetCaptionMode(kLine21PopOn);
}

bool CVRDCaptionDecodeChannel608::Backspace()
{
    ZAVAutoLock guard(mScreenLock);
    // Writing column 32 leaves the cursor there instead of moving past it, so stepping back first
    // would erase column 31. mLastColumnHeld tells this case from a cursor merely placed on column
    // 32.
    if (mColumn == 32 && mLastColumnHeld)
    {
        // The character just written sits under the cursor: erase it alone.
        PutCharacter(0, 0);
        mLastColumnHeld = false;
        return true;
    }
    // There is nothing to the left, and backspace does not go up to the previous row.
    if (mColumn == 1)
        return true;
    // PutCharacter advances the cursor after clearing, hence the second step back. From column 6
    // the cursor goes to 5, cell 5 is cleared, the cursor moves to 6 and returns to 5.
    MoveColumn(-1);
    PutCharacter(0, 0);
    MoveColumn(-1);
    return true;
}

// Clears from the cursor's own column to 32 on the loading screen, attributes included; the cursor
// stays where it is.
bool CVRDCaptionDecodeChannel608::DeleteToEndOfRow()
{
    ZAVAutoLock guard(mScreenLock);
    const uint16_t screen = GetLoadingScreen();
    for (uint16_t c = mColumn; c <= 32; ++c)
    {
        SetScreenCharacter(screen, mRow, c, 0);
        SetScreenAttributes(screen, mRow, c, Line21Attributes());
    }
    return true;
}

// The row count doubles as the mode value, so 3 selects three-row roll-up. SetCaptionMode decides
// whether the screens are cleared.
bool CVRDCaptionDecodeChannel608::RollUpCaptions(uint16_t rows)
{
    if (rows < 2 || rows > 4)
        return false;
    return SetCaptionMode(rows);
}

// Flashing joins the current pen and, like a mid-row code, uses up one cell. It lasts until the
// pen is replaced, for instance by a mid-row or preamble code.
bool CVRDCaptionDecodeChannel608::FlashOn()
{
    ZAVAutoLock guard(mScreenLock);
    Line21Attributes a = mPenAttributes;
    a.SetFlashing(true);
    mPenAttributes = a;
    PutCharacterWithAttributes(GetNormalCCFont().GetEmptyCellCharCode(), 0, a);
    return true;
}

bool CVRDCaptionDecodeChannel608::ResumeDirectCaptioning()
{
    return SetCaptionMode(kLine21PaintOn);
}

// Fails on a caption channel, so the redirect given by GetCaptionChannel has to be applied first.
// Otherwise it clears the displayed screen, homes the cursor and resets the pen.
bool CVRDCaptionDecodeChannel608::TextRestart()
{
    ZAVAutoLock guard(mScreenLock);
    if (!IsTextChannel())
        return false;
    EraseScreen(mDisplayedScreen);
    SetRow(1);
    SetColumn(1);
    mPenAttributes = Line21Attributes();
    return true;
}

// Does no work, because existing text and the cursor are meant to stay. The move to a text channel
// comes from GetCaptionChannel, which recognises the code 0x2B.
bool CVRDCaptionDecodeChannel608::ResumeTextDisplay()
{
    return true;
}

bool CVRDCaptionDecodeChannel608::EraseDisplayedMemory()
{
    ZAVAutoLock guard(mScreenLock);
    return EraseScreen(mDisplayedScreen);
}

// Clears the hidden screen whatever the mode, so in roll-up or paint-on mode the visible caption
// is unaffected.
bool CVRDCaptionDecodeChannel608::EraseNonDisplayedMemory()
{
    ZAVAutoLock guard(mScreenLock);
    return EraseScreen(uint16_t(1 - mDisplayedScreen));
}

bool CVRDCaptionDecodeChannel608::EndOfCaption()
{
    ZAVAutoLock guard(mScreenLock);
    // Forces pop-on mode, so that after the flip loading continues on the screen that has just
    // been hidden. With screen 0 displayed, screen 1 appears and 0 becomes the loading screen,
    // still holding the old caption until it is erased or overwritten.
    SetCaptionMode(kLine21PopOn);
    SetDisplayedScreen(uint16_t(1 - mDisplayedScreen));
    return true;
}

// On a text channel above its last row this just moves down a line. In the roll-up modes it
// scrolls the visible rows up by one, and in pop-on and paint-on it does nothing, leaving even the
// pen alone.
bool CVRDCaptionDecodeChannel608::CarriageReturn()
{
    ZAVAutoLock guard(mScreenLock);
    uint16_t n = 0;
    if (IsTextChannel())
    {
        mPenAttributes = Line21Attributes();
        if (mRow < mTextModeRows)
        {
            SetColumn(1);
            SetRow(uint16_t(mRow + 1));
            return true;
        }
        if (mTextModeRows == 1)
            return true;
        n = uint16_t(mTextModeRows - 1);
    }
    else
    {
        if (!IsRollUp(mCaptionMode))
            return true;
        // One less than the visible rows, as the top line is lost instead of moved. In three-row
        // mode with base row 15, n is 2 and top is 13: row 14 goes to 13, 15 goes to 14, and 15 is
        // cleared.
        n = uint16_t(mCaptionMode - 1);
        mPenAttributes = Line21Attributes();
    }
    const uint16_t screen = mDisplayedScreen;
    const uint16_t base = mRollUpBaseRow;
    // Keeps top at row 1 or below it on the screen. With base row 2 in four-row mode, n drops from
    // 3 to 1 and top is 1.
    if (n > base - 1)
        n = uint16_t(base - 1);
    const uint16_t top = uint16_t(base - n);
    // Runs from the top down so that each row is read before it is overwritten; the other
    // direction would copy the base row into all of them.
    for (uint16_t r = top; r < base; ++r)
        for (uint16_t c = 1; c <= 32; ++c)
        {
            SetScreenCharacter(screen, r, c, mCharacters[screen][r + 1][c]);
            const Line21Attributes below = mAttributes[screen][r + 1][c];
            SetScreenAttributes(screen, r, c, below);
        }
    for (uint16_t c = 1; c <= 32; ++c)
    {
        SetScreenCharacter(screen, base, c, 0);
        SetScreenAttributes(screen, base, c, Line21Attributes());
    }
    // Returns the column alone; the cursor's row is left unchanged after a scroll.
    SetColumn(1);
    return true;
}

// ---- screen operations --------------------------------------------------------

bool CVRDCaptionDecodeChannel608::SetScreenCharacter(uint16_t screen, uint16_t row, uint16_t column,
                                                     Line21CharCode code)
{
    if (!IsCell(screen, row, column))
        return false;
    ZAVAutoLock guard(mScreenLock);
    const Line21CharCode old = mCharacters[screen][row][column];
    // An unchanged cell causes no notification, which keeps erasing a blank screen silent. The new
    // code is stored before CharacterChanged runs, so a subscriber reading the cell back sees the
    // new value.
    if (old != code)
    {
        mCharacters[screen][row][column] = code;
        CharacterChanged(screen, row, column, old, code);
    }
    return true;
}

Line21CharCode CVRDCaptionDecodeChannel608::GetScreenCharacter(uint16_t screen, uint16_t row, uint16_t column) const
{
    if (!IsCell(screen, row, column))
        return 0;
    ZAVAutoLock guard(mScreenLock);
    return mCharacters[screen][row][column];
}

bool CVRDCaptionDecodeChannel608::SetScreenAttributes(uint16_t screen, uint16_t row, uint16_t column,
                                                      const Line21Attributes& attributes)
{
    if (!IsCell(screen, row, column))
        return false;
    ZAVAutoLock guard(mScreenLock);
    // Equality is judged by hash key, so whatever should count as a change has to be part of that
    // key.
    if (mAttributes[screen][row][column].GetHashKey() == attributes.GetHashKey())
        return true;
    // Copied before the cell is overwritten, because AttributeChanged reports the old value. The
    // copy of the new one keeps it steady if the argument refers to a member that a callback
    // changes.
    const Line21Attributes old = mAttributes[screen][row][column];
    mAttributes[screen][row][column] = attributes;
    const Line21Attributes now = attributes;
    AttributeChanged(screen, row, column, old, now);
    return true;
}

// Inside the grid the reference points at the live cell and outlasts the lock, so it follows later
// writes; copy it to keep a value. An invalid position gives the shared default.
const Line21Attributes& CVRDCaptionDecodeChannel608::GetScreenAttributes(uint16_t screen, uint16_t row,
                                                                         uint16_t column) const
{
    ZAVAutoLock guard(mScreenLock);
    if (!IsCell(screen, row, column))
        return gDefaultLine21Attributes;
    return mAttributes[screen][row][column];
}

void CVRDCaptionDecodeChannel608::SetLoadingScreenAttributes(uint16_t row, uint16_t column,
                                                             const Line21Attributes& attributes)
{
    if (row < 1 || row > 15 || column < 1 || column > 32)
        return;
    ZAVAutoLock guard(mScreenLock);
    SetScreenAttributes(GetLoadingScreen(), row, column, attributes);
}

// Uses the cell setters, so each cell that really changes is reported separately. The cursor, pen
// and mode stay as they are.
bool CVRDCaptionDecodeChannel608::EraseScreen(uint16_t screen)
{
    if (screen > 1)
        return false;
    ZAVAutoLock guard(mScreenLock);
    const Line21Attributes plain;
    for (uint16_t r = 1; r <= 15; ++r)
        for (uint16_t c = 1; c <= 32; ++c)
        {
            SetScreenCharacter(screen, r, c, 0);
            SetScreenAttributes(screen, r, c, plain);
        }
    return true;
}

// Clamps to 1 to 15 instead of failing. Even a call that leaves the row unchanged clears
// mLastColumnHeld, since an explicit placement ends the special backspace case at column 32.
bool CVRDCaptionDecodeChannel608::SetRow(uint16_t row)
{
    if (row == 0)
        row = 1;
    if (row > 15)
        row = 15;
    ZAVAutoLock guard(mScreenLock);
    mLastColumnHeld = false;
    if (row != mRow)
    {
        const uint16_t old = mRow;
        mRow = row;
        RowChanged(old, row);
    }
    return true;
}

bool CVRDCaptionDecodeChannel608::MoveRow(int16_t delta)
{
    ZAVAutoLock guard(mScreenLock);
    return SetRow(uint16_t(mRow + delta));
}

// Clamps to 1 to 32, which is how a tab offset near the edge stops at the last column. It clears
// mLastColumnHeld, so PutCharacterWithAttributes sets that flag only when it does not move the
// cursor.
bool CVRDCaptionDecodeChannel608::SetColumn(uint16_t column)
{
    if (column == 0)
        column = 1;
    if (column > 32)
        column = 32;
    ZAVAutoLock guard(mScreenLock);
    mLastColumnHeld = false;
    if (column != mColumn)
    {
        const uint16_t old = mColumn;
        mColumn = column;
        ColumnChanged(old, column);
    }
    return true;
}

// The sum must not fall below 0: as a uint16_t, -1 becomes 65535, which SetColumn clamps to 32.
// Backspace therefore returns early at column 1. MoveRow has the same condition.
bool CVRDCaptionDecodeChannel608::MoveColumn(int16_t delta)
{
    ZAVAutoLock guard(mScreenLock);
    return SetColumn(uint16_t(mColumn + delta));
}

bool CVRDCaptionDecodeChannel608::SetCaptionMode(uint32_t mode)
{
    // Depends on kLine21PopOn being the lowest mode value and kLine21PaintOn the highest, with the
    // roll-up modes between them.
    if (mode < kLine21PopOn || mode > kLine21PaintOn)
        return false;
    ZAVAutoLock guard(mScreenLock);
    // Entering roll-up from another style clears both screens and puts the cursor at the start of
    // the base row. Going from two rows to three keeps the text, since the old mode is already
    // roll-up. The test needs the old mode, so it comes before the assignment.
    if (IsRollUp(mode) && (mCaptionMode == kLine21PopOn || mCaptionMode == kLine21PaintOn))
    {
        EraseScreen(0);
        EraseScreen(1);
        SetColumn(1);
        SetRow(mRollUpBaseRow);
    }
    if (mode != mCaptionMode)
    {
        const uint32_t old = mCaptionMode;
        mCaptionMode = Line21Mode(mode);
        ModeChanged(old, mode);
    }
    return true;
}

Line21Mode CVRDCaptionDecodeChannel608::GetCaptionMode() const
{
    return mCaptionMode;
}

uint16_t CVRDCaptionDecodeChannel608::GetDisplayedScreen() const
{
    return mDisplayedScreen;
}

// Flips which screen is visible without copying cells. GetLoadingScreen derives its answer from
// this value, so the loading screen changes with it.
bool CVRDCaptionDecodeChannel608::SetDisplayedScreen(uint16_t screen)
{
    if (screen > 1)
        return false;
    ZAVAutoLock guard(mScreenLock);
    if (screen != mDisplayedScreen)
    {
        const uint16_t old = mDisplayedScreen;
        mDisplayedScreen = screen;
        ScreenChanged(old, screen);
    }
    return true;
}

// Moves the visible roll-up lines so that the lowest lands on newRow. It fails outside the roll-up
// modes and does not move the cursor; DecodePreambleAddressCode follows it with SetRow.
bool CVRDCaptionDecodeChannel608::SetRollUpBaseRow(uint16_t newRow)
{
    ZAVAutoLock guard(mScreenLock);
    if (newRow < 1 || newRow > 15 || !IsRollUp(mCaptionMode))
        return false;
    // Limits the lines to those that exist above the old base, so the copy never reads row 0. With
    // base row 2 in four-row mode, two lines are saved.
    uint16_t n = uint16_t(mCaptionMode);
    if (n > mRollUpBaseRow)
        n = mRollUpBaseRow;
    const uint16_t screen = mDisplayedScreen;
    // Four rows cover the deepest roll-up mode, and 33 columns allow indexes 1 to 32 as in the
    // screen arrays. Index 0 of the first dimension is the base row, counting upward.
    Line21CharCode savedChars[4][33];
    Line21Attributes savedAttrs[4][33];
    for (uint16_t i = 0; i < n; ++i)
        for (uint16_t c = 1; c <= 32; ++c)
        {
            savedChars[i][c] = mCharacters[screen][mRollUpBaseRow - i][c];
            savedAttrs[i][c] = mAttributes[screen][mRollUpBaseRow - i][c];
        }
    // The lines must be saved before this and written after it. Otherwise the old rows would
    // remain wherever the new position does not cover them.
    EraseScreen(screen);
    // Near the top of the screen the upper lines are dropped: three lines moved to base row 2 keep
    // the lower two.
    const uint16_t m = n < newRow ? n : newRow;
    for (uint16_t i = 0; i < m; ++i)
        for (uint16_t c = 1; c <= 32; ++c)
        {
            SetScreenCharacter(screen, uint16_t(newRow - i), c, savedChars[i][c]);
            SetScreenAttributes(screen, uint16_t(newRow - i), c, savedAttrs[i][c]);
        }
    mRollUpBaseRow = newRow;
    return true;
}

// Writes with default attributes. Backspace passes two zero bytes to blank a cell.
bool CVRDCaptionDecodeChannel608::PutCharacter(uint8_t firstByte, uint8_t secondByte)
{
    return PutCharacterWithAttributes(firstByte, secondByte, Line21Attributes());
}

// Writes one cell at the cursor and advances. Captions go to the loading screen and stop at column
// 32, while text goes to the displayed screen and wraps.
bool CVRDCaptionDecodeChannel608::PutCharacterWithAttributes(uint8_t firstByte, uint8_t secondByte,
                                                             const Line21Attributes& attributes)
{
    ZAVAutoLock guard(mScreenLock);
    if (IsTextChannel())
    {
        if (secondByte == 0 && firstByte >= 0x20 && firstByte <= 0x7F)
        {
            // PutTextCharacter takes its attributes from the pen, so the requested ones are
            // swapped in for the call. The copy is needed because the argument may be
            // mPenAttributes itself. Restoring the saved pen also undoes the reset that
            // CarriageReturn makes when column 32 wraps.
            const Line21Attributes pen = attributes;
            const Line21Attributes saved = mPenAttributes;
            mPenAttributes = pen;
            const bool ok = PutTextCharacter(char(firstByte));
            mPenAttributes = saved;
            return ok;
        }
        // Text channels keep special and extended characters and the
        // attribute space as they come; an empty character (backspace)
        // clears the cell without wrapping to the next row.
        const uint16_t screen = mDisplayedScreen;
        // Erasing stores a plain 0 without the current character set in the top byte, since 0 is
        // what GetEffectiveAttributes takes for an empty cell.
        const Line21CharCode code = (firstByte == 0 && secondByte == 0) ? 0
                                    : MakeLine21CharCode(firstByte, secondByte, mCharacterSet);
        SetScreenCharacter(screen, mRow, mColumn, code);
        // The text-mode override is not applied to an erased cell, which would otherwise pass
        // those attributes on to empty cells to its right.
        SetScreenAttributes(screen, mRow, mColumn,
                            mTextModeAttributes.IsDefault() || code == 0 ? attributes : mTextModeAttributes);
        if (mColumn < 32)
            MoveColumn(1);
        else if (code != 0)
            CarriageReturn();
        return true;
    }
    const uint16_t screen = GetLoadingScreen();
    SetScreenCharacter(screen, mRow, mColumn, MakeLine21CharCode(firstByte, secondByte, mCharacterSet));
    SetLoadingScreenAttributes(mRow, mColumn, attributes);
    // At column 32 the cursor stays, so a further character overwrites the last one. The flag
    // records that a real character lies under the cursor, which Backspace needs to know; a blank
    // does not set it.
    if (mColumn < 32)
        MoveColumn(1);
    else
        mLastColumnHeld = !(firstByte == 0 && secondByte == 0);
    return true;
}

// Accepts 0x20 to 0x7F on a text channel and returns false otherwise. The cast to uint8_t comes
// first, so a negative char turns into a value above 0x7F and is refused.
bool CVRDCaptionDecodeChannel608::PutTextCharacter(char ascii)
{
    ZAVAutoLock guard(mScreenLock);
    if (!IsTextChannel())
        return false;
    const uint8_t byte = uint8_t(ascii);
    if (byte < 0x20 || byte > 0x7F)
        return false;
    const uint16_t screen = mDisplayedScreen;
    SetScreenCharacter(screen, mRow, mColumn, AsciiToLine21CharCode(ascii));
    if (!mTextModeAttributes.IsDefault())
        SetScreenAttributes(screen, mRow, mColumn, mTextModeAttributes);
    else
        SetScreenAttributes(screen, mRow, mColumn, mPenAttributes);
    // Text wraps by itself: after column 32 the carriage return moves down a row or scrolls, and
    // it also resets the pen.
    if (mColumn == 32)
        CarriageReturn();
    else
        MoveColumn(1);
    return true;
}

// ---- notifiers ------------------------------------------------------------------

std::string CVRDCaptionDecodeChannel608::CursorPrefix() const
{
    // Leaves the bracket open, as in "[S0R15C01"; the log lines add the closing "]". The screen
    // number is the displayed one, which in pop-on mode is not the one being written.
    return "[S" + std::to_string(mDisplayedScreen) + "R" + TwoDigits(mRow) + "C" + TwoDigits(mColumn);
}

// An empty filter lets every row through.
bool CVRDCaptionDecodeChannel608::RowOfInterest(int row) const
{
    return mRowsOfInterest.empty() || mRowsOfInterest.count(row) != 0;
}

bool CVRDCaptionDecodeChannel608::ColumnOfInterest(int column) const
{
    return mColsOfInterest.empty() || mColsOfInterest.count(column) != 0;
}

// Runs synchronously under the caller's lock. The record is a local variable of the notifier, so a
// subscriber has to copy what it wants to keep after returning.
void CVRDCaptionDecodeChannel608::NotifySubscriber(const CaptionChangeInfo& change)
{
    if (mCallback)
        mCallback(mCallbackUserData, &change);
}

// The old channel travels in firstValue and the new one in channel; in the other notifications
// channel holds the current channel.
void CVRDCaptionDecodeChannel608::ChannelChanged(uint32_t oldChannel, uint32_t newChannel)
{
    CaptionChangeInfo change;
    change.kind = CaptionChangeInfo::kChannel;
    change.firstValue = uint16_t(oldChannel);
    change.channel = newChannel;
    NotifySubscriber(change);
    if (TestLogMask(0x2000, false))
        GetLogStream() << "## " << GetName() << ":  " << CursorPrefix() << "]  Channel changed:  "
                                << Line21ChannelToString(oldChannel) << "  ==>  " << Line21ChannelToString(newChannel)
                                << std::endl;
}

void CVRDCaptionDecodeChannel608::RowChanged(uint16_t oldRow, uint16_t newRow)
{
    CaptionChangeInfo change;
    change.kind = CaptionChangeInfo::kRow;
    change.channel = mChannel;
    change.firstValue = oldRow;
    change.secondValue = newRow;
    NotifySubscriber(change);
    // One end of the move being of interest is enough, so the log shows the cursor both entering
    // and leaving a filtered row. The subscriber has already been told by then, regardless of the
    // filter.
    if (TestLogMask(0x2000, false) && (RowOfInterest(oldRow) || RowOfInterest(newRow)))
        GetLogStreamForMask(0x2000) << "## " << GetName() << ":  " << CursorPrefix() << "]  Row changed:  " << oldRow
                                    << "  ==>  " << newRow << std::endl;
}

void CVRDCaptionDecodeChannel608::ColumnChanged(uint16_t oldColumn, uint16_t newColumn)
{
    CaptionChangeInfo change;
    change.kind = CaptionChangeInfo::kColumn;
    change.channel = mChannel;
    change.firstValue = oldColumn;
    change.secondValue = newColumn;
    NotifySubscriber(change);
    if (TestLogMask(0x2000, false) && (ColumnOfInterest(oldColumn) || ColumnOfInterest(newColumn)))
        GetLogStreamForMask(0x2000) << "## " << GetName() << ":  " << CursorPrefix() << "]  Column changed:  "
                                    << oldColumn << "  ==>  " << newColumn << std::endl;
}

void CVRDCaptionDecodeChannel608::ScreenChanged(uint16_t oldScreen, uint16_t newScreen)
{
    CaptionChangeInfo change;
    change.kind = CaptionChangeInfo::kScreen;
    change.channel = mChannel;
    change.firstValue = oldScreen;
    change.secondValue = newScreen;
    NotifySubscriber(change);
    if (TestLogMask(0x2000, false))
        GetLogStream() << "## " << GetName() << ":  " << CursorPrefix() << "]  Screen changed:  "
                                << oldScreen << "  ==>  " << newScreen << std::endl;
}

// Called after mCaptionMode is updated, so a callback that asks for the mode gets the new one;
// firstValue holds the previous mode.
void CVRDCaptionDecodeChannel608::ModeChanged(uint32_t oldMode, uint32_t newMode)
{
    CaptionChangeInfo change;
    change.kind = CaptionChangeInfo::kMode;
    change.channel = mChannel;
    change.firstValue = uint16_t(oldMode);
    change.secondValue = uint16_t(newMode);
    NotifySubscriber(change);
    if (TestLogMask(0x2000, false))
        GetLogStream() << "## " << GetName() << ":  " << CursorPrefix() << "]  Mode changed:  "
                                << Line21ModeToString(oldMode) << "  ==>  " << Line21ModeToString(newMode)
                                << std::endl;
}

void CVRDCaptionDecodeChannel608::CharacterChanged(uint16_t screen, uint16_t row, uint16_t column,
                                                   Line21CharCode oldCode, Line21CharCode newCode)
{
    CaptionChangeInfo change;
    change.kind = CaptionChangeInfo::kCharacter;
    change.channel = mChannel;
    // For cell changes firstValue and secondValue hold the screen and row, not an old and a new
    // value as for cursor moves.
    change.firstValue = screen;
    change.secondValue = row;
    change.column = column;
    // Overlay carries the old character for this kind and the new attribute key for attribute
    // changes, so a reader has to check kind before using it.
    change.overlay.oldCharacter = oldCode;
    change.newCharacter = newCode;
    NotifySubscriber(change);
    if (TestLogMask(0x1000, false) && RowOfInterest(row) && ColumnOfInterest(column))
        GetLogStream() << "## " << GetName() << ":  " << CursorPrefix() << "]  Character changed at [S"
                                    << screen << "R" << TwoDigits(row) << "C" << TwoDigits(column) << "]:  0x"
                                    << CodeText(oldCode) << "  ==>  0x" << CodeText(newCode) << std::endl;
}

void CVRDCaptionDecodeChannel608::AttributeChanged(uint16_t screen, uint16_t row, uint16_t column,
                                                   const Line21Attributes& oldAttributes,
                                                   const Line21Attributes& newAttributes)
{
    CaptionChangeInfo change;
    change.kind = CaptionChangeInfo::kAttribute;
    change.channel = mChannel;
    change.firstValue = screen;
    change.secondValue = row;
    change.column = column;
    // Attributes are passed as hash keys, not as objects; the log line below prints them in full.
    change.oldAttributeKey = oldAttributes.GetHashKey();
    change.overlay.newAttributeKey = newAttributes.GetHashKey();
    NotifySubscriber(change);
    if (TestLogMask(0x4000, false) && RowOfInterest(row) && ColumnOfInterest(column))
        GetLogStream() << "## " << GetName() << ":  " << CursorPrefix() << "]  Screen " << screen
                                    << " Row " << row << " Col " << column << " attribute changed to '"
                                    << newAttributes << "' (was '" << oldAttributes << "')" << std::endl;
}

// Refers to the live pen, so the value changes with the next code that sets it; copy it to keep
// it.
const Line21Attributes& CVRDCaptionDecodeChannel608::GetPenAttributes() const
{
    return mPenAttributes;
}

void CVRDCaptionDecodeChannel608::SetPenAttributes(const Line21Attributes& attributes)
{
    ZAVAutoLock guard(mScreenLock);
    mPenAttributes = attributes;
}

uint16_t CVRDCaptionDecodeChannel608::GetRollUpBaseRow() const
{
    return mRollUpBaseRow;
}
