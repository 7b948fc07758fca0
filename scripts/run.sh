#!/usr/bin/env bash
# Builds an optimised tree and starts the furthest-built program on the
# simulated board.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/release}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
for prog in ingestdesk/shell/ingestdesk devicepanel/devicepanel benchtool/benchtool simboard/simboardctl; do
  if [[ -x "$build/$prog" ]]; then
    echo "run: starting $prog"
    if [[ "$prog" == simboard/simboardctl ]]; then
      exec "$build/$prog" list
    fi
    exec "$build/$prog" "$@"
  fi
done
echo "run: no program is built yet"
