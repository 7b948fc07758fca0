// The process's helper threads for splitting one piece of work (the rows of
// a frame) into chunks.
//
// The caller works through the chunks itself and waits only for chunks a
// helper has already taken, never for a helper that has not started: on a
// busy machine a helper may get no processor for milliseconds, and a
// fork-join team (which waits for every member at its closing barrier)
// would hold every call up that long. Helpers that wake up late find no
// chunk left and go back to sleep. Callers decide how many helpers a call
// may use (the image libraries follow their OpenMP thread limit).
#pragma once

class ZAVWorkPool {
 public:
  using ChunkFn = void (*)(void* context, int chunk);

  // Runs fn(context, i) once for every i in [0, chunks), on the calling
  // thread and on at most `helpers` helper threads; returns when every
  // chunk has run. Several callers may run at once, and a chunk may itself
  // call Run. fn must not throw.
  static void Run(int chunks, int helpers, ChunkFn fn, void* context);

  // The same for any callable taking the chunk number.
  template <typename Chunk>
  static void Run(int chunks, int helpers, const Chunk& chunk) {
    Run(chunks, helpers, &CallChunk<Chunk>, const_cast<Chunk*>(&chunk));
  }

  // Helper threads the pool has: one fewer than the processor threads.
  static int HelperCount();

 private:
  template <typename Chunk>
  static void CallChunk(void* context, int chunk) {
    (*static_cast<const Chunk*>(context))(chunk);
  }
};
