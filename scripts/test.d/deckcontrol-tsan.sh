#!/usr/bin/env bash
# The deck-control library, its status threads and the simulated deck under
# ThreadSanitizer, in the shared ThreadSanitizer build beside the main test build.
set -euo pipefail
source "$(dirname "$0")/../lib/tsan-hook.sh"
zav_tsan_build -tsan OFF deckcontrol_tests
zav_tsan_ctest -R '^deckcontrol\.'
