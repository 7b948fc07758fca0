#include "captions/CVRDCaptionDecoder608.h"

#include "captions/CVRDCaptionRenderer.h"
#include "captions/CVRDLine21Captioner.h"
#include "captions/CaptionSdkBridge.h"
#include "captions/CaptionStaticTables.h"
#include "captions/VRDCCFont.h"

#include <atomic>
#include <iostream>
#include <new>
#include <sstream>

namespace
{
// Atomic, so decoders built on different threads still get different numbers in their log names.
std::atomic<unsigned> sDecoderCount{0};

// In these codes the second byte names a command such as an erase or a carriage return. 0x14 and
// 0x15 address the first data channel of a field, 0x1C and 0x1D the second.
bool IsMiscControlFirstByte(uint8_t b1)
{
    return b1 == 0x14 || b1 == 0x15 || b1 == 0x1C || b1 == 0x1D;
}

bool IsTextChannelNumber(uint32_t channel)
{
    return channel >= kLine21TX1 && channel <= kLine21TX4;
}

// A byte whose parity is bad shows as the solid block when it is printable;
// the result carries correct parity again.
uint8_t RepairCharacter(uint8_t byte)
{
    // For example 0x41 has two bits set, which is even, so it becomes 0x7F, the solid block. A
    // damaged byte below 0x20 becomes a null carrying its parity bit, 0x80, and shows nothing.
    if (HasOddParity608(byte))
        return byte;
    return (byte & 0x7F) >= 0x20 ? AddOddParity608(0x7F) : AddOddParity608(0x00);
}
}  // namespace

// A bad_alloc from the constructor, including the one it throws when a channel decoder can't be
// created, ends here as an empty reference and a false result. Whatever outRef held before is
// released first, even if creation then fails.
bool CVRDCaptionDecoder608::Create(VRDSharedRef<CVRDCaptionDecoder608>& outRef)
{
    outRef.Release();
    try
    {
        outRef.Reset(new CVRDCaptionDecoder608());
    }
    catch (const std::bad_alloc&)
    {
        outRef.Release();
    }
    return bool(outRef);
}

CVRDCaptionDecoder608::CVRDCaptionDecoder608() : CVRDCaptionLogConfig(std::string()), mChannels(8)
{
    // The name has to be set before the loop, because each channel decoder's name is built from
    // it.
    SetName("CaptionDecoder608-" + std::to_string(++sDecoderCount));
    for (uint32_t i = 0; i < 8; ++i)
    {
        if (!CVRDCaptionDecodeChannel608::Create(mChannels[i]))
            throw std::bad_alloc();
        mChannels[i]->SetName(GetName() + "-DecodeChannel");
        // The index in mChannels is the channel number itself, and the rest of the class indexes
        // by channel without a lookup.
        mChannels[i]->SetChannel(i);
    }
    if (!CVRDXDSDecodeChannel608::Create(mXDS))
        throw std::bad_alloc();
}

CVRDCaptionDecoder608::~CVRDCaptionDecoder608()
{
    // The display channel holds a raw pointer to this object as callback data. Channel decoders
    // are shared references that a caller may still hold, so the callback must be withdrawn before
    // this object goes away.
    Unsubscribe(mDisplayChannel);
    mXDS.Release();
    for (auto& channel : mChannels)
        channel.Release();
}

void CVRDCaptionDecoder608::SetLogMask(uint64_t mask)
{
    for (auto& channel : mChannels)
        channel->SetLogMask(mask);
    mXDS->SetLogMask(mask);
    CVRDCaptionLogConfig::SetLogMask(mask);
}

void CVRDCaptionDecoder608::SetLogStream(std::ostream* stream)
{
    for (auto& channel : mChannels)
        channel->SetLogStream(stream);
    mXDS->SetLogStream(stream);
    CVRDCaptionLogConfig::SetLogStream(stream);
}

void CVRDCaptionDecoder608::Reset()
{
    for (uint32_t i = 0; i < 8; ++i)
    {
        mChannels[i]->Reset();
        // Name and number are assigned again after the channel's own Reset, so that index i still
        // means channel i.
        mChannels[i]->SetName(GetName() + "-DecodeChannel");
        mChannels[i]->SetChannel(i);
    }
    mXDS->Reset();
    // With the remembered codes cleared, the first control code after a reset can't be mistaken
    // for a repeat of one before it.
    mLastControlCode[0] = mLastControlCode[1] = 0;
}

