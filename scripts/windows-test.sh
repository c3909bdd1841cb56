#!/usr/bin/env bash
# Windows cross builds with mingw-w64: builds the x86_64 and i686 presets, checks the export and
# import tables of both Quorlink.dll files, and runs the x86_64 test programs under wine64.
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

# The DLL must export exactly DeviceIni @1, ReadBuffer @2 and WriteBuffer @3 by undecorated name
# and import nothing but system DLLs (no C++ runtime, libgcc or winpthread DLLs).
check_dll_tables() {  # check_dll_tables TRIPLET DLL
  local objdump=$1-objdump dll=$2
  [[ -f $dll ]] || { echo "missing $dll"; return 1; }
  local table
  table=$("$objdump" -p "$dll") || return 1

  local exports
  exports=$(awk '
    /^Ordinal Base/ { base = $3 }
    /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
    names && /^[[:space:]]*$/ { names = 0 }
    names { gsub(/[][]/, " "); printf "%s@%d\n", $2, $1 + base }
    /^Export Address Table --/ { addresses = 1; next }
    addresses && /^[[:space:]]*$/ { addresses = 0 }
    addresses { count++ }
    END { printf "addresses=%d\n", count }
  ' <<<"$table" | sort | paste -sd' ')
  local wanted="DeviceIni@1 ReadBuffer@2 WriteBuffer@3 addresses=3"
  if [[ $exports != "$wanted" ]]; then
    echo "$dll exports: $exports (wanted: $wanted)"
    return 1
  fi

  local imports unexpected
  imports=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$table" | sort -u)
  unexpected=$(grep -vxE 'kernel32\.dll|user32\.dll|hid\.dll|setupapi\.dll|msvcrt\.dll' \
    <<<"$imports")
  if [[ -n $unexpected ]]; then
    echo "$dll imports non-system DLLs: $(paste -sd' ' <<<"$unexpected")"
    return 1
  fi
  echo "$dll: exports $exports; imports $(paste -sd' ' <<<"$imports")"
}

run_wine_tests() {
  ctest --test-dir build-win64 --output-on-failure -j "$jobs"
}

step "x86_64 configure + build" configure_and_build windows-x86_64 build-win64
step "wine prefix" prepare_wine_prefix
step "i686 configure + build" configure_and_build windows-i686 build-win32
step "x86_64 Quorlink.dll export/import tables" \
  check_dll_tables x86_64-w64-mingw32 build-win64/bin/Quorlink.dll
step "i686 Quorlink.dll export/import tables" \
  check_dll_tables i686-w64-mingw32 build-win32/bin/Quorlink.dll
step "x86_64 tests under wine64" run_wine_tests

echo "== Windows summary ($((SECONDS - started)) s)"
printf '  %s\n' "${results[@]}"
if ((${#failures[@]})); then
  echo "Windows checks FAILED: ${failures[*]}"
  exit 1
fi
echo "Windows checks passed."
