#!/usr/bin/env bash
# The streaming-host plug-ins, their capture and playout threads and the
# test host under ThreadSanitizer, in the shared ThreadSanitizer build beside
# the main test build (only the plug-ins' targets are built).
set -euo pipefail
source "$(dirname "$0")/../lib/tsan-hook.sh"
zav_tsan_build -tsan OFF plugins_streaming_tests wcsource wcoutput
# The two longest capture and playout runs and the run on the board's real clock (which
# needs its frames on time) are left to the AddressSanitizer build; the threads they use
# are the same as in the tests run here.
zav_tsan_ctest -R '^plugins_streaming\.' -E 'UhdP50FromFourInputs|ALateHostLosesFrames|WCSourceRealClock'
