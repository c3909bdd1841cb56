#!/bin/bash
# The cases of the Windows system test, run inside the guest with the host's own tools: for each
# architecture, varnel-cli.exe with the real Quorlink.dll under wine against the uhid virtual
# adapter (varnel-uhid-adapter), and varnel.exe driven by keyboard on a virtual X server. Prints
# one PASS or FAIL line per case, a TIME line per architecture and "N passed, M failed".
#
# The adapter must exist before a wine session starts (wine's HID bus sees no device that
# arrives later), so the cases are grouped by adapter set-up: one wine session each. Every wine
# program runs with a display: a message box that waits for a click would then hang its case
# until the time bound, where without a display it would return at once unseen.
set -u
. "$1"

passed=0
failed=0
reason=
pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }
info() { echo "INFO $*"; }

# check NAME COMMAND...: the command sets $reason when it fails.
check() {
  local name=$1 started=$SECONDS
  shift
  [[ -n $only && ! "$arch: $name" =~ $only ]] && return 0
  reason=
  if "$@"; then
    pass "$arch: $name ($((SECONDS - started)) s)"
  else
    fail "$arch: $name" "${reason:-failed}"
  fi
}

# Programs and the prefix live on the guest's tmpfs: i686 programs started from the writable
# share crash, and wine writes its registry back into the prefix.
tmp=/tmp/varnel
mkdir -p "$tmp" "$HOME"
cp -a "$prefix_template" /tmp/prefix
cp -a "$programs" "$tmp/programs"
export WINEPREFIX=/tmp/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

Xvfb :7 -screen 0 1024x768x24 -nolisten tcp >"$results/xvfb.log" 2>&1 &
export DISPLAY=:7
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done

# --- wine --------------------------------------------------------------------------------------

wine_for() {  # the loader for an architecture's programs
  case $1 in
    x86_64) echo /usr/lib/wine/wine64 ;;
    i686) echo /usr/lib/wine/wine ;;
  esac
}

# run_wine SECONDS PROGRAM ARGUMENTS...: one Windows program of $arch, bounded in time.
run_wine() {
  local seconds=$1
  shift
  # The 32-bit loader finds the i386 libraries of the tree laid over the host's root here.
  LD_LIBRARY_PATH=$([[ $arch == i686 ]] && echo /usr/lib/i386-linux-gnu) \
    timeout --kill-after=5 "$seconds" "$(wine_for "$arch")" "$@"
}

# Ends the wine session: the next adapter set-up needs a fresh one.
end_session() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
}