void CVRDCaptionDecoder608::RelayChange(void* decoder, const CaptionChangeInfo* change)
{
    static_cast<CVRDCaptionDecoder608*>(decoder)->NotifyChange(change);
}

void CVRDCaptionDecoder608::RelayXDSChange(void* decoder, const void* change)
{
    // The XDS decoder hands its change over as an untyped pointer, so it must point to a
    // CaptionChangeInfo.
    static_cast<CVRDCaptionDecoder608*>(decoder)->NotifyChange(static_cast<const CaptionChangeInfo*>(change));
}

// Missing decoders and out-of-range numbers are ignored. The function pointer and this object must
// be the same pair that Subscribe passed.
void CVRDCaptionDecoder608::Unsubscribe(uint32_t channel)
{
    if (channel < 8 && mChannels[channel])
        mChannels[channel]->UnsubscribeChangeNotification(&RelayChange, this);
    else if (channel == kLine21XDS && mXDS)
        mXDS->UnsubscribeChangeNotification(&RelayXDSChange, this);
}

// Every number from 8 up goes to the XDS decoder, so the caller checks the range first, as
// SetDisplayChannel does.
void CVRDCaptionDecoder608::Subscribe(uint32_t channel)
{
    if (channel < 8)
        mChannels[channel]->SubscribeChangeNotification(&RelayChange, this);
    else
        mXDS->SubscribeChangeNotification(&RelayXDSChange, this);
}

bool CVRDCaptionDecoder608::SetDisplayChannel(uint32_t channel)
{
    if (channel > kLine21XDS)
        return false;
    // The old subscription is dropped before the number changes, since Unsubscribe needs the old
    // one. Choosing the current channel again therefore just renews its subscription. A number
    // above XDS is refused earlier and leaves everything as it was.
    Unsubscribe(mDisplayChannel);
    const Line21Channel old = mDisplayChannel;
    mDisplayChannel = Line21Channel(channel);
    if (old != mDisplayChannel && TestLogMask(0x2000, false))
        GetLogStream() << "## " << GetName() << ":   Display channel changed:  " << Line21ChannelToString(old)
                       << "  ==>  " << Line21ChannelToString(channel) << std::endl;
    Subscribe(channel);
    return true;
}

Line21Channel CVRDCaptionDecoder608::GetDisplayChannel() const
{
    return mDisplayChannel;
}

void CVRDCaptionDecoder608::AdvanceFrame()
{
    // The counter runs from 0 to 29 and wraps. Nothing in the decoding path advances it, so
    // flashing depends on the caller doing this once per frame.
    mFrameCounter = uint16_t((mFrameCounter + 1) % 30);
}

bool CVRDCaptionDecoder608::ProcessNew608FrameData(const CaptionData& data)
{
    // A field without data is skipped and keeps its state; with neither field present the result
    // is true. Field 1 is decoded before field 2.
    bool result = true;
    if (data.f1_got608CaptionData)
        result = ProcessBytePair(data.f1_char1, data.f1_char2, 1);
    if (data.f2_got608CaptionData)
        result = ProcessBytePair(data.f2_char1, data.f2_char2, 2);
    return result;
}

uint16_t CVRDCaptionDecoder608::GetOnScreenCharacter(uint16_t row, uint16_t column,
                                                     Line21Attributes& outAttributes) const
{
    // XDS has no screen, so with it as display channel each cell reads as empty, and BurnCaptions
    // draws nothing.
    if (mDisplayChannel >= 8)
        return 0;
    return mChannels[mDisplayChannel]->GetOnScreenCharacter(row, column, outAttributes);
}

std::string CVRDCaptionDecoder608::GetOnScreenCharacterUtf8(uint16_t row, uint16_t column) const
{
    if (mDisplayChannel >= 8)
        return std::string();
    return mChannels[mDisplayChannel]->GetOnScreenCharacterUtf8(row, column);
}

std::string CVRDCaptionDecoder608::GetOnScreenCharacterUtf8(uint16_t row, uint16_t column,
                                                            Line21Attributes& outAttributes) const
{
    if (mDisplayChannel >= 8)
        return std::string();
    return mChannels[mDisplayChannel]->GetOnScreenCharacterUtf8(row, column, outAttributes);
}

