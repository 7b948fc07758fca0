#include "captions/CVRDLine21Captioner.h"

#include "captions/CaptionStaticTables.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<unsigned> sCaptionerCount{0};

const uint8_t kBlack = 16;
const uint8_t kOne = 126;
const uint8_t kZero = 16;
const uint8_t kHigh = 71;  // a luma at least this is high in the edge search
const uint8_t kRising[3] = {36, 71, 106};
const uint8_t kFalling[3] = {106, 71, 36};
// One run-in cycle from trough to trough, the same 27 pixels as a data bit, peaking at samples 13
// and 14.
const uint8_t kClockCycle[27] = {16, 17, 22, 29, 38, 49, 61, 74, 86, 98, 108, 116, 122, 125,
                                 125, 122, 116, 108, 98, 86, 74, 61, 49, 38, 29, 22, 17};

// Luma of pixel n sits at byte 2n + 1.
inline uint8_t* LumaAt(uint8_t* line, int pixel)
{
    return line + 2 * pixel + 1;
}

bool High(const uint8_t* line, int pixel)
{
    return line[2 * pixel + 1] >= kHigh;
}
}  // namespace

CVRDLine21Captioner::CVRDLine21Captioner() : CVRDCaptionLogConfig(std::string())
{
    SetName("CVRDLine21Captioner-" + std::to_string(++sCaptionerCount));
    std::memset(mLine, 0, sizeof(mLine));
}

// Repaints the whole line, so data bits drawn earlier are lost until the next EncodeLine.
int CVRDLine21Captioner::InitLine()
{
    for (int i = 0; i < kLinePixels; ++i)
    {
        mLine[2 * i] = 0x80;
        mLine[2 * i + 1] = kBlack;
    }
    int p = 14;
    for (int c = 0; c < 7; ++c)
        for (int s = 0; s < 27; ++s)
            *LumaAt(mLine, p++) = kClockCycle[s];
    // The skipped pixels, 203 to 247, keep the black painted above.
    p += 45;  // two 0 start bits
    for (int s = 0; s < 3; ++s)
        *LumaAt(mLine, p++) = kRising[s];
    for (int s = 0; s < 26; ++s)
        *LumaAt(mLine, p++) = kOne;
    mClockRunInCycles = 7;
    // Equals p at this point: 14 + 7 * 27 + 45 + 3 + 26 = 277. It is not computed from p, so a
    // change to any run length above must be repeated here.
    mDataStart = 7 + 270;
    mDrawn = true;
    return mDataStart;
}

// Writes the three luma samples between two bits and returns the position after them. Equal bits
// get a flat level, so no notch appears inside a run of ones or zeros.
uint8_t* CVRDLine21Captioner::EncodeTransition(uint8_t* destination, bool currentBit, bool nextBit)
{
    const uint8_t steady[3] = {currentBit ? kOne : kZero, currentBit ? kOne : kZero, currentBit ? kOne : kZero};
    const uint8_t* samples = currentBit == nextBit ? steady : (nextBit ? kRising : kFalling);
    for (int s = 0; s < 3; ++s)
        destination[2 * s] = samples[s];
    return destination + 6;
}

// Covers 8 * 24 + 7 * 3 = 213 pixels. The transition after bit 7 is left to the caller, because it
// depends on the bit that follows.
uint8_t* CVRDLine21Captioner::EncodeCharacter(uint8_t* destination, uint8_t byte)
{
    for (int bit = 0; bit < 8; ++bit)
    {
        const bool value = (byte >> bit) & 1;
        for (int s = 0; s < 24; ++s)
        {
            *destination = value ? kOne : kZero;
            destination += 2;
        }
        if (bit < 7)
            destination = EncodeTransition(destination, value, (byte >> (bit + 1)) & 1);
    }
    return destination;
}

namespace
{
void WriteLineHex(std::ostream& stream, const uint8_t* line)
{
    for (int i = 0; i < CVRDLine21Captioner::kLineBytes; ++i)
        stream << gByteHexTexts[line[i]];
    stream << std::endl;
}
}  // namespace

// Returns the object's own buffer, which the next call overwrites.
const uint8_t* CVRDLine21Captioner::EncodeLine(uint8_t byte1, uint8_t byte2)
{
    if (!mDrawn)
        InitLine();
    if (TestLogMask(0x10, false))
    {
        GetLogStream() << "## " << GetName() << ":  " << "EncodeLine:  BEFORE:  " << std::endl;
        WriteLineHex(GetLogStream(), mLine);
    }
    // Starts on the last pixel of the start bit, 276, so that a falling edge can begin there. Byte
    // 1 then fills pixels 279 to 491 and byte 2 fills 495 to 707.
    uint8_t* p = LumaAt(mLine, mDataStart - 1);
    p = EncodeTransition(p, true, byte1 & 1);
    p = EncodeCharacter(p, byte1);
    p = EncodeTransition(p, (byte1 >> 7) & 1, byte2 & 1);
    p = EncodeCharacter(p, byte2);
    // Brings the line back to black after the last bit, ending at pixel 710.
    EncodeTransition(p, (byte2 >> 7) & 1, false);
    if (TestLogMask(0x10, false))
    {
        GetLogStream() << "## " << GetName() << ":  " << "EncodeLine:  AFTER:  " << std::endl;
        WriteLineHex(GetLogStream(), mLine);
    }
    return mLine;
}

