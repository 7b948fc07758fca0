#!/usr/bin/env bash
# The shared work pool (its hand-off between the caller and sleeping or
# spinning helpers, nested and concurrent callers) under ThreadSanitizer, in
# the shared ThreadSanitizer build beside the main test build.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/test}-tsan"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_TSAN=ON -DZAV_SANITIZE=OFF \
  -DZAV_GUI=OFF -DZAV_TESTS=ON >/dev/null
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}" --target base_tests
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
ctest --test-dir "$build" -R '^base\.WorkPool\.' --output-on-failure -j "${ZAV_JOBS:-$(nproc)}" --timeout 600
