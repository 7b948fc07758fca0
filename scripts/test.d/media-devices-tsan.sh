#!/usr/bin/env bash
# The card device module on the simulated board (its frames moved on one
# thread while its settings are set or read on another) under
# ThreadSanitizer, in the shared ThreadSanitizer build beside the main test
# build.
set -euo pipefail
source "$(dirname "$0")/../lib/tsan-hook.sh"
zav_tsan_build -tsan OFF media_devices_tests
zav_tsan_ctest -R '^media_devices\.'
