#!/usr/bin/env bash
# Runs a command on the current X display (inside xvfb-run) under a small
# window manager, as a desktop has one: the screenshot tests' windows get
# their title bars, frames and placement from it. Without openbox the
# command runs bare.
set -u
wm=""
if command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # Until it manages the screen (it names itself on the root window); up to
  # 60 s, as it starts beside other tests on a machine that may be loaded
  # far past its processors. Without it the windows have no frame, and the
  # tests that look for one say so; this says why.
  managed=0
  for _ in $(seq 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then managed=1; break; fi
    sleep 0.1
  done
  [[ "$managed" == 1 ]] || echo "with-window-manager: openbox did not manage the screen within 60 s" >&2
fi
"$@"
status=$?
if [[ -n "$wm" ]]; then
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
fi
exit $status
