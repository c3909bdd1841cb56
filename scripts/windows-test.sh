#!/usr/bin/env bash
# Windows cross builds with mingw-w64: builds the x86_64 and i686 presets, checks the export table
# of both Quorlink.dll files and that they, varnel.exe and varnel-cli.exe import only system DLLs
# and carry the project's version (and the programs the icon) in their resources, runs the x86_64
# test programs under wine64, and the Win32 window's tests and the link library's message box test
# under wine64 on a virtual X server at 96 and at 120 dpi (VARNEL_TEST_DISPLAY names the display
# to use; by default Xvfb picks a free one).
# Exits non-zero when any of that fails. The summary counts the results of the test programs (see
# result-counts.sh) and hands them to scripts/test.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/result-counts.sh
source scripts/test-steps.sh

jobs=$(nproc)
started=$SECONDS

configure_and_build() {  # configure_and_build PRESET BUILD_DIR
  cmake --preset "$1" >/dev/null && cmake --build "$2" -j "$jobs"
}

prepare_wine_prefix() {  # one prefix per build folder, created once
  local prefix=build-win64/wineprefix
  if [[ ! -f $prefix/system.reg ]]; then
    env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEPREFIX="$PWD/$prefix" \
      "$(wine64_path)" wineboot --init >/dev/null 2>&1 || return 1
  fi
  # Wine 8 does not read its own font folder: without these "MS Sans Serif" becomes DejaVu.
  mkdir -p "$prefix/drive_c/windows/Fonts" &&
    ln -sf /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
}

wine64_path() {
  if [[ -x /usr/lib/wine/wine64 ]]; then echo /usr/lib/wine/wine64; else command -v wine64; fi
}

# A deliverable imports nothing but system DLLs (no C++ runtime, libgcc or winpthread DLLs).
check_imports() {  # check_imports TRIPLET FILE
  local file=$2 imports unexpected
  [[ -f $file ]] || { echo "missing $file"; return 1; }
  imports=$("$1-objdump" -p "$file" | awk '/DLL Name:/ { print tolower($3) }' | sort -u) || return 1
  unexpected=$(grep -vxE 'kernel32\.dll|user32\.dll|gdi32\.dll|comdlg32\.dll|hid\.dll|setupapi\.dll|msvcrt\.dll' \
    <<<"$imports")
  if [[ -n $unexpected ]]; then
    echo "$file imports non-system DLLs: $(paste -sd' ' <<<"$unexpected")"
    return 1
  fi
  echo "$file imports $(paste -sd' ' <<<"$imports")"
}

