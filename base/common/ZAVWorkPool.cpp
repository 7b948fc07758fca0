// A small pool of helper threads, started on first use and joined when the
// program (or the library it is linked into) is unloaded. See ZAVWorkPool.h
// for why the caller never waits for a helper that has not started.
//
// Hand-off: waking a sleeping thread costs its waker tens of microseconds
// on a busy machine (and more in a virtual machine), as much as a whole
// share of a 1 ms job. So the caller wakes at most one helper, and none
// when a helper is still spinning after the previous job; the first helper
// to join a job wakes the others it needs, while the caller is already at
// work on the chunks.
//
// Spinning is bounded in time, not in pause instructions (a pause lasts 10
// to 140 cycles by processor): a helper looks for a next job for a few
// microseconds only, enough for the calls that follow each other within one
// piece of work (the steps of one conversion), and then sleeps. Calls made
// once a frame find their helpers asleep and pay one wake-up; helpers that
// spun on between frames cost every helper's share of every frame gap.
#include "base/common/ZAVWorkPool.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The counters every thread writes each sit on their own cache line, away
// from the fields every thread only reads, so that taking a chunk does not
// make the others reload the function and its context.
struct Job {
  ZAVWorkPool::ChunkFn fn;
  void* context;
  int total;
  bool othersWoken = false;  // guarded by the pool's mutex
  alignas(64) std::atomic<int> next{0};
  // Chunks finished, added once per thread and job rather than per chunk.
  alignas(64) std::atomic<int> done{0};
  std::mutex m;
  std::condition_variable finished;
};

// How long a helper looks for the next job before it sleeps, and how long a
// caller waits actively for the chunks its helpers are finishing.
constexpr auto kHelperSpin = std::chrono::microseconds(10);
constexpr auto kCallerSpin = std::chrono::microseconds(50);

// Spins with pause instructions until done() or the time is up; the clock
// is read every few pauses. True when done() became true.
template <typename Done>
bool SpinFor(std::chrono::steady_clock::duration limit, const Done& done) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int i = 0; i < 16; ++i) {
      if (done()) return true;
      _mm_pause();
    }
    if (std::chrono::steady_clock::now() >= until) return done();
  }
}

class Pool {
 public:
  Pool() {
    const unsigned n = std::thread::hardware_concurrency();
    const int helpers = n > 1 ? static_cast<int>(n) - 1 : 0;
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Loop(); });
  }
  // Joined before the code goes away, so no helper runs it after.
  ~Pool() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  int Size() const { return static_cast<int>(threads_.size()); }

  void Run(int chunks, int helpers, ZAVWorkPool::ChunkFn fn, void* context) {
    auto job = std::make_shared<Job>();
    job->fn = fn;
    job->context = context;
    job->total = chunks;
    bool wakeOne;
    {
      std::lock_guard<std::mutex> g(m_);
      job_ = job;
      generation_.fetch_add(1, std::memory_order_release);
      wanted_ = helpers;
      // A spinning helper sees the new job by itself and wakes the rest.
      wakeOne = spinning_.load() == 0 && sleeping_ > 0;
    }
    if (wakeOne) wake_.notify_one();
    Work(*job);
    // A helper that took the last chunk is usually nearly through it: spin
    // a little before sleeping on the condition.
    SpinFor(kCallerSpin, [&] { return job->done.load(std::memory_order_acquire) == job->total; });
    if (job->done.load(std::memory_order_acquire) != job->total) {
      std::unique_lock<std::mutex> g(job->m);
      job->finished.wait(g, [&] { return job->done.load() == job->total; });
    }
    std::lock_guard<std::mutex> g(m_);
    if (job_ == job) job_.reset();
  }

 private:
  static void Work(Job& job) {
    int mine = 0;
    for (int c; (c = job.next.fetch_add(1, std::memory_order_relaxed)) < job.total; ++mine) job.fn(job.context, c);
    if (mine > 0 && job.done.fetch_add(mine, std::memory_order_acq_rel) + mine == job.total) {
      std::lock_guard<std::mutex> g(job.m);
      job.finished.notify_all();
    }
  }

  void Loop() {
    unsigned long seen = 0;
    for (;;) {
      spinning_.fetch_add(1);
      SpinFor(kHelperSpin, [&] { return generation_.load(std::memory_order_acquire) != seen; });
      spinning_.fetch_sub(1);
      std::shared_ptr<Job> job;
      int wake = 0, sleepers = 0;
      {
        std::unique_lock<std::mutex> g(m_);
        auto ready = [&] { return stop_ || (generation_.load() != seen && job_ && wanted_ > 0); };
        if (!ready()) {
          // Counted while asleep, so that the first helper to join knows
          // how many it can wake.
          ++sleeping_;
          wake_.wait(g, ready);
          --sleeping_;
        }
        if (stop_) return;
        seen = generation_.load();
        --wanted_;
        job = job_;
        // The first helper to join wakes as many others as the job still
        // wants (spinning helpers join by themselves).
        if (!job->othersWoken) {
          job->othersWoken = true;
          wake = std::min(wanted_ - spinning_.load(), sleeping_);
          sleepers = sleeping_;
        }
      }
      if (wake > 0) {
        if (wake >= sleepers)
          wake_.notify_all();
        else
          for (int i = 0; i < wake; ++i) wake_.notify_one();
      }
      // A late helper finds every chunk taken and only drops its
      // reference; it never calls the function of a finished job.
      Work(*job);
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::shared_ptr<Job> job_;
  std::atomic<unsigned long> generation_{0};
  std::atomic<int> spinning_{0};
  int wanted_ = 0;
  int sleeping_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

Pool& ThePool() {
  static Pool p;
  return p;
}

}  // namespace

void ZAVWorkPool::Run(int chunks, int helpers, ChunkFn fn, void* context) {
  if (chunks <= 0) return;
  if (helpers > chunks - 1) helpers = chunks - 1;
  if (helpers <= 0) {
    for (int c = 0; c < chunks; ++c) fn(context, c);
    return;
  }
  ThePool().Run(chunks, helpers, fn, context);
}

int ZAVWorkPool::HelperCount() { return ThePool().Size(); }
