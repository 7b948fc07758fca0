#!/usr/bin/env bash
# The main job on a machine without a person at it: builds the optimised
# tree, starts ingestdesk on a simulated board (under Xvfb when there is no
# display), captures SECONDS (default 10) of the board's live input to a movie
# through the scripting server on loopback, and prints what ffprobe reports
# of the file and where it is. Where there is a display the program keeps
# running afterwards; without one it is told to quit.
#   usage: bash scripts/capture-demo.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/release}"
seconds="${1:-10}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "capture-demo: SECONDS must be a whole number" >&2; exit 2; }
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_TESTS=OFF >/dev/null
cmake --build "$build" -j "${ZAV_JOBS:-$(nproc)}" --target ingestdesk >/dev/null
program="$build/ingestdesk/shell/ingestdesk"
[[ -x "$program" ]] || { echo "capture-demo: ingestdesk is not built" >&2; exit 1; }

# A private home for this run: settings, data, the capture folder and the
# simulated board, so nothing of the user's own is touched.
work="$(mktemp -d "${TMPDIR:-/tmp}/zav-capture-demo.XXXXXX")"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export ZAV_USER_DATA_DIR="$work/user" ZAV_COMMON_DATA_DIR="$work/common"
export ZAV_SIMBOARD_PREFIX="zavdemo.$$." ZAV_SHM_PREFIX="zavdemo$$" ZAV_SIMBOARD_FLASH_DIR="$work/flash"
mkdir -p "$XDG_CONFIG_HOME/Zav" "$XDG_RUNTIME_DIR" "$work/captures" "$work/flash"
chmod 700 "$XDG_RUNTIME_DIR"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
token="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
cat > "$XDG_CONFIG_HOME/Zav/Stavel.conf" <<CONF
[prefs]
scripting_enable_key=1
scripting_port_key=$port
scripting_token=$token
capture_path=$work/captures/
CONF

log="$work/ingestdesk.log"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  headless=1
  xvfb-run -a -s "-screen 0 1600x1000x24" "$program" >"$log" 2>&1 &
else
  headless=0
  "$program" >"$log" 2>&1 &
fi
pid=$!
cleanup() {
  if [[ "$headless" == 1 ]] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  # Only this run's own shared-memory objects (its private prefixes).
  rm -f /dev/shm/"$ZAV_SIMBOARD_PREFIX"* /dev/shm/"$ZAV_SHM_PREFIX".*
}
trap cleanup EXIT

base="http://127.0.0.1:$port"
call() {  # call PATH: prints the body, fails on an error status
  local out status
  out="$(curl -s --max-time 20 -H "X-Zav-Token: $token" -w '\n%{http_code}' "$base$1")"
  status="${out##*$'\n'}"
  out="${out%$'\n'*}"
  if [[ "$status" != 200 ]]; then
    echo "capture-demo: $1 answered $status $out" >&2
    return 1
  fi
  printf '%s' "$out"
}

echo "capture-demo: starting ingestdesk (log: $log)"
up=0
for _ in $(seq 120); do
  if curl -s --max-time 2 -o /dev/null "$base/app/size"; then up=1; break; fi
  kill -0 "$pid" 2>/dev/null || { echo "capture-demo: ingestdesk ended early:" >&2; tail -20 "$log" >&2; exit 1; }
  sleep 0.5
done
[[ "$up" == 1 ]] || { echo "capture-demo: the scripting server did not answer on $base" >&2; tail -20 "$log" >&2; exit 1; }
echo "capture-demo: scripting server on $base, window $(call /app/size)"
name="demo_$(date +%H%M%S)"
call "/capture/set_file_name/$name" >/dev/null
call /capture/start_record >/dev/null
echo "capture-demo: recording $seconds s of the live input as \"$name\""
sleep "$seconds"
call /capture/stop_record >/dev/null
# The movie's index is written when the capture closes the file.
file=""
for _ in $(seq 60); do
  file="$(ls -t "$work/captures"/* 2>/dev/null | head -1 || true)"
  if [[ -n "$file" ]] && ffprobe -v quiet "$file" 2>/dev/null; then break; fi
  sleep 0.5
done
[[ -n "$file" && -f "$file" ]] || { echo "capture-demo: no file was captured" >&2; tail -20 "$log" >&2; exit 1; }
ffprobe -v quiet "$file" || { echo "capture-demo: $file is not a finished movie ($(stat -c %s "$file") bytes)" >&2; exit 1; }
echo "capture-demo: captured $file"
ffprobe -v error -select_streams v:0 -count_frames \
  -show_entries stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_read_frames:stream_tags=timecode \
  -of default=noprint_wrappers=1 "$file"
ffprobe -v error -show_entries format_tags=timecode:stream_tags=timecode -of default=noprint_wrappers=1 "$file" \
  | sort -u | sed 's/^/time code start: /'
if [[ "$headless" == 1 ]]; then
  call /app/quit >/dev/null || true
  for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  echo "capture-demo: no display, so ingestdesk was told to quit; the movie stays in $work/captures"
else
  trap - EXIT
  echo "capture-demo: ingestdesk keeps running (pid $pid); scripting on $base with token $token"
fi
