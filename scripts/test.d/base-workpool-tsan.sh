#!/usr/bin/env bash
# The shared work pool (its hand-off between the caller and sleeping or
# spinning helpers, nested and concurrent callers) under ThreadSanitizer, in
# the shared ThreadSanitizer build beside the main test build.
set -euo pipefail
source "$(dirname "$0")/../lib/tsan-hook.sh"
zav_tsan_build -tsan OFF base_tests
zav_tsan_ctest -R '^base\.WorkPool\.'
