#!/usr/bin/env bash
# Builds benchtool's image generator and redraws benchtool/resources/media
# and benchtool.qrc from images.table on the offscreen platform.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${TMPDIR:-/tmp}/benchtool-images.$$"
mkdir -p "$build"
g++ -std=c++17 -O1 -fPIC "$here/BenchImageGenerator.cpp" -o "$build/gen" $(pkg-config --cflags --libs Qt5Gui)
QT_QPA_PLATFORM=offscreen "$build/gen" "$here/images.table" "$here/.."
rm -rf "$build"
