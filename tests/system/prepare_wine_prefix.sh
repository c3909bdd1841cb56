#!/usr/bin/env bash
# Prepares, on the host, the wine prefix that the Windows system-test guest copies to its tmpfs:
# a fresh 64-bit prefix made WoW64 (32-bit programs start in it) and small enough to copy.
#
# usage: prepare_wine_prefix.sh PREFIX WINE_I386_ROOT
#
# - winebus starts its hidraw bus only with "Enable SDL" off (no SDL library is installed); with
#   the default the adapter is never listed.
# - The prefix's system folders hold copies of wine's builtin DLLs (some 700 MB): each copy of a
#   file in wine's own folder (same name, same size) becomes a link to it. The 32-bit builtins of the i386
#   tree are linked into syswow64 the same way, at the path where the guest lays that tree over
#   the host's root; that is what a 32-bit wineboot in the guest would do, in minutes.
# - wine 8 does not read its own font folder: its fonts are linked into the prefix's.
set -euo pipefail

prefix=${1:?usage: prepare_wine_prefix.sh PREFIX WINE_I386_ROOT}
wine_i386=${2:?usage: prepare_wine_prefix.sh PREFIX WINE_I386_ROOT}
windows64=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
windows32=/usr/lib/i386-linux-gnu/wine/i386-windows

wine64=/usr/lib/wine/wine64
[[ -x $wine64 ]] || wine64=$(command -v wine64)

rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
env -u DISPLAY -u WAYLAND_DISPLAY "$wine64" wineboot --init >/dev/null 2>&1
env -u DISPLAY -u WAYLAND_DISPLAY "$wine64" reg add \
  'HKLM\System\CurrentControlSet\Services\winebus' /v 'Enable SDL' /t REG_DWORD /d 0 /f \
  >/dev/null 2>&1
wineserver -w

windows=$prefix/drive_c/windows
# Names and sizes of a folder's files, sorted by name.
listing() { find "$1" -maxdepth 1 -type f -printf '%f %s\n' | sort; }
link_copies() {  # link_copies FOLDER BUILTINS: copies of BUILTINS' files become links to them
  join <(listing "$1") <(listing "$2") | awk '$2 == $3 { print $1 }' | sed "s|^|$2/|" |
    xargs -r -d '\n' ln -sf -t "$1"
}
link_copies "$windows/system32" "$windows64"
link_copies "$windows/system32/drivers" "$windows64"

mkdir -p "$windows/syswow64/drivers"
# 16-bit modules stay out: nothing here runs them.
find "$wine_i386$windows32" -maxdepth 1 -type f -printf '%f\n' |
  grep -vE '\.(dll16|drv16|exe16|mod16|vxd)$' | sed "s|^|$windows32/|" >"$prefix/builtins32.txt"
grep -v '\.sys$' "$prefix/builtins32.txt" | xargs -r -d '\n' ln -sf -t "$windows/syswow64"
grep '\.sys$' "$prefix/builtins32.txt" | xargs -r -d '\n' ln -sf -t "$windows/syswow64/drivers"
rm "$prefix/builtins32.txt"

mkdir -p "$windows/Fonts"
ln -sf /usr/share/wine/fonts/* "$windows/Fonts/"
