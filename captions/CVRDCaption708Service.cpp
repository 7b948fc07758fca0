/*
 * Splits received caption data into single commands and, separately, carries commands out on the
 * eight windows. AddServiceBlockData measures each command with GetCommandLength, wraps it in a
 * block header and pushes it to blockQueue, where the pop methods hand it out again. Queued data
 * changes no window until a caller passes a command to Parse708Command, which decodes the
 * parameters and calls the matching handler. Window, attribute, pen and text handlers act on
 * currentWindow or on a mask of windows. Splitting and parsing share GetCommandLength, so both
 * agree on where a command ends.
 */
#include "captions/CVRDCaption708Service.h"

#include "captions/CaptionStaticTables.h"

#include <atomic>
#include <cstring>
#include <string>

namespace
{
// Atomic, so services constructed on different threads still get different instance numbers for
// their log names.
std::atomic<unsigned> sServiceCount{0};
const uint64_t kTraceMask = 0x800000;
const uint64_t kErrorMask = 0x1000000;
// The size field in a block header has five bits, so 31 is the largest data length it can hold.
const int kMaxBlockData = 31;

const char* C0Mnemonic(uint8_t b)
{
    switch (b)
    {
    case 0x00: return "NUL";
    case 0x03: return "ETX";
    case 0x08: return "BS";
    case 0x0C: return "FF";
    case 0x0D: return "CR";
    case 0x0E: return "HCR";
    case 0x10: return "EXT1";
    case 0x18: return "P16";
    default: return "???";
    }
}

// Expects a byte from 0x80 to 0x9F; the last lookup subtracts 0x88 and would index outside kNames
// for other values. The two ranges handled first carry a window number, for example 0x83 gives CW3
// and 0x9A gives DF2.
std::string C1Mnemonic(uint8_t b)
{
    static const char* const kNames[] = {"CLW", "DSW", "HDW", "TGW", "DLW", "DLY", "DLC", "RST",
                                         "SPA", "SPC", "SPL", "???", "???", "???", "???", "SWA"};
    if (b >= 0x80 && b <= 0x87)
        return "CW" + std::to_string(b - 0x80);
    if (b >= 0x98)
        return "DF" + std::to_string(b - 0x98);
    return kNames[b - 0x88];
}
}  // namespace

CVRDCaption708Service::CVRDCaption708Service() : mInstance(++sServiceCount)
{
    // Gives every byte of the struct a defined value before Reset fills in the individual fields.
    std::memset(&serviceInfo, 0, sizeof(serviceInfo));
    Reset(0);
}

// The windows and the queue each hold their own log settings, so a change has to be passed on to
// all of them to take effect throughout the service.
void CVRDCaption708Service::SetLogMask(uint64_t mask)
{
    CVRDCaptionLogConfig::SetLogMask(mask);
    for (auto& w : windows)
        w.SetLogMask(mask);
    blockQueue.SetLogMask(mask);
}

void CVRDCaption708Service::SetLogStream(std::ostream* stream)
{
    CVRDCaptionLogConfig::SetLogStream(stream);
    for (auto& w : windows)
        w.SetLogStream(stream);
    blockQueue.SetLogStream(stream);
}

// Returns the service to its starting state under the given number: queued blocks are dropped,
// window 0 becomes current and the service info goes back to its defaults, with the language
// "eng". The instance number stays, so the log name still identifies the same object.
void CVRDCaption708Service::Reset(int serviceNumber)
{
    SetName("Caption708Service-" + std::to_string(mInstance) + "-" + std::to_string(serviceNumber));
    serviceInfo.active = true;
    serviceInfo.serviceNumber = serviceNumber;
    std::memcpy(serviceInfo.language, "eng", 3);
    serviceInfo.digitalCC = serviceNumber != 0;
    serviceInfo.EasyReader = false;
    serviceInfo.WideAspect = false;
    currentWindow = 0;
    blockQueue.Flush();
    for (int i = 0; i < 8; ++i)
        windows[i].Reset(i);
    // The queue reads channels 0 to 8 as named channels and subtracts 9 from higher ones, so
    // service 3 is passed as 12 and logged as [3].
    blockQueue.SetDebugChannel(serviceNumber + 9);
}

