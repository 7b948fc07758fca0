/*
 * Decides where diagnostic text goes and formats the byte dumps written to it. A library-wide mask
 * and stream serve as templates: an object copies both when built and then consults its own
 * copies, so later changes to the defaults reach new objects alone. A write passes the mask test
 * first and the stream lookup second, and a failed test or a null stream both end in BitBucket, so
 * callers can stream without checking. Streams are held as bare pointers and are not deleted here.
 */
#include "captions/CVRDCaptionLogConfig.h"

#include "captions/CaptionStaticTables.h"
#include "captions/NulStreambuf.h"

#include <cctype>
#include <cstdio>
#include <iostream>

namespace
{
uint64_t sDefaultLogMask = 0;
std::ostream* sDefaultLogStream = &std::cerr;
}  // namespace

void SetDefaultLogMask(uint64_t mask)
{
    sDefaultLogMask = mask;
}

uint64_t GetDefaultLogMask()
{
    return sDefaultLogMask;
}

// The old stream is told before the switch and the new one after it, so either log shows where
// output moved. Null is accepted and silences the default.
void SetDefaultLogStream(std::ostream* stream)
{
    if (sDefaultLogStream)
        *sDefaultLogStream << "## DEBUG:  Changing DAVUDOvo default log message output stream" << std::endl;
    sDefaultLogStream = stream;
    if (sDefaultLogStream)
        *sDefaultLogStream << "## DEBUG:  DAVUDOvo default log message output stream changed" << std::endl;
}

std::ostream* GetDefaultLogStream()
{
    return sDefaultLogStream;
}

std::ostream& DefaultLogStreamForMask(uint64_t mask)
{
    if ((sDefaultLogMask & mask) && sDefaultLogStream)
        return *sDefaultLogStream;
    return BitBucket;
}

CVRDCaptionLogConfig::CVRDCaptionLogConfig(std::string name)
    : mLogMask(sDefaultLogMask), mLogStream(sDefaultLogStream), mName(std::move(name))
{
}

void CVRDCaptionLogConfig::SetLogMask(uint64_t mask)
{
    mLogMask = mask;
}

uint64_t CVRDCaptionLogConfig::GetLogMask() const
{
    return mLogMask;
}

// With all set, each requested bit must be on; otherwise one is enough. If the object has 6, a
// request for 3 fails the first test (6 & 3 is 2) and passes the second. A request for 0 gives
// true with all and false without.
bool CVRDCaptionLogConfig::TestLogMask(uint64_t mask, bool all) const
{
    const uint64_t have = GetLogMask();
    return all ? (have & mask) == mask : (have & mask) != 0;
}

void CVRDCaptionLogConfig::SetLogStream(std::ostream* stream)
{
    mLogStream = stream;
}

void CVRDCaptionLogConfig::SetName(const std::string& name)
{
    mName = name;
}

void CVRDCaptionLogConfig::AppendName(const std::string& text)
{
    mName += text;
}

const std::string& CVRDCaptionLogConfig::GetName() const
{
    return mName;
}

std::ostream& CVRDCaptionLogConfig::GetLogStreamForMask(uint64_t mask) const
{
    return TestLogMask(mask, false) ? GetLogStream() : BitBucket;
}

std::ostream& CVRDCaptionLogConfig::GetLogStream() const
{
    return mLogStream ? *mLogStream : BitBucket;
}

// Pads to 16 digits so rows line up; offset 26 ends in 32 in octal and 1A in hex. Radixes other
// than 8 and 10 give hex.
std::string FormatDumpAddress(int addressRadix, uint64_t offset)
{
    char text[32];
    const unsigned long long value = offset;
    if (addressRadix == 8)
        std::snprintf(text, sizeof(text), "%016llo: ", value);
    else if (addressRadix == 10)
        std::snprintf(text, sizeof(text), "%016llu: ", value);
    else
        std::snprintf(text, sizeof(text), "%016llX: ", value);
    return text;
}

std::string IntSetToText(const std::set<int>& values)
{
    std::string text;
    for (int v : values)
    {
        if (!text.empty())
            text += ",";
        text += std::to_string(v);
    }
    return text;
}

namespace
{
// Text of one byte in the dump's radix; empty for an unsupported radix.
std::string ByteInRadix(uint8_t b, int radix)
{
    switch (radix)
    {
    case 16: return gByteHexTexts[b];
    case 8: return gByteOctalTexts[b];
    case 2: return gByteBinaryTexts[b];
    case 10:
    {
        char t[4];
        std::snprintf(t, sizeof(t), "%03u", unsigned(b));
        return t;
    }
    default: return std::string();
    }
}
}  // namespace

std::ostream& HexDumpBytes(const void* bytes, size_t count, std::ostream& stream, int radix,
                           size_t bytesPerGroup, size_t groupsPerRow, int addressRadix,
                           bool withText, uint64_t startOffset)
{
    // An unusable request writes nothing, not even a newline. A group size of zero would also
    // divide by zero in the modulo below.
    if (bytesPerGroup == 0 || !bytes || (radix != 16 && radix != 8 && radix != 2 && radix != 10))
        return stream;
    if (groupsPerRow == 0)
        groupsPerRow = 1;
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    const size_t rowBytes = bytesPerGroup * groupsPerRow;
    const bool withAddress = addressRadix == 8 || addressRadix == 10 || addressRadix == 16;
    const size_t byteWidth = ByteInRadix(0, radix).size();
    for (size_t rowStart = 0; rowStart < count; rowStart += rowBytes)
    {
        if (withAddress)
            stream << FormatDumpAddress(addressRadix, startOffset + rowStart);
        const size_t inRow = std::min(rowBytes, count - rowStart);
        for (size_t i = 0; i < rowBytes; ++i)
        {
            if (i > 0 && i % bytesPerGroup == 0)
            {
                // Stops before the separator so a short row gets no trailing space. For 20 bytes
                // in rows of four groups of 4, the second row breaks at i = 4; with a text column
                // it pads on to 16 so the text stays aligned.
                if (i >= inRow && !withText)
                    break;
                stream << ' ';
            }
            if (i < inRow)
                stream << ByteInRadix(p[rowStart + i], radix);
            else if (withText)
                stream << std::string(byteWidth, ' ');
            else
                break;
        }
        if (withText)
        {
            stream << ' ';
            for (size_t i = 0; i < inRow; ++i)
            {
                // isprint is defined for unsigned char values, not for a negative char.
                const unsigned char c = p[rowStart + i];
                stream << (std::isprint(c) ? char(c) : '.');
            }
        }
        stream << std::endl;
    }
    return stream;
}
