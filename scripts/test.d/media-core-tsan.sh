#!/usr/bin/env bash
# The media core's parser registry built from eight threads at once, a clip
# closed while a reader is inside it, and the index keeper's sync thread
# beside the writer's, under ThreadSanitizer in the shared ThreadSanitizer
# build beside the main test build.
set -euo pipefail
source "$(dirname "$0")/../lib/tsan-hook.sh"
zav_tsan_build -tsan OFF media_core_tests
zav_tsan_ctest -R '^media_core\.(ParserRegistry\.EightThreadsOpeningClipsBuildItOnce|ClipTest\.CloseWaitsForStreamsInUse|RynIndexKeeper\..*)$'