// Returns the luma byte at the centre of the first data bit, or null when the waveform does not
// match. Further pixels are two bytes apart from that pointer. No length is passed in, so the line
// must hold kLinePixels pixels.
const uint8_t* CVRDLine21Captioner::FindFirstDataBit_NTSC(const uint8_t* line)
{
    if (!line)
        return nullptr;
    std::ostream& notes = DefaultLogStreamForMask(0x100);
    std::ostream& errors = DefaultLogStreamForMask(0x200);
    const bool wantNotes = (GetDefaultLogMask() & 0x100) != 0;
    const bool wantErrors = (GetDefaultLogMask() & 0x200) != 0;
    int k = -1;
    // k is the last low pixel before the first rise. On a line drawn by InitLine, pixel 20 is 61
    // and pixel 21 is 74, so k is 20.
    for (int i = 10; i <= 29; ++i)
        if (!High(line, i) && High(line, i + 1))
        {
            k = i;
            break;
        }
    if (k < 0)
    {
        if (wantErrors)
            DumpLine21Samples(line, errors, 0, 50, true, 10, 30);
        errors << "## WARNING:  FindFirstDataBit_NTSC:  Missing initial clock edge, luma transition from < " << "47"
               << " to >= " << "47" << " from pixels 10 thru 30" << std::endl;
        return nullptr;
    }
    if (wantNotes)
        DumpLine21Samples(line, notes, 0, 50, true, k, k + 1);
    notes << "## NOTE:  FindFirstDataBit_NTSC:  Found first clock edge at pixel " << k << std::endl;
    for (int c = 0; c < 7; ++c)
    {
        // Seven pixels past the edge is near the peak and twenty is near the trough; with k at 20
        // the first pair is 27 and 40.
        const int crest = k + 7 + 27 * c, trough = k + 20 + 27 * c;
        if (!High(line, crest))
        {
            if (wantErrors)
                DumpLine21Samples(line, errors, crest - 27, crest + 27, true, crest, trough);
            errors << "## ERROR:  FindFirstDataBit_NTSC:  Missing clock sine crest at cycle " << c << " (pixel " << crest
                   << "), expected at least 0x" << "47" << ", instead got 0x" << gByteHexTexts[line[2 * crest + 1]]
                   << std::endl;
            return nullptr;
        }
        if (High(line, trough))
        {
            if (wantErrors)
                DumpLine21Samples(line, errors, trough - 27, trough + 27, true, crest, trough);
            errors << "## ERROR:  FindFirstDataBit_NTSC:  Missing clock sine trough at cycle " << c << " (pixel "
                   << trough << "), expected less than 0x" << "47" << ", instead got 0x"
                   << gByteHexTexts[line[2 * trough + 1]] << std::endl;
            return nullptr;
        }
    }
    notes << "## NOTE:  FindFirstDataBit_NTSC:  Confirmed " << 7 << " cycles of clock run-in" << std::endl;
    // Finds the edge again at the seventh cycle, nominally 6 * 27 = 162 pixels after k, so small
    // errors in the first edge or the spacing do not carry into the data. Offsets 155 to 168 are
    // tried, two per pass; 169 remains if none fits, and the start bits then decide.
    int j = 169;
    for (int t = 155; t <= 167; t += 2)
    {
        if (!High(line, k + t) && High(line, k + t + 1))
        {
            j = t;
            break;
        }
        if (!High(line, k + t + 1) && High(line, k + t + 2))
        {
            j = t + 1;
            break;
        }
    }
    const int e = k + j;
    notes << "## NOTE:  FindFirstDataBit_NTSC:  The leading edge of the last clock cycle is at pixel " << e + 1
          << std::endl;
    // Samples the three start bits at their centres, 27 pixels apart. With e at 182 these are
    // pixels 210, 237 and 264.
    const bool s1 = High(line, e + 28), s2 = High(line, e + 55), s3 = High(line, e + 82);
    if (s1 || s2 || !s3)
    {
        if (wantErrors)
            DumpLine21Samples(line, errors, e + 8, e + 102, true, e + 28, e + 82);
        errors << "## ERROR:  FindFirstDataBit_NTSC:  Bad start bits, expected 0, 0, 1 sequence, instead got: "
               << (s1 ? 1 : 0) << ", " << (s2 ? 1 : 0) << ", " << (s3 ? 1 : 0) << std::endl;
        return nullptr;
    }
    // One more bit spacing after the third start bit: 182 + 109 = 291, the middle of the 24 flat
    // pixels from 279.
    const int n = e + 109;
    if (n + 216 + 27 * 7 >= kLinePixels)
        return nullptr;  // the data bits would run past the line
    if (wantNotes)
        DumpLine21Samples(line, notes, n, n + 40, true, n, n);
    notes << "## NOTE:  FindFirstDataBit_NTSC:  Start bits are correct, first data bit is at pixel " << n << std::endl;
    return line + 2 * n + 1;
}

