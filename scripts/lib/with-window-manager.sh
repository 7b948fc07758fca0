#!/usr/bin/env bash
# Runs a command on the current X display (inside xvfb-run) under a small
# window manager, as a desktop has one: the screenshot tests' windows get
# their title bars, frames and placement from it. Without openbox the
# command runs bare.
set -u
wm=""
# The root window names the window manager's own window, which names it: a
# manager that was stopped leaves the first name behind, not the second.
wm_manages() {
  local id
  id="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*')" || return 1
  xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q '"'
}
if command -v openbox >/dev/null 2>&1; then
  wmlog="$(mktemp "${TMPDIR:-/tmp}/zav-openbox.XXXXXX")"
  # Until it manages the screen (it names itself on the root window). On a
  # machine loaded far past its processors it has come up without ever
  # managing the screen: each try gets 20 s, then openbox starts again (three
  # tries). Without it the windows have no frame and the tests that look for
  # one say so; this says why.
  managed=0
  for try in 1 2 3; do
    openbox --sm-disable >"$wmlog" 2>&1 &
    wm=$!
    for _ in $(seq 200); do
      if wm_manages; then managed=1; break; fi
      kill -0 "$wm" 2>/dev/null || break
      sleep 0.1
    done
    [[ "$managed" == 1 ]] && break
    alive=gone; kill -0 "$wm" 2>/dev/null && alive=running
    echo "with-window-manager: try $try: openbox ($alive) does not manage display ${DISPLAY:-}: $(tail -3 "$wmlog" | tr '\n' ' ')" >&2
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    wm=""
  done
  rm -f "$wmlog"
fi
"$@"
status=$?
if [[ -n "$wm" ]]; then
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
fi
exit $status