bool CVRDCaptionDecoder608::BurnCaptions(uint8_t* frameBuffer, uint32_t width, uint32_t height,
                                         uint32_t frameBufferFormat, uint32_t bytesPerRow)
{
    // The renderer is used here just to find where each cell lies in the raster; the drawing goes
    // through the static BurnChar.
    VRDSharedRef<CVRDCaptionRenderer> renderer =
        CVRDCaptionRenderer::GetRenderer(frameBufferFormat, width, height, true);
    if (!renderer)
        return true;
    const VRDCCFont& font = GetNormalCCFont();
    const Line21Attributes plain;
    for (uint16_t row = 1; row <= 15; ++row)
    {
        // Columns 1 to 32 hold characters, while 0 and 33 are always empty. These two extra slots
        // give the first and last characters a neighbour on which padding can be drawn.
        uint16_t glyphs[34];
        Line21Attributes attributes[34];
        for (uint16_t p = 0; p <= 33; ++p)
            glyphs[p] = (p >= 1 && p <= 32) ? GetOnScreenCharacter(row, p, attributes[p]) : 0;
        for (uint16_t p = 0; p <= 33; ++p)
        {
            uint32_t top = 0, left = 0;
            renderer->GetCharacterRasterOrigin(row, p, top, left);
            if (glyphs[p] != 0)
            {
                // Flashing characters show while the counter is 0 to 15 and are hidden from 16 to
                // 29. A hidden one is drawn as an empty cell with its own attributes, so its
                // background stays in place.
                const bool hidden = attributes[p].IsFlashing() && mFrameCounter > 15;
                CVRDCaptionRenderer::BurnChar(hidden ? font.GetEmptyCellCharCode() : glyphs[p], attributes[p],
                                              frameBuffer, width, height, frameBufferFormat, left, top, bytesPerRow);
            }
            else if ((p > 0 && glyphs[p - 1] != 0) || (p < 33 && glyphs[p + 1] != 0))
                CVRDCaptionRenderer::BurnChar(0x20, plain, frameBuffer, width, height, frameBufferFormat, left, top,
                                              bytesPerRow);
        }
    }
    renderer.Release();
    return true;
}

uint16_t CVRDCaptionDecoder608::GetTextModeRows(uint32_t channel) const
{
    return IsTextChannelNumber(channel) ? mChannels[channel]->GetTextModeRows() : 0;
}

bool CVRDCaptionDecoder608::SetTextModeRows(uint32_t channel, uint16_t rows)
{
    return IsTextChannelNumber(channel) ? mChannels[channel]->SetTextModeRows(rows) : false;
}

const Line21Attributes& CVRDCaptionDecoder608::GetTextModeAttributes(uint32_t channel) const
{
    // Static because the function returns a reference, which must stay valid after the call for
    // channels that aren't text channels.
    static const Line21Attributes kDefault;
    return IsTextChannelNumber(channel) ? mChannels[channel]->GetTextModeAttributes() : kDefault;
}

void CVRDCaptionDecoder608::SetTextModeAttributes(uint32_t channel, const Line21Attributes& attributes)
{
    if (IsTextChannelNumber(channel))
        mChannels[channel]->SetTextModeAttributes(attributes);
}

bool CVRDCaptionDecoder608::SubscribeChangeNotification(CaptionChangeCallback callback, void* context)
{
    // There is one subscriber slot, so a new subscription replaces the earlier one.
    mCallback = callback;
    mCallbackContext = context;
    return true;
}

bool CVRDCaptionDecoder608::UnsubscribeChangeNotification(CaptionChangeCallback callback, void* context)
{
    // Callback and context must both match, so a subscriber that has been replaced can't remove
    // its successor.
    if (callback != mCallback || context != mCallbackContext)
        return false;
    mCallback = nullptr;
    mCallbackContext = nullptr;
    return true;
}

