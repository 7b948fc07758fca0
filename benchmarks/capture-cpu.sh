#!/usr/bin/env bash
# CPU per frame of the real ingestdesk capturing the simulated board's
# 1080i29.97 input with its viewer in capture mode, beside ffmpeg doing the
# same job from the same frames: writing the movie and a 960x540 BGRA
# preview at once. Each case runs the program as capture-demo.sh does (a
# private home, its own Xvfb, the scripting server on a port it picks), with
# the window sized so that the preview is 960x540, and measures from
# /proc/<pid>/task/*/stat: SECONDS (default 60) of capture, and 10 s of the
# viewer in capture mode with nothing recorded (the preview alone) before.
# Cases: the file in v210 and in 2vuy, each with OMP_WAIT_POLICY unset (as a
# user starts the program) and set to passive; ffmpeg reads the frames our
# capture wrote (from its movie) at their own rate (-re), writes them into a
# movie of its own in the same folder (video and sound copied) and decodes
# and scales them into a 960x540 'bgra' preview. Rounds interleave ours and
# ffmpeg. A case needs the disk room of two movies (10 GB each at 60 s of
# v210, 8 GB of 2vuy) and a margin; the script checks before each case.
#
# Prints per case: frames (counted from the pictures' own counters in the
# file) and lost frames, CPU per frame (ms) of the whole process and by
# thread (threads of one name summed; "main" is the program's GUI thread,
# "pool" its unnamed helper threads), the idle preview's CPU per frame, and
# ours over ffmpeg's. The target: ours at most 0.5 of ffmpeg's.
#
#   usage: bash benchmarks/capture-cpu.sh [SECONDS]
#   ZAV_BUILD_DIR  an optimised tree (default build/release; built here
#                  unless ZAV_CPU_BUILT is set)
#   ZAV_CPU_ROUNDS rounds (default 1); ZAV_CPU_DIR the capture folder's
#                  parent (default a folder under TMPDIR, on the disk)
#   ZAV_CPU_CASES  cases to run (default "v210:unset v210:passive 2vuy:unset
#                  2vuy:passive")
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZAV_BUILD_DIR:-$root/build/release}"
seconds="${1:-60}"
rounds="${ZAV_CPU_ROUNDS:-1}"
cases="${ZAV_CPU_CASES:-v210:unset v210:passive 2vuy:unset 2vuy:passive}"
idle=10
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 5 && "$seconds" -le 3600 ]] ||
  { echo "capture-cpu: SECONDS must be a whole number from 5 to 3600" >&2; exit 2; }
source "$root/scripts/lib/ingestdesk-session.sh"
say() { echo "capture-cpu: $*" >&2; }
fail() { echo "capture-cpu: $*" >&2; exit 1; }
for tool in curl ffmpeg ffprobe python3 Xvfb import; do
  command -v "$tool" >/dev/null || fail "$tool is needed (scripts/setup.sh installs it)"
done
if [[ -z "${ZAV_CPU_BUILT:-}" ]]; then
  zav_session_build "$root" "$build" "${ZAV_JOBS:-6}"
fi
program="$build/ingestdesk/shell/ingestdesk"
[[ -x "$program" ]] || fail "ingestdesk is not built in $build"
tick="$(getconf CLK_TCK)"

