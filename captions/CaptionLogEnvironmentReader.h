// Start-up reader of the CAPTIONLOG environment variable: "0x" followed by
// exactly 16 hexadecimal digits becomes the library's default log mask.
#pragma once

class CaptionLogEnvironmentReader
{
public:
    CaptionLogEnvironmentReader();
    virtual ~CaptionLogEnvironmentReader() = default;

    // Parses one CAPTIONLOG value; true with the mask when it is well formed.
    static bool ParseMask(const char* text, unsigned long long& outMask);
};
