/*
 * Checks that 200 generated identifiers are well formed and all different, and that the reported
 * process id matches getpid().
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>

#include "base/system/ZAVGuid.h"
#include "base/system/ZAVProcess.h"

namespace {
// 8-4-4-4-12 lower-case hexadecimal digits, version 4, RFC 4122 variant.
bool StandardForm(const std::string& g) {
  if (g.size() != 36) return false;
  for (size_t i = 0; i < g.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = g[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Position 14 holds the version digit. Position 19 starts with the variant bits 10, which leaves
  // only 8, 9, a or b.
  return g[14] == '4' && std::string("89ab").find(g[19]) != std::string::npos;
}
}  // namespace

TEST(ZAVGuid, StandardFormAndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string g = ZAVGuid::Generate();
    EXPECT_TRUE(StandardForm(g)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(ZAVProcess, CurrentPid) { EXPECT_EQ(ZAVProcess::GetCurrentPid(), static_cast<uint64_t>(getpid())); }
