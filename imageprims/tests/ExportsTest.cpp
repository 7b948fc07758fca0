// The shared library exports exactly the 45 primitive names (the list is
// kept beside this test), in byte-wise order, each resolvable by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kLib = std::string(ZAV_BINARY_DIR) + "/imageprims/libimageprims_64.so";

// Blank lines do not count as names. A list that cannot be opened comes back empty, which the size
// assertion in the first test catches.
std::vector<std::string> expectedNames() {
  std::ifstream f(std::string(ZAV_TEST_DIR) + "/exports.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(f, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

}  // namespace

TEST(Exports, NmListsExactlyThePrimitives) {
  const auto want = expectedNames();
  ASSERT_EQ(want.size(), 45u);
  // std::string compares bytes, so upper case sorts before lower case whatever the locale.
  EXPECT_TRUE(std::is_sorted(want.begin(), want.end())) << "ordinals follow byte-wise name order";
  FILE* p = popen(("nm -D --defined-only " + kLib).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> got;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    // A defined symbol prints as address, type and name. T is a global symbol in the text section,
    // so an exported variable or weak function fails here.
    std::string addr, type, name;
    in >> addr >> type >> name;
    EXPECT_EQ(type, "T") << name;
    got.push_back(name);
  }
  // pclose returns the command's exit status, so a failing nm is not mistaken for an empty list.
  ASSERT_EQ(pclose(p), 0);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
}

TEST(Exports, EveryNameResolves) {
  // RTLD_NOW binds undefined functions at load time, so an unresolved dependency fails here rather
  // than at the first call.
  void* h = dlopen(kLib.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  for (const auto& n : expectedNames()) EXPECT_NE(dlsym(h, n.c_str()), nullptr) << n;
  // Counter-check that the lookup can fail.
  EXPECT_EQ(dlsym(h, "imp_nothing_else"), nullptr);
  dlclose(h);
}

// The reference libraries of the tests and benchmarks stay out of the
// library itself.
TEST(Exports, LinksNoReferenceLibrary) {
  FILE* p = popen(("readelf -d " + kLib).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[512];
  int needed = 0;
  while (std::fgets(line, sizeof line, p)) {
    const std::string l(line);
    if (l.find("(NEEDED)") == std::string::npos) continue;
    // Counted so that the test cannot pass merely because no dependency line was recognised.
    ++needed;
    for (const char* bad : {"yuv", "opencv", "swscale", "avutil"}) EXPECT_EQ(l.find(bad), std::string::npos) << l;
  }
  ASSERT_EQ(pclose(p), 0);
  EXPECT_GT(needed, 0);
}
