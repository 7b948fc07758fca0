#!/usr/bin/env bash
# The settings store's writer thread (values queued from the caller's thread,
# read back at once, written together, flushed at exit) under
# ThreadSanitizer, in the shared ThreadSanitizer build beside the main test build.
set -euo pipefail
source "$(dirname "$0")/../lib/tsan-hook.sh"
zav_tsan_build -tsan OFF base_tests
zav_tsan_ctest -R '^base\.Persistence\.(A?Deferred|ABatch)'
