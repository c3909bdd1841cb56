#!/usr/bin/env bash
# Builds the benchmarks (build-bench/, Release), runs them all and prints one table of the figures
# with their targets; the table also replaces the one in docs/benchmarks.md. About five minutes
# of measuring after the build, most of it whole jobs on the virtual adapter's timed wire, then
# one to three hours for the shift at varnel.exe's window under wine64, whose open dialog takes
# seconds a pass there (its cross build in build-bench-win64/; skipped where the mingw-w64
# compiler or wine64 is missing).
#
#   bash scripts/bench.sh            everything
#   BENCH_KEEP_DOC=1 bash ...        leave docs/benchmarks.md alone
#   BENCH_ONLY=memory bash ...       only the peak-memory rows (figure 4, about a minute); the doc
#                                    is left alone
#   BENCH_ONLY=shift bash ...        only the shift at both windows (figure 8); the doc is left
#                                    alone
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/test-steps.sh
source scripts/test-steps.sh

bash scripts/deps.sh bench

build=build-bench
jobs=$(nproc)
echo "== build ($build, Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=OFF \
  -DVARNEL_BUILD_BENCH=ON -DVARNEL_BUILD_GUI=ON >/dev/null
targets=(varnel-cli quorlink_virtual)
case ${BENCH_ONLY:-} in
  memory) ;;
  shift) targets+=(bench_window_shift) ;;
  *) targets+=(bench_packet_path bench_discovery bench_job bench_window bench_window_shift bench_gang bench_serial bench_station) ;;
esac
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null

bin=$build/bin
logs=$build/bench-logs
table=$build/bench-table.md
mkdir -p "$logs"
: >"$table"
failed=0

run() {
  local program=$1 what=$2
  shift 2
  echo "== $program: $what"
  if ! "$bin/$program" --table="$table" "$@" >"$logs/$program.txt" 2>&1; then
    echo "   $program failed; see $logs/$program.txt" >&2
    failed=1
  fi
}

if [[ -z ${BENCH_ONLY:-} ]]; then
run bench_packet_path "one packet through the whole path against two write(2) calls (~30 s)"
run bench_discovery "DeviceIni with 2, 10 and 50 interfaces (~15 s)"
run bench_job "whole varnel-cli jobs, with and without the wire's timing (~3 min)"
QT_QPA_PLATFORM=offscreen run bench_window "the job in the offscreen window and in the console view (~40 s)"
run bench_gang "--gang on 2, 4 and 8 adapters against one adapter's job (~1 min)"
run bench_serial "--serial against the same job without: 1 MiB time, 256 MiB peak memory (~2 min)"
QT_QPA_PLATFORM=offscreen run bench_station "the offscreen window as a station, --image and --image --gang on 4 adapters (~1 min)"
fi

# A shift at each window: 1000 jobs through the real open dialog, then 1000 cancelled dialogs;
# memory, descriptors or handles and GDI objects at the checkpoints (figure 8).
win_build=build-bench-win64
wine64_program() {
  if [[ -x /usr/lib/wine/wine64 ]]; then echo /usr/lib/wine/wine64; else command -v wine64; fi
}
win32_shift() {
  local prefix=$PWD/$win_build/wineprefix table_path=$PWD/$table status=0
  cmake --preset windows-x86_64 -B "$win_build" -DVARNEL_BUILD_TESTS=OFF >/dev/null &&
    cmake --build "$win_build" -j "$jobs" --target bench_window_shift_win32 >/dev/null || return 1
  if [[ ! -f $prefix/system.reg ]]; then
    env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEPREFIX="$prefix" "$(wine64_program)" \
      wineboot --init >/dev/null 2>&1 || return 1
  fi
  mkdir -p "$prefix/drive_c/windows/Fonts" && ln -sf /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
  start_virtual_display || return 1
  (cd "$win_build/bin" && DISPLAY=$virtual_display WINEDEBUG=-all WINEPREFIX=$prefix \
    timeout 14400 "$(wine64_program)" bench_window_shift_win32.exe --table="$table_path") \
    >"$logs/bench_window_shift_win32.txt" 2>&1 || status=$?
  stop_virtual_display
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  return "$status"
}
if [[ -z ${BENCH_ONLY:-} || ${BENCH_ONLY:-} == shift ]]; then
  QT_QPA_PLATFORM=offscreen run bench_window_shift "a shift of 1000 jobs and 1000 cancelled dialogs at the Qt window (~3 min)"
  if command -v x86_64-w64-mingw32-g++ >/dev/null && [[ -n $(wine64_program) ]]; then
    echo "== bench_window_shift_win32.exe: the same shift at varnel.exe's window under wine64 (1-3 h)"
    win32_shift || { echo "   the Win32 shift failed; see $logs/bench_window_shift_win32.txt" >&2; failed=1; }
  else
    echo "== bench_window_shift_win32.exe: skipped (needs the mingw-w64 compiler and wine64)"
  fi
fi
if [[ ${BENCH_ONLY:-} == shift ]]; then
  echo
  cat "$table"
  exit "$failed"
fi

# Peak memory of the whole varnel-cli process for a 16 MiB and a 256 MiB job, as GNU time reports
# it. The virtual adapter's target memory (as large as the image) lives in the same process: it
# stands for the chip, so the second figure is the program's own share beside the whole.
memory_row() {
  local image_mib=$1 image
  echo "== varnel-cli: peak memory of a $image_mib MiB job"
  image=$(mktemp "${TMPDIR:-/tmp}/varnel-bench-XXXXXX.bin")
  head -c $((image_mib * 1024 * 1024)) /dev/urandom >"$image"
  if VARNEL_VIRTUAL_ADAPTER=memory=${image_mib}M /usr/bin/time -v -o "$logs/time-${image_mib}M.txt" \
    "$bin/varnel-cli" --link "$build/virtual-adapter/libquorlink.so" "$image" >"$logs/memory-job-${image_mib}M.txt" 2>&1; then
    awk -v mib="$image_mib" -F': ' '/Maximum resident set size/ {
        peak = $2 / 1024; own = peak - mib; limit = 1.25 * mib + 16
        printf "| 4. peak memory of the %d MiB job: the program'"'"'s share (the whole varnel-cli process less the virtual adapter'"'"'s %d MiB target memory); the whole process (MiB) | %.1f; %.1f | program'"'"'s share ≤ 1.25 × image + 16 = %.1f | %s |\n",
          mib, mib, own, peak, limit, (own <= limit ? "PASS" : "MISS")
      }' "$logs/time-${image_mib}M.txt" >>"$table"
  else
    echo "   the $image_mib MiB job did not program and verify; see $logs/memory-job-${image_mib}M.txt" >&2
    failed=1
  fi
  rm -f "$image"
}
memory_row 16
memory_row 256

header="| figure | measured | target | result |
|---|---|---|---|"
echo
echo "$header"
cat "$table"

if [[ ${BENCH_KEEP_DOC:-0} != 1 && -z ${BENCH_ONLY:-} && $failed == 0 ]]; then
  # The table between the markers of docs/benchmarks.md is replaced; the prose around it stays.
  doc=docs/benchmarks.md
  stamp="Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg)."
  awk -v header="$header" -v stamp="$stamp" -v rows="$table" '
    /<!-- table start -->/ {
      print; print ""; print stamp; print ""; print header
      while ((getline line < rows) > 0) print line
      print ""; skipping = 1; next
    }
    /<!-- table end -->/ { skipping = 0 }
    !skipping { print }
  ' "$doc" >"$doc.new"
  mv "$doc.new" "$doc"
  echo
  echo "docs/benchmarks.md updated"
fi
exit "$failed"
