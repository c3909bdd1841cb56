#!/usr/bin/env bash
# Windows cross builds with mingw-w64: builds the x86_64 and i686 presets, checks the export table
# of both Quorlink.dll files and that they and varnel-cli.exe import only system DLLs, and runs
# the x86_64 test programs under wine64.
# Exits non-zero when any of that fails.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=2
started=$SECONDS
failures=()
results=()

step() {  # step NAME COMMAND...: runs one step, records its outcome and time
  local name=$1
  shift
  local begin=$SECONDS
  echo "== $name"
  if "$@"; then
    results+=("ok      $name ($((SECONDS - begin)) s)")
  else
    results+=("FAILED  $name ($((SECONDS - begin)) s)")
    failures+=("$name")
  fi
}

configure_and_build() {  # configure_and_build PRESET BUILD_DIR
  cmake --preset "$1" >/dev/null && cmake --build "$2" -j "$jobs"
}

prepare_wine_prefix() {  # one prefix per build folder, created once
  local prefix=build-win64/wineprefix
  [[ -f $prefix/system.reg ]] && return 0
  env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEPREFIX="$PWD/$prefix" \
    "$(wine64_path)" wineboot --init >/dev/null 2>&1
}

wine64_path() {
  if [[ -x /usr/lib/wine/wine64 ]]; then echo /usr/lib/wine/wine64; else command -v wine64; fi
}

# A deliverable imports nothing but system DLLs (no C++ runtime, libgcc or winpthread DLLs).
check_imports() {  # check_imports TRIPLET FILE
  local file=$2 imports unexpected
  [[ -f $file ]] || { echo "missing $file"; return 1; }
  imports=$("$1-objdump" -p "$file" | awk '/DLL Name:/ { print tolower($3) }' | sort -u) || return 1
  unexpected=$(grep -vxE 'kernel32\.dll|user32\.dll|hid\.dll|setupapi\.dll|msvcrt\.dll' \
    <<<"$imports")
  if [[ -n $unexpected ]]; then
    echo "$file imports non-system DLLs: $(paste -sd' ' <<<"$unexpected")"
    return 1
  fi
  echo "$file imports $(paste -sd' ' <<<"$imports")"
}

# The DLL exports exactly DeviceIni @1, ReadBuffer @2 and WriteBuffer @3 by undecorated name.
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
  ' | sort | paste -sd' ') || return 1
  local wanted="DeviceIni@1 ReadBuffer@2 WriteBuffer@3 addresses=3"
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
    check_imports "$1" "$2/bin/varnel-cli.exe" || return 1
  for program in "$2/bin/Quorlink.dll" "$2/bin/varnel-cli.exe" "$2"/bin/varnel.exe; do
    [[ $program == */varnel.exe && ! -f $program ]] && continue
    check_oldest_windows "$1" "$3" "$program" || return 1
  done
}

run_wine_tests() {
  ctest --test-dir build-win64 --output-on-failure -j "$jobs"
}

step "x86_64 configure + build" configure_and_build windows-x86_64 build-win64
step "wine prefix" prepare_wine_prefix
step "i686 configure + build" configure_and_build windows-i686 build-win32
# Oldest Windows: XP x64 / Server 2003 SP2 (5.2) for x86_64, XP SP3 (5.1) for i686.
step "x86_64 Quorlink.dll exports, Quorlink.dll and varnel-cli.exe imports" \
  check_deliverables x86_64-w64-mingw32 build-win64 5.2
step "i686 Quorlink.dll exports, Quorlink.dll and varnel-cli.exe imports" \
  check_deliverables i686-w64-mingw32 build-win32 5.1
step "x86_64 tests under wine64" run_wine_tests

echo "== Windows summary ($((SECONDS - started)) s)"
printf '  %s\n' "${results[@]}"
if ((${#failures[@]})); then
  echo "Windows checks FAILED: ${failures[*]}"
  exit 1
fi
echo "Windows checks passed."