# The DLL exports exactly DeviceIni @1, ReadBuffer @2, WriteBuffer @3, ListAdapterIds @4,
# DeviceIniById @5 and DeviceIniFailure @6 by undecorated name.
check_exports() {  # check_exports TRIPLET DLL
  local dll=$2 exports
  [[ -f $dll ]] || { echo "missing $dll"; return 1; }
  exports=$("$1-objdump" -p "$dll" | awk '
    /^Ordinal Base/ { base = $3 }
    /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
    names && /^[[:space:]]*$/ { names = 0 }
    names { gsub(/[][]/, " "); printf "%s@%d\n", $2, $1 + base }
    /^Export Address Table --/ { addresses = 1; next }
    addresses && /^[[:space:]]*$/ { addresses = 0 }
    addresses { count++ }
    END { printf "addresses=%d\n", count }
  ' | LC_ALL=C sort | paste -sd' ') || return 1
  local wanted="DeviceIni@1 DeviceIniById@5 DeviceIniFailure@6 ListAdapterIds@4 ReadBuffer@2"
  wanted+=" WriteBuffer@3 addresses=6"
  if [[ $exports != "$wanted" ]]; then
    echo "$dll exports: $exports (wanted: $wanted)"
    return 1
  fi
  echo "$dll exports $exports"
}

# Functions that the oldest Windows we support (README: XP SP3 for i686, XP x64 / Server 2003
# SP2 for x86_64) lacks, which the toolchain's runtimes are known to pull in; a deliverable that
# imports one cannot even be loaded there. The PE header must not ask for a newer subsystem
# either. Functions that are only looked up at run time (SetDefaultDllDirectories) do not count.
newer_than_oldest_windows='GetTickCount64|(Initialize|Acquire|Release|TryAcquire)SRWLock.*'
newer_than_oldest_windows+='|(Initialize|Sleep|Wake|WakeAll)ConditionVariable.*|InitOnce.*'
newer_than_oldest_windows+='|Fls(Alloc|Free|GetValue|SetValue)|GetSystemTimePreciseAsFileTime'
newer_than_oldest_windows+='|CreateFile2|(Get|Set)FileInformationByHandleEx?Ex|GetFileInformationByHandleEx'
newer_than_oldest_windows+='|GetFinalPathNameByHandle[AW]|CreateSymbolicLink[AW]|CancelIoEx'
newer_than_oldest_windows+='|SetDefaultDllDirectories|AddDllDirectory|RemoveDllDirectory'
newer_than_oldest_windows+='|Create(Event|Mutex|Semaphore)Ex[AW]|GetCurrentProcessorNumber'
newer_than_oldest_windows+='|(LCMapString|CompareString|GetLocaleInfo|GetDateFormat|GetTimeFormat)Ex'
newer_than_oldest_windows+='|LocaleNameToLCID|GetUserDefaultLocaleName|WaitOnAddress|WakeByAddress.*'
newer_than_oldest_windows+='|QueryFullProcessImageName[AW]|GetErrorMode|GetThreadId|GetProcessId'

check_oldest_windows() {  # check_oldest_windows TRIPLET OLDEST_SUBSYSTEM_VERSION FILE
  local file=$3 header newer subsystem
  [[ -f $file ]] || { echo "missing $file"; return 1; }
  header=$("$1-objdump" -p "$file") || return 1
  newer=$(awk '/DLL Name:/ { dll = 1; next } dll && /^\t[0-9a-f]+\t/ { print $NF }' <<<"$header" |
    grep -xE "$newer_than_oldest_windows" | sort -u)
  subsystem=$(awk '/MajorSubsystemVersion/ { major = $2 } /MinorSubsystemVersion/ { minor = $2 }
    END { print major "." minor }' <<<"$header")
  if [[ -n $newer ]]; then
    echo "$file imports functions newer than its oldest Windows: $(paste -sd' ' <<<"$newer")"
    return 1
  fi
  if awk -v have="$subsystem" -v limit="$2" 'BEGIN { exit !(have + 0 > limit + 0) }'; then
    echo "$file asks for subsystem $subsystem, newer than $2"
    return 1
  fi
  echo "$file loads on Windows $2 and later (subsystem $subsystem)"
}

check_deliverables() {  # check_deliverables TRIPLET BUILD_DIR OLDEST_SUBSYSTEM_VERSION
  local program
  check_exports "$1" "$2/bin/Quorlink.dll" &&
    check_imports "$1" "$2/bin/Quorlink.dll" &&
    check_imports "$1" "$2/bin/varnel-cli.exe" &&
    check_imports "$1" "$2/bin/varnel.exe" || return 1
  for program in "$2/bin/Quorlink.dll" "$2/bin/varnel-cli.exe" "$2/bin/varnel.exe"; do
    check_oldest_windows "$1" "$3" "$program" || return 1
  done
}

# What Explorer shows of them: the project's version in all three, the icon in the programs.
check_resources() {  # check_resources BUILD_DIR
  local version
  version=$(sed -n 's/^version //p' "$1/packaging/package.txt")
  python3 packaging/windows/pe_resources.py "$version" "$1/bin/Quorlink.dll" &&
    python3 packaging/windows/pe_resources.py "$version" --icon "$1/bin/varnel-cli.exe" \
      "$1/bin/varnel.exe"
}

run_wine_tests() {
  run_counted add_ctest_results ctest --test-dir build-win64 --output-on-failure -j "$jobs"
}

trap stop_virtual_display EXIT

wine_in_prefix() {  # wine_in_prefix COMMAND...: runs a Windows program in the x86_64 prefix
  DISPLAY=$virtual_display WINEDEBUG=-all WINEPREFIX=$root/build-win64/wineprefix \
    timeout 300 "$(wine64_path)" "$@"
}

set_screen_dpi() {  # set_screen_dpi DPI|default
  if [[ $1 == default ]]; then
    wine_in_prefix reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1
  else
    wine_in_prefix reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
      >/dev/null 2>&1
  fi
  WINEPREFIX=$PWD/build-win64/wineprefix wineserver -w
}

# The window's own tests create real windows, at the screen dpi set in the prefix for each run.
run_window_tests_at() {  # run_window_tests_at DPI
  (cd build-win64/bin && VARNEL_EXPECT_DPI=$1 wine_in_prefix varnel_win32_tests.exe)
}
# The link library's message box, in the same screens.
run_message_box_tests() {
  (cd build-win64/bin && wine_in_prefix quorlink_message_box_tests.exe)
}
run_window_tests() {
  local status=0
  for dpi in 96 120; do
    echo "-- at $dpi dpi"
    set_screen_dpi "$dpi"
    run_counted add_gtest_results run_window_tests_at "$dpi" || status=1
    run_counted add_gtest_results run_message_box_tests || status=1
  done
  set_screen_dpi default
  return $status
}

# Whole jobs on the virtual adapter's Quorlink.dll: varnel-cli.exe through --link, and the
# window program driven like an operator (Space, the file's name typed into the open dialog,
# Alt+F4 while the job runs, which closes the window once the job is over). The virtual target
# memory written at the program's end must hold the image.
run_virtual_adapter_jobs() {
  local work status=0 window dialog
  work=$(mktemp -d)
  head -c 3000 /dev/urandom >"$work/image.bin"
  cp build-win64/bin/varnel.exe build-win64/virtual-adapter/Quorlink.dll "$work/"
  (cd build-win64/bin && wine_in_prefix varnel-cli.exe \
    --link ../virtual-adapter/Quorlink.dll "Z:$work/image.bin") || status=1

  (cd "$work" && VARNEL_VIRTUAL_ADAPTER="memory-dump=Z:$work/memory.bin,delay-us=500" \
    wine_in_prefix varnel.exe; echo "exit $?" >"$work/exit") &
  export DISPLAY=$virtual_display
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^USB Varnel$' | head -n 1)
  xdotool windowfocus --sync "$window" && xdotool key space
  dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Open$' | head -n 1)
  # The dialog takes typing once its file name box has the focus, which it gives itself.
  sleep 0.5
  # Typed the Windows way: the dialog reads a "/" in a typed name as a filter, not a folder.
  [[ -n $dialog ]] && xdotool type --delay 10 "Z:${work//\//\\}\\image.bin" && xdotool key Return
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  xdotool windowfocus "$window" && xdotool key alt+F4
  for _ in $(seq 300); do [[ -f $work/exit ]] && break; sleep 0.2; done
  if [[ $(cat "$work/exit" 2>/dev/null) != "exit 0" ]] || ! cmp -s -n 3000 "$work/memory.bin" \
    "$work/image.bin"; then
    echo "varnel.exe did not program the image into the virtual adapter"
    status=1
  fi
  rm -rf "$work"
  return $status
}

# varnel-cli.exe --gang on three virtual adapters, the second with a flipped cell: a worker process
# per adapter started by CreateProcessW, the second chip fails alone, the others hold the image.
# With a serial store: a number per adapter in port order, each in its own chip beyond the image's
# end, and the failed chip's number recorded as failed.
run_gang_job() {
  local work status=0 gang_status=0 setup
  work=$(mktemp -d)
  head -c 3000 /dev/urandom >"$work/image.bin"
  printf 'address = 0x1000\nsize = 4\nformat = dec\nfirst = 1\nlast = 9999\n' >"$work/line.serial"
  setup="adapters=3,flip@2=100:0x04,memory-dump@1=Z:$work/m1.bin,memory-dump@3=Z:$work/m3.bin"
  (cd build-win64/bin && VARNEL_VIRTUAL_ADAPTER=$setup wine_in_prefix varnel-cli.exe \
    --link ../virtual-adapter/Quorlink.dll --gang --serial "Z:$work/line.serial" \
    "Z:$work/image.bin") >"$work/out" 2>&1 || gang_status=$?
  tr -d '\r' <"$work/out" >"$work/said"
  if [[ $gang_status != 1 ]] || ! grep -q '^virtual-1  success  ' "$work/said" ||
    ! grep -q '^virtual-2  verify-false  Verify false! 1 ' "$work/said" ||
    ! grep -q '^virtual-3  success  ' "$work/said" || ! cmp -s -n 3000 "$work/m1.bin" \
    "$work/image.bin" || ! cmp -s -n 3000 "$work/m3.bin" "$work/image.bin" ||
    [[ $(dd if="$work/m1.bin" bs=1 skip=4096 count=4 2>/dev/null) != 0001 ]] ||
    [[ $(dd if="$work/m3.bin" bs=1 skip=4096 count=4 2>/dev/null) != 0003 ]] ||
    [[ $(grep -oE '^(reserved [0-9]+ adapter=virtual-[0-9]|(passed|failed) [0-9]+)' \
      "$work/line.serial" | sort | paste -sd,) != "failed 2,passed 1,passed 3,reserved 1 adapter=virtual-1,reserved 2 adapter=virtual-2,reserved 3 adapter=virtual-3" ]]; then
    echo "varnel-cli.exe --gang: exit $gang_status"
    cat "$work/said" "$work/line.serial"
    status=1
  fi
  rm -rf "$work"
  return $status
}

x86_64_build="x86_64 configure + build"
i686_build="i686 configure + build"
prefix="wine prefix"
x_server="virtual X server for the window"
step "$x86_64_build" configure_and_build windows-x86_64 build-win64
step "$prefix" prepare_wine_prefix
step "$i686_build" configure_and_build windows-i686 build-win32
# Oldest Windows: XP x64 / Server 2003 SP2 (5.2) for x86_64, XP SP3 (5.1) for i686.
step_after "$x86_64_build" -- \
  "x86_64 Quorlink.dll exports, Quorlink.dll, varnel-cli.exe and varnel.exe imports" \
  check_deliverables x86_64-w64-mingw32 build-win64 5.2
step_after "$i686_build" -- \
  "i686 Quorlink.dll exports, Quorlink.dll, varnel-cli.exe and varnel.exe imports" \
  check_deliverables i686-w64-mingw32 build-win32 5.1
step_after "$x86_64_build" -- "x86_64 version resources and icons" check_resources build-win64
step_after "$i686_build" -- "i686 version resources and icons" check_resources build-win32
step_after "$x86_64_build" "$prefix" -- "x86_64 tests under wine64" run_wine_tests
step "$x_server" start_virtual_display
step_after "$x86_64_build" "$prefix" "$x_server" -- \
  "x86_64 window and message box tests under wine64 at 96 and 120 dpi" run_window_tests
step_after "$x86_64_build" "$prefix" "$x_server" -- \
  "x86_64 varnel.exe and varnel-cli.exe: whole jobs on the virtual adapter DLL" \
  run_virtual_adapter_jobs
step_after "$x86_64_build" "$prefix" -- \
  "x86_64 varnel-cli.exe --gang: three virtual adapters, one with a flipped cell" run_gang_job
stop_virtual_display

echo "== Windows summary ($((SECONDS - started)) s)"
printf '  %s\n' "${results[@]}"
echo "  test results: $(results_line)"
save_results
if ((${#failures[@]})); then
  echo "Windows checks FAILED: ${failures[*]}"
  exit 1
fi
echo "Windows checks passed."
