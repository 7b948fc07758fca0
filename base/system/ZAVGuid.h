// New unique identifiers as text.
#pragma once

#include <string>

class ZAVGuid {
 public:
  // A random (version 4) UUID, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in
  // lower case; empty when the system has no random bits to give.
  static std::string Generate();
};
