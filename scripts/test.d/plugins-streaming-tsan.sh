#!/usr/bin/env bash
# The streaming-host plug-ins, their capture and playout threads and the
# test host under ThreadSanitizer, in a build of their own beside the main
# test build (only the plug-ins' targets are built).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/test}-tsan"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_TSAN=ON -DZAV_SANITIZE=OFF \
  -DZAV_GUI=OFF -DZAV_TESTS=ON >/dev/null
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}" --target plugins_streaming_tests wcsource wcoutput
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
# The two longest capture and playout runs are left to the AddressSanitizer build; the
# threads they use are the same as in the tests run here.
ctest --test-dir "$build" -R '^plugins_streaming\.' -E 'UhdP50FromFourInputs|ALateHostLosesFrames' \
  --output-on-failure -j "${ZAV_JOBS:-$(nproc)}" --timeout 600
