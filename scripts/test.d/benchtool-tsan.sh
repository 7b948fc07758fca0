#!/usr/bin/env bash
# benchtool's plug-and-play notifier and testers under ThreadSanitizer (their
# threads, the stop requests and Uninstall), in a build of their own (with the GUI).
set -euo pipefail
source "$(dirname "$0")/../lib/tsan-hook.sh"
zav_tsan_build -tsan-benchtool ON benchtool_tests simboardctl
zav_tsan_ctest -R '^benchtool\.(ZAVPnpTest|DiskTesterTest\.StopFromAnotherThread)'
