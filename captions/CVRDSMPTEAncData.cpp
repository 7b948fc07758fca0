/*
 * Moves ancillary packets between the VANC lines of a video frame, arrays of 10-bit words and a
 * packed byte form. For searching, a frame line is expanded to one uint16_t per sample, chroma at
 * even and luma at odd indexes. FindAnc scans frame lines for one DID/SDID, while extraction and
 * insertion of whole sets follow a luma-then-chroma walk that GetFirstVancLine must start before
 * GetNextVancLine continues it. Calls share no state: positions, byte counts and check flags live
 * in the caller's variables, and some of these are read as well as written.
 */
#include "captions/CVRDSMPTEAncData.h"

#include "captions/CVRDCaptionLogConfig.h"
#include "captions/CaptionStaticTables.h"

#include <cstring>
#include <ostream>
#include <vector>

namespace
{
// These bits select the stream in DefaultLogStreamForMask; kDebugBit is also tested against the
// log mask before the line dump in FindAncInLine.
const uint64_t kErrorBit = 1ull << 36;
const uint64_t kNoteBit = 1ull << 37;
const uint64_t kDebugBit = 1ull << 38;

// Drops the parity bits, so a DID held as 0x161 is logged as 61.
std::string Hex8(uint16_t value)
{
    return gByteHexTexts[value & 0xFF];
}

// Inserts digits at the front, lowest first, without padding; the do-while makes zero print as "0"
// instead of an empty text.
std::string HexWord(uint32_t value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do
    {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value);
    return text;
}

// Frame operations must test this before touching samples, because the code below treats whatever
// is not 10-bit as 8-bit.
bool Supported(VRDFrameBufferFormat format)
{
    return format == VRD_FBF_10BIT_YCBCR || format == VRD_FBF_8BIT_YCBCR;
}

// Samples of a 10-bit line: three per 32-bit word; whole words are kept so
// that packing the line back leaves the padding samples as they were.
std::vector<uint16_t> Unpack10(const uint8_t* line, int pixels)
{
    // Rounds up to whole words: 1280 pixels give 2560 samples, hence 854 words and 2562 entries,
    // the last two being padding.
    const int wordCount = (2 * pixels + 2) / 3;
    std::vector<uint16_t> samples(size_t(wordCount) * 3);
    for (int w = 0; w < wordCount; ++w)
    {
        uint32_t word;
        // memcpy avoids assuming that the line address is aligned for 32-bit access.
        std::memcpy(&word, line + 4 * w, 4);
        samples[3 * w] = uint16_t(word & 0x3FF);
        samples[3 * w + 1] = uint16_t((word >> 10) & 0x3FF);
        samples[3 * w + 2] = uint16_t((word >> 20) & 0x3FF);
    }
    return samples;
}

// Rewrites whole words, so the samples must come from Unpack10 on the same line or neighbouring
// samples would be lost. The two top bits of each word are read back and kept.
void Pack10(const std::vector<uint16_t>& samples, uint8_t* line)
{
    const size_t wordCount = samples.size() / 3;
    for (size_t w = 0; w < wordCount; ++w)
    {
        uint32_t word;
        std::memcpy(&word, line + 4 * w, 4);
        word = (word & 0xC0000000u) | uint32_t(samples[3 * w] & 0x3FF) | (uint32_t(samples[3 * w + 1] & 0x3FF) << 10) |
               (uint32_t(samples[3 * w + 2] & 0x3FF) << 20);
        std::memcpy(line + 4 * w, &word, 4);
    }
}

// One sequence (chroma or luma) of an 8-bit line: packets at its start are
// restored to 10-bit words (parity and checksum rebuilt), everything after
// the first non-packet sample is video shifted to 10 bits.
void Restore8BitSequence(const uint8_t* line, int count, int first, int step, uint16_t* out)
{
    int i = first;
    const int end = count;  // exclusive bound on byte indexes
    auto at = [&](int k) { return line[i + k * step]; };
    auto remaining = [&]() { return (end - i + step - 1) / step; };
    while (i < end)
    {
        // The flag words 0x000 0x3FF 0x3FF are stored as 00 FF FF in 8 bits. Requiring ten
        // remaining samples keeps the read of the data count at(5) inside the line.
        if (remaining() >= 10 && at(0) == 0x00 && at(1) == 0xFF && at(2) == 0xFF)
        {
            const int dc = at(5);
            // A count that would run past the end is not accepted as a packet; the rest of the
            // line is then handled as video.
            if (remaining() >= dc + 7)
            {
                out[i] = 0x000;
                out[i + step] = 0x3FF;
                out[i + 2 * step] = 0x3FF;
                uint32_t sum = 0;
                for (int k = 3; k < dc + 6; ++k)
                {
                    // Eight-bit storage has lost the parity bits, so they are recomputed. The
                    // stored checksum byte is not read, so a later check of a restored packet
                    // compares it with a rebuilt checksum and cannot reveal a changed byte.
                    const uint16_t w = CVRDSMPTEAncData::AddParity(at(k));
                    out[i + k * step] = w;
                    sum += w & 0x1FF;
                }
                CVRDSMPTEAncData::MakeChecksumWord(&out[i + (dc + 6) * step], sum);
                // The next packet must follow directly: with a data count of 10 the packet takes
                // 17 samples of its channel, so i grows by 34 at step 2.
                i += (dc + 7) * step;
                continue;
            }
        }
        break;
    }
    // The shift yields at most 0x3FC, so video cannot be mistaken for a 0x3FF flag word. It also
    // means that a packet lying after a gap is not found by the search.
    for (; i < end; i += step)
        out[i] = uint16_t(line[i] << 2);
}

// linePitch counts 32-bit words, hence the factor 4. The line number is not checked here.
const uint8_t* LineAddress(const void* frame, const VRDFormatDescriptor& d, int frameLine)
{
    return static_cast<const uint8_t*>(frame) + size_t(frameLine) * size_t(d.linePitch) * 4;
}

// The samples of a frame line as the search sees them.
std::vector<uint16_t> UnpackForSearch(const void* frame, const VRDFormatDescriptor& d, int frameLine,
                                      VRDFrameBufferFormat format)
{
    const uint8_t* line = LineAddress(frame, d, frameLine);
    if (format == VRD_FBF_10BIT_YCBCR)
        return Unpack10(line, d.numPixels);
    // Chroma and luma carry separate packet sequences, so each is restored on its own; the two
    // passes together fill every entry.
    const int count = 2 * d.numPixels;
    std::vector<uint16_t> samples(size_t(count), 0);
    Restore8BitSequence(line, count, 0, 2, samples.data());
    Restore8BitSequence(line, count, 1, 2, samples.data());
    return samples;
}

// Writes the prefix and hands back the stream, so the caller appends the message and ends the
// line.
std::ostream& Log(uint64_t bit, const char* kind, const char* operation)
{
    std::ostream& s = DefaultLogStreamForMask(bit);
    s << kind << operation << ":  ";
    return s;
}
}  // namespace

