#!/usr/bin/env bash
# The main job on a machine without a person at it: builds the optimised
# tree, starts ingestdesk on a simulated board (under its own Xvfb when there
# is no display), captures SECONDS (default 10) of the board's live input to
# a movie through the scripting server on loopback, and prints what ffprobe
# reports of the file and where it is. Where there is a display the program
# keeps running afterwards; without one it is told to quit, and every way
# out (an error, Ctrl-C, the overall time limit) stops the program and the
# Xvfb this script started. scripts/run.sh calls it when there is no display.
#   usage: bash scripts/capture-demo.sh [SECONDS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/release}"
seconds="${1:-10}"
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 1 && "$seconds" -le 3600 ]] ||
  { echo "capture-demo: SECONDS must be a whole number from 1 to 3600" >&2; exit 2; }
source "$root/scripts/lib/ingestdesk-session.sh"
say() { echo "capture-demo: $*"; }
fail() { echo "capture-demo: $*" >&2; exit 1; }

if [[ -z "${ZAV_DEMO_BUILT:-}" ]]; then
  zav_session_build "$root" "$build" "${ZAV_JOBS:-$(nproc)}"
fi
program="$build/ingestdesk/shell/ingestdesk"
[[ -x "$program" ]] || fail "ingestdesk is not built"
for tool in curl ffprobe python3; do
  command -v "$tool" >/dev/null || fail "$tool is needed (scripts/setup.sh installs it)"
done

# A private home for this run: settings, data, the capture folder, the bin
# file and the simulated board, so nothing of the user's own is touched.
work="$(mktemp -d "${TMPDIR:-/tmp}/zav-capture-demo.XXXXXX")"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export ZAV_USER_DATA_DIR="$work/user" ZAV_COMMON_DATA_DIR="$work/common"
# The board and shared objects are named after the folder's random part as
# well as the pid: another container sharing /dev/shm counts pids from 1 too.
run_tag="$$-${work##*.}"
export ZAV_SIMBOARD_PREFIX="zavdemo.$run_tag." ZAV_SHM_PREFIX="zavdemo$run_tag" ZAV_SIMBOARD_FLASH_DIR="$work/flash"
mkdir -p "$XDG_CONFIG_HOME/Zav" "$XDG_RUNTIME_DIR" "$work/captures" "$work/flash"
chmod 700 "$XDG_RUNTIME_DIR"
token="$(zav_session_token)"
zav_session_prefs "$XDG_CONFIG_HOME/Zav/Stavel.conf" "$work" "$token"

