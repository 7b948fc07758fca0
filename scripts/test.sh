#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test.  Pass a ctest regex to run one subsystem: scripts/test.sh '^base\.'
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/test}"
jobs="${ZAV_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_SANITIZE=ON -DZAV_TESTS=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# setup.sh installs every outside tool the tests check against, so here a
# missing one fails the test that needs it instead of skipping it.
export ZAV_REQUIRE_TOOLS=1
# Settings and data of tests whose fixtures set no folders of their own go to
# a home of this run, removed at its end: never the user's own files, never
# another run's (two checkouts, or two runs of one, may test at once).
mkdir -p "$build"
run_home="$(mktemp -d "$build/test-home.XXXXXX")"
trap 'rm -rf "$run_home"' EXIT
export XDG_CONFIG_HOME="$run_home/config" XDG_DATA_HOME="$run_home/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
args=(--test-dir "$build" --output-on-failure -j "$jobs" --timeout 600)
if [[ $# -gt 0 ]]; then args+=(-R "$1"); fi
failed=()
ctest "${args[@]}" || failed+=(ctest)
# Extra test configurations (for example ThreadSanitizer) hook in here. They
# run after a failed ctest too, so that one run shows everything that fails.
for extra in "$root"/scripts/test.d/*.sh; do
  [[ -e "$extra" ]] || continue
  bash "$extra" || failed+=("scripts/test.d/$(basename "$extra")")
done
if ((${#failed[@]})); then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