// Bit 8 makes the number of ones in bits 0 to 8 even, and bit 9 is its inverse. 0x61 has three
// ones and becomes 0x161; 0x03 has two and becomes 0x203.
uint16_t CVRDSMPTEAncData::AddParity(uint8_t byte)
{
    unsigned ones = 0;
    // Each pass clears the lowest set bit, so the loop runs once per one bit.
    for (uint8_t v = byte; v; v &= uint8_t(v - 1))
        ++ones;
    const uint16_t bit8 = (ones & 1) ? 0x100 : 0;
    return uint16_t(byte | bit8 | (bit8 ? 0 : 0x200));
}

// Fills the first six words; the data words and the checksum are still to be added by the caller.
bool CVRDSMPTEAncData::MakeAncHeaderWords(uint16_t* words, uint8_t did, uint8_t sdid, uint8_t dc)
{
    if (!words)
        return false;
    words[0] = 0x000;
    words[1] = 0x3FF;
    words[2] = 0x3FF;
    words[3] = AddParity(did);
    words[4] = AddParity(sdid);
    words[5] = AddParity(dc);
    return true;
}

bool CVRDSMPTEAncData::SetParityWord(uint16_t* word, uint8_t byte)
{
    if (!word)
        return false;
    *word = AddParity(byte);
    return true;
}

