#include "imageprims/RowPool.h"

#include <immintrin.h>
#include <omp.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace imp {

namespace {

struct Job {
  const std::function<void(int)>* chunk;
  int total;
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::mutex m;
  std::condition_variable finished;
};

// About 100 microseconds of pause instructions.
constexpr int kSpins = 4000;

class Pool {
 public:
  Pool() {
    const unsigned n = std::thread::hardware_concurrency();
    const int helpers = n > 1 ? static_cast<int>(n) - 1 : 0;
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { loop(); });
  }
  // Joined before the library is unloaded, so no helper runs its code after.
  ~Pool() {
    {
      std::lock_guard<std::mutex> g(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  int size() const { return static_cast<int>(threads_.size()); }

  void run(int chunks, int helpers, const std::function<void(int)>& chunk) {
    auto job = std::make_shared<Job>();
    job->chunk = &chunk;
    job->total = chunks;
    {
      std::lock_guard<std::mutex> g(m_);
      job_ = job;
      generation_.fetch_add(1, std::memory_order_release);
      wanted_ = helpers;
    }
    if (helpers >= size()) wake_.notify_all();
    else
      for (int i = 0; i < helpers; ++i) wake_.notify_one();
    work(*job);
    std::unique_lock<std::mutex> g(job->m);
    job->finished.wait(g, [&] { return job->done.load() == job->total; });
    std::lock_guard<std::mutex> g2(m_);
    if (job_ == job) job_.reset();
  }

 private:
  static void work(Job& job) {
    for (int c; (c = job.next.fetch_add(1)) < job.total;) {
      (*job.chunk)(c);
      if (job.done.fetch_add(1) + 1 == job.total) {
        std::lock_guard<std::mutex> g(job.m);
        job.finished.notify_all();
      }
    }
  }

  void loop() {
    unsigned long seen = 0;
    for (;;) {
      // A short spin before sleeping: calls that follow each other (the
      // rows of one frame, then the next primitive) find the helper awake
      // instead of waiting for the scheduler to wake it.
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
      // A late helper finds every chunk taken and only drops its reference;
      // it never calls the chunk function of a finished job.
      work(*job);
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

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

void RowPool::run(int chunks, int helpers, const std::function<void(int)>& chunk) {
  if (chunks <= 0) return;
  if (helpers > chunks - 1) helpers = chunks - 1;
  if (helpers <= 0) {
    for (int c = 0; c < chunks; ++c) chunk(c);
    return;
  }
  pool().run(chunks, helpers, chunk);
}

int RowPool::threadLimit() { return omp_get_max_threads(); }

}  // namespace imp
