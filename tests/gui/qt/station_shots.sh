#!/usr/bin/env bash
# Pictures of the station windows (station_shots) on a virtual X server with the openbox window
# manager, at 96, 120 and 144 dpi: FOLDER/qt-station-DPI-{single,gang}.png.
#
#   tests/gui/qt/station_shots.sh STATION_SHOTS_PROGRAM FOLDER
set -euo pipefail
program=$(realpath "$1")
folder=$2
source "$(dirname "$0")/../../../scripts/test-steps.sh"

openbox_pid=""
cleanup() {
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null
  stop_virtual_display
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
