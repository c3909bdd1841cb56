#!/usr/bin/env bash
# Takes pictures of both windows on the virtual adapter: the Qt window on Linux and the Win32
# window (varnel.exe) under wine64, each idle, in the middle of a job and after it, with a frame
# drawn around each window.
#
#   scripts/screenshot.sh [BUILD_FOLDER] [WINDOWS_BUILD_FOLDER]    (default: build build-win64)
#
# Saves BUILD_FOLDER/screenshots/{qt,win32}-{idle,mid-job,finished}.png. Builds what is missing.
# The Qt window runs under Xvfb with the openbox window manager (for the frame) at the X server's
# 96 dpi; varnel.exe runs in a wine virtual desktop (explorer /desktop=...), which draws the
# frame, with LogPixels 120 in the prefix: the dpi the layout is given in. The virtual adapter is slowed down (delay-us) so that the job
# lasts a few seconds. VARNEL_SHOT_DISPLAY names the X display to use (default :99).
# Needs xvfb, xdotool, openbox, imagemagick, wine64 and fonts-wine (scripts/deps.sh test).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
win_build=${2:-build-win64}
display=${VARNEL_SHOT_DISPLAY:-:99}
shots="$build/screenshots"
# 20 ms per report: a 6000-byte image takes about 8 s.
slow_adapter="delay-us=20000"
image_bytes=6000

for tool in Xvfb xdotool import openbox; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps.sh test" >&2; exit 2; }
done
wine64=/usr/lib/wine/wine64
[[ -x $wine64 ]] || wine64=$(command -v wine64)

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target varnel quorlink_virtual
if [[ ! -f "$win_build/CMakeCache.txt" ]]; then
  cmake --preset windows-x86_64 >/dev/null
fi
cmake --build "$win_build" -j "$(nproc)" --target varnel quorlink_virtual

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
head -c "$image_bytes" /dev/urandom >"$work/image.bin"
mkdir -p "$shots"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool getdisplaygeometry >/dev/null || { echo "Xvfb did not start" >&2; exit 1; }

shoot() {  # shoot NAME: the whole screen
  import -display "$display" -window root "$shots/$1.png"
  echo "saved $shots/$1.png"
}

# --- The Qt window, framed by openbox -------------------------------------------------------
openbox >"$work/openbox.log" 2>&1 &
openbox_pid=$!
pids+=($openbox_pid)
sleep 1

program=$(realpath "$build/bin/varnel")
virtual_adapter=$(realpath "$build/virtual-adapter")
(cd "$work" && VARNEL_VIRTUAL_ADAPTER=$slow_adapter \
  LD_LIBRARY_PATH="$virtual_adapter${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
  QT_QPA_PLATFORM=xcb exec "$program") >"$work/varnel.log" 2>&1 &
qt_pid=$!
pids+=($qt_pid)

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^USB Varnel$' | head -n 1)
sleep 1
shoot qt-idle
xdotool windowactivate --sync "$window"
xdotool key space
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1)
xdotool windowactivate --sync "$dialog"
sleep 0.5
xdotool type --delay 20 "image.bin"
xdotool key Return
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 2
shoot qt-mid-job
sleep 10
shoot qt-finished
kill "$qt_pid" 2>/dev/null || true
# The virtual desktop draws its own frames.
kill "$openbox_pid" 2>/dev/null || true

# --- The Win32 window in a wine virtual desktop ---------------------------------------------
export WINEPREFIX=$PWD/$win_build/wineprefix WINEDEBUG=-all
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  env -u DISPLAY "$wine64" wineboot --init >/dev/null 2>&1
fi
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
"$wine64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1
wineserver -w
cp "$win_build/bin/varnel.exe" "$win_build/virtual-adapter/Quorlink.dll" "$work/"
(cd "$work" && VARNEL_VIRTUAL_ADAPTER=$slow_adapter \
  exec "$wine64" explorer /desktop=varnel,1024x768 varnel.exe) >"$work/wine.log" 2>&1 &
pids+=($!)
desktop=$(timeout 60 xdotool search --sync --onlyvisible --name 'Wine desktop' | head -n 1)
sleep 3
shoot win32-idle
# Inside the virtual desktop wine routes the keys to its own focused window, the button.
xdotool windowfocus "$desktop"
xdotool key space
sleep 3
xdotool type --delay 20 "Z:${work//\//\\}\\image.bin"
xdotool key Return
sleep 3
shoot win32-mid-job
sleep 10
shoot win32-finished
"$wine64" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
