#!/usr/bin/env bash
# Takes a picture of the varnel window after a successful job on the virtual adapter.
#
#   scripts/screenshot.sh [BUILD_FOLDER]     (default: build)
#
# Builds varnel and the virtual adapter's libquorlink.so if needed, starts a virtual X server
# (Xvfb :99, 1024x768x24), starts varnel with the virtual adapter's folder first on
# LD_LIBRARY_PATH, presses "Program", types the name of a small image into the open dialog, waits
# for the job and saves the screen as BUILD_FOLDER/screenshots/varnel.png (the window alone as
# varnel-window.png). Needs xvfb, xdotool and imagemagick (scripts/deps.sh test).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
display=:99
shots="$build/screenshots"

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps.sh test" >&2; exit 2; }
done

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j2 --target varnel quorlink_virtual

work=$(mktemp -d)
xvfb_pid=""
varnel_pid=""
cleanup() {
  [[ -n "$varnel_pid" ]] && kill "$varnel_pid" 2>/dev/null && wait "$varnel_pid" 2>/dev/null
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A 3000-byte image: several packets each way, a partly filled last packet.
head -c 3000 /dev/urandom >"$work/image.bin"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null || { echo "Xvfb did not start" >&2; exit 1; }

# varnel starts in the image's folder, which its open dialog shows first.
program=$(realpath "$build/bin/varnel")
virtual_adapter=$(realpath "$build/virtual-adapter")
(cd "$work" && LD_LIBRARY_PATH="$virtual_adapter${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  QT_QPA_PLATFORM=xcb exec "$program") >"$work/varnel.log" 2>&1 &
varnel_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^USB Varnel$' | head -n 1)
# No window manager runs here: give the window the input focus; "Program" has the keyboard focus.
xdotool windowfocus --sync "$window"
xdotool key --window "$window" space

dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1)
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool type --delay 30 "image.bin"
xdotool key Return

# The job is short; wait until the dialog is gone and the window has shown the result.
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 2

mkdir -p "$shots"
import -display "$display" -window root "$shots/varnel.png"
import -display "$display" -window "$window" "$shots/varnel-window.png"
echo "saved $shots/varnel.png and $shots/varnel-window.png"
if [[ -s "$work/varnel.log" ]]; then
  echo "varnel said:" >&2
  cat "$work/varnel.log" >&2
fi