// Keeps the low nine bits of the sum and sets bit 9 to the inverse of bit 8: 0x4E3 leaves 0x0E3,
// whose bit 8 is clear, giving 0x2E3.
bool CVRDSMPTEAncData::MakeChecksumWord(uint16_t* word, uint32_t sum)
{
    if (!word)
        return false;
    const uint16_t low = uint16_t(sum & 0x1FF);
    *word = uint16_t(low | ((low & 0x100) ? 0 : 0x200));
    return true;
}

// Call this after the data words are final and carry parity, since bit 8 of each word enters the
// sum. Words 0x161, 0x101, 0x101 and a single data word 0x180 add up to 0x4E3, so packet[7]
// becomes 0x2E3.
bool CVRDSMPTEAncData::SetPacketChecksum(uint16_t* packet, uint32_t dc)
{
    if (!packet)
        return false;
    if (dc == 0)
        dc = packet[5] & 0xFF;
    uint32_t sum = 0;
    for (uint32_t k = 3; k < dc + 6; ++k)
        sum += packet[k] & 0x1FF;
    return MakeChecksumWord(&packet[dc + 6], sum);
}

// Finds the first match at or after *inOutPixel. IDs are compared on all ten bits, so they must
// carry parity or be kWildcard. Outputs are written on success only; checkFlag is raised here but
// not cleared, so the caller must reset it.
bool CVRDSMPTEAncData::FindAncInLine(uint16_t did, uint16_t sdid, const uint16_t* samples, int channel,
                                     int sampleCount, uint16_t* outWords, int* outWordCount, int maxWords,
                                     bool* checkFlag, int* inOutPixel)
{
    if (!samples || sampleCount <= 0)
        return false;
    // A single channel uses every second sample, from 1 for luma and 0 for chroma: luma pixel 5 is
    // sample 11. With kAllSamples the pixel value counts samples instead.
    const int step = channel == kAllSamples ? 1 : 2;
    const int pixel = inOutPixel ? *inOutPixel : 0;
    int start = pixel * step + (channel == kLumaChannel ? 1 : 0);
    if (start < 0)
        start = 0;
    // At step 2 the header reads reach i + 10, which this bound keeps inside the line.
    for (int i = start; i < sampleCount - 12; i += step)
    {
        if (samples[i] != 0x000 || samples[i + step] != 0x3FF || samples[i + 2 * step] != 0x3FF)
            continue;
        if (did != kWildcard && samples[i + 3 * step] != did)
            continue;
        if (sdid != kWildcard && samples[i + 4 * step] != sdid)
            continue;
        // The data count is in the low byte; the other seven words are three flags, DID, SDID, DC
        // and checksum.
        int length = (samples[i + 5 * step] & 0xFF) + 7;
        // maxWords is the room in outWords: nothing is written when it is 0
        // (or negative), and the packet is then reported as not checked.
        if (length > maxWords)
            length = maxWords > 0 ? maxWords : 0;
        // The last word to copy must lie in the line: 17 luma words starting at sample 1 end at
        // sample 33.
        if (length > 0 && i + (length - 1) * step >= sampleCount)
            continue;
        // Gathering the words without gaps lets the check run at step 1, and also when outWords is
        // null.
        std::vector<uint16_t> packet(static_cast<size_t>(length));
        for (int k = 0; k < length; ++k)
            packet[size_t(k)] = samples[i + k * step];
        if (outWords && length > 0)
            std::memcpy(outWords, packet.data(), size_t(length) * sizeof(uint16_t));
        if (checkFlag && (length == 0 || AncParityOrChecksumFailed(packet.data(), 1, length)))
            *checkFlag = true;
        if (outWordCount)
            *outWordCount = length;
        if (inOutPixel)
            *inOutPixel = i / step;
        Log(kNoteBit, "## NOTE:  ", "FindAncInLine") << "Found ANC packet with DID/SDID 0x" << Hex8(did) << "/0x"
                                                     << Hex8(sdid) << " at word " << i << ", pixel " << i / step
                                                     << std::endl;
        return true;
    }
    std::ostream& s = Log(kDebugBit, "## DEBUG:  ", "FindAncInLine");
    s << "ANC packet with DID/SDID 0x" << Hex8(did) << "/0x" << Hex8(sdid) << " not found in line:" << std::endl;
    // The dump formats the whole line, so the mask is tested first; finding nothing is a routine
    // result, as it ends each search loop in ExtractAllAncFromFrame.
    if (GetDefaultLogMask() & kDebugBit)
        HexDumpBytes(samples, size_t(sampleCount) * 2, s, 16, 2, 16, 16, false, 0);
    return false;
}

