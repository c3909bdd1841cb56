#!/usr/bin/env bash
# Runs a command with Qt on X11, on a virtual X server of its own. VARNEL_TEST_DISPLAY names the
# display to use; by default Xvfb picks a free one. The server is stopped however the command ends.
set -euo pipefail
source "$(dirname "$0")/../../../scripts/test-steps.sh"

trap stop_virtual_display EXIT
start_virtual_display || exit 1
DISPLAY=$virtual_display QT_QPA_PLATFORM=xcb "$@"
