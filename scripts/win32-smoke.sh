#!/usr/bin/env bash
# Smoke run of the 32-bit Windows programs. 32-bit code cannot run on these machines' kernel, so
# Debian's i386 wine runs under qemu-i386 (user mode): its packages are only unpacked into a
# private folder (never installed; a private apt configuration fetches them), and the native
# wineserver64 serves the prefix. Slow: the first program of the wineserver session sets up the
# prefix (several minutes), later ones take about a minute each.
#
# Runs, in one wineserver session, the i686 varnel-cli.exe
#   - with the i686 virtual adapter's Quorlink.dll: programs and verifies a small image (exit 0);
#   - with the real i686 Quorlink.dll: no adapter under wine (exit 3).
#
# usage: win32-smoke.sh [BUILD_DIR]   (default build-win32, built with the windows-i686 preset)
# VARNEL_VIRTUAL_ADAPTER_DLL names the virtual adapter's DLL (default BUILD_DIR/virtual-adapter/
# Quorlink.dll); VARNEL_I386_WINE the folder for the unpacked i386 wine (default BUILD_DIR/i386-wine).
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build-win32}")
virtual_dll=${VARNEL_VIRTUAL_ADAPTER_DLL:-$build/virtual-adapter/Quorlink.dll}
cache=${VARNEL_I386_WINE:-$build/i386-wine}
mkdir -p "$cache"
cache=$(realpath "$cache")
sysroot=$cache/sysroot
program=$build/bin/varnel-cli.exe
[[ -f $program && -f $build/bin/Quorlink.dll ]] || { echo "win32-smoke: build $build first" >&2; exit 2; }

# The i386 packages of exactly the installed wine version, with what its loader needs.
fetch_i386_wine() {
  [[ -x $sysroot/usr/lib/wine/wine ]] && return 0
  local apt=$cache/apt version
  version=$(dpkg-query -W -f='${Version}' wine64)
  rm -rf "$apt" "$cache/debs" "$sysroot"
  mkdir -p "$apt"/{lists/partial,cache/archives/partial,sources} "$cache/debs"
  : >"$apt/status"
  cp /etc/apt/sources.list.d/*.sources "$apt/sources/" 2>/dev/null || true
  [[ -f /etc/apt/sources.list ]] && cp /etc/apt/sources.list "$apt/sources/debian.list"
  cat >"$apt/apt.conf" <<CONF
APT::Architecture "i386";
APT::Architectures { "i386"; };
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt/sources";
Dir::Etc::Preferences "/dev/null";
Dir::Etc::PreferencesParts "/dev/null";
CONF
  export APT_CONFIG=$apt/apt.conf
  apt-get update -qq
  (cd "$cache/debs" && apt-get download -qq "wine32=$version" "libwine=$version" \
    libc6 libgcc-s1 libunwind8 liblzma5)
  unset APT_CONFIG
  local deb
  for deb in "$cache"/debs/*.deb; do dpkg-deb -x "$deb" "$sysroot"; done
  # Debian's i386 wine takes zlib from the system; the x86_64 wine ships the builtin i386 copy.
  cp /usr/lib/x86_64-linux-gnu/wine/i386-windows/zlib1.dll \
    "$sysroot/usr/lib/i386-linux-gnu/wine/i386-windows/"
  # Debian ships no wine-preloader: wine execs this stand-in when it starts another process.
  printf '#!/bin/sh\nexec qemu-i386 -L "%s" "$@"\n' "$sysroot" >"$sysroot/usr/lib/wine/wine-preloader"
  chmod 755 "$sysroot/usr/lib/wine/wine-preloader"
}

fetch_i386_wine

export WINEPREFIX=$cache/prefix WINEARCH=win32 WINELOADERNOEXEC=1 WINEDEBUG=-all
export WINESERVER=/usr/lib/wine/wineserver64
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY
"$WINESERVER" -p
trap '"$WINESERVER" -k 2>/dev/null || true' EXIT

wine32() { timeout 900 qemu-i386 -L "$sysroot" "$sysroot/usr/lib/wine/wine" "$@"; }

work=$cache/run
rm -rf "$work"
mkdir -p "$work"
head -c 3000 /dev/urandom >"$work/image.bin"

failures=0
run() {  # run NAME EXPECTED_STATUS EXPECTED_LINE ARGUMENTS...
  local name=$1 expected=$2 line=$3 status=0 begin=$SECONDS
  shift 3
  (cd "$work" && wine32 "$program" "$@") >"$work/out.txt" 2>&1 || status=$?
  if ((status == expected)) && grep -q "$line" "$work/out.txt"; then
    echo "PASS $name (exit $status, $((SECONDS - begin)) s)"
  else
    echo "FAIL $name: exit $status (expected $expected), $((SECONDS - begin)) s; output:"
    sed 's/^/  /' "$work/out.txt"
    failures=$((failures + 1))
  fi
}

run "i686 varnel-cli.exe with the real Quorlink.dll: no adapter" 3 "no adapter found" \
  'Z:'"${work//\//\\}"'\image.bin'
if [[ -f $virtual_dll ]]; then
  run "i686 varnel-cli.exe with the virtual adapter: programmed and verified" 0 \
    "Verify Successfully!" --link 'Z:'"${virtual_dll//\//\\}" 'Z:'"${work//\//\\}"'\image.bin'
else
  echo "WAITING i686 virtual adapter run: no $virtual_dll in this build"
  failures=$((failures + 1))
fi
((failures == 0))
