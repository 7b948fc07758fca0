// The library's worker threads for splitting an image into row chunks.
//
// The caller works through the chunks itself and waits only for chunks
// that a helper has taken, never for a helper that has not started: on a
// busy machine a helper may get no processor for milliseconds, and a
// fork-join team (which waits for every member at its closing barrier)
// would hold every call up that long. Helpers that wake up late find no
// chunk left and go back to sleep.
#ifndef IMAGEPRIMS_ROWPOOL_H
#define IMAGEPRIMS_ROWPOOL_H

#include <functional>

namespace imp {

class RowPool {
 public:
  // Runs chunk(i) for i in [0, chunks) on the caller and on up to
  // helpers other threads; returns when all have run. chunk must not throw.
  static void run(int chunks, int helpers, const std::function<void(int)>& chunk);
  // Threads a call may use in all, the caller included: the OpenMP thread
  // limit of the calling thread (OMP_NUM_THREADS, omp_set_num_threads).
  static int threadLimit();
};

}  // namespace imp

#endif
