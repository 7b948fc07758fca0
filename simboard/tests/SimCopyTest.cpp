// The board's copies into its own memory: the bytes of memcpy at every
// alignment of both ends and at lengths about the streaming threshold and
// its 128-byte steps, nothing written past the end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "simboard/ZAVSimCopy.h"

TEST(SimCopy, IntoBoardGivesMemcpysBytes) {
  const size_t big = ZAVSimCopy::kStreamingBytes;
  std::vector<uint8_t> from(big + 4096);
  std::mt19937 rng(7);
  for (auto& b : from) b = static_cast<uint8_t>(rng());
  for (size_t bytes : {size_t(0), size_t(1), size_t(4097), big - 1, big, big + 1, big + 127, big + 128, big + 129,
                       big + 3000}) {
    for (size_t to : {0, 1, 17, 31, 32}) {
      for (size_t at : {0, 3, 32}) {
        std::vector<uint8_t> got(big + 4096 + 64, 0xEE), want = got;
        std::memcpy(want.data() + to, from.data() + at, bytes);
        ZAVSimCopy::IntoBoard(got.data() + to, from.data() + at, bytes);
        ASSERT_TRUE(got == want) << bytes << " bytes to offset " << to << " from offset " << at;
      }
    }
  }
}
