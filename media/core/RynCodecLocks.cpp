#include "media/core/RynCodecLocks.h"

namespace RynCodecLocks {

// Function-local statics: created on first use, thread-safely, so no caller
// ever sees one before it is constructed.
ZAVLock& DnxhdOpen()
{
    static ZAVLock lock;
    return lock;
}

ZAVLock& DnxhdDecode()
{
    static ZAVLock lock;
    return lock;
}

ZAVLock& DnxhdEncode()
{
    static ZAVLock lock;
    return lock;
}

ZAVLock& Cineform()
{
    static ZAVLock lock;
    return lock;
}

} // namespace RynCodecLocks
