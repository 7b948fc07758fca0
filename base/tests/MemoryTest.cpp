#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "ShmTestPrefix.h"
#include "base/system/ZAVMemory.h"

TEST(ZAVMemory, AlignedBlocks) {
  for (size_t alignment : {1, 2, 16, 64, 4096, 65536}) {
    void* p = ZAVMemory::AllocateAligned(1000, alignment);
    ASSERT_NE(p, nullptr) << alignment;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
    std::memset(p, 0xAB, 1000);
    ZAVMemory::FreeAligned(p);
  }
  EXPECT_EQ(ZAVMemory::AllocateAligned(0, 16), nullptr);
  EXPECT_EQ(ZAVMemory::AllocateAligned(100, 3), nullptr);  // not a power of two
  ZAVMemory::FreeAligned(nullptr);
}

TEST(ZAVMemory, SharedSectionsAreCountedPerName) {
  const std::string name = "ZAVTestSection" + std::to_string(getpid());
  size_t size = 1;
  char* a = static_cast<char*>(ZAVMemory::AllocateShared(&size, name.c_str()));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(a[0], 0);  // new sections start zeroed
  a[100] = 42;
  size_t bigger = 100000;
  char* b = static_cast<char*>(ZAVMemory::AllocateShared(&bigger, name.c_str()));
  EXPECT_EQ(b, a);
  EXPECT_EQ(bigger, 4096u);
  ZAVMemory::FreeShared(a);
  EXPECT_EQ(a[100], 42);  // still mapped: one reference left
  ZAVMemory::FreeShared(a);
  ZAVMemory::FreeShared(a);  // reports "memory not found", nothing else

  // The object lives under the test prefix, one path component, no other access.
  const std::string path = "/dev/shm/" + ShmTestPrefix() + ".shm.Global_" + name;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
  EXPECT_EQ(st.st_mode & 0007, 0u);
  size = 4096;
  char* again = static_cast<char*>(ZAVMemory::AllocateShared(&size, name.c_str()));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[100], 42);  // the same section, opened anew
  ZAVMemory::FreeShared(again);
}

TEST(ZAVMemory, SharedArgumentsAreChecked) {
  size_t size = 0;
  EXPECT_EQ(ZAVMemory::AllocateShared(nullptr, "x"), nullptr);
  EXPECT_EQ(ZAVMemory::AllocateShared(&size, "x"), nullptr);
  size = 10;
  EXPECT_EQ(ZAVMemory::AllocateShared(&size, nullptr), nullptr);
  EXPECT_EQ(ZAVMemory::AllocateShared(&size, ""), nullptr);
  EXPECT_EQ(size, 10u);
  // Separators cannot climb out of the shared-memory folder.
  size = 10;
  void* p = ZAVMemory::AllocateShared(&size, "../../etc/x");
  ASSERT_NE(p, nullptr);
  struct stat st {};
  EXPECT_EQ(stat(("/dev/shm/" + ShmTestPrefix() + ".shm.Global_.._.._etc_x").c_str(), &st), 0);
  ZAVMemory::FreeShared(p);
}