// Replaces the service info only; windows, current window and queued blocks stay as they are.
// Blocks queued earlier therefore still carry the previous service number in their headers.
bool CVRDCaption708Service::SetServiceInfo(const ServiceInfoEntry* entry)
{
    if (!entry)
        return false;
    // memmove allows the entry to be this object's own serviceInfo, which GetServiceInfo hands out
    // by reference.
    std::memmove(&serviceInfo, entry, sizeof(serviceInfo));
    blockQueue.SetDebugChannel(serviceInfo.serviceNumber + 9);
    return true;
}

// Queues one service block per command. Empty input counts as success. When the split stops early
// the result is false, but the commands before that point remain queued, so passing the same bytes
// again would queue them twice.
bool CVRDCaption708Service::AddServiceBlockData(const uint8_t* bytes, int length)
{
    if (length <= 0)
        return true;
    if (!bytes)
        return false;
    uint8_t block[2 + kMaxBlockData];
    const int number = serviceInfo.serviceNumber;
    int headerBytes = 1;
    if (number <= 6)
        block[0] = uint8_t(number << 5);
    else
    {
        // Three header bits can name services up to 6; the value 7 in them announces a second byte
        // with the real number. Service 9 thus starts with 0xE0 0x09 before the size is added.
        block[0] = 0xE0;
        block[1] = uint8_t(number & 0x3F);
        headerBytes = 2;
    }
    for (int offset = 0; offset < length;)
    {
        const int n = GetCommandLength(bytes + offset, length - offset);
        // A command that is cut short, or longer than the five-bit size
        // field of a block header can describe, stops the split.
        if (n == 0 || offset + n > length || n > kMaxBlockData)
            return false;
        // Keeps the service bits and replaces the size left by the previous command. For service 1
        // and a three-byte command the header becomes 0x20 | 3 = 0x23.
        block[0] = uint8_t((block[0] & 0xE0) | n);
        std::memset(block + headerBytes, 0, kMaxBlockData);
        std::memcpy(block + headerBytes, bytes + offset, size_t(n));
        blockQueue.PushServiceBlock(block, headerBytes + n);
        offset += n;
    }
    return true;
}

// Returns the full length of the first command, including its code byte. Zero means that there is
// no input or that a byte needed to work out the length has not arrived. The result can exceed the
// length passed in, for example 5 for a lone 0x97, so callers must compare the two before reading
// parameters.
int CVRDCaption708Service::GetCommandLength(const uint8_t* bytes, int length) const
{
    if (!bytes || length <= 0)
        return 0;
    const uint8_t b0 = bytes[0];
    if (b0 <= 0x0F)
        return 1;
    // 0x10 is a prefix: the byte after it selects the extended code, and the lengths returned in
    // this branch count the prefix too.
    if (b0 == 0x10)
    {
        if (length < 2)
            return 0;
        const uint8_t b1 = bytes[1];
        if (b1 <= 0x07)
            return 2;
        if (b1 <= 0x0F)
            return 3;
        if (b1 <= 0x17)
            return 4;
        if (b1 <= 0x1F)
            return 5;
        if (b1 <= 0x7F)
            return 2;
        if (b1 <= 0x87)
            return 6;
        if (b1 <= 0x8F)
            return 7;
        if (b1 <= 0x9F)
        {
            if (length < 3)
                return 0;
            // The low five bits of the third byte give the number of bytes that follow it. With
            // 0x04 there the command has 4 + 3 = 7 bytes; the maximum is 34, which is more than
            // one service block can carry.
            return (bytes[2] & 0x1F) + 3;
        }
        return 2;
    }
    if (b0 <= 0x17)
        return 2;
    if (b0 <= 0x1F)
        return 3;
    if (b0 <= 0x7F || b0 >= 0xA0)
        return 1;
    if (b0 >= 0x88 && b0 <= 0x8D)
        return 2;
    if (b0 == 0x90 || b0 == 0x92)
        return 3;
    if (b0 == 0x91)
        return 4;
    if (b0 == 0x97)
        return 5;
    if (b0 >= 0x98)
        return 7;
    // Reached by 0x80 to 0x87, 0x8E, 0x8F and 0x93 to 0x96, which are treated as having no
    // parameters.
    return 1;
}

