// The system's diagnostic channel: a ring of 1,024 message slots in the named
// shared section "ZAVDebugShare" that every process maps and writes without a
// lock. A message is recorded only when its group's word in the ring is
// non-zero; a new ring enables group 1 alone.
//
// Section layout (little-endian, fixed byte for byte):
//   0 int32 version (0 uninitialised, -1 being built by one opener, 100 this layout)
//   4 int32 last sequence number handed out
//   8 256 bytes reserved
//   264 65,536 x uint32 group words
//   262,408 1,024 slots of 800 bytes:
//     0 int64 time stamp (us)  8 uint32 sequence (stored last)  12 int32 group
//     16 uint32 group word  20 int32 severity  24 int32 line  28 reserved
//     32 char[256] source path  288 char[512] text
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/system/ZAVStatus.h"

class ZAVDebug {
 public:
  static constexpr const char* kShareName = "ZAVDebugShare";
  static constexpr size_t kSectionSize = 1081608;
  static constexpr int32_t kLayoutVersion = 100;
  static constexpr size_t kGroupCount = 65536;
  static constexpr size_t kSlotCount = 1024;
  static constexpr size_t kSlotSize = 800;
  static constexpr size_t kCounterOffset = 4;
  static constexpr size_t kGroupOffset = 264;
  static constexpr size_t kSlotOffset = 262408;
  static constexpr size_t kPathBytes = 256;
  static constexpr size_t kTextBytes = 512;

  // Maps the ring for this process (counted); 2 or -2.
  static ZAVStatus Open();
  // Gives back one Open; the last one unmaps the ring.
  static ZAVStatus Close();
  // Records one message. The format is a printf format written by the
  // programmer: text that comes from outside goes in through "%s".
  static void Report(int32_t group, int32_t severity, const char* sourcePath, int32_t line, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  static uint64_t GetMicrosecondTimestamp();

  // The group words of the ring mapped by this process, or null when it has
  // not opened the ring. Words are read and written with relaxed atomics.
  static uint32_t* GroupWords();
  // The ring's layout version word (0 when not open).
  static int32_t RingVersion();

  // Debug-state file: the non-zero group words as text, so a set of enabled
  // groups can be kept and brought back. Both answer 2, -5 when this process
  // has not opened the ring, -2 when the file cannot be written or read or
  // its versions do not match.
  static constexpr int32_t kStateFileVersion = 500;
  static ZAVStatus SaveState(const char* path);
  static ZAVStatus RestoreState(const char* path);
};
