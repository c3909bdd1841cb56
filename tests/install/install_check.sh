#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr), checks that it holds exactly
# the expected files with clean run paths, and runs the installed varnel-cli from elsewhere with
# planted libraries in its current directory: it must load the installed libquorlink.so.
#
# usage: install_check.sh BUILD_DIR WORK_DIR PLANTED_LIBRARY PRIVATE_LIBDIR|none EXPECTED_FILE...
# EXPECTED_FILE paths are relative to the prefix. With "none" the installed link library is not
# expected to load (see tests/install/CMakeLists.txt).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$1 work=$2 planted_library=$3 private_libdir=$4
shift 4

stage=$work/stage
rm -rf "$work"
mkdir -p "$work"
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log"

(cd "$stage/usr" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed.txt"
printf '%s\n' "$@" | sort >"$work/expected.txt"
if ! diff -u "$work/expected.txt" "$work/installed.txt"; then
  echo "FAIL: the installed files differ from the expected ones (- expected, + installed)"
  exit 1
fi

bash "$here/../../scripts/check-run-paths.sh" "$stage"
expected_link_library=none
[[ $private_libdir == none ]] || expected_link_library=$stage/usr/$private_libdir/libquorlink.so
bash "$here/planted_library_check.sh" "$stage/usr/bin/varnel-cli" "$planted_library" \
  "$work/run" "$expected_link_library"