// Executes one command and returns the bytes consumed, so a caller can advance by the result. Zero
// means that nothing was executed, either because the input was empty or because the command is
// incomplete; a loop must stop there or wait for more data. Codes without a handler still return
// their length and are thereby skipped.
int CVRDCaption708Service::Parse708Command(const uint8_t* bytes, int length)
{
    if (!bytes || length <= 0)
    {
        GetLogStreamForMask(kErrorMask) << "## ERROR:  Parse708Command:  Bad params" << std::endl;
        return 0;
    }
    const int n = GetCommandLength(bytes, length);
    // Parameters beyond the bytes handed in are never read.
    if (n == 0 || n > length)
        return 0;
    const uint8_t b0 = bytes[0];
    if (b0 < 0x10)
    {
        switch (b0)
        {
        case 0x03: EndOfText(); break;
        case 0x08: Backspace(); break;
        case 0x0C: FormFeed(); break;
        case 0x0D: CarriageReturn(); break;
        case 0x0E: HorizontalCarriageReturn(); break;
        default: break;
        }
        return n;
    }
    if (b0 == 0x10)
    {
        const uint8_t b1 = bytes[1];
        // The prefix is dropped and the character set tells equal codes apart: 0x10 0x41 arrives
        // as 0x41 in G2, a plain 0x41 as 0x41 in G0. Extended control codes, below 0x20 or from
        // 0x80 to 0x9F, are consumed without effect.
        if (b1 >= 0x20 && b1 <= 0x7F)
            AddCharacter(b1, kCharacterSet708G2);
        else if (b1 >= 0xA0)
            AddCharacter(b1, kCharacterSet708G3);
        return n;
    }
    if (b0 < 0x20)
        return n;
    if (b0 <= 0x7F)
    {
        AddCharacter(b0, kCharacterSet708G0);
        return n;
    }
    if (b0 >= 0xA0)
    {
        AddCharacter(b0, kCharacterSet708G1);
        return n;
    }
    // Parameters start after the code byte. The length check above covers each index of p used
    // below, so a new command needs its correct length in GetCommandLength first.
    const uint8_t* p = bytes + 1;
    if (b0 <= 0x87)
        SetCurrentWindow(b0 & 7);
    else if (b0 == 0x88)
        ClearWindows(p[0]);
    else if (b0 == 0x89)
        DisplayWindows(p[0]);
    else if (b0 == 0x8A)
        HideWindows(p[0]);
    else if (b0 == 0x8B)
        ToggleWindows(p[0]);
    else if (b0 == 0x8C)
        DeleteWindows(p[0]);
    else if (b0 == 0x8D)
        Delay(p[0]);
    else if (b0 == 0x8E)
        DelayCancel();
    else if (b0 == 0x8F)
        ResetService();
    else if (b0 == 0x90)
    {
        // Fields are packed from the high bits down: a first byte of 0x35 gives textTag 3, offset
        // 1 and penSize 1.
        PenAttributes a{};
        a.textTag = p[0] >> 4;
        a.offset = (p[0] >> 2) & 3;
        a.penSize = p[0] & 3;
        a.italics = (p[1] & 0x80) != 0;
        a.underline = (p[1] & 0x40) != 0;
        a.edgeType = (p[1] >> 3) & 7;
        a.fontStyle = p[1] & 7;
        SetPenAttributes(&a);
    }
    else if (b0 == 0x91)
    {
        // Each colour byte holds four two-bit values with the opacity on top. 0xB1 gives opacity 2
        // and the components 3, 0, 1. The edge byte's top bits are ignored and its opacity is set
        // to 0.
        auto color = [](uint8_t v, bool withOpacity) {
            return CaptionColor{(v >> 4) & 3, (v >> 2) & 3, v & 3, withOpacity ? (v >> 6) & 3 : 0};
        };
        PenColor c{};
        c.foreground = color(p[0], true);
        c.background = color(p[1], true);
        c.edge = color(p[2], false);
        SetPenColor(&c);
    }
    else if (b0 == 0x92)
    {
        PenLocation l{p[0] & 0x0F, p[1] & 0x3F};
        SetPenLocation(&l);
    }
    else if (b0 >= 0x93 && b0 <= 0x96)
    {
        GetLogStreamForMask(kTraceMask) << "## " << GetName() << ":  " << "         0x" << gByteHexTexts[b0]
                                        << ": C1 Data - [???]" << std::endl;
    }
    else if (b0 == 0x97)
    {
        WindowAttributes a{};
        a.fillColor = CaptionColor{(p[0] >> 4) & 3, (p[0] >> 2) & 3, p[0] & 3, (p[0] >> 6) & 3};
        a.borderColor = CaptionColor{(p[1] >> 4) & 3, (p[1] >> 2) & 3, p[1] & 3, 0};
        // The three-bit border type is spread over two bytes: its low two bits are the top of
        // p[1], its high bit is the top of p[2]. With p[1] = 0x40 and p[2] = 0x80 the result is 1
        // | 4 = 5.
        a.borderType = ((p[1] >> 6) & 3) | ((p[2] >> 7) << 2);
        a.wordWrap = (p[2] & 0x40) != 0;
        a.printDirection = (p[2] >> 4) & 3;
        a.scrollDirection = (p[2] >> 2) & 3;
        a.justify = p[2] & 3;
        a.effectSpeed = p[3] >> 4;
        a.effectDirection = (p[3] >> 2) & 3;
        a.displayEffect = p[3] & 3;
        SetWindowAttributes(&a);
    }
    else
    {
        // Only 0x98 to 0x9F get here. The low three bits of the code select the window, so 0x9B
        // defines window 3.
        WindowDefinition d{};
        d.visible = (p[0] & 0x20) != 0;
        d.rowLock = (p[0] & 0x10) != 0;
        d.colLock = (p[0] & 0x08) != 0;
        d.priority = p[0] & 7;
        d.relativePos = (p[1] & 0x80) != 0;
        d.anchorV = p[1] & 0x7F;
        d.anchorH = p[2];
        d.anchorPt = p[3] >> 4;
        d.rowCount = p[3] & 0x0F;
        d.colCount = p[4] & 0x3F;
        d.windowStyleID = (p[5] >> 3) & 7;
        d.penStyleID = p[5] & 7;
        DefineWindow(b0 & 7, &d);
    }
    return n;
}

