#include "media/core/RynCodecLocks.h"

namespace RynCodecLocks {

// Function-local statics: created on first use, thread-safely, so no caller
// ever sees one before it is constructed; never destroyed, so that a codec
// call still running on an engine thread while the process exits finds its
// lock whole.
ZAVLock& DnxhdOpen()
{
    static ZAVLock& lock = *new ZAVLock;
    return lock;
}

ZAVLock& DnxhdDecode()
{
    static ZAVLock& lock = *new ZAVLock;
    return lock;
}

ZAVLock& DnxhdEncode()
{
    static ZAVLock& lock = *new ZAVLock;
    return lock;
}

ZAVLock& Cineform()
{
    static ZAVLock& lock = *new ZAVLock;
    return lock;
}

} // namespace RynCodecLocks
