// Shared fixture of the simulated-board tests: every test gets a shared-memory
// prefix of its own (so test programs running side by side never meet) and a
// small model resolver, and removes its boards at the end.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/tests/support/ProcessTag.h"
#include "simboard/ZAVSimBoardConfig.h"
#include "simboard/ZAVSimBoardRegistry.h"

namespace simtest {

// Model words: "small" (2 channels, multi-format) and "big" (4 channels).
inline bool Resolve(const std::string& token, ZAVSimBoardModel* m, std::string* error) {
  *m = ZAVSimBoardModel{};
  if (token == "small" || token == "0x10518400") {
    m->deviceID = 0x10518400;
    m->numChannels = 2;
    m->flags = ZAVSimBoardModel::kMultiFormat;
    m->SetName("Small");
  } else if (token == "big") {
    m->deviceID = 0x10538200;
    m->numChannels = 4;
    m->SetName("Big");
  } else {
    if (error) *error = "unknown model '" + token + "'";
    return false;
  }
  m->frameMemoryBytes = 64ull << 20;
  m->flashBytes = 1u << 20;
  m->AddInitRegister(0, 4);  // 1080i 29.97 frames, 59.94 fields
  return true;
}

class BoardTest : public ::testing::Test {
protected:
  void SetUp() override {
    prefix_ = "zavtest." + zavtest::NextTestTag() + ".";
    setenv("ZAV_SIMBOARD_PREFIX", prefix_.c_str(), 1);
    setenv("ZAV_SIMBOARD_CONFIG", Config().c_str(), 1);
    ZAVSimBoardConfig::SetResolver(Resolve, "small");
  }
  void TearDown() override {
    ZAVSimBoardRegistry::DestroyAll();
    unsetenv("ZAV_SIMBOARD_CONFIG");
  }
  virtual std::string Config() const { return "small serial=AB12-x; big"; }
  std::string prefix_;
};

}  // namespace simtest
