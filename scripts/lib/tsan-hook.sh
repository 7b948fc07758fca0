# Shared steps of the ThreadSanitizer hooks in scripts/test.d: each hook
# sources this file and calls zav_tsan_build and zav_tsan_ctest, so the build
# options and sanitizer settings live in one place.
#   zav_tsan_build <suffix> <gui ON|OFF> <target>...  builds the targets in
#       ${ZAV_BUILD_DIR:-build/test}<suffix> (the shared build is "-tsan")
#   zav_tsan_ctest <ctest arguments>...  runs ctest in that build
zav_tsan_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
zav_tsan_dir=""

zav_tsan_build() {
  local suffix="$1" gui="$2"
  shift 2
  zav_tsan_dir="${ZAV_BUILD_DIR:-$zav_tsan_root/build/test}$suffix"
  export CCACHE_BASEDIR="$zav_tsan_root" CCACHE_NOHASHDIR=1
  cmake -S "$zav_tsan_root" -B "$zav_tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAV_TSAN=ON \
    -DZAV_SANITIZE=OFF -DZAV_GUI="$gui" -DZAV_TESTS=ON >/dev/null
  cmake --build "$zav_tsan_dir" -j "${ZAV_JOBS:-$(nproc)}" --target "$@"
}

zav_tsan_ctest() {
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
  ctest --test-dir "$zav_tsan_dir" --output-on-failure -j "${ZAV_JOBS:-$(nproc)}" --timeout 600 "$@"
}