VRDFormatDescriptor CVRDSMPTEAncData::VancDescriptor(VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat)
{
    return MakeFormatDescriptor(GetVideoFormatStandard(videoFormat), fbFormat, true, IsVideoFormat2KWide(videoFormat),
                                false);
}

// Scans the frame lines before the first active one, from *inOutLine and *inOutPixel, which stay
// unchanged when nothing is found. On success they hold the packet's own position, so the caller
// must move the pixel past it or the next call returns the same packet.
bool CVRDSMPTEAncData::FindAnc(uint16_t did, uint16_t sdid, const void* frame, int channel,
                               VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat, uint16_t* outWords,
                               int* outWordCount, int maxWords, bool* badPacket, int lineStep, int* inOutLine,
                               int* inOutPixel)
{
    if (badPacket)
        *badPacket = false;
    // Values up to 0xFF are plain bytes and gain parity; larger ones are used as full words. 0xFF
    // becomes 0x2FF, which equals kWildcard and so matches any ID.
    if (did <= 0xFF)
        did = AddParity(uint8_t(did));
    if (sdid <= 0xFF)
        sdid = AddParity(uint8_t(sdid));
    const VRDFormatDescriptor d = VancDescriptor(videoFormat, fbFormat);
    if (!Supported(fbFormat))
    {
        Log(kErrorBit, "## ERROR:  ", "CVRDSMPTEAncData::FindAnc")
            << "Unimplemented frame buffer format '" << FrameBufferFormatToString(fbFormat, false) << "'" << std::endl;
        return false;
    }
    if (!frame || d.numPixels <= 0 || d.linePitch <= 0)
        return false;
    if (lineStep < 1)
        lineStep = 1;
    int line = inOutLine ? *inOutLine : 0;
    int pixel = inOutPixel ? *inOutPixel : 0;
    if (line < 0)
        line = 0;
    // The starting pixel applies to the first line searched; later lines are searched from 0.
    for (; line < d.firstActiveLine; line += lineStep, pixel = 0)
    {
        const std::vector<uint16_t> samples = UnpackForSearch(frame, d, line, fbFormat);
        int found = pixel;
        if (FindAncInLine(did, sdid, samples.data(), channel, 2 * d.numPixels, outWords, outWordCount, maxWords,
                          badPacket, &found))
        {
            if (inOutLine)
                *inOutLine = line;
            if (inOutPixel)
                *inOutPixel = found;
            Log(kNoteBit, "## NOTE:  ", "CVRDSMPTEAncData::FindAnc")
                << "Found ANC packet with DID/SDID 0x" << Hex8(did) << "/0x" << Hex8(sdid) << " at line " << line
                << " at pix " << found << std::endl;
            return true;
        }
    }
    return false;
}

