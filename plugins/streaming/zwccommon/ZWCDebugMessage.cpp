// Debug messages of the streaming-host plug-ins (see ZWCDebugMessage.h).
#include "plugins/streaming/zwccommon/ZWCDebugMessage.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "base/system/ZAVDebug.h"

// Formats in two passes, first to measure and then to write, so long messages are not cut; each
// pass needs its own va_list because vsnprintf uses one up.
void WriteDebugMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length >= 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        // Passed through "%s" so that a percent sign in a host-supplied name is not read as a
        // format.
        ZAVDebug::Report(4242, 7, "zwccommon.cpp", 471, "%s", text.data());
    }
    va_end(args);
}
