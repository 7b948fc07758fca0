// Gives this test process its own shared-memory namespace (ZAV_SHM_PREFIX) so
// parallel runs never meet, and removes the objects it made when it ends.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ShmTestPrefix.h"
#include "base/tests/support/ProcessTag.h"

namespace {

class ShmCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    const std::string prefix = ShmTestPrefix() + ".";
    DIR* dir = opendir("/dev/shm");
    if (dir == nullptr) return;
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.compare(0, prefix.size(), prefix) == 0) shm_unlink(("/" + name).c_str());
    }
    closedir(dir);
  }
};

const bool kInstalled = [] {
  setenv("ZAV_SHM_PREFIX", ShmTestPrefix().c_str(), 1);
  ::testing::AddGlobalTestEnvironment(new ShmCleanup);
  return true;
}();

}  // namespace

std::string ShmTestPrefix() {
  static const std::string prefix = "zavtest" + zavtest::ProcessTag();
  return prefix;
}