top="$(mktemp -d "${ZAV_CPU_DIR:-${TMPDIR:-/tmp}}/zav-capture-cpu.XXXXXX")"
# The processes this script started and the shared-memory prefixes of the
# boards it made, kept in files: the cases run in subshells.
started="$top/started" prefixes="$top/prefixes"
: >"$started"
: >"$prefixes"
cleanup() {
  trap - EXIT INT TERM
  local p
  while read -r p; do kill "$p" 2>/dev/null || true; done <"$started"
  while read -r p; do
    for _ in $(seq 40); do kill -0 "$p" 2>/dev/null || break; sleep 0.25; done
    kill -9 "$p" 2>/dev/null || true
  done <"$started"
  while read -r p; do [[ -n "$p" ]] && rm -f /dev/shm/"$p"*; done <"$prefixes"
  rm -rf "$top"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Every thread of a process: "tid name ticks" (user + system), the name
# "main" for the thread whose id is the process's, "pool" for threads that
# kept the program's own name (the work pool's helpers).
threads() {
  local pid="$1" exe="$2" t stat name rest
  for t in /proc/"$pid"/task/*; do
    stat="$(cat "$t/stat" 2>/dev/null)" || continue
    name="${stat#*(}"; name="${name%)*}"
    rest="${stat##*) }"
    read -r -a f <<<"$rest"
    local tid="${t##*/}"
    if [[ "$tid" == "$pid" ]]; then name=main; elif [[ "$name" == "$exe" ]]; then name=pool; fi
    echo "$tid ${name// /_} $((f[11] + f[12]))"
  done
}
# CPU ms per frame by thread name between two snapshots (files), and the total.
per_frame() {
  python3 - "$1" "$2" "$3" "$tick" <<'PY'
import sys
def load(p):
    d = {}
    for line in open(p):
        tid, name, ticks = line.split()
        d[tid] = (name, int(ticks))
    return d
a, b, frames, tick = load(sys.argv[1]), load(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
by = {}
for tid, (name, t) in b.items():
    by[name] = by.get(name, 0) + t - a.get(tid, (name, 0))[1]
total = sum(by.values())
ms = lambda t: 1000.0 * t / tick / frames
print("%.2f" % ms(total), " ".join("%s=%.2f" % (n, ms(t)) for n, t in sorted(by.items(), key=lambda kv: -kv[1]) if t > 0))
PY
}

# One capture through the real program: prints
#   "frames lost whole-ms by-thread... | idle-ms by-thread..." and leaves the movie's path in $work/movie.
run_ours() {
  local format="$1" policy="$2" work="$3" fcc codec
  case "$format" in
    v210) fcc=$((0x76323130)) codec="10 bit YCbCr" ;;
    2vuy) fcc=$((0x32767579)) codec="8 bit YCbCr" ;;
  esac
  mkdir -p "$work"/{config/Zav,data,runtime,user,common,captures,flash}
  chmod 700 "$work/runtime"
  local token; token="$(zav_session_token)"
  zav_session_prefs "$work/config/Zav/Stavel.conf" "$work" "$token"
  cat >>"$work/config/Zav/Stavel.conf" <<CONF

