#!/usr/bin/env bash
# Runs a command with Qt on X11, on a virtual X server of its own. VARNEL_TEST_DISPLAY names the
# display to use; by default Xvfb picks a free one. The server is stopped however the command ends.
set -euo pipefail

number_file=$(mktemp)
if [[ -n ${VARNEL_TEST_DISPLAY:-} ]]; then
  Xvfb "$VARNEL_TEST_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  echo "${VARNEL_TEST_DISPLAY#:}" >"$number_file"
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
fi
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$number_file"' EXIT

for _ in $(seq 200); do
  [[ -s $number_file ]] && DISPLAY=:$(<"$number_file") xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
display=:$(<"$number_file")
DISPLAY=$display xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display" >&2; exit 1; }

DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