bool CVRDSMPTEAncData::FindAnc(uint16_t did, uint16_t sdid, const void* frame, int channel,
                               VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat, uint16_t* outWords,
                               int* outWordCount, int maxWords, bool* badPacket)
{
    int line = 0, pixel = 0;
    return FindAnc(did, sdid, frame, channel, videoFormat, fbFormat, outWords, outWordCount, maxWords, badPacket, 1,
                   &line, &pixel);
}

// Without a flag to set, the packet is not checked, so its parity and checksum errors are not
// logged either.
bool CVRDSMPTEAncData::FindAnc(uint16_t did, uint16_t sdid, const void* frame, int channel,
                               VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat, uint16_t* outWords,
                               int* outWordCount, int maxWords)
{
    return FindAnc(did, sdid, frame, channel, videoFormat, fbFormat, outWords, outWordCount, maxWords, nullptr);
}

// True means bad, which includes unusable arguments. Word n - 1 is taken as the checksum, so n
// must span the whole packet. Testing continues after a failure so that the log shows each
// mismatch.
bool CVRDSMPTEAncData::AncParityOrChecksumFailed(const uint16_t* firstWord, int step, int n)
{
    if (!firstWord || n < 1 || step < 1)
        return true;
    bool bad = false;
    if (n >= 5)
        for (int k = 3; k <= n - 2; ++k)
        {
            const uint16_t w = firstWord[k * step];
            const uint16_t expected = AddParity(uint8_t(w & 0xFF));
            if (w != expected)
            {
                Log(kErrorBit, "## ERROR:  ", "AncParityOrChecksumFailed")
                    << "Parity error at word " << k << ":  got 0x" << HexWord(w) << ", expected 0x"
                    << HexWord(expected) << std::endl;
                bad = true;
            }
        }
    // Bit 9 must be the inverse of bit 8: 0x0E3 is rejected with 0x2E3 expected.
    const uint16_t cs = firstWord[(n - 1) * step];
    const uint16_t fixed = uint16_t((cs & 0x1FF) | ((cs & 0x100) ? 0 : 0x200));
    if (cs != fixed)
    {
        Log(kErrorBit, "## ERROR:  ", "AncParityOrChecksumFailed")
            << "Checksum word error:  got 0x" << HexWord(cs) << ", expected 0x" << HexWord(fixed) << std::endl;
        bad = true;
    }
    // Full ten-bit words can be added here because bit 9 is worth 512 and vanishes under the 0x1FF
    // mask, leaving the same nine-bit sum as in SetPacketChecksum.
    uint32_t sum = 0;
    for (int k = 3; k <= n - 2; ++k)
        sum += firstWord[k * step];
    if ((sum & 0x1FF) != (cs & 0x1FFu))
    {
        Log(kErrorBit, "## ERROR:  ", "AncParityOrChecksumFailed")
            << "Checksum math error:  got 0x" << HexWord(cs & 0x1FF) << ", expected 0x" << HexWord(sum & 0x1FF)
            << std::endl;
        bad = true;
    }
    return bad;
}

// Stores the words as given, so parity and checksum must already be in place. An odd firstSample
// writes luma and an even one chroma; steps of two leave the other channel alone. The line is
// checked against numLines, so active lines are accepted too.
bool CVRDSMPTEAncData::InsertAncWordsIntoLine(const uint16_t* words, int wordCount, int frameLine, int firstSample,
                                              void* frame, VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat)
{
    if (!Supported(fbFormat) || !words || !frame || wordCount <= 0 || firstSample < 0)
        return false;
    const VRDFormatDescriptor d = VancDescriptor(videoFormat, fbFormat);
    if (d.numPixels <= 0 || frameLine < 0 || frameLine >= d.numLines)
        return false;
    const int count = 2 * d.numPixels;
    // The packet must fit in the line; one that does not is not written.
    if (firstSample + 2 * wordCount >= count)
        return false;
    uint8_t* line = const_cast<uint8_t*>(LineAddress(frame, d, frameLine));
    if (fbFormat == VRD_FBF_10BIT_YCBCR)
    {
        // Samples of both channels share 32-bit words, so the line is unpacked, changed and packed
        // back.
        std::vector<uint16_t> samples = Unpack10(line, d.numPixels);
        for (int k = 0; k < wordCount; ++k)
            samples[size_t(firstSample + 2 * k)] = uint16_t(words[k] & 0x3FF);
        Pack10(samples, line);
    }
    else
    {
        // The low byte is kept: 0x3FF becomes FF and 0x161 becomes 61. Restore8BitSequence
        // rebuilds the upper bits on reading.
        for (int k = 0; k < wordCount; ++k)
            line[firstSample + 2 * k] = uint8_t(words[k] & 0xFF);
    }
    return true;
}

