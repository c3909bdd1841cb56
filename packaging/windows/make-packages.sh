#!/usr/bin/env bash
# Builds the Windows packages of one cross build: a zip (one folder holding the programs,
# Quorlink.dll, README.txt and LICENSE.txt) and an NSIS installer. Prints the paths of both.
#
# usage: make-packages.sh BUILD_DIR OUT_DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")

manifest=$build/packaging/package.txt
[[ -f $manifest ]] || { echo "make-packages: $build is not a Windows build" >&2; exit 1; }
version=$(sed -n 's/^version //p' "$manifest")
arch=$(sed -n 's/^arch //p' "$manifest")
publisher=$(sed -n 's/^publisher //p' "$manifest")

name=varnel-$version-windows-$arch
work=$out/$name-work
stage=$work/$name
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$stage" --strip >"$work/install.log"

zip_file=$out/$name.zip
rm -f "$zip_file"
(cd "$work" && zip -q -X -r "$zip_file" "$name")

setup=$out/$name-setup.exe
# The log at full detail names every page and file the installer was built with.
makensis -V4 -NOCD -DARCH="$arch" -DVERSION="$version" -DPUBLISHER="$publisher" \
  -DICON="$here/varnel.ico" -DSTAGE="$stage" -DOUTFILE="$setup" "$here/varnel.nsi" \
  >"$work/makensis.log"
echo "$zip_file"
echo "$setup"
