#!/usr/bin/env bash
# The window program's command line as a process: --help prints the usage and exits 0, a bad
# command line exits 2 with the problem and the usage, and neither opens a window. Run without a
# display, where a bad command line has nothing but standard error to tell it on, and where a
# good one has no window to open.
#
# usage: command_line_check.sh VARNEL
set -uo pipefail

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

run() {  # run ARGUMENTS...: the program without a display; sets status, out, err
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" \
    >"$work/out" 2>"$work/err"
  status=$?
  out=$(<"$work/out")
  err=$(<"$work/err")
}

run_with_display() {  # as run, with the DISPLAY of the caller's environment
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(<"$work/out")
  err=$(<"$work/err")
}

check() {  # check DESCRIPTION CONDITION...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAIL: $what"
    failed=1
  fi
}

run --help
check "--help exits 0 (got $status)" test "$status" -eq 0
check "--help prints the usage on standard output" grep -q '^Usage: varnel \[OPTIONS\]' <<<"$out"
check "--help writes nothing on standard error" test -z "$err"

for case in "--bogus|unknown option --bogus" "--expect-sha256 abc|--expect-sha256 needs 64 hexadecimal digits" \
  "--log|--log needs a file" "fw.bin|unexpected argument fw.bin"; do
  arguments=${case%%|*} problem=${case#*|}
  # shellcheck disable=SC2086  # the arguments are split on purpose
  run $arguments
  check "'$arguments' exits 2 (got $status)" test "$status" -eq 2
  check "'$arguments' says: varnel: $problem" grep -qF "varnel: $problem" <<<"$err"
  check "'$arguments' shows the usage" grep -q '^Usage: varnel \[OPTIONS\]' <<<"$err"
  check "'$arguments' prints nothing on standard output" test -z "$out"
done

# A good command line without a display (none named, or one whose server is not there) is a
# plain line and exit status 1, never a crash.
run
check "no display exits 1 (got $status)" test "$status" -eq 1
check "no display says so" grep -q '^varnel: no display' <<<"$err"
DISPLAY=:997 run_with_display
check "an unreachable display exits 1 (got $status)" test "$status" -eq 1
check "an unreachable display says so" grep -q '^varnel: no display' <<<"$err"

((failed == 0)) && echo "PASS: varnel's command line"
exit $failed