[capture]
file_type=MOV File
file_ext=mov
video_codec_MOV%20File=$codec
video_format_fcc=$fcc
CONF
  local xvfb pid port base up=0
  zav_session_xvfb "$work" && up=1
  xvfb="$zav_xvfb"; echo "$xvfb" >>"$started"
  [[ "$up" == 1 ]] || fail "no display for ingestdesk"
  local display="$zav_display"
  local board="zavcpu.$$.$RANDOM." shm="zavcpu$$x$RANDOM"
  printf '%s\n%s.\n' "$board" "$shm" >>"$prefixes"
  (
    export DISPLAY="$display" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
    export XDG_RUNTIME_DIR="$work/runtime" ZAV_USER_DATA_DIR="$work/user" ZAV_COMMON_DATA_DIR="$work/common"
    export ZAV_SIMBOARD_PREFIX="$board" ZAV_SHM_PREFIX="$shm"
    export ZAV_SIMBOARD_FLASH_DIR="$work/flash" QT_LOGGING_RULES="zav.record.info=true"
    if [[ "$policy" == unset ]]; then unset OMP_WAIT_POLICY; else export OMP_WAIT_POLICY="$policy"; fi
    exec "$program" >"$work/log" 2>&1
  ) &
  pid=$!; echo "$pid" >>"$started"
  port="$(zav_session_port "$work/log" "$pid")" || fail "no scripting server to talk to"
  base="http://127.0.0.1:$port"
  call() { curl -s --max-time 30 -H "X-Zav-Token: $token" -o /dev/null -w '%{http_code}' "$base$1"; }
  for _ in $(seq 240); do [[ "$(call /app/size)" == 200 ]] && break; sleep 0.5; done
  # Capture mode, the picture alone in the window: the bin and the mode
  # settings hidden, the window sized so that the picture is 960x540.
  call "/capture/set_file_name/cpu_$format" >/dev/null
  call /bin/set_visible/0 >/dev/null
  call /viewer/set_settings_visible/0 >/dev/null
  size_for_960 "$display" "$base" "$token" >"$work/picture"
  # The preview alone: capture mode, nothing recorded.
  threads "$pid" ingestdesk >"$work/i0"
  sleep "$idle"
  threads "$pid" ingestdesk >"$work/i1"
  [[ "$(call /capture/start_record)" == 200 ]] || { tail -5 "$work/log" >&2; fail "the capture did not start"; }
  threads "$pid" ingestdesk >"$work/c0"
  local t0=$EPOCHREALTIME
  sleep "$seconds"
  threads "$pid" ingestdesk >"$work/c1"
  local t1=$EPOCHREALTIME
  [[ "$(call /capture/stop_record)" == 200 ]] || fail "the capture did not stop cleanly"
  local movie; movie="$(ls -t "$work/captures"/*.mov | head -1)"
  local counted; counted="$(python3 "$root/scripts/frame-counters.py" "$movie")"
  local frames lost
  frames="$(sed -n 's/.*\bframes=\([0-9]*\).*/\1/p' <<<"$counted")"
  lost="$(sed -n 's/.*\bdropped=\([0-9]*\).*/\1/p' <<<"$counted")"
  # The frames of the measured span, from its length (the file also holds
  # the frames between the snapshots and the commands).
  local measured; measured="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 30000 / 1001 }')"
  local idleFrames; idleFrames="$(awk -v s="$idle" 'BEGIN { printf "%.1f", s * 30000 / 1001 }')"
  curl -s --max-time 30 -H "X-Zav-Token: $token" -o /dev/null "$base/app/quit" || true
  for _ in $(seq 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  kill "$pid" "$xvfb" 2>/dev/null || true
  wait "$pid" "$xvfb" 2>/dev/null || true
  echo "$movie" >"$work/movie"
  echo "$frames $lost $(per_frame "$work/c0" "$work/c1" "$measured") | $(per_frame "$work/i0" "$work/i1" "$idleFrames")"
}

# The video screen's size: through the window's middle, the longest run of
# pixels that are the picture or the screen's black bars, bounded by the
# window's grey.
screen_size() {
  local display="$1" geometry="$2"
  DISPLAY="$display" import -window root -depth 8 rgb:- 2>/dev/null | python3 -c '
import sys
w, h = 1600, 1000
x, y, ww, wh = (int(v) for v in sys.argv[1].split())
d = sys.stdin.buffer.read()
def part(px, py):
    # The window around the screen is neutral dark grey; the picture and
    # the bars of the screen are black, colours or bright.
    r, g, b = d[3 * (py * w + px):3 * (py * w + px) + 3]
    return not (r == g == b and 8 <= r <= 70)
def run(points):
    # The longest run of screen pixels through the points (a line).
    best = cur = 0
    for px, py in points:
        cur = cur + 1 if part(px, py) else 0
        best = max(best, cur)
    return best
cx, cy = x + ww // 2, y + wh // 2
# Several lines near the middle: one may meet the blend between two bars.
width = max(run((px, cy + k) for px in range(w)) for k in (-37, -11, 0, 13, 41))
height = max(run((cx + k, py) for py in range(h)) for k in (-37, -11, 0, 13, 41))
print(width, height)
' "$geometry"
}

# Sizes the window so that the preview is 960x540: the screen 540 high and a
# little wider than 960 (the preview keeps the picture's 16:9 and fills the
# height), from the frame around the screen at a first size. Prints the
# preview's size as the screen then gives it.
size_for_960() {
  local display="$1" base="$2" token="$3" pos sw sh
  get() { curl -s --max-time 30 -H "X-Zav-Token: $token" "$base$1"; }
  get /app/set_size/1280x900 >/dev/null
  sleep 3
  pos="$(get /app/position | python3 -c 'import json,sys; v=json.load(sys.stdin)["value"]; print(v["x"], v["y"])')"
  read -r sw sh < <(screen_size "$display" "$pos 1280 900")
  get "/app/set_size/$((1280 - sw + 1000))x$((900 - sh + 540))" >/dev/null
  sleep 3
  read -r sw sh < <(screen_size "$display" "$pos $((1280 - sw + 1000)) $((900 - sh + 540))")
  python3 -c "
w, h = $sw, $sh
if w * 1080 > h * 1920: w = round(h * 1920 / 1080)
else: h = round(w * 1080 / 1920)
print('%dx%d' % (w, h))"
}