winpath() { local path=${1//\//\\}; echo "Z:$path"; }

# --- the virtual adapter -----------------------------------------------------------------------

node_count() { ls /sys/class/hidraw 2>/dev/null | wc -l; }

wait_nodes() {  # wait_nodes N: exactly N hidraw nodes, in sysfs and in /dev
  local tries=0
  while [[ $(node_count) -ne $1 || $(ls /dev/hidraw* 2>/dev/null | wc -l) -ne $1 ]]; do
    tries=$((tries + 1))
    ((tries > 200)) && return 1
    sleep 0.05
  done
}

# start_adapter NODES [OPTIONS...]: the uhid adapter in the background at real-time priority.
start_adapter() {
  local want=$1
  shift
  rm -f "$tmp/memory" "$tmp/adapter.err"
  "$uhid_adapter" --realtime --dump "$tmp/memory" "$@" 2>"$tmp/adapter.err" &
  adapter_pid=$!
  if ! wait_nodes "$want"; then
    reason="expected $want hidraw nodes, found $(node_count): $(cat "$tmp/adapter.err")"
    kill -TERM "$adapter_pid" 2>/dev/null
    wait "$adapter_pid"
    adapter_pid=
    return 1
  fi
}

# Ends the adapter (unless it ended by itself); fails when it saw a protocol error or traffic on
# a device it presents beside the adapter.
stop_adapter() {
  [[ -n ${adapter_pid:-} ]] || return 0
  kill -TERM "$adapter_pid" 2>/dev/null
  wait "$adapter_pid"
  local status=$?
  adapter_pid=
  wait_nodes 0 || { reason="hidraw nodes left behind"; return 1; }
  ((status == 0)) || { reason="adapter exit $status: $(tr '\n' ';' <"$tmp/adapter.err")"; return 1; }
}

# The target memory now, in $tmp/memory, while the adapter serves on.
dump_memory() {
  rm -f "$tmp/memory"
  kill -USR1 "$adapter_pid" || return 1
  for _ in $(seq 100); do [[ -f $tmp/memory ]] && return 0; sleep 0.05; done
  return 1
}

memory_holds() {  # memory_holds IMAGE: the target memory holds IMAGE from address 0
  dump_memory || { reason="no memory dump from the adapter"; return 1; }
  cmp -s -n "$(wc -c <"$1")" "$tmp/memory" "$1" ||
    { reason="the target memory does not hold $(basename "$1")"; return 1; }
}

# memories_hold IMAGE N: each of the N adapters' target memories holds IMAGE from address 0.
memories_hold() {
  local image=$1 count=$2 n
  rm -f "$tmp"/memory.*
  kill -USR1 "$adapter_pid" || { reason="no memory dumps from the adapters"; return 1; }
  for n in $(seq "$count"); do
    for _ in $(seq 100); do [[ -f $tmp/memory.$n ]] && break; sleep 0.05; done
    cmp -s -n "$(wc -c <"$image")" "$tmp/memory.$n" "$image" ||
      { reason="adapter $n's chip does not hold $(basename "$image")"; return 1; }
  done
}

# adapter_memory_holds N IMAGE: adapter N's target memory holds IMAGE from address 0.
adapter_memory_holds() {
  local n=$1 image=$2
  rm -f "$tmp"/memory.*
  kill -USR1 "$adapter_pid" || { reason="no memory dumps from the adapters"; return 1; }
  for _ in $(seq 100); do [[ -f $tmp/memory.$n ]] && break; sleep 0.05; done
  cmp -s -n "$(wc -c <"$image")" "$tmp/memory.$n" "$image" ||
    { reason="adapter $n's chip does not hold $(basename "$image")"; return 1; }
}

make_image() { head -c "$1" /dev/urandom >"$tmp/$2"; }

# --- varnel-cli.exe ----------------------------------------------------------------------------

# run_cli NAME SECONDS ARGUMENTS...: sets $cli_status and $cli_seconds; output in $tmp/NAME.*
run_cli() {
  local name=$1 seconds=$2 started=$SECONDS
  shift 2
  run_wine "$seconds" "$tmp/programs/$arch/varnel-cli.exe" "$@" >"$tmp/$name.raw-out" \
    2>"$tmp/$name.raw-err"
  cli_status=$?
  cli_seconds=$((SECONDS - started))
  # The program ends its lines the Windows way.
  tr -d '\r' <"$tmp/$name.raw-out" >"$tmp/$name.out"
  tr -d '\r' <"$tmp/$name.raw-err" >"$tmp/$name.err"
  cp "$tmp/$name.out" "$results/$arch-$name.out"
  cp "$tmp/$name.err" "$results/$arch-$name.err"
}
said() { echo "exit $cli_status after ${cli_seconds}s: $(tr '\n' '|' <"$tmp/$1.out") $(tr '\n' '|' <"$tmp/$1.err")"; }

whole_job() {
  make_image 2048 whole.bin
  run_cli whole 240 "$(winpath "$tmp/whole.bin")"
  [[ $cli_status -eq 0 ]] && grep -q "^Program OK!" "$tmp/whole.out" &&
    grep -q "^Verify Successfully!" "$tmp/whole.out" || { reason=$(said whole); return 1; }
  memory_holds "$tmp/whole.bin"
}

# An image named with a letter the ANSI code page lacks, beside the file its best-fit form names:
# the named one is programmed, never the look-alike.
non_ascii_name_job() {
  local name=fw$'\xEF\xBC\xA1'.bin  # "fw", a fullwidth "A" in UTF-8, ".bin"
  make_image 2048 "$name"
  make_image 2048 fwA.bin
  run_cli fullwidth 240 "$(winpath "$tmp/$name")"
  [[ $cli_status -eq 0 ]] && grep -q "^Verify Successfully!" "$tmp/fullwidth.out" ||
    { reason=$(said fullwidth); return 1; }
  memory_holds "$tmp/$name"
}

# The adapter's flipped cell lies at $flipped_cell, beyond the other cases' 2 KiB images.
flipped_cell=2500
flipped_cell_job() {
  make_image 3072 flipped.bin
  run_cli flipped 240 "$(winpath "$tmp/flipped.bin")"
  local first
  first=$(printf 'First difference at address 0x%06X' "$flipped_cell")
  [[ $cli_status -eq 1 ]] && grep -q "^Verify false! 1$" "$tmp/flipped.out" &&
    grep -q "$first" "$tmp/flipped.out" "$tmp/flipped.err" || { reason=$(said flipped); return 1; }
}

two_at_once() {
  make_image 2048 a.bin
  make_image 2048 b.bin
  run_cli a 240 "$(winpath "$tmp/a.bin")" &
  local job_a=$!
  run_cli b 240 "$(winpath "$tmp/b.bin")"
  local status_b=$cli_status
  wait "$job_a"
  local status_a=$?
  status_a=$(grep -q "^Verify Successfully!" "$tmp/a.out" && echo 0 || echo "$status_a")
  local outcome="a: $(tr '\n' '|' <"$tmp/a.out") $(tr '\n' '|' <"$tmp/a.err") b: $status_b $(tr '\n' '|' <"$tmp/b.out") $(tr '\n' '|' <"$tmp/b.err")"
  local winner
  if [[ $status_a == 0 && $status_b == 4 ]]; then
    winner=a
    grep -q "adapter busy" "$tmp/b.out" "$tmp/b.err" || { reason="b not busy: $outcome"; return 1; }
  elif [[ $status_b == 0 ]] && grep -q "adapter busy" "$tmp/a.out" "$tmp/a.err"; then
    winner=b
  else
    reason="want one success and one 'adapter busy': $outcome"
    return 1
  fi
  memory_holds "$tmp/$winner.bin"
}

# The adapter listed by its ID, and a job on that ID. Wine tells no place: each device of ours
# gets an ID from its instance, so the half adapter, which came after the adapter, is listed
# after it, under an ID of its own.
listed_adapter_job() {
  run_cli list 120 --list-adapters
  [[ $cli_status -eq 0 && $(wc -l <"$tmp/list.out") -eq 2 && $(sort -u "$tmp/list.out" | wc -l) -eq 2 ]] ||
    { reason=$(said list); return 1; }
  local id
  id=$(head -n 1 "$tmp/list.out")
  info "$arch --list-adapters: $(tr '\n' '|' <"$tmp/list.out")"
  make_image 2048 byid.bin
  run_cli byid 240 --adapter "$id" "$(winpath "$tmp/byid.bin")"
  [[ $cli_status -eq 0 ]] && grep -q "^Verify Successfully!" "$tmp/byid.out" ||
    { reason=$(said byid); return 1; }
  memory_holds "$tmp/byid.bin"
}

# --gang on two adapters whose place wine does not tell: each has an ID of its own, so each gets a
# worker process (started again by CreateProcessW, its output on a pipe) and both chips are
# programmed; the bench expects two adapters and has them.
gang_on_two_adapters() {
  run_cli list2 120 --list-adapters
  info "$arch --list-adapters: $(tr '\n' '|' <"$tmp/list2.out")"
  [[ $cli_status -eq 0 && $(wc -l <"$tmp/list2.out") -eq 2 && $(sort -u "$tmp/list2.out" | wc -l) -eq 2 ]] ||
    { reason="two adapters, two IDs wanted: $(said list2)"; return 1; }
  make_image 2048 gang.bin
  run_cli gang 240 --gang --expect-adapters 2 "$(winpath "$tmp/gang.bin")"
  info "$arch --gang: $(tr '\n' '|' <"$tmp/gang.out")"
  [[ $cli_status -eq 0 && $(grep -c "  success  Verify Successfully!$" "$tmp/gang.out") -eq 2 ]] ||
    { reason=$(said gang); return 1; }
  memories_hold "$tmp/gang.bin" 2
}

# Run last in its session: the devices beside the adapter saw none of the jobs' reports.
devices_beside_passed_by() {
  stop_adapter || return 1
  grep -q "^other-vendor device: 0 reports" "$tmp/adapter.err" &&
    grep -q "^half adapter: 0 reports" "$tmp/adapter.err" ||
    { reason="a device beside the adapter was used: $(tr '\n' ';' <"$tmp/adapter.err")"; return 1; }
}

no_adapter() {
  make_image 100 none.bin
  run_cli none 120 "$(winpath "$tmp/none.bin")"
  [[ $cli_status -eq 3 ]] || { reason=$(said none); return 1; }
  if grep -v "^varnel-cli: " "$tmp/none.err" | grep -q .; then
    reason="the link library spoke: $(said none)"
    return 1
  fi
}

# 5 packets precede the image (lead-in, 3 preparation, program header); 32 image packets follow.
unplug_mid_program() {
  make_image 2048 unplug.bin
  run_cli unplug 180 "$(winpath "$tmp/unplug.bin")"
  # The adapter ended itself when it was unplugged; what the host sent after that is no
  # protocol error of its.
  wait "$adapter_pid"
  adapter_pid=
  grep -q ", unplugged" "$tmp/adapter.err" ||
    { reason="the adapter was never unplugged: $(cat "$tmp/adapter.err")"; return 1; }
  [[ $cli_status -eq 1 ]] && grep -q "^Program fail!" "$tmp/unplug.out" &&
    grep -q "^Write device failed\.$" "$tmp/unplug.err" || { reason=$(said unplug); return 1; }
}

# session NODES [ADAPTER OPTIONS...] -- CASE...: one adapter set-up, one wine session, its cases
# ("NAME=FUNCTION"). NODES 0 runs without an adapter.
session() {
  local nodes=$1 options=()
  shift
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  local wanted=0 entry
  for entry in "$@"; do [[ -z $only || "$arch: ${entry%%=*}" =~ $only ]] && wanted=1; done
  ((wanted)) || return 0
  adapter_pid=
  if ((nodes > 0)) && ! start_adapter "$nodes" "${options[@]}"; then
    for entry in "$@"; do fail "$arch: ${entry%%=*}" "adapter set-up: $reason"; done
    return
  fi
  for entry in "$@"; do check "${entry%%=*}" "${entry#*=}"; done
  end_session
  reason=
  stop_adapter || fail "$arch: adapter set-up ${options[*]}" "$reason"
}

# --- varnel.exe --------------------------------------------------------------------------------

# The window's label is drawn, not a control: its texts are read from wine's trace of the text
# calls, where the label is the one drawn left-aligned, single-line, unclipped (flags 0x920).
last_label_text() {
  grep -a 'DrawTextExW\|text:' "$tmp/window.trace" | grep -a '00000920' | tail -n 1 |
    sed -n 's/.*L"\([^"]*\)".*/\1/p'
}

# find_window TITLE SECONDS: the id of a visible window of that exact title. xdotool's search
# dies on an X error when a window it is looking at vanishes meanwhile, which wine's start-up
# windows do, so the search is asked again until the time is up.
find_window() {
  local title=$1 deadline=$((SECONDS + $2)) found
  while ((SECONDS < deadline)); do
    found=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    [[ -n $found ]] && { echo "$found"; return 0; }
    sleep 0.5
  done
  return 1
}

window_job() {
  make_image 2000 window.bin
  local window dialog trace_started
  # Only the text channel is traced, and only this program: the label's texts.
  (cd "$tmp" && WINEDEBUG=trace+text run_wine 600 "$tmp/programs/$arch/varnel.exe" \
    2>"$tmp/window.trace"; echo "exit $?" >"$tmp/window.exit") &
  window=$(find_window 'USB Varnel' 180)
  [[ -n $window ]] || {
    import -window root "$results/varnel-$arch-screen.png" 2>/dev/null
    reason="the window never appeared (the screen: varnel-$arch-screen.png)"
    return 1
  }
  xdotool windowfocus --sync "$window" && xdotool key space
  dialog=$(find_window Open 60)
  [[ -n $dialog ]] || { reason="Space did not open the file dialog"; return 1; }
  sleep 1
  # Typed the Windows way: the dialog reads a "/" in a typed name as a filter, not a folder.
  xdotool type --delay 20 "$(winpath "$tmp/window.bin")" && xdotool key Return
  trace_started=$SECONDS
  local label=
  while ((SECONDS - trace_started < 300)); do
    label=$(last_label_text)
    [[ $label == "Verify Successfully!" || $label == "Verify false!"* ]] && break
    sleep 1
  done
  import -window "$window" "$results/varnel-$arch.png" 2>/dev/null
  xdotool windowfocus "$window" && xdotool key alt+F4
  for _ in $(seq 120); do [[ -f $tmp/window.exit ]] && break; sleep 0.5; done
  grep -a 'DrawTextExW\|text:' "$tmp/window.trace" | grep -a '00000920' >"$results/varnel-$arch-label.trace"
  info "$arch varnel.exe: the label's last text: \"$label\""
  [[ $label == "Verify Successfully!" ]] || { reason="the label's last text is \"$label\""; return 1; }
  [[ $(cat "$tmp/window.exit" 2>/dev/null) == "exit 0" ]] ||
    { reason="varnel.exe did not end with exit 0 after Alt+F4 ($(cat "$tmp/window.exit" 2>/dev/null))"; return 1; }
  memory_holds "$tmp/window.bin"
}

# The window as a station on two adapters, adapter 2 with a flipped cell: one key programs the
# set without a dialog (a worker per adapter, varnel-cli.exe beside the window); the log has a
# line per chip, one success and one verify-false; chip 1 holds the image. The screenshot shows
# the rows, one green and one red.
station_job() {
  make_image 2048 station.bin
  rm -f "$tmp/station.log"
  local window
  (cd "$tmp" && run_wine 600 "$tmp/programs/$arch/varnel.exe" --image "$(winpath "$tmp/station.bin")" \
    --gang --expect-adapters 2 --log "$(winpath "$tmp/station.log")" >"$tmp/station.raw-out" 2>&1
   echo "exit $?" >"$tmp/station.exit") &
  window=$(find_window 'USB Varnel' 180)
  [[ -n $window ]] || {
    import -window root "$results/station-$arch-screen.png" 2>/dev/null
    reason="the station never appeared (the screen: station-$arch-screen.png)"
    return 1
  }
  sleep 2
  xdotool windowfocus --sync "$window" && xdotool key space
  local started=$SECONDS
  while ((SECONDS - started < 300)); do
    [[ -f $tmp/station.log && $(wc -l <"$tmp/station.log") -ge 2 ]] && break
    sleep 1
  done
  sleep 2
  import -window "$window" "$results/station-$arch.png" 2>/dev/null
  xdotool windowfocus "$window" && xdotool key alt+F4
  for _ in $(seq 120); do [[ -f $tmp/station.exit ]] && break; sleep 0.5; done
  cp "$tmp/station.log" "$results/station-$arch.log" 2>/dev/null
  info "$arch station log: $(tr '\n' '|' <"$tmp/station.log" 2>/dev/null)"
  [[ $(grep -c '"outcome":"success"' "$tmp/station.log" 2>/dev/null) -eq 1 &&
    $(grep -c '"outcome":"verify-false"' "$tmp/station.log") -eq 1 ]] ||
    { reason="want one success and one verify-false line: $(tr '\n' '|' <"$tmp/station.log" 2>/dev/null)"; return 1; }
  [[ $(cat "$tmp/station.exit" 2>/dev/null) == "exit 0" ]] ||
    { reason="varnel.exe did not end with exit 0 after Alt+F4 ($(cat "$tmp/station.exit" 2>/dev/null))"; return 1; }
  adapter_memory_holds 1 "$tmp/station.bin"
}

# --- the table ---------------------------------------------------------------------------------

for arch in $arches; do
  arch_started=$SECONDS
  window_case=()
  if [[ $arch == "$window_arch" ]]; then
    window_case=("varnel.exe: one job by keyboard, the label's last text, a screenshot=window_job")
  fi
  # Another vendor's device comes before the adapter, one of ours with only one collection after
  # it (sim/uhid/adapter_options.h says why).
  session 5 --flip "$flipped_cell" --other-vendor --half-adapter -- \
    "whole job of 2 KiB: exit 0, the chip holds the image=whole_job" \
    "image named outside the code page: that file is programmed, not its look-alike=non_ascii_name_job" \
    "a flipped cell: Verify false! 1, the first difference, exit 1=flipped_cell_job" \
    "two varnel-cli.exe at once: one finds the adapter busy, the chip holds the other's image=two_at_once" \
    "${window_case[@]}" \
    "--list-adapters: the adapter and the half adapter, an ID each; a job with --adapter ID=listed_adapter_job" \
    "devices beside the adapter (another vendor; ours with one collection) never used=devices_beside_passed_by"
  session 4 --adapters 2 -- \
    "--gang on two adapters of unknown place: an ID and a worker each, both chips programmed=gang_on_two_adapters"
  if [[ $arch == "$window_arch" ]]; then
    session 4 --adapters 2 --faulty-adapter 2 --flip 100:0x04 -- \
      "varnel.exe station (--image --gang) on two adapters, one with a flipped cell: one key, a line each, a screenshot=station_job"
  fi
  session 0 -- "no adapter: exit 3, nothing from the link library, no box waiting=no_adapter"
  session 2 --unplug-after-writes 20 -- \
    "adapter unplugged during the program pass: Program fail!, the library's line, bounded=unplug_mid_program"
  echo "TIME $arch: $((SECONDS - arch_started)) s"
done

echo "$passed passed, $failed failed"
