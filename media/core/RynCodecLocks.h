// Process-wide locks that serialise the codec libraries, which are not safe
// to load, open or use from several threads at once. Each is created on first
// use and lasts until the process ends.
#pragma once

#include "base/system/ZAVLock.h"

namespace RynCodecLocks {

ZAVLock& DnxhdOpen();     // loading and opening the DNxHD library
ZAVLock& DnxhdDecode();   // DNxHD decoding and closing
ZAVLock& DnxhdEncode();   // DNxHD encoding
ZAVLock& Cineform();      // every use of the CineForm library

} // namespace RynCodecLocks
