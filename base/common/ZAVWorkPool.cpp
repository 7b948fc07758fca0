// A small pool of helper threads, started on first use and joined when the
// program (or the library it is linked into) is unloaded. See ZAVWorkPool.h
// for why the caller never waits for a helper that has not started.
#include "base/common/ZAVWorkPool.h"

#include <immintrin.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Job {
  ZAVWorkPool::ChunkFn fn;
  void* context;
  int total;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::mutex m;
  std::condition_variable finished;
};

// About 100 microseconds of pause instructions: calls that follow each
// other (the rows of one frame, then the next frame or primitive) find the
// helpers awake instead of waiting for the scheduler to wake them.
constexpr int kSpins = 4000;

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
    {
      std::lock_guard<std::mutex> g(m_);
      job_ = job;
      generation_.fetch_add(1, std::memory_order_release);
      wanted_ = helpers;
    }
    if (helpers >= Size())
      wake_.notify_all();
    else
      for (int i = 0; i < helpers; ++i) wake_.notify_one();
    Work(*job);
    // A helper that took the last chunk is usually nearly through it: spin
    // a little before sleeping on the condition.
    for (int i = 0; i < kSpins && job->done.load(std::memory_order_acquire) != job->total; ++i) _mm_pause();
    if (job->done.load(std::memory_order_acquire) != job->total) {
      std::unique_lock<std::mutex> g(job->m);
      job->finished.wait(g, [&] { return job->done.load() == job->total; });
    }
    std::lock_guard<std::mutex> g(m_);
    if (job_ == job) job_.reset();
  }

 private:
  static void Work(Job& job) {
    for (int c; (c = job.next.fetch_add(1)) < job.total;) {
      job.fn(job.context, c);
      if (job.done.fetch_add(1, std::memory_order_acq_rel) + 1 == job.total) {
        std::lock_guard<std::mutex> g(job.m);
        job.finished.notify_all();
      }
    }
  }

  void Loop() {
    unsigned long seen = 0;
    for (;;) {
      for (int i = 0; i < kSpins && generation_.load(std::memory_order_acquire) == seen; ++i) _mm_pause();
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> g(m_);
        wake_.wait(g, [&] { return stop_ || (generation_.load() != seen && job_ && wanted_ > 0); });
        if (stop_) return;
        seen = generation_.load();
        --wanted_;
        job = job_;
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
  int wanted_ = 0;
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
