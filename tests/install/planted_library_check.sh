#!/usr/bin/env bash
# Starts varnel-cli from a folder that holds planted libraries (libquorlink.so and libraries
# every C++ program needs) and checks that none of them is looked at: the program ends with "no
# adapter found" (exit 3, on a machine without an adapter; or, with no link library to be found,
# exit 3 as well), the planted constructor never ran, the loader never searched the folder, and
# the link library came from the expected file.
#
# usage: planted_library_check.sh PROGRAM PLANTED_LIBRARY WORK_DIR EXPECTED_LINK_LIBRARY|none
set -euo pipefail

program=$1 planted_library=$2 work=$3 expected=$4

rm -rf "$work"
planted=$work/planted
mkdir -p "$planted"
for name in libquorlink.so libstdc++.so.6 libgcc_s.so.1; do
  cp "$planted_library" "$planted/$name"
done
printf 'image' >"$planted/image.bin"

status=0
(cd "$planted" && LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loader" "$program" image.bin) \
  >"$work/out.txt" 2>&1 || status=$?
loader_log=$(cat "$work"/loader.* 2>/dev/null || true)

fail() {
  echo "FAIL ($program): $*"
  cat "$work/out.txt"
  exit 1
}
[[ ! -e $planted/planted-library-ran ]] || fail "a planted library ran"
((status == 3)) || fail "exit status $status, expected 3"
if [[ $expected != none ]]; then
  grep -q "no adapter found" "$work/out.txt" || fail "no \"no adapter found\" line"
fi
# An empty run path entry shows up as a relative search ("trying file=./..." or "file=lib...").
if grep -E "trying file=([^/]|$planted/)" <<<"$loader_log"; then
  fail "the loader searched the current directory"
fi
loaded=$(sed -n 's/.*calling init: \(.*libquorlink\.so\)$/\1/p' <<<"$loader_log" | sort -u)
if [[ $expected == none ]]; then
  [[ -z $loaded ]] || fail "a link library was loaded: $loaded"
else
  [[ -n $loaded && $(realpath "$loaded") == $(realpath "$expected") ]] ||
    fail "link library loaded: ${loaded:-none}, expected $expected"
fi
echo "PASS ($program): planted libraries untouched, link library ${expected}"
