// Key-path walk over the settings document.
#include "deckcontrol/kqOSKeyNode.h"

#include <cstring>
#include <tinyxml.h>

// Descends one level per backslash-separated part, copying each into a local buffer because
// FirstChildElement needs a zero-terminated name.
TiXmlElement* kqOSFindKeyNode(TiXmlElement* element, const char* keyPath)
{
    if (!element || !keyPath)
        return nullptr;
    const char* p = keyPath;
    for (;;) {
        const char* end = std::strchr(p, '\\');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // A doubled or trailing backslash gives n == 0; 63 characters plus the zero fill part.
        if (n == 0 || n > 63)
            return nullptr;
        char part[64];
        std::memcpy(part, p, n);
        part[n] = 0;
        element = element->FirstChildElement(part);
        if (!element)
            return nullptr;
        if (!end)
            return element;
        p = end + 1;
    }
}