bool CVRDLine21Captioner::DecodeCCBytes_NTSC(const uint8_t* line, uint8_t& outByte1, uint8_t& outByte2)
{
    const uint8_t* first = FindFirstDataBit_NTSC(line);
    if (!first)
    {
        // Both outputs are set even on failure. 0xFF has even parity, so it cannot be a valid
        // caption byte.
        outByte1 = outByte2 = 0xFF;
        return false;
    }
    uint8_t b1 = 0, b2 = 0;
    for (int i = 0; i < 8; ++i)
    {
        if (first[2 * 27 * i] > kHigh)
            b1 |= uint8_t(1 << i);
        // Byte 2 starts 8 * 27 = 216 pixels after byte 1.
        if (first[2 * (216 + 27 * i)] > kHigh)
            b2 |= uint8_t(1 << i);
    }
    outByte1 = b1;
    outByte2 = b2;
    const uint64_t mask = GetDefaultLogMask();
    // 0x80 is a zero character with its odd parity bit set, the padding sent when there is no
    // caption data.
    if (b1 == 0x80 && b2 == 0x80)
    {
        if (mask & 0x800)
            DefaultLogStreamForMask(0x800) << "## NOTE:  DecodeCCBytes_NTSC:  Returned NULL ccData" << std::endl;
    }
    else if (mask & 0x400)
    {
        std::ostream& out = DefaultLogStreamForMask(0x400);
        if ((b1 & 0x7F) > 31 && (b2 & 0x7F) > 31)
            out << "## NOTE:  DecodeCCBytes_NTSC:  Returned ccData 0x" << gByteHexTexts[b1] << " ('" << char(b1 & 0x7F)
                << "'), 0x" << gByteHexTexts[b2] << " ('" << char(b2 & 0x7F) << "')" << std::endl;
        else
            out << "## NOTE:  DecodeCCBytes_NTSC:  Returned ccData 0x" << gByteHexTexts[b1] << ", 0x"
                << gByteHexTexts[b2] << std::endl;
    }
    return true;
}

// Prints luma only, three columns per pixel, so ruler, samples and marks line up. The range is
// clamped to pixels 0 to 719, and 9999 stands for no mark.
std::ostream& CVRDLine21Captioner::DumpLine21Samples(const uint8_t* line, std::ostream& stream, int first, int last,
                                                     bool withRuler, int mark1, int mark2)
{
    if (first < 0)
        first = 0;
    if (first > 719)
        first = 719;
    if (last > 719)
        last = 719;
    if (!line || last < first)
        return stream;
    // A mark outside the printed range is dropped, and the mark line is printed only if both marks
    // survive.
    if (mark1 != 9999 && (mark1 < first || mark1 > last))
        mark1 = mark2 = 9999;
    if (mark2 != 9999 && (mark2 < first || mark2 > last))
        mark2 = 9999;
    // Matches the width of the "..." printed before the samples when the range starts past pixel
    // 0.
    const char* lead = first > 0 ? "   " : "";
    if (withRuler)
    {
        for (int digit = 0; digit < 3; ++digit)
        {
            stream << lead;
            for (int p = first; p <= last; ++p)
            {
                char c = ' ';
                if (digit == 0 && p % 100 == 0)
                    c = char('0' + (p / 100) % 10);
                else if (digit == 1 && p % 10 == 0)
                    c = char('0' + (p / 10) % 10);
                else if (digit == 2)
                    c = char('0' + p % 10);
                stream << "  " << c;
            }
            stream << std::endl;
        }
    }
    stream << (first > 0 ? "..." : "");
    for (int p = first; p <= last; ++p)
        stream << " " << gByteHexTexts[line[2 * p + 1]];
    stream << (last < 719 ? "..." : "") << std::endl;
    if (mark1 != 9999 && mark2 != 9999)
    {
        stream << lead << std::string(size_t(3 * (mark1 - first)), ' ');
        if (mark1 == mark2)
            stream << " ^^";
        else
        {
            // The opening bracket takes the blank column before mark1. Marks 20 and 21 give
            // "[^^^^^]" after 60 spaces when first is 0.
            stream << "[^^";
            for (int p = mark1 + 1; p < mark2; ++p)
                stream << "^^^";
            stream << "^^^]";
        }
        stream << std::endl;
    }
    return stream;
}
