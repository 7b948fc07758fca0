// Maps the system's object names ("Global\ZAVDebugShare") to POSIX
// shared-memory names: one path component under a prefix, so that no name can
// reach outside /dev/shm and parallel test runs can keep apart by setting the
// prefix through the environment variable ZAV_SHM_PREFIX (default "zav").
#pragma once

#include <string>

class ZAVSharedName {
 public:
  // Kinds keep locks, events and sections of one name apart.
  enum Kind { kSection, kLock, kEvent };

  // "/<prefix>.<kind>.<name>" with every character outside [A-Za-z0-9._-]
  // of prefix and name replaced by '_'. Over-long names are shortened and
  // made unique with a hash.
  static std::string ToPosix(const std::string& name, Kind kind);
  // The prefix in use, sanitised.
  static std::string Prefix();
};