run_ffmpeg() {
  local movie="$1" folder="$2"
  local out="$folder/ffmpeg.mov" stats="$folder/ff.stats"
  ffmpeg -v error -y -re -i "$movie" -map 0:v:0 -map 0:a? -c copy "$out" \
    -map 0:v:0 -vf scale=960:540,format=bgra -f rawvideo /dev/null &
  local pid=$!
  echo "$pid" >>"$started"
  : >"$stats"
  # Every thread's last reading before it ended.
  while kill -0 "$pid" 2>/dev/null; do
    threads "$pid" ffmpeg >>"$stats" 2>/dev/null || true
    sleep 0.2
  done
  wait "$pid" || fail "ffmpeg failed"
  rm -f "$out"
  local frames
  frames="$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 \
    "$movie")"
  python3 - "$stats" "$frames" "$tick" <<'PY'
import sys
last = {}
for line in open(sys.argv[1]):
    tid, name, ticks = line.split()
    last[tid] = (name, int(ticks))
frames, tick = float(sys.argv[2]), float(sys.argv[3])
by = {}
for name, t in last.values():
    by[name] = by.get(name, 0) + t
ms = lambda t: 1000.0 * t / tick / frames
print("%d %.2f" % (frames, ms(sum(by.values()))), " ".join("%s=%.2f" % (n, ms(t)) for n, t in sorted(by.items(), key=lambda kv: -kv[1]) if t > 0))
PY
}

say "$(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), $seconds s a case, $rounds round(s)"
printf '%-14s %-5s %7s %5s %9s %9s %7s  %s\n' case round frames lost ours_ms ffmpeg_ms ratio "threads (ms a frame)"
for round in $(seq "$rounds"); do
  for c in $cases; do
    format="${c%%:*}" policy="${c##*:}"
    work="$top/$format-$policy-$round"
    # Room for both movies (ours and ffmpeg's) and a margin: a full disk
    # would fail both jobs and everything else writing to that disk.
    frameBytes=$([[ "$format" == v210 ]] && echo 5529600 || echo 4147200)
    need=$(( (2 * (seconds + 20) * 30 * frameBytes) / 1024 + 2 * 1024 * 1024 ))
    free="$(df -Pk "$top" | awk 'NR == 2 { print $4 }')"
    [[ "$free" -ge "$need" ]] ||
      fail "$format needs $((need / 1024 / 1024)) GiB free beside $top for $seconds s (two movies), $((free / 1024 / 1024)) GiB are"
    load0="$(cut -d' ' -f1 /proc/loadavg)"
    ours="$(run_ours "$format" "$policy" "$work")"
    movie="$(cat "$work/movie")"
    ff="$(run_ffmpeg "$movie" "$work/captures")"
    read -r frames lost ourMs ourThreads <<<"${ours%%|*}"
    read -r idleMs idleThreads <<<"${ours#*| }"
    read -r ffFrames ffMs ffThreads <<<"$ff"
    ratio="$(awk -v a="$ourMs" -v b="$ffMs" 'BEGIN { printf "%.2f", a / b }')"
    printf '%-14s %-5s %7s %5s %9s %9s %7s  ours: %s\n' "$format:$policy" "$round" "$frames" "$lost" "$ourMs" \
      "$ffMs" "$ratio" "$ourThreads"
    printf '%-14s %-5s %7s %5s %9s %9s %7s  ffmpeg: %s\n' "" "" "" "" "" "" "" "$ffThreads"
    printf '%-14s %-5s %7s %5s %9s %9s %7s  idle preview (%s, load %s): %s %s\n' "" "" "" "" "" "" "" \
      "$(cat "$work/picture")" "$load0" "$idleMs" "$idleThreads"
    rm -f "$movie"
  done
done
