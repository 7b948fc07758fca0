// The shared helper pool: every chunk runs exactly once on at most the
// asked number of threads, several callers and nested calls at once, a
// caller finishes on its own while every helper is busy elsewhere, and a
// job that needs every helper gets them all whether they were asleep or
// still spinning after the previous job.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/common/ZAVWorkPool.h"

namespace {

size_t ThreadHash() { return std::hash<std::thread::id>()(std::this_thread::get_id()); }

}  // namespace

TEST(WorkPool, EveryChunkOnceWithinTheHelpers) {
  const size_t self = ThreadHash();
  for (int helpers : {-1, 0, 1, 3, 64}) {
    for (int chunks : {-5, 0, 1, 2, 7, 300}) {
      std::vector<std::atomic<int>> hits(static_cast<size_t>(std::max(chunks, 1)));
      for (auto& h : hits) h = 0;
      std::mutex m;
      std::vector<size_t> threads;
      ZAVWorkPool::Run(chunks, helpers, [&](int c) {
        ASSERT_TRUE(c >= 0 && c < chunks);
        ++hits[static_cast<size_t>(c)];
        std::lock_guard<std::mutex> g(m);
        if (std::find(threads.begin(), threads.end(), ThreadHash()) == threads.end())
          threads.push_back(ThreadHash());
      });
      for (int c = 0; c < chunks; ++c)
        ASSERT_EQ(hits[static_cast<size_t>(c)].load(), 1) << helpers << " helpers, " << chunks << " chunks";
      if (chunks <= 0) {
        EXPECT_TRUE(threads.empty());
      }
      EXPECT_LE(static_cast<int>(threads.size()), std::max(helpers, 0) + 1) << helpers << " helpers";
      if (helpers <= 0 && chunks > 0) {
        EXPECT_EQ(threads, std::vector<size_t>{self});
      }
    }
  }
}

TEST(WorkPool, FunctionPointerForm) {
  struct Sum {
    static void Add(void* context, int chunk) { static_cast<std::atomic<long>*>(context)->fetch_add(chunk + 1); }
  };
  std::atomic<long> sum{0};
  ZAVWorkPool::Run(1000, 7, &Sum::Add, &sum);
  EXPECT_EQ(sum.load(), 1000L * 1001 / 2);
}

// Callers on several threads, each chunk starting a nested call of its own.
TEST(WorkPool, ConcurrentAndNestedCallers) {
  constexpr int kCallers = 4, kRounds = 40, kOuter = 9, kInner = 13;
  std::vector<std::atomic<long>> totals(kCallers);
  for (auto& t : totals) t = 0;
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i)
    callers.emplace_back([&, i] {
      for (int r = 0; r < kRounds; ++r)
        ZAVWorkPool::Run(kOuter, 3, [&](int) {
          ZAVWorkPool::Run(kInner, 2, [&](int c) { totals[static_cast<size_t>(i)].fetch_add(c + 1); });
        });
    });
  for (auto& t : callers) t.join();
  for (int i = 0; i < kCallers; ++i)
    EXPECT_EQ(totals[static_cast<size_t>(i)].load(), static_cast<long>(kRounds) * kOuter * kInner * (kInner + 1) / 2);
}

// With every helper held inside another caller's chunks, a new call still
// finishes: the caller runs all of its chunks itself instead of waiting.
TEST(WorkPool, CallerFinishesWhileHelpersAreBusy) {
  const int helpers = ZAVWorkPool::HelperCount();
  std::atomic<int> arrived{0};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    ZAVWorkPool::Run(helpers + 1, helpers, [&](int) {
      ++arrived;
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  });
  // Helpers may be slow to wake on a loaded machine; the check below holds
  // however many of them are held.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (arrived.load() < helpers + 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_GE(arrived.load(), 1);
  std::atomic<int> ran{0};
  ZAVWorkPool::Run(50, helpers, [&](int) { ++ran; });
  EXPECT_EQ(ran.load(), 50);
  release = true;
  holder.join();
  EXPECT_EQ(arrived.load(), helpers + 1);
}

// Each chunk waits until every asked thread holds one, so the job only ends
// when all of them joined: the caller wakes at most one sleeping helper and
// that one wakes the rest, and helpers still spinning join by themselves.
// Asleep: after a pause far longer than their spin. Spinning: right after a
// job. The wait is generous: on a loaded machine a woken helper may get no
// processor for a while.
TEST(WorkPool, EveryAskedHelperJoinsAsleepOrSpinning) {
  const int helpers = ZAVWorkPool::HelperCount();
  if (helpers < 1) GTEST_SKIP() << "a single processor thread: the pool has no helpers";
  for (int asked : {1, helpers}) {
    for (bool asleep : {true, false, true}) {
      if (asleep) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      else ZAVWorkPool::Run(asked + 1, asked, [](int) {});
      std::atomic<int> inside{0};
      std::mutex m;
      std::vector<size_t> threads;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      ZAVWorkPool::Run(asked + 1, asked, [&](int) {
        {
          std::lock_guard<std::mutex> g(m);
          threads.push_back(ThreadHash());
        }
        ++inside;
        while (inside.load() < asked + 1 && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::microseconds(200));
      });
      std::sort(threads.begin(), threads.end());
      EXPECT_EQ(std::unique(threads.begin(), threads.end()) - threads.begin(), asked + 1)
          << asked << " helpers asked, " << (asleep ? "asleep" : "spinning");
    }
  }
}