// Logs a command without executing it. The returned length may be larger than the input when the
// command is cut short, unlike Parse708Command, which returns 0 in that case.
int CVRDCaption708Service::DumpCommand(const uint8_t* bytes, int length)
{
    if (!bytes || length <= 0)
        return 0;
    const int n = GetCommandLength(bytes, length);
    if (!TestLogMask(kTraceMask, false))
        return n;
    std::ostream& s = GetLogStream();
    s << "## " << GetName() << ":  " << "         0x";
    // Prints no more bytes than were supplied, and at least the first one even when the length
    // could not be determined.
    const int shown = n < length ? n : length;
    for (int i = 0; i < (shown > 0 ? shown : 1); ++i)
        s << gByteHexTexts[bytes[i]];
    const uint8_t b0 = bytes[0];
    if (b0 < 0x10 || (b0 >= 0x11 && b0 <= 0x1F))
        s << ": C0 Data - [" << C0Mnemonic(b0) << "]";
    else if (b0 == 0x10)
    {
        const uint8_t b1 = length > 1 ? bytes[1] : 0;
        if (b1 <= 0x1F)
            s << ": C2 Data - [???]";
        else if (b1 <= 0x7F)
            s << ": G2 Data - [" << gByteHexTexts[b1] << "]";
        else if (b1 <= 0x9F)
            s << ": C3 Data - [???]";
        else
            s << ": G3 Data - [" << gByteHexTexts[b1] << "]";
    }
    else if (b0 <= 0x7F)
        s << ": G0 Data - '" << char(b0) << "'";
    else if (b0 <= 0x9F)
        s << ": C1 Data - [" << C1Mnemonic(b0) << "]";
    else
        s << ": G1 Data - [" << gByteHexTexts[b0] << "]";
    s << "\n" << std::endl;
    return n;
}

void CVRDCaption708Service::SetCurrentWindow(int windowID)
{
    if (windowID >= 0 && windowID <= 7)
        currentWindow = windowID;
}

// Bit i of the mask stands for window i, so 0x05 clears windows 0 and 2. The other mask handlers
// read it the same way, and the current window plays no part in them.
uint8_t CVRDCaption708Service::ClearWindows(uint8_t mask)
{
    for (int i = 0; i < 8; ++i)
        if (mask & (1u << i))
            windows[i].ClearText();
    return mask;
}

