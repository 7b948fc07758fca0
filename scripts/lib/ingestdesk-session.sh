# Start-up steps shared by the scripts that run the real ingestdesk without a
# person at it (scripts/capture-demo.sh, benchmarks/capture-cpu.sh): its
# settings in a private home, an Xvfb of its own, and the port its scripting
# server took. Source this file; each function says what it leaves behind.

# zav_session_build ROOT BUILD JOBS: configures BUILD as an optimised tree
# of ROOT without tests and builds ingestdesk in it with JOBS jobs (ccache
# keyed on paths inside ROOT, so that other checkouts share its objects).
zav_session_build() {
  local root="$1" build="$2" jobs="$3"
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAV_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target ingestdesk >/dev/null
}

# zav_session_prefs CONF WORK TOKEN: writes the settings file CONF: the
# scripting server on with TOKEN on port 0 (the program takes a free port
# itself and logs which: a port chosen here could be taken by another process
# before the program binds it); captures in WORK/captures; a frame the
# machine cannot keep up with counted, not a reason to stop (nobody watches
# the capture); the bin saved to WORK/session.uvbin on quit instead of
# asking where. Callers may append sections of their own.
zav_session_prefs() {
  local conf="$1" work="$2" token="$3"
  mkdir -p "$(dirname "$conf")" "$work/captures"
  echo "[]" >"$work/session.uvbin"
  cat >"$conf" <<CONF
[prefs]
scripting_enable_key=1
scripting_port_key=0
scripting_token=$token
capture_path=$work/captures/
stop_on_capture_dropped_frame=0
last_bin_file=$work/session.uvbin
CONF
}

# zav_session_token: a fresh token for the scripting server.
zav_session_token() {
  od -An -N16 -tx1 /dev/urandom | tr -d ' \n'
}

# zav_session_xvfb WORK: starts Xvfb on a display it picks itself (it says
# which on a pipe, so no other run can take it meanwhile), its log in
# WORK/xvfb.log. Sets zav_xvfb (its pid, as soon as it runs) and zav_display
# (":N"); returns 1 with the log's last lines on standard error when it does
# not start within 10 s.
zav_session_xvfb() {
  local work="$1" displayfile="$1/display"
  zav_display=""
  Xvfb -displayfd 4 -screen 0 1600x1000x24 -nolisten tcp 4>"$displayfile" >"$work/xvfb.log" 2>&1 &
  zav_xvfb=$!
  for _ in $(seq 100); do
    [[ -s "$displayfile" ]] && break
    kill -0 "$zav_xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -s "$displayfile" ]]; then
    echo "Xvfb did not start: $(tail -3 "$work/xvfb.log")" >&2
    return 1
  fi
  zav_display=":$(head -1 "$displayfile")"
}

# zav_session_port LOG PID: prints the port the scripting server of the
# program PID listens on, once its log LOG says so ("Scripting server:
# Listening on 127.0.0.1:<port>"; the program logs it as one of its records,
# so the program must run with zav.record.info=true in QT_LOGGING_RULES).
# Returns 1, saying why on standard error, when the program says it cannot
# listen, ends first, or says nothing within 120 s.
zav_session_port() {
  local log="$1" pid="$2" port
  for _ in $(seq 480); do
    port="$(sed -n 's/^Scripting server: Listening on .*:\([0-9][0-9]*\).*$/\1/p' "$log" | head -1)"
    if [[ -n "$port" ]]; then
      echo "$port"
      return 0
    fi
    if grep -q '^Scripting server: Cannot listen' "$log"; then
      echo "ingestdesk cannot serve: $(grep -m1 '^Scripting server: Cannot listen' "$log")" >&2
      return 1
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      tail -20 "$log" >&2
      echo "ingestdesk ended before its scripting server listened" >&2
      return 1
    fi
    sleep 0.25
  done
  tail -20 "$log" >&2
  echo "ingestdesk did not say where its scripting server listens within 120 s" >&2
  return 1
}