bool CVRDSMPTEAncData::InsertAncWordsAtSmpteLine(const uint16_t* words, int wordCount, int smpteLine,
                                                 int firstSample, void* frame, VRDVideoFormat videoFormat,
                                                 VRDFrameBufferFormat fbFormat)
{
    const VRDFormatDescriptor d = VancDescriptor(videoFormat, fbFormat);
    const VRDSmpteLineNumbers lines = GetSmpteLineNumbers(GetVideoFormatStandard(videoFormat));
    return InsertAncWordsIntoLine(words, wordCount, SmpteLineToFrameLine(d, lines, smpteLine), firstSample, frame,
                                  videoFormat, fbFormat);
}

// Returns 0 both for the first frame line and for numbers outside the VANC area, so the result
// alone does not tell them apart.
int CVRDSMPTEAncData::SmpteLineToFrameLine(const VRDFormatDescriptor& d, const VRDSmpteLineNumbers& lines,
                                           int smpteLine)
{
    const int v = d.firstActiveLine;
    const int f1 = lines.smpteFirstActiveLine;
    const int f2 = lines.smpteSecondActiveLine;
    if (v <= 0)
        return 0;
    if (f2 == f1 + 1)
        return (smpteLine >= f1 - v && smpteLine <= f1 - 1) ? smpteLine - (f1 - v) : 0;
    const int half = v / 2;
    if (smpteLine >= f1 - half && smpteLine <= f1 - 1)
        return 2 * (smpteLine - (f1 - half)) + (lines.firstFieldTop ? 0 : 1);
    if (smpteLine >= f2 - half && smpteLine <= f2 - 1)
        return 2 * (smpteLine - (f2 - half)) + (lines.firstFieldTop ? 1 : 0);
    return 0;
}

// Starts the walk on luma of the first field's first VANC line; position is untouched when there
// are no VANC lines.
bool CVRDSMPTEAncData::GetFirstVancLine(const VRDFormatDescriptor& d, const VRDSmpteLineNumbers& lines,
                                        VRDVancLinePosition& position)
{
    const int v = d.firstActiveLine;
    if (v <= 0)
        return false;
    const bool progressive = lines.smpteSecondActiveLine == lines.smpteFirstActiveLine + 1;
    position.smpteLine = lines.smpteFirstActiveLine - (progressive ? v : v / 2);
    position.channelToggle = 0;
    position.frameLine = SmpteLineToFrameLine(d, lines, position.smpteLine);
    return true;
}

// Visits chroma of the current line before moving to the next line. When the lines run out it
// returns false with the toggle already reset, so the position must be restarted with
// GetFirstVancLine before reuse.
bool CVRDSMPTEAncData::GetNextVancLine(const VRDFormatDescriptor& d, const VRDSmpteLineNumbers& lines,
                                       VRDVancLinePosition& position)
{
    const int v = d.firstActiveLine;
    if (v <= 0)
        return false;
    if (position.channelToggle == 0)
    {
        position.channelToggle = 1;
        return true;
    }
    position.channelToggle = 0;
    const int f1 = lines.smpteFirstActiveLine;
    const int f2 = lines.smpteSecondActiveLine;
    const bool progressive = f2 == f1 + 1;
    int next = position.smpteLine + 1;
    if (progressive)
    {
        if (next > f1 - 1)
            return false;
    }
    else if (position.smpteLine < f2 - v / 2)
    {
        if (next > f1 - 1)
            next = f2 - v / 2;
    }
    else if (next > f2 - 1)
        return false;
    position.smpteLine = next;
    position.frameLine = SmpteLineToFrameLine(d, lines, next);
    return true;
}

