#!/usr/bin/env bash
# Pictures of the station windows (station_shots) on a virtual X server with the openbox window
# manager, at 96, 120 and 144 dpi: FOLDER/qt-station-DPI-{single,gang}.png. Given the program and
# the virtual adapter's folder too, also the program itself started as a station (--image) on a
# chip with a flipped cell after one key press, with its error display and once that is closed:
# FOLDER/qt-station-run-failed{-box,}.png; and as a gang (--gang) of three, the second chip
# with a flipped cell (a set tells its failures in its rows, no box): FOLDER/qt-station-run-gang.png.
#
#   tests/gui/qt/station_shots.sh STATION_SHOTS_PROGRAM FOLDER [VARNEL VIRTUAL_ADAPTER_FOLDER]
set -euo pipefail
program=$(realpath "$1")
folder=$2
varnel=${3:+$(realpath "$3")}
virtual_adapter=${4:+$(realpath "$4")}
source "$(dirname "$0")/../../../scripts/test-steps.sh"

openbox_pid=""
varnel_pid=""
work=$(mktemp -d)
cleanup() {
  [[ -n $varnel_pid ]] && kill "$varnel_pid" 2>/dev/null
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT
start_virtual_display || exit 1
export DISPLAY=$virtual_display QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 &
openbox_pid=$!
sleep 1
for dpi in 96 120 144; do
  QT_FONT_DPI=$dpi "$program" "$folder" "qt-station-${dpi}dpi"
done

[[ -n $varnel ]] || exit 0
head -c 4096 /dev/urandom >"$work/fw.bin"
shoot_screen() {
  import -window root "$work/screen.png"
  convert "$work/screen.png" -trim +repage "$folder/$1.png"
  echo "saved $folder/$1.png"
}
# run_station NAME BOX ADAPTER_SETTINGS ARGUMENTS...: one key press, a picture, and with BOX
# "box" one with the error display and one once it is closed.
run_station() {
  local name=$1 box=$2 settings=$3
  shift 3
  (cd "$work" && VARNEL_VIRTUAL_ADAPTER=$settings LD_LIBRARY_PATH="$virtual_adapter" \
    exec "$varnel" --image fw.bin "$@") >"$work/varnel.log" 2>&1 &
  varnel_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^USB Varnel' | head -n 1)
  sleep 2
  xdotool windowactivate --sync "$window" key space
  sleep 7
  if [[ $box == box ]]; then
    shoot_screen "$name-box"
    xdotool key Return
    sleep 1
  fi
  shoot_screen "$name"
  kill "$varnel_pid"
  wait "$varnel_pid" 2>/dev/null || true
  varnel_pid=""
}
run_station qt-station-run-failed box "flip=100,delay-us=2000"
run_station qt-station-run-gang no-box "adapters=3,flip@2=100,delay-us=2000" --gang
