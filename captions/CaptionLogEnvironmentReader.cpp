/*
 * Sets the default log mask from the CAPTIONLOG environment variable when a reader object is
 * built. If the variable is missing or malformed, SetDefaultLogMask is not called.
 */
#include "captions/CaptionLogEnvironmentReader.h"

#include "captions/CVRDCaptionLogConfig.h"

#include <cstdlib>
#include <cstring>

bool CaptionLogEnvironmentReader::ParseMask(const char* text, unsigned long long& outMask)
{
    // The length test limits the loop to 16 digits, so the shifts cannot overflow 64 bits.
    if (!text || std::strlen(text) != 18 || text[0] != '0' || text[1] != 'x')
        return false;
    unsigned long long mask = 0;
    for (int i = 2; i < 18; ++i)
    {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        mask = (mask << 4) | digit;
    }
    // Written only after the last digit passes, so a rejected text leaves outMask unchanged.
    outMask = mask;
    return true;
}

CaptionLogEnvironmentReader::CaptionLogEnvironmentReader()
{
    unsigned long long mask = 0;
    if (ParseMask(std::getenv("CAPTIONLOG"), mask))
        SetDefaultLogMask(mask);
}
