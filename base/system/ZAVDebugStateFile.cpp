// The debug-state file: which groups of the shared debug ring are enabled,
// kept as text so a set chosen for one investigation can be brought back.
// The file is outside input: every number is range-checked before use, and a
// line that does not parse ends the reading (what came before it stays set).
#include "base/system/ZAVDebug.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Skips spaces, then expects `word`; true and past it when found.
bool Expect(const char*& p, const char* word) {
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  const size_t n = std::strlen(word);
  if (std::strncmp(p, word, n) != 0) return false;
  p += n;
  return true;
}

// A decimal or hexadecimal number that fits in 64 bits; false otherwise.
bool Number(const char*& p, int base, long long* out) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long long v = base == 16 ? static_cast<long long>(std::strtoull(p, &end, 16)) : std::strtoll(p, &end, 10);
  if (end == p || errno == ERANGE) return false;
  p = end;
  *out = v;
  return true;
}

}  // namespace

ZAVStatus ZAVDebug::SaveState(const char* path) {
  uint32_t* words = GroupWords();
  if (words == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  if (path == nullptr) return ZAV_STATUS_FAIL;
  FILE* f = std::fopen(path, "w");
  if (f == nullptr) return ZAV_STATUS_FAIL;
  bool ok = std::fprintf(f, "ZAVDebugVersion: %d\n", RingVersion()) > 0 &&
            std::fprintf(f, "ZAVDebugStateFileVersion: %d\n", kStateFileVersion) > 0;
  for (size_t i = 0; ok && i < kGroupCount; ++i) {
    const uint32_t word = __atomic_load_n(&words[i], __ATOMIC_RELAXED);
    if (word != 0) ok = std::fprintf(f, "GroupDestination: %6d : %08x\n", static_cast<int>(i), word) > 0;
  }
  if (std::fclose(f) != 0) ok = false;
  return ok ? ZAV_STATUS_SUCCESS : ZAV_STATUS_FAIL;
}

ZAVStatus ZAVDebug::RestoreState(const char* path) {
  uint32_t* words = GroupWords();
  if (words == nullptr) return ZAV_STATUS_NOT_INITIALIZED;
  if (path == nullptr) return ZAV_STATUS_FAIL;
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return ZAV_STATUS_FAIL;
  std::string text;
  char chunk[4096];
  size_t n;
  // A state file holds at most one line per group; anything far larger is
  // not one, and is not read into memory whole.
  constexpr size_t kMaxBytes = 64u << 20;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < kMaxBytes) text.append(chunk, n);
  std::fclose(f);
  if (text.size() >= kMaxBytes) return ZAV_STATUS_FAIL;

  const char* p = text.c_str();
  long long version = 0, fileVersion = 0;
  if (!Expect(p, "ZAVDebugVersion:") || !Number(p, 10, &version) || version != RingVersion())
    return ZAV_STATUS_FAIL;
  if (!Expect(p, "ZAVDebugStateFileVersion:") || !Number(p, 10, &fileVersion) || fileVersion != kStateFileVersion)
    return ZAV_STATUS_FAIL;
  for (;;) {
    long long index = 0, value = 0;
    if (!Expect(p, "GroupDestination:") || !Number(p, 10, &index) || !Expect(p, ":") || !Number(p, 16, &value))
      break;
    if (index >= 0 && index < static_cast<long long>(kGroupCount))
      __atomic_store_n(&words[index], static_cast<uint32_t>(value), __ATOMIC_RELAXED);
  }
  return ZAV_STATUS_SUCCESS;
}
