#!/usr/bin/env bash
# Builds an optimised tree and starts the furthest-built program on the
# simulated board.  A first argument naming a program (ingestdesk,
# devicepanel, benchtool, simboardctl) starts that one instead; the remaining
# arguments go to the program.  Where there is no display, ingestdesk shows
# its main job instead of waiting for a person: scripts/capture-demo.sh
# starts it under Xvfb, records 10 seconds of the board's live input through
# the scripting server, prints what ffprobe reports of the movie (with the
# frames dropped, counted from the pictures' own counters) and quits
# (an argument to run.sh is then the number of seconds).  Other Qt programs
# run under Xvfb where there is no display, so the command works on a server.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/release}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_TESTS=OFF
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}"

programs=(ingestdesk/shell/ingestdesk devicepanel/devicepanel benchtool/benchtool simboard/simboardctl)
if [[ $# -gt 0 ]]; then
  for prog in "${programs[@]}"; do
    if [[ "$1" == "$(basename "$prog")" ]]; then
      programs=("$prog")
      shift
      break
    fi
  done
fi

for prog in "${programs[@]}"; do
  [[ -x "$build/$prog" ]] || continue
  echo "run: starting $prog"
  if [[ "$prog" == simboard/simboardctl ]]; then
    if [[ $# -eq 0 ]]; then set -- list; fi
    exec "$build/$prog" "$@"
  fi
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    if [[ "$prog" == ingestdesk/shell/ingestdesk ]]; then
      echo "run: no display; capturing the live input through the scripting server"
      ZAV_BUILD_DIR="$build" ZAV_DEMO_BUILT=1 exec bash "$root/scripts/capture-demo.sh" "$@"
    fi
    echo "run: no display; starting it under Xvfb (stop it with Ctrl-C)"
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/$prog" "$@"
  fi
  exec "$build/$prog" "$@"
done
echo "run: no program is built yet"
exit 1