pid="" xvfb="" watchdog="" sleeper="" keep=0
cleanup() {
  trap - EXIT INT TERM
  # The watchdog's own sleep goes with it.
  [[ -n "$watchdog" ]] && pkill -P "$watchdog" 2>/dev/null || true
  for helper in "$watchdog" "$sleeper"; do
    [[ -n "$helper" ]] && kill "$helper" 2>/dev/null || true
  done
  if [[ "$keep" == 0 && -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  [[ -n "$pid" && "$keep" == 0 ]] && wait "$pid" 2>/dev/null || true
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  # Only this run's own shared-memory objects (its private prefixes).
  if [[ "$keep" == 0 ]]; then
    rm -f /dev/shm/"$ZAV_SIMBOARD_PREFIX"* /dev/shm/"$ZAV_SHM_PREFIX".*
  fi
}
trap cleanup EXIT
trap 'say "interrupted"; exit 130' INT
trap 'say "stopped (time limit or signal)"; exit 124' TERM
# The whole run is bounded: start-up, the capture and the file check.
limit=$((seconds + ${ZAV_DEMO_STARTUP_LIMIT:-240}))
( sleep "$limit" && kill -TERM $$ ) 2>/dev/null &
watchdog=$!

log="$work/ingestdesk.log"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  headless=1
  command -v Xvfb >/dev/null || fail "Xvfb is needed without a display (scripts/setup.sh installs it)"
  started=0
  zav_session_xvfb "$work" && started=1
  xvfb="$zav_xvfb"
  [[ "$started" == 1 ]] || fail "no display for ingestdesk"
  export DISPLAY="$zav_display"
  say "no display: ingestdesk runs on Xvfb $DISPLAY"
else
  headless=0
fi
# The line that names the port is one of the program's records: shown
# whatever logging rules the caller's environment sets.
QT_LOGGING_RULES="${QT_LOGGING_RULES:+$QT_LOGGING_RULES;}zav.record.info=true" "$program" >"$log" 2>&1 &
pid=$!
call() {  # call PATH: prints the body, fails on an error status
  local out status
  out="$(curl -s --max-time 30 -H "X-Zav-Token: $token" -w '\n%{http_code}' "$base$1")" || true
  status="${out##*$'\n'}"
  out="${out%$'\n'*}"
  if [[ "$status" != 200 ]]; then
    echo "capture-demo: $1 answered ${status:-nothing} $out" >&2
    return 1
  fi
  printf '%s' "$out"
}

say "starting ingestdesk (log: $log)"
# Until the program says where it listens, or why it cannot.
port="$(zav_session_port "$log" "$pid")" || fail "no scripting server to talk to"
base="http://127.0.0.1:$port"
up=0
for _ in $(seq 240); do
  if curl -s --max-time 2 -o /dev/null "$base/app/size"; then up=1; break; fi
  kill -0 "$pid" 2>/dev/null || { tail -20 "$log" >&2; fail "ingestdesk ended early"; }
  sleep 0.5
done
[[ "$up" == 1 ]] || { tail -20 "$log" >&2; fail "the scripting server did not answer on $base"; }
say "scripting server on $base, window $(call /app/size)"
name="demo_$(date +%H%M%S)"
call "/capture/set_file_name/$name" >/dev/null || fail "the clip name was refused"
call /capture/start_record >/dev/null || { tail -20 "$log" >&2; fail "the recording did not start"; }
started=$EPOCHREALTIME
say "recording $seconds s of the live input as \"$name\""
# Waited on in the background so that Ctrl-C or the time limit cut in at once.
sleep "$seconds" &
sleeper=$!
wait "$sleeper"
elapsed="$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')"
call /capture/stop_record >/dev/null || { tail -20 "$log" >&2; fail "the recording stopped before it was asked to"; }

# The movie's index is written when the capture closes the file.
file=""
for _ in $(seq 120); do
  file="$(ls -t "$work/captures"/*.mov 2>/dev/null | head -1 || true)"
  if [[ -n "$file" ]] && ffprobe -v quiet "$file" 2>/dev/null; then break; fi
  sleep 0.5
done
[[ -n "$file" && -f "$file" ]] || { tail -20 "$log" >&2; fail "no file was captured"; }
ffprobe -v quiet "$file" || fail "$file is not a finished movie ($(stat -c %s "$file") bytes)"
probe() { ffprobe -v error "$@" -of default=noprint_wrappers=1:nokey=1 "$file" | head -1; }
codec="$(probe -select_streams v:0 -show_entries stream=codec_name)"
tag="$(probe -select_streams v:0 -show_entries stream=codec_tag_string)"
width="$(probe -select_streams v:0 -show_entries stream=width)"
height="$(probe -select_streams v:0 -show_entries stream=height)"
rate="$(probe -select_streams v:0 -show_entries stream=r_frame_rate)"
frames="$(probe -select_streams v:0 -count_frames -show_entries stream=nb_read_frames)"
timecode="$(ffprobe -v error -show_entries stream_tags=timecode:format_tags=timecode \
  -of default=noprint_wrappers=1:nokey=1 "$file")"
timecode="${timecode%%$'\n'*}"
audio="$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$file" | wc -l)"
expected="$(awk -v t="$elapsed" -v r="$rate" 'BEGIN { split(r, f, "/"); printf "%d", t * f[1] / (f[2] ? f[2] : 1) + 0.5 }')"
say "captured $file ($(stat -c %s "$file") bytes)"
echo "  codec:           $codec ($tag)"
echo "  size:            ${width}x${height}"
echo "  rate:            $rate"
# Dropped frames counted from the pictures' own frame counters in the file,
# beside the count the program reports.
counted="$(python3 "$root/scripts/frame-counters.py" "$file" 2>/dev/null || true)"
field() { sed -n "s/.*\b$1=\([0-9a-z]*\).*/\1/p" <<<"$counted"; }
dropped="$(field dropped)"
reported="$(call /capture/dropped_frames 2>/dev/null || true)"
echo "  frames:          $frames, dropped: ${dropped:-unknown} (from the pictures' counters: $(field offered) offered," \
  "$(field gaps) gap(s); about $expected in the $elapsed s recorded)"
echo "  program reports: ${reported:-no answer}"
echo "  time-code start: ${timecode:-none}"
echo "  audio tracks:    $audio"
[[ "$frames" =~ ^[0-9]+$ && "$frames" -gt 0 && "$width" -gt 1 ]] || fail "the movie holds no pictures"

if [[ "$headless" == 1 ]]; then
  call /app/quit >/dev/null || true
  for _ in $(seq 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  say "no display, so ingestdesk was told to quit; the movie stays in $work/captures"
else
  keep=1
  say "ingestdesk keeps running (pid $pid); scripting on $base with token $token"
fi
