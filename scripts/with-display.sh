#!/usr/bin/env bash
# Runs a command on a fresh virtual X display (Xvfb 1920x1080) with a window
# manager (openbox) and a compositing manager (xcompmgr), so that translucent
# windows are composited for real. The display goes away with the command.
#   scripts/with-display.sh <command> [args...]
set -euo pipefail

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp +extension Composite 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display_number <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display_number"

cleanup() {
    kill "${wm_pid:-}" "${comp_pid:-}" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

openbox >/dev/null 2>&1 &
wm_pid=$!
xcompmgr >/dev/null 2>&1 &
comp_pid=$!
# Give the window manager a moment to take the screen.
for _ in $(seq 50); do
    if xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; then break; fi
    sleep 0.1
done

"$@"
