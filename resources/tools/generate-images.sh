#!/usr/bin/env bash
# Builds the image generator and redraws every image of resources/tools/*.table
# into resources/ on the offscreen platform (no display needed).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/images}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ZAV_JOBS:-3}" --target zav_image_generator
for table in "$root"/resources/tools/*.table; do
  QT_QPA_PLATFORM=offscreen "$build/widgets/zav_image_generator" "$table" "$root/resources"
done
