#!/usr/bin/env bash
# Windows cross builds with mingw-w64: builds the x86_64 and i686 presets, checks the export table
# of both Quorlink.dll files and that they, varnel.exe and varnel-cli.exe import only system DLLs,
# runs the x86_64 test programs under wine64, and the Win32 window's tests under wine64 on a
# virtual X server at 96 and at 120 dpi (VARNEL_TEST_DISPLAY names the display to use; by default
# Xvfb picks a free one).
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

check_deliverables() {  # check_deliverables TRIPLET BUILD_DIR
  check_exports "$1" "$2/bin/Quorlink.dll" &&
    check_imports "$1" "$2/bin/Quorlink.dll" &&
    check_imports "$1" "$2/bin/varnel-cli.exe" &&
    check_imports "$1" "$2/bin/varnel.exe"
}

run_wine_tests() {
  ctest --test-dir build-win64 --output-on-failure -j "$jobs"
}

# The window's tests create real windows: a virtual X server, and the screen's dpi set in the
# prefix (LogPixels) for each run.
run_window_tests() {
  local prefix=$PWD/build-win64/wineprefix display=${VARNEL_TEST_DISPLAY:-} status=0 wine
  local number_file xvfb_pid
  wine=$(wine64_path)
  number_file=$(mktemp)
  if [[ -n $display ]]; then
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    echo "${display#:}" >"$number_file"
  else
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    xvfb_pid=$!
  fi
  for _ in $(seq 100); do
    [[ -s $number_file ]] && DISPLAY=:$(<"$number_file") xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  display=:$(<"$number_file")
  rm -f "$number_file"
  for dpi in 96 120; do
    echo "-- at $dpi dpi"
    WINEDEBUG=-all WINEPREFIX=$prefix "$wine" reg add 'HKCU\Control Panel\Desktop' \
      /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w
    (cd build-win64/bin && DISPLAY=$display VARNEL_EXPECT_DPI=$dpi WINEDEBUG=-all \
      WINEPREFIX=$prefix timeout 300 "$wine" varnel_win32_tests.exe) || status=1
  done
  WINEDEBUG=-all WINEPREFIX=$prefix "$wine" reg delete 'HKCU\Control Panel\Desktop' \
    /v LogPixels /f >/dev/null 2>&1
  WINEPREFIX=$prefix wineserver -w
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null
  return $status
}

step "x86_64 configure + build" configure_and_build windows-x86_64 build-win64
step "wine prefix" prepare_wine_prefix
step "i686 configure + build" configure_and_build windows-i686 build-win32
step "x86_64 Quorlink.dll exports, Quorlink.dll, varnel-cli.exe and varnel.exe imports" \
  check_deliverables x86_64-w64-mingw32 build-win64
step "i686 Quorlink.dll exports, Quorlink.dll, varnel-cli.exe and varnel.exe imports" \
  check_deliverables i686-w64-mingw32 build-win32
step "x86_64 tests under wine64" run_wine_tests
step "x86_64 window tests under wine64 at 96 and 120 dpi" run_window_tests

echo "== Windows summary ($((SECONDS - started)) s)"
printf '  %s\n' "${results[@]}"
if ((${#failures[@]})); then
  echo "Windows checks FAILED: ${failures[*]}"
  exit 1
fi
echo "Windows checks passed."