// Each selected window is reset with its own number. currentWindow is not moved, even if its
// window is among those deleted.
uint8_t CVRDCaption708Service::DeleteWindows(uint8_t mask)
{
    for (int i = 0; i < 8; ++i)
        if (mask & (1u << i))
            windows[i].Reset(i);
    return mask;
}

uint8_t CVRDCaption708Service::DisplayWindows(uint8_t mask)
{
    for (int i = 0; i < 8; ++i)
        if (mask & (1u << i))
            windows[i].SetVisible(true);
    return mask;
}

uint8_t CVRDCaption708Service::HideWindows(uint8_t mask)
{
    for (int i = 0; i < 8; ++i)
        if (mask & (1u << i))
            windows[i].SetVisible(false);
    return mask;
}

uint8_t CVRDCaption708Service::ToggleWindows(uint8_t mask)
{
    for (int i = 0; i < 8; ++i)
        if (mask & (1u << i))
            windows[i].SetVisible(!windows[i].IsVisible());
    return mask;
}

// Defining a window also makes it current, so the attribute, pen and text commands that follow
// apply to it without a separate SetCurrentWindow.
void CVRDCaption708Service::DefineWindow(int windowID, const WindowDefinition* definition)
{
    if (windowID < 0 || windowID > 7)
        return;
    windows[windowID].SetDefinition(definition);
    currentWindow = windowID;
    windows[windowID].PrintDefinition();
}

void CVRDCaption708Service::SetWindowAttributes(const WindowAttributes* attributes)
{
    if (!CurrentWindowValid())
        return;
    windows[currentWindow].SetAttributes(attributes);
    windows[currentWindow].PrintAttributes();
}

void CVRDCaption708Service::SetPenAttributes(const PenAttributes* attributes)
{
    if (!CurrentWindowValid())
        return;
    windows[currentWindow].SetPenAttributes(attributes);
    windows[currentWindow].PrintPenAttributes();
}

void CVRDCaption708Service::SetPenLocation(const PenLocation* location)
{
    if (!CurrentWindowValid())
        return;
    windows[currentWindow].SetPenLocation(location);
    windows[currentWindow].PrintPenLocation();
}

void CVRDCaption708Service::SetPenColor(const PenColor* color)
{
    if (!CurrentWindowValid())
        return;
    windows[currentWindow].SetPenColor(color);
    windows[currentWindow].PrintPenColor();
}

void CVRDCaption708Service::Delay(int)
{
}

void CVRDCaption708Service::DelayCancel()
{
}

// Keeps the service number but has all the effects of Reset, including the loss of blocks still
// waiting in the queue.
void CVRDCaption708Service::ResetService()
{
    Reset(serviceInfo.serviceNumber);
}

void CVRDCaption708Service::AddCharacter(int code, CharacterSet708 set)
{
    if (CurrentWindowValid())
        windows[currentWindow].AddCharacter(code, set);
}

void CVRDCaption708Service::EndOfText()
{
    if (CurrentWindowValid())
        windows[currentWindow].EndOfText();
}

void CVRDCaption708Service::Backspace()
{
    if (CurrentWindowValid())
        windows[currentWindow].Backspace();
}

void CVRDCaption708Service::FormFeed()
{
    if (CurrentWindowValid())
        windows[currentWindow].FormFeed();
}

void CVRDCaption708Service::CarriageReturn()
{
    if (CurrentWindowValid())
        windows[currentWindow].CarriageReturn();
}

void CVRDCaption708Service::HorizontalCarriageReturn()
{
    if (CurrentWindowValid())
        windows[currentWindow].HorizontalCarriageReturn();
}

bool CVRDCaption708Service::PeekNextServiceBlockInfo(int& outTotalSize, int& outBlockSize, int& outServiceNumber,
                                                     bool& outExtended) const
{
    return blockQueue.PeekNextServiceBlockInfo(outTotalSize, outBlockSize, outServiceNumber, outExtended);
}

int CVRDCaption708Service::PopServiceBlock(uint8_t* outBuffer)
{
    return blockQueue.PopServiceBlock(outBuffer);
}

int CVRDCaption708Service::PopServiceBlockData(uint8_t* outBuffer)
{
    return blockQueue.PopServiceBlockData(outBuffer);
}
