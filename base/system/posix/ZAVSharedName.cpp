/*
 * Joins prefix, kind and cleaned name with dots behind a single slash, so the event
 * "Global\ZAVPNPAddEvent" under the default prefix becomes "/zav.event.Global_ZAVPNPAddEvent".
 */
#include "base/system/posix/ZAVSharedName.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Sanitise(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) c = '_';
  }
  // "." and ".." alone are not names of their own.
  if (!out.empty() && out.find_first_not_of('.') == std::string::npos) out.assign(out.size(), '_');
  return out;
}

const char* KindWord(ZAVSharedName::Kind kind) {
  switch (kind) {
    case ZAVSharedName::kLock: return "lock";
    case ZAVSharedName::kEvent: return "event";
    default: return "shm";
  }
}

// The hash must come out the same in every process, or they would open different objects for one
// long name.
uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string ZAVSharedName::Prefix() {
  const char* env = std::getenv("ZAV_SHM_PREFIX");
  std::string prefix = (env != nullptr && *env != '\0') ? Sanitise(env) : std::string("zav");
  // The cap leaves room for the kind and part of the name when ToPosix cuts at 183 characters.
  if (prefix.size() > 64) prefix.resize(64);
  return prefix;
}

std::string ZAVSharedName::ToPosix(const std::string& name, Kind kind) {
  std::string component = Prefix() + "." + KindWord(kind) + "." + Sanitise(name);
  // NAME_MAX is 255; keep well below it and keep distinct names distinct.
  constexpr size_t kMax = 200;
  if (component.size() > kMax) {
    char hash[20];
    // The hash covers the name before cleaning; '~' and 16 digits make 17 characters, so 183 + 17
    // gives exactly 200.
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a(name)));
    component.resize(kMax - 17);
    component += hash;
  }
  return "/" + component;
}
