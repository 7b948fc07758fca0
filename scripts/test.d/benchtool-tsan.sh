#!/usr/bin/env bash
# benchtool's plug-and-play notifier and testers under ThreadSanitizer (their
# threads, the stop requests and Uninstall), in a build of their own.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/test}-tsan-benchtool"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_TSAN=ON -DZAV_SANITIZE=OFF \
  -DZAV_GUI=ON -DZAV_TESTS=ON >/dev/null
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}" --target benchtool_tests simboardctl
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
ctest --test-dir "$build" -R '^benchtool\.(ZAVPnpTest|DiskTesterTest\.StopFromAnotherThread)' \
  --output-on-failure -j "${ZAV_JOBS:-$(nproc)}" --timeout 600