// The three flag words are constant, so their bytes carry the line number, the channel and bit 8
// of the checksum instead.
bool CVRDSMPTEAncData::AncWordsToPacked(const uint16_t* words, uint8_t* destination, int room, int* outSize,
                                        int channel, int lineNumber)
{
    if (outSize)
        *outSize = 0;
    if (!words || !destination)
        return false;
    const int dc = words[5] & 0xFF;
    if (dc + 7 > room)
        return false;
    destination[0] = uint8_t(0x80 | (lineNumber & 0x7F));
    destination[1] = uint8_t(((lineNumber >> 7) & 0x0F) | (channel == kLumaChannel ? 0x40 : 0));
    destination[2] = uint8_t((words[dc + 6] >> 8) & 1);
    for (int k = 3; k < dc + 7; ++k)
        destination[k] = uint8_t(words[k] & 0xFF);
    if (outSize)
        *outSize = dc + 7;
    return true;
}

// Reads data count + 7 bytes without knowing the buffer size, so the caller must check the length
// first. Channel and line number are left as they were when the packet carries no line, which lets
// the caller preset defaults.
bool CVRDSMPTEAncData::PackedToAncWords(const uint8_t* packed, uint16_t* words, int* outSize, bool* outHasLine,
                                        int* outChannel, int* outLineNumber)
{
    if (!packed || !words)
        return false;
    const int dc = packed[5];
    MakeAncHeaderWords(words, packed[3], packed[4], packed[5]);
    for (int k = 0; k < dc; ++k)
        words[6 + k] = AddParity(packed[6 + k]);
    // The checksum is restored from its stored nine bits, not recomputed, so a mismatch with the
    // data bytes stays visible to a later check.
    const uint16_t low9 = uint16_t(packed[6 + dc] | ((packed[2] & 1) << 8));
    words[6 + dc] = uint16_t(low9 | ((low9 & 0x100) ? 0 : 0x200));
    if (outSize)
        *outSize = dc + 7;
    const bool hasLine = (packed[0] & 0x80) != 0;
    if (outHasLine)
        *outHasLine = hasLine;
    if (hasLine)
    {
        if (outChannel)
            *outChannel = (packed[1] & 0x40) ? kLumaChannel : kChromaChannel;
        if (outLineNumber)
            *outLineNumber = (packed[1] & 0x0F) * 128 + (packed[0] & 0x7F);
    }
    return true;
}

// The packet returned points into the caller's buffer and is valid as long as that buffer is.
bool CVRDSMPTEAncData::FindPackedAncPacket(uint8_t did, uint8_t sdid, const uint8_t* packed, int size,
                                           const uint8_t** outPacket, int* outSize)
{
    if (outPacket)
        *outPacket = nullptr;
    if (outSize)
        *outSize = 0;
    if (!packed)
        return false;
    int offset = 0;
    // Seven bytes is a packet without data, so p[5] is readable, and a length of at least seven
    // moves the walk forward.
    while (size - offset >= 7)
    {
        const uint8_t* p = packed + offset;
        const int length = p[5] + 7;
        if (length > size - offset)
            break;
        if (p[3] == did && p[4] == sdid)
        {
            if (outPacket)
                *outPacket = p;
            if (outSize)
                *outSize = length;
            return true;
        }
        offset += length;
    }
    return false;
}

