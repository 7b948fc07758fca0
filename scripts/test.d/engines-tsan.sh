#!/usr/bin/env bash
# The engines (their frame rings and pipeline threads) under
# ThreadSanitizer, in the shared ThreadSanitizer build beside the main test build.
set -euo pipefail
source "$(dirname "$0")/../lib/tsan-hook.sh"
zav_tsan_build -tsan OFF ingestdesk_engines_tests
# The image converters split rows over OpenMP, whose runtime is not built
# for ThreadSanitizer and would be reported falsely: one OpenMP thread, the
# engines' own threads are what is checked here.
export OMP_THREAD_LIMIT=1
# The end-to-end runs on the simulated board move 1080p frames; their threads
# are the ones the other engine tests check, so they are left out here.
zav_tsan_ctest -R '^ingestdesk_engines\.' -E 'EnginePlaybackBoard'