bool CVRDCaptionDecoder608::ProcessBytePair(uint8_t firstByte, uint8_t secondByte, uint32_t field)
{
    // CEA-608 parity: a control code (or XDS control) with a parity error in
    // either byte is dropped, so its repeat is decoded instead; a printable
    // character with a bad parity bit is shown as the solid block.
    const uint8_t first7 = firstByte & 0x7F;
    // A first byte of 0x00 is padding rather than a control code, so such a pair takes the repair
    // path below.
    const bool controlPair = first7 < 0x20 && first7 != 0x00;
    if (controlPair)
    {
        if (!HasOddParity608(firstByte) || !HasOddParity608(secondByte))
        {
            // Forgetting the remembered code makes the next intact copy count as new, even when it
            // equals the code received before the damaged pair.
            mLastControlCode[field == 1 ? 0 : 1] = 0;
            return true;
        }
    }
    else
    {
        firstByte = RepairCharacter(firstByte);
        secondByte = RepairCharacter(secondByte);
    }
    const Line21Channel channel = GetCaptionChannel(firstByte, secondByte, field);
    if (channel == kLine21XDS)
        return ParseXDSData(firstByte, secondByte, field);
    return ParseCaptionData(firstByte, secondByte, field, channel);
}

Line21Channel CVRDCaptionDecoder608::GetCaptionChannel(uint8_t firstByte, uint8_t secondByte, uint32_t field)
{
    const uint8_t b1 = firstByte & 0x7F, b2 = secondByte & 0x7F;
    // Each field keeps its own current channel, because character pairs carry no channel number
    // and belong to the one last selected. The reference lets the assignment below update the
    // right field.
    Line21Channel& current = field == 1 ? mField1Channel : mField2Channel;
    const Line21Channel old = current;
    Line21Channel result = old;
    if (old == kLine21XDS)
    {
        // While a field is in XDS, only a first byte from 0x10 to 0x1F leads back to captions;
        // other pairs stay with XDS. Field and first byte choose the channel, and 0x2A or 0x2B
        // picks its text side. On field 2, 0x15 0x2A gives TX3 and 0x1C 0x20 gives CC4.
        const bool text = IsMiscControlFirstByte(b1) && (b2 == 0x2A || b2 == 0x2B);
        if (b1 >= 0x10 && b1 <= 0x17)
            result = field == 1 ? (text ? kLine21TX1 : kLine21CC1) : (text ? kLine21TX3 : kLine21CC3);
        else if (b1 >= 0x18 && b1 <= 0x1F)
            result = field == 1 ? (text ? kLine21TX2 : kLine21CC2) : (text ? kLine21TX4 : kLine21CC4);
    }
    else
        result = mChannels[old]->GetCaptionChannel(b1, b2, field);
    current = result;
    if (result != old && TestLogMask(0x2000, false))
        GetLogStream() << "## " << GetName() << ":  GetCaptionChannel changing current caption channel from ["
                       << Line21ChannelToString(old) << "] to [" << Line21ChannelToString(result) << "] for F" << field
                       << ", 0x" << gByteHexTexts[firstByte] << "/0x" << gByteHexTexts[b1] << ", 0x"
                       << gByteHexTexts[secondByte] << "/0x" << gByteHexTexts[b2] << std::endl;
    return result;
}

