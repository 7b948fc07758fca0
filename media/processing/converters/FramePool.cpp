// A small pool of helper threads for the frame runners, started on first
// use and joined when the library is unloaded. See FramePool.h for why the
// caller never waits for a helper that has not started.
#include "media/processing/converters/FramePool.h"

#include <immintrin.h>
#include <omp.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zavconv {

namespace {

struct Job {
    FramePool::RowsFn fn;
    void* ctx;
    int total, height, rows;
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex m;
    std::condition_variable finished;
};

// About 100 microseconds of pause instructions: frames that follow each
// other (a capture's rows, then the next frame) find the helpers awake.
constexpr int kSpins = 4000;

class Pool {
 public:
    Pool() {
        const unsigned n = std::thread::hardware_concurrency();
        const int helpers = n > 1 ? static_cast<int>(n) - 1 : 0;
        for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Loop(); });
    }
    // Joined before the library goes away, so no helper runs its code after.
    ~Pool() {
        {
            std::lock_guard<std::mutex> g(m_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
    }
    int Size() const { return static_cast<int>(threads_.size()); }

    void Run(int runs, int rows, int height, int helpers, FramePool::RowsFn fn, void* ctx) {
        auto job = std::make_shared<Job>();
        job->fn = fn;
        job->ctx = ctx;
        job->total = runs;
        job->height = height;
        job->rows = rows;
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
        // A helper that took the last run is usually nearly through it:
        // spin a little before sleeping on the condition.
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
        for (int b; (b = job.next.fetch_add(1)) < job.total;) {
            const int first = b * job.rows;
            job.fn(job.ctx, first, job.height - first < job.rows ? job.height : first + job.rows);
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
            // A late helper finds every run taken and only drops its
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

void FramePool::Rows(int height, RowsFn fn, void* ctx) {
    if (height <= 0) return;
    const int threads = ThreadLimit();
    const int rows = RunRows(height, threads);
    const int runs = (height + rows - 1) / rows;
    const int helpers = (threads < runs ? threads : runs) - 1;
    if (helpers <= 0) {
        fn(ctx, 0, height);
        return;
    }
    ThePool().Run(runs, rows, height, helpers, fn, ctx);
}

int FramePool::ThreadLimit() { return omp_get_max_threads(); }

int FramePool::RunRows(int height, int threads) {
    const long runs = 8L * (threads > 0 ? threads : 1);
    const long rows = (height + runs - 1) / runs;
    return rows < 1 ? 1 : static_cast<int>(rows);
}

}  // namespace zavconv