// Appends at *inOutBytesWritten, which the caller must initialise. The result tells whether the
// buffer holds bytes, even when this call added none.
bool CVRDSMPTEAncData::ExtractAllAncFromFrame(const void* frame, uint8_t* output, int outputSize,
                                              int* inOutBytesWritten, VRDVideoFormat videoFormat,
                                              VRDFrameBufferFormat fbFormat)
{
    if (!Supported(fbFormat) || !frame || !output || !inOutBytesWritten)
        return false;
    const VRDFormatDescriptor d = VancDescriptor(videoFormat, fbFormat);
    const VRDSmpteLineNumbers lines = GetSmpteLineNumbers(GetVideoFormatStandard(videoFormat));
    VRDVancLinePosition position;
    if (d.numPixels <= 0 || !GetFirstVancLine(d, lines, position))
        return *inOutBytesWritten > 0;
    uint16_t words[kMaxPacketWords];
    do
    {
        const int channel = position.channelToggle == 0 ? kLumaChannel : kChromaChannel;
        const std::vector<uint16_t> samples = UnpackForSearch(frame, d, position.frameLine, fbFormat);
        int pixel = 0;
        int wordCount = 0;
        // The null check flag means packets with parity or checksum errors are extracted too. The
        // words array fits the longest packet, 255 + 7 = 262, so none is cut short.
        while (FindAncInLine(kWildcard, kWildcard, samples.data(), channel, 2 * d.numPixels, words, &wordCount,
                             kMaxPacketWords, nullptr, &pixel))
        {
            const int room = outputSize - *inOutBytesWritten;
            const int dc = words[5] & 0xFF;
            int written = 0;
            // A packet that does not fit is skipped; the search moves past it.
            if (dc + 7 < room &&
                AncWordsToPacked(words, output + *inOutBytesWritten, room, &written, channel, position.smpteLine))
                *inOutBytesWritten += written;
            // Each word takes one pixel of its channel: after 17 words at pixel 0 the search
            // resumes at 17. Without this step the same packet would be found endlessly.
            pixel += wordCount;
        }
    } while (GetNextVancLine(d, lines, position));
    return *inOutBytesWritten > 0;
}

// True means at least one packet was written, not that all were.
bool CVRDSMPTEAncData::InsertAllAncIntoFrame(const uint8_t* packed, void* frame, int packedSize,
                                             VRDVideoFormat videoFormat, VRDFrameBufferFormat fbFormat)
{
    if (!packed || packedSize <= 0 || !frame || !Supported(fbFormat))
        return false;
    const VRDFormatDescriptor d = VancDescriptor(videoFormat, fbFormat);
    const VRDSmpteLineNumbers lines = GetSmpteLineNumbers(GetVideoFormatStandard(videoFormat));
    VRDVancLinePosition position;
    if (d.numPixels <= 0 || !GetFirstVancLine(d, lines, position))
        return false;
    bool any = false;
    int offset = 0;
    uint16_t words[kMaxPacketWords];
    while (packedSize - offset >= 7)
    {
        const uint8_t* p = packed + offset;
        const int length = p[5] + 7;
        // An incomplete last packet ends the loop, which keeps PackedToAncWords inside the buffer.
        if (length > packedSize - offset)
            break;
        int size = 0, channel = kLumaChannel, lineNumber = 0;
        bool hasLine = false;
        PackedToAncWords(p, words, &size, &hasLine, &channel, &lineNumber);
        int frameLine = position.frameLine;
        // A packet with a line number goes to its own line and channel; one without takes the
        // walk's current position.
        if (hasLine)
            frameLine = SmpteLineToFrameLine(d, lines, lineNumber);
        else
            channel = position.channelToggle == 0 ? kLumaChannel : kChromaChannel;
        if (InsertAncWordsIntoLine(words, size, frameLine, channel == kLumaChannel ? 1 : 0, frame, videoFormat,
                                   fbFormat))
            any = true;
        offset += length;
        if (!GetNextVancLine(d, lines, position))
            break;
    }
    return any;
}
