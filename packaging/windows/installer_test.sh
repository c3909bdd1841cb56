#!/usr/bin/env bash
# The x86_64 installer under wine64, in a wine prefix of its own: installs silently, checks the
# installed files, the uninstaller's registry entry (with its icon, version and publisher) and the
# Start-menu entries (the window, the example station, the guide to setting up a station: what
# each starts, with which arguments), runs the installed varnel-cli.exe (no adapter under wine:
# exit 3), uninstalls silently and checks that nothing is left behind.
#
# usage: installer_test.sh SETUP_EXE PACKAGE_MANIFEST WORK_DIR
set -euo pipefail

setup=$(realpath "$1") manifest=$(realpath "$2") work=$3
mkdir -p "$work"
work=$(realpath "$work")

wine64=/usr/lib/wine/wine64
[[ -x $wine64 ]] || wine64=$(command -v wine64)
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all
# No menu entries in the user's desktop, no prompts for Mono or Gecko, no window.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine() { "$wine64" "$@"; }
trap 'wineserver -k 2>/dev/null || true' EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "PASS $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

[[ -f $WINEPREFIX/system.reg ]] || wine wineboot --init >/dev/null 2>&1
wineserver -w
drive_c=$WINEPREFIX/drive_c
folder=$drive_c/Varnel
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnel'
rm -rf "$folder"

# What the prefix holds outside wine's own folder, before and after.
snapshot() { (cd "$drive_c" && find . -path ./windows -prune -o -print | sort); }
snapshot >"$work/before.txt"

status=0
wine "$setup" /S '/D=C:\Varnel' || status=$?
check "the installer ends with exit status 0 (got $status)" test "$status" -eq 0

expected=$( (sed -n 's/^file //p' "$manifest"; echo uninstall.exe) | sort)
installed=$(cd "$folder" 2>/dev/null && find . -type f | sed 's|^\./||' | sort)
check "C:\\Varnel holds exactly: $(paste -sd' ' <<<"$expected")" test "$installed" == "$expected"
check "the uninstaller is registered" \
  bash -c "\"$wine64\" reg query '$uninstall_key' /v UninstallString 2>/dev/null | grep -q 'uninstall.exe'"
registry_value() {  # registry_value KEY NAME: a text value
  "$wine64" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p"
}
shortcut_field() {  # shortcut_field SHORTCUT NAME
  # A shortcut that cannot be read gives nothing (its reason on standard error), failing the check.
  { python3 "$(dirname "$0")/shortcut_fields.py" "$1" || true; } | sed -n "s/^$2=//p"
}
# With the window: its entry, a station to copy (its log in the computer's shared Documents,
# named at install time: a shortcut holds no variable that only the shell would expand) and the
# README that tells how. Each row: the entry, what it starts, with which arguments.
shared_documents=$(registry_value \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders' 'Common Documents')
station_arguments="--gang --log \"$shared_documents\\varnel-station.log\""
start_menu_entries=(
  "Varnel.lnk|C:\Varnel\varnel.exe|"
  "Varnel station (example).lnk|C:\Varnel\varnel.exe|$station_arguments"
  "Varnel - Setting up a station.lnk|C:\Varnel\README.txt|"
)
icon_program=varnel-cli.exe
if grep -qx 'file varnel.exe' "$manifest"; then
  check "the shared Documents folder is known (${shared_documents:-none})" \
    test -d "$("$wine64" winepath -u "${shared_documents:-none}" 2>/dev/null)"
  for row in "${start_menu_entries[@]}"; do
    IFS='|' read -r entry target arguments <<<"$row"
    check "the Start menu has \"${entry%.lnk}\"" test -f "$start_menu/$entry"
    [[ -f "$start_menu/$entry" ]] || continue
    found=$(shortcut_field "$start_menu/$entry" target)
    check "\"${entry%.lnk}\" starts $target (got ${found:-nothing})" test "$found" == "$target"
    found=$(shortcut_field "$start_menu/$entry" arguments)
    check "\"${entry%.lnk}\" passes \"$arguments\" (got \"$found\")" test "$found" == "$arguments"
  done
  icon_program=varnel.exe
fi
# What the list of installed programs shows: the program's icon, the version, the publisher.
version=$(sed -n 's/^version //p' "$manifest")
publisher=$(sed -n 's/^publisher //p' "$manifest")
for expected in "DisplayIcon=C:\\Varnel\\$icon_program,0" "DisplayVersion=$version" \
  "Publisher=$publisher"; do
  name=${expected%%=*}
  found=$(registry_value "$uninstall_key" "$name")
  check "the uninstaller's $name is ${expected#*=} (got ${found:-nothing})" \
    test "$found" == "${expected#*=}"
done

printf 'image' >"$drive_c/image.bin"
status=0
(cd "$work" && wine 'C:\Varnel\varnel-cli.exe' 'C:\image.bin') >"$work/cli.txt" 2>&1 || status=$?
check "installed varnel-cli.exe exits 3 (got $status)" test "$status" -eq 3
check "installed varnel-cli.exe says no adapter found" grep -q "no adapter found" "$work/cli.txt"
rm -f "$drive_c/image.bin"

# _?= runs the uninstaller in place and waits for it; it cannot delete itself then.
status=0
wine 'C:\Varnel\uninstall.exe' /S '_?=C:\Varnel' || status=$?
check "the uninstaller ends with exit status 0 (got $status)" test "$status" -eq 0
left=$(cd "$folder" 2>/dev/null && find . -type f | sed 's|^\./||')
check "the uninstaller removed every installed file (left: ${left:-nothing})" \
  test "$left" == uninstall.exe
rm -f "$folder/uninstall.exe"
rmdir "$folder" 2>/dev/null || true
check "the uninstaller's registry entry is gone" \
  bash -c "! \"$wine64\" reg query '$uninstall_key' >/dev/null 2>&1"
for row in "${start_menu_entries[@]}"; do
  entry=${row%%|*}
  check "\"${entry%.lnk}\" is gone from the Start menu" test ! -e "$start_menu/$entry"
done
wineserver -w
snapshot >"$work/after.txt"
check "nothing else is left in the prefix" diff -u "$work/before.txt" "$work/after.txt"

((failures == 0))
