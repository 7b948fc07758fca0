/*
 * Draws a CEA-608 byte pair as a 720-sample luma line and reads one back. For output,
 * AllocEncodeBuffer lays down the fixed part of the waveform and GeneratePayloadData then redraws
 * just the data bits, so encodeBufferReady and dataStartOffset must describe the current payload.
 * For input, ParsePayloadData passes the payload to DecodeLine21, which locates the clock run-in
 * and samples each bit near its centre. Both directions rely on bit cells of 27 samples.
 */
#include "captions/ZAVAncillaryData_Cea608_Line21.h"

#include <cstring>
#include <new>

namespace
{
const uint8_t kBlack = 16;
const uint8_t kHigh = 126;
const uint8_t kRunIn[27] = {16, 17, 22, 29, 38, 49, 61, 74, 86, 98, 108, 116, 122, 125,
                            125, 122, 116, 108, 98, 86, 74, 61, 49, 38, 29, 22, 17};

// The three samples between a bit cell at one level and the next.
void Transition(uint8_t* p, int from, int to)
{
    static const uint8_t kSamples[2][2][3] = {{{16, 16, 16}, {36, 71, 106}}, {{106, 71, 36}, {126, 126, 126}}};
    std::memcpy(p, kSamples[from][to], 3);
}

bool High(const uint8_t* s, uint32_t i)
{
    // 71 is midway between kBlack (16) and kHigh (126).
    return s[i] >= 71;
}
}  // namespace

ZAVAncillaryData_Cea608_Line21::ZAVAncillaryData_Cea608_Line21()
{
    SetIdentity();
}

ZAVAncillaryData_Cea608_Line21::ZAVAncillaryData_Cea608_Line21(const ZAVAncillaryData_Cea608_Line21& other)
    : ZAVAncillaryData_Cea608(other), encodeBufferReady(other.encodeBufferReady),
      dataStartOffset(other.dataStartOffset)
{
}

ZAVAncillaryData_Cea608_Line21::ZAVAncillaryData_Cea608_Line21(const ZAVAncillaryData_Cea608_Line21* other)
    : ZAVAncillaryData_Cea608(static_cast<const ZAVAncillaryData_Cea608*>(other))
{
    if (other)
    {
        encodeBufferReady = other->encodeBufferReady;
        dataStartOffset = other->dataStartOffset;
    }
    else
        SetIdentity();
}

ZAVAncillaryData_Cea608_Line21::ZAVAncillaryData_Cea608_Line21(const ZAVAncillaryData* other)
    : ZAVAncillaryData_Cea608(other)
{
    SetIdentity();
}

// Makes the object an analog packet whatever was copied in, and drops the buffer state so that the
// next GeneratePayloadData rebuilds the line.
void ZAVAncillaryData_Cea608_Line21::SetIdentity()
{
    type = ZAVAncDataType::Cea608Line21;
    coding = ZAVAncDataCoding::Analog;
    did = 0;
    sid = 0;
    encodeBufferReady = false;
    dataStartOffset = 0;
}

void ZAVAncillaryData_Cea608_Line21::Clear()
{
    ZAVAncillaryData_Cea608::Clear();
    SetIdentity();
}

ZAVAncillaryData* ZAVAncillaryData_Cea608_Line21::Clone() const
{
    return new (std::nothrow) ZAVAncillaryData_Cea608_Line21(*this);
}

ZAVAncillaryData_Cea608_Line21& ZAVAncillaryData_Cea608_Line21::operator=(const ZAVAncillaryData_Cea608_Line21& other)
{
    if (this != &other)
    {
        ZAVAncillaryData_Cea608::operator=(other);
        encodeBufferReady = other.encodeBufferReady;
        dataStartOffset = other.dataStartOffset;
    }
    return *this;
}

