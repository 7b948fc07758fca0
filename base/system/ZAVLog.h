// A stateless log handle the engines keep beside their use of the debug ring.
#pragma once

class ZAVLog {
 public:
  ZAVLog() = default;
  virtual ~ZAVLog() = default;
};
