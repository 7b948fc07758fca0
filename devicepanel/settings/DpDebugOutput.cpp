// Writes one diagnostic line to standard error.
#include "devicepanel/settings/DpDebugOutput.h"

#include <cstdarg>
#include <cstdio>

void DpDebugOutput(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}
