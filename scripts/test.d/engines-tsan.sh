#!/usr/bin/env bash
# The engines (their frame rings and pipeline threads) under
# ThreadSanitizer, in a build of their own beside the main test build.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/test}-tsan"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_TSAN=ON -DZAV_SANITIZE=OFF \
  -DZAV_GUI=OFF -DZAV_TESTS=ON >/dev/null
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}" --target ingestdesk_engines_tests
# The image converters split rows over OpenMP, whose runtime is not built
# for ThreadSanitizer and would be reported falsely: one OpenMP thread, the
# engines' own threads are what is checked here.
export OMP_THREAD_LIMIT=1
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
# The end-to-end runs on the simulated board move 1080p frames; their threads
# are the ones the other engine tests check, so they are left out here.
ctest --test-dir "$build" -R '^ingestdesk_engines\.' -E 'EnginePlaybackBoard' --output-on-failure -j "${ZAV_JOBS:-$(nproc)}" --timeout 600