ZAVStatus ZAVAncillaryData_Cea608_Line21::AllocEncodeBuffer()
{
    encodeBufferReady = false;
    uint8_t line[kLineSamples];
    std::memset(line, kBlack, sizeof(line));
    // Seven cycles fill samples 14 to 202. The black up to 247 covers two low start bits, and the
    // rise at 248 leads into the high third one.
    for (int cycle = 0; cycle < 7; ++cycle)
        std::memcpy(line + 14 + 27 * cycle, kRunIn, sizeof(kRunIn));
    Transition(line + 248, 0, 1);
    std::memset(line + 251, kHigh, 26);
    const ZAVStatus result = SetPayloadData(line, kLineSamples);
    if (result != ZAV_STATUS_SUCCESS || !payload || dc < kLineSamples)
        return ZAV_STATUS_FAIL;
    encodeBufferReady = true;
    // Counted from 1, since 0 means unset: the first data cell begins at sample 276.
    dataStartOffset = 277;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608_Line21::GeneratePayloadData()
{
    did = 0;
    sid = 0;
    if (!encodeBufferReady || !payload || dc != kLineSamples || dataStartOffset == 0)
    {
        const ZAVStatus result = AllocEncodeBuffer();
        if (result != ZAV_STATUS_SUCCESS)
            return result;
    }
    uint8_t* p = payload + dataStartOffset - 1;
    int level = 1;  // the start bit
    const uint8_t bytes[2] = {char1, char2};
    for (uint8_t byte : bytes)
    {
        // Bits go out lowest first, each as 3 transition and 24 level samples. Sixteen cells fill
        // 276 to 707 and the closing transition ends at 710, within the line.
        for (int bit = 0; bit < 8; ++bit)
        {
            const int next = (byte >> bit) & 1;
            Transition(p, level, next);
            p += 3;
            std::memset(p, next ? kHigh : kBlack, 24);
            p += 24;
            level = next;
        }
    }
    Transition(p, level, 0);
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608_Line21::DecodeLine21(const uint8_t* s, uint32_t count, uint8_t& outByte1,
                                                       uint8_t& outByte2, bool& outFound)
{
    outByte1 = outByte2 = 0xFF;
    outFound = false;
    if (!s || count < kLineSamples)
        return ZAV_STATUS_FAIL;
    uint32_t k = 0;
    bool edge = false;
    // Finds the first rise through the threshold. On a line generated here sample 20 is 61 and
    // sample 21 is 74, so k is 20.
    for (k = 10; k <= 29; ++k)
        if (!High(s, k) && High(s, k + 1))
        {
            edge = true;
            break;
        }
    if (!edge)
        return ZAV_STATUS_SUCCESS;
    for (uint32_t i = 0; i < 7; ++i)
        if (!High(s, k + 7 + 27 * i) || High(s, k + 20 + 27 * i))
            return ZAV_STATUS_SUCCESS;
    // Locates the rise of the seventh cycle, so that bit positions are measured from the nearest
    // edge; 169 stands if none is found. On a generated line e is 162, or 6 * 27.
    uint32_t e = 169;
    for (uint32_t j = 155; j <= 167; j += 2)
    {
        if (!High(s, k + j) && High(s, k + j + 1))
        {
            e = j;
            break;
        }
        if (!High(s, k + j + 1) && High(s, k + j + 2))
        {
            e = j + 1;
            break;
        }
    }
    if (High(s, k + e + 28) || High(s, k + e + 55) || !High(s, k + e + 82))
        return ZAV_STATUS_SUCCESS;
    // Middle of the first data cell: 20 + 162 + 109 = 291 on a generated line, where that cell is
    // level from 279 to 302. With the largest k (29) and e (169) the last sample read is 712, so
    // the 720-sample check covers every access.
    const uint32_t d = k + e + 109;
    uint8_t b1 = 0, b2 = 0;
    for (uint32_t i = 0; i < 8; ++i)
    {
        if (s[d + 27 * i] > 71)
            b1 = uint8_t(b1 | (1u << i));
        if (s[d + 216 + 27 * i] > 71)
            b2 = uint8_t(b2 | (1u << i));
    }
    outByte1 = b1;
    outByte2 = b2;
    outFound = true;
    return ZAV_STATUS_SUCCESS;
}

ZAVStatus ZAVAncillaryData_Cea608_Line21::ParsePayloadData()
{
    if (!payload || dc == 0)
    {
        char1 = char2 = 0x80;
        SetIdentity();
        receivedValid = false;
        return ZAV_STATUS_FAIL;
    }
    if (dc < kLineSamples)
    {
        receivedValid = false;
        return ZAV_STATUS_FAIL;
    }
    uint8_t b1 = 0, b2 = 0;
    bool found = false;
    DecodeLine21(payload, dc, b1, b2, found);
    if (found)
    {
        char1 = b1;
        char2 = b2;
    }
    // A line without captions still returns success; the pair then keeps its earlier values, not
    // the 0xFF bytes from DecodeLine21.
    receivedValid = found;
    return ZAV_STATUS_SUCCESS;
}

ZAVAncDataType ZAVAncillaryData_Cea608_Line21::RecognizeThisAncillaryData(const ZAVAncillaryData* p)
{
    if (p && p->GetDataCoding() == ZAVAncDataCoding::Analog &&
        (p->GetLocationLineNumber() == 21 || p->GetLocationLineNumber() == 284))
        return ZAVAncDataType::Cea608Line21;
    return ZAVAncDataType::Unknown;
}