bool CVRDCaptionDecoder608::ParseCaptionData(uint8_t firstByte, uint8_t secondByte, uint32_t field,
                                             Line21Channel channel)
{
    const uint8_t b1 = firstByte & 0x7F, b2 = secondByte & 0x7F;
    const int f = field == 1 ? 0 : 1;
    const bool control = b1 >= 0x10 && b1 <= 0x1F;
    const uint16_t value = uint16_t(b1 << 8 | b2);
    // Control codes are normally sent twice in a row, and only the first copy may act; a doubled
    // carriage return would otherwise roll two rows. The comparison is per field, so pairs in the
    // other field don't come between the copies.
    const bool duplicate = control && value == mLastControlCode[f];
    Line21Channel target = channel;
    const bool misc = IsMiscControlFirstByte(b1);
    // The two erase commands act on caption memory even when a text channel is current. Text
    // channels are numbered four above their caption channels, so an erase arriving on TX2 goes to
    // CC2.
    if (misc && (b2 == 0x2C || b2 == 0x2E) && IsTextChannelNumber(channel))
        target = Line21Channel(channel - 4);
    std::string description;
    bool screenChanged = false;
    if (!duplicate && target < 8)
    {
        mChannels[target]->DecodeBytePair(b1, b2, description);
        // Carriage return (0x2D) and end of caption (0x2F) are the points where a finished line or
        // caption has just appeared, which makes them useful moments for a screen dump.
        if (misc && ((b2 == 0x2D && channel == mDisplayChannel) || b2 == 0x2F))
            screenChanged = true;
    }
    // A skipped repeat clears the memory, so a third copy acts again: 0x14 0x2F three times is
    // decoded, skipped, decoded. Any pair that isn't a control code clears it too.
    mLastControlCode[f] = duplicate ? 0 : (control ? value : 0);

    if (TestLogMask(0x1, false) && channel < 8)
    {
        std::ostream& log = GetLogStream();
        log << "## " << GetName() << ":   ParseCaptionData:  Field " << field << " [" << Line21ChannelToString(channel)
            << "]";
        // Second bytes from 0x40 up belong to preamble address codes, which move the cursor. Row
        // and column are read after decoding and so show the new position; the lowest bit is the
        // underline flag.
        if (control && b2 >= 0x40)
            log << ": 0x" << gByteHexTexts[b1] << "  0x" << gByteHexTexts[b2] << "  " << description << " Row "
                << mChannels[channel]->GetRow() << " Col " << mChannels[channel]->GetColumn() << " "
                << ((b2 & 1) ? "(underline)" : "") << "  ";
        else if (b1 >= 0x20 && b2 >= 0x20)
            log << ": '" << char(b1) << "'  '" << char(b2) << "'  ";
        else if (b1 >= 0x20 && b2 == 0)
            log << ": '" << char(b1) << "'  0x" << "00" << "  ";
        else if (b1 == 0 && b2 == 0)
            log << ": 0x" << "00" << "  0x" << "00" << "  ";
        else
            log << ": 0x" << gByteHexTexts[b1] << "  0x" << gByteHexTexts[b2] << "  '" << description << "'  ";
        if (duplicate)
            log << "(dupe)";
        log << std::endl;
    }
    if (screenChanged)
    {
        // Mask 0x10000 dumps four channels side by side, captions or text according to the display
        // channel's kind. Mask 0x8000 dumps the display channel alone.
        if ((TestLogMask(0x8000, false) && channel == mDisplayChannel) || TestLogMask(0x10000, false))
            DumpScreens(TestLogMask(0x10000, false), true, IsTextChannelNumber(mDisplayChannel));
        if (TestLogMask(0x20000, false) && channel == mDisplayChannel)
            DumpScreens(TestLogMask(0x10000, false), false, false);
    }
    return true;
}

bool CVRDCaptionDecoder608::ParseXDSData(uint8_t firstByte, uint8_t secondByte, uint32_t field)
{
    return mXDS->DecodeXDSData(firstByte & 0x7F, secondByte & 0x7F, field);
}

void CVRDCaptionDecoder608::DumpScreens(bool allChannels, bool text, bool textChannels) const
{
    // The picture is built in memory and written to stderr in one go, which keeps its rows
    // together.
    std::ostringstream picture;
    // A row has 32 cells. Text takes one position per cell and the attribute view four, hence 128,
    // and the frame must match the width GetRowText yields.
    const int width = text ? 32 : 128;
    if (!allChannels)
    {
        if (mDisplayChannel >= 8)
            return;
        const std::string line = RepeatText(width, gSingleLineBox.horizontal);
        picture << gSingleLineBox.upperLeft << line << gSingleLineBox.upperRight << "  ("
                << Line21ChannelToString(mDisplayChannel) << (text ? "" : " attrs") << ")\n";
        for (uint16_t row = 1; row <= 15; ++row)
            picture << gSingleLineBox.vertical << mChannels[mDisplayChannel]->GetRowText(row, !text)
                    << gSingleLineBox.vertical << "\n";
        picture << gSingleLineBox.lowerLeft << line << gSingleLineBox.lowerRight << "\n";
    }
    else
    {
        const std::string line = RepeatText(width, gDoubleLineBox.horizontal);
        const uint32_t first = textChannels ? 4 : 0;
        picture << gDoubleLineBox.upperLeft;
        for (int i = 0; i < 4; ++i)
            picture << line << (i < 3 ? gDoubleLineBox.upperTee : gDoubleLineBox.upperRight);
        picture << "\n";
        for (uint16_t row = 1; row <= 15; ++row)
        {
            picture << gDoubleLineBox.vertical;
            for (uint32_t i = 0; i < 4; ++i)
                picture << mChannels[first + i]->GetRowText(row, !text) << gDoubleLineBox.vertical;
            picture << "\n";
        }
        picture << gDoubleLineBox.lowerLeft;
        for (int i = 0; i < 4; ++i)
            picture << line << (i < 3 ? gDoubleLineBox.lowerTee : gDoubleLineBox.lowerRight);
        picture << "\n";
    }
    std::cerr << picture.str() << std::flush;
}

