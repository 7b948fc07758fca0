#!/usr/bin/env bash
# Kills ingestdesk's X display mid-capture RUNS times (default 20, each run
# its own Xvfb and program, as the test ScriptProgramTest.
# LosingTheDisplayFinishesTheTakeWithoutACrash does three times) and prints,
# per run, how the program ended and how many frames the movie kept against
# the board's frame counter when the display went. A crash shows as a
# failed run. Uses the sanitizer build of scripts/test.sh.
#   usage: bash scripts/x-display-loss-sweep.sh [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/test}"
runs="${1:-20}"
[[ "$runs" =~ ^[0-9]+$ && "$runs" -ge 1 ]] || { echo "x-display-loss-sweep: RUNS must be a whole number" >&2; exit 2; }
tests="$build/ingestdesk/shell/ingestdesk_shell_tests"
[[ -x "$tests" ]] || { echo "x-display-loss-sweep: build the tests first (scripts/test.sh)" >&2; exit 1; }
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export ZAV_REQUIRE_TOOLS=1
# The test runs three displays each; a repeat is one more round of three.
rounds=$(( (runs + 2) / 3 ))
cd "$build/ingestdesk/shell/test-out"
"$tests" --gtest_filter='ScriptProgramTest.LosingTheDisplayFinishesTheTakeWithoutACrash' \
  --gtest_repeat="$rounds" 2>&1 | grep -E '^run [0-9]+:|^\[  (FAILED|PASSED|  OK) |Failure|exit' || true
