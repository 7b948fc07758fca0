// Common base of the caption objects: a 64-bit log mask choosing which kinds
// of diagnostic lines an object writes, the stream they go to and the name
// that prefixes them.  Also the library-wide defaults every new object copies
// and the text-dump helpers of the decoders' diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>

class CVRDCaptionLogConfig
{
public:
    explicit CVRDCaptionLogConfig(std::string name = std::string());
    virtual ~CVRDCaptionLogConfig() = default;

    CVRDCaptionLogConfig(const CVRDCaptionLogConfig&) = delete;
    CVRDCaptionLogConfig& operator=(const CVRDCaptionLogConfig&) = delete;

    virtual void SetLogMask(uint64_t mask);
    virtual uint64_t GetLogMask() const;
    virtual bool TestLogMask(uint64_t mask, bool all) const;
    virtual void SetLogStream(std::ostream* stream);
    virtual void SetName(const std::string& name);
    virtual void AppendName(const std::string& text);
    virtual const std::string& GetName() const;
    // The log stream when any bit of the mask is enabled, else the null stream.
    virtual std::ostream& GetLogStreamForMask(uint64_t mask) const;
    virtual std::ostream& GetLogStream() const;

private:
    uint64_t mLogMask;
    std::ostream* mLogStream;
    std::string mName;
};

// Library-wide defaults copied by every object built afterwards.
void SetDefaultLogMask(uint64_t mask);
uint64_t GetDefaultLogMask();
void SetDefaultLogStream(std::ostream* stream);
std::ostream* GetDefaultLogStream();
// The default stream when any bit of the mask is set in the default mask,
// else the null stream (for free functions without an object).
std::ostream& DefaultLogStreamForMask(uint64_t mask);

// Block dump of bytes: radix 16, 8, 2 or 10; groups of bytes, an optional
// address column (address radix 8, 10 or 16; 0 for none) and text column.
std::ostream& HexDumpBytes(const void* bytes, size_t count, std::ostream& stream, int radix,
                           size_t bytesPerGroup, size_t groupsPerRow, int addressRadix,
                           bool withText, uint64_t startOffset);
std::string FormatDumpAddress(int addressRadix, uint64_t offset);
std::string IntSetToText(const std::set<int>& values);