void CVRDCaptionDecoder608::SetDebugRowsOfInterest(uint32_t channel, int firstRow, int lastRow, bool add)
{
    // Any number from 8 up applies the setting to all eight channels.
    if (channel < 8)
        mChannels[channel]->SetDebugRowsOfInterest(firstRow, lastRow, add);
    else
        for (auto& c : mChannels)
            c->SetDebugRowsOfInterest(firstRow, lastRow, add);
}

void CVRDCaptionDecoder608::SetDebugColsOfInterest(uint32_t channel, int firstColumn, int lastColumn, bool add)
{
    if (channel < 8)
        mChannels[channel]->SetDebugColsOfInterest(firstColumn, lastColumn, add);
    else
        for (auto& c : mChannels)
            c->SetDebugColsOfInterest(firstColumn, lastColumn, add);
}

void CVRDCaptionDecoder608::NotifyChange(const CaptionChangeInfo* change)
{
    if (mCallback)
        mCallback(mCallbackContext, change);
}

VRDSharedRef<CVRDCaptionDecodeChannel608> CVRDCaptionDecoder608::GetChannelDecoder(uint32_t channel) const
{
    // The caller shares ownership of the live decoder, not a copy of it. Numbers without a caption
    // decoder give an empty reference.
    return channel < 8 ? mChannels[channel] : VRDSharedRef<CVRDCaptionDecodeChannel608>();
}

namespace
{
bool DecodeLine21Row(const uint8_t* row, uint32_t format, uint8_t& b1, uint8_t& b2)
{
    b1 = b2 = 0;
    if (format == VRD_FBF_8BIT_YCBCR)
        return CVRDLine21Captioner::DecodeCCBytes_NTSC(row, b1, b2);
    if (format == VRD_FBF_10BIT_YCBCR)
    {
        // Two bytes for each of 720 pixels make 1440. The row must therefore hold at least 720
        // pixels of 10-bit data.
        uint8_t scratch[1440 + 4];
        Convert10BitWordsTo8BitYCbCr(reinterpret_cast<const uint32_t*>(row), scratch, 720);
        return CVRDLine21Captioner::DecodeCCBytes_NTSC(scratch, b1, b2);
    }
    return false;
}
}  // namespace

CaptionData CVRDCaptionDecoder608::DecodeCaptionDataFromFrame(const uint8_t* frameBuffer, uint32_t frameBufferFormat,
                                                             uint32_t videoFormat, uint32_t frameGeometry)
{
    CaptionData data;
    if (!frameBuffer)
        return data;
    uint32_t row;
    // The row chosen is where field 1's caption line sits in that geometry, and field 2's is the
    // row below. Taller geometries have more lines above the picture, so the index grows. Other
    // geometries return data with no field marked as present.
    switch (frameGeometry)
    {
    case VRD_FG_720x486: row = 1; break;
    case VRD_FG_720x508: row = 23; break;
    case VRD_FG_720x514: row = 29; break;
    default: return data;
    }
    const uint32_t rowBytes = CalcRowBytesForFormat(VRDFrameBufferFormat(frameBufferFormat),
                                                    GetVideoFormatWidth(VRDVideoFormat(videoFormat)));
    uint8_t b1 = 0, b2 = 0;
    // With 1440 bytes per row and 720x486, field 1 is read from offset 1440 and field 2 from 2880.
    // The buffer must reach past both rows. The got flags tell whether the bytes beside them were
    // decoded.
    data.f1_got608CaptionData = DecodeLine21Row(frameBuffer + size_t(row) * rowBytes, frameBufferFormat, b1, b2);
    data.f1_char1 = b1;
    data.f1_char2 = b2;
    data.f2_got608CaptionData =
        DecodeLine21Row(frameBuffer + size_t(row + 1) * rowBytes, frameBufferFormat, b1, b2);
    data.f2_char1 = b1;
    data.f2_char2 = b2;
    return data;
}
