#!/usr/bin/env bash
# Builds the benchmarks (build-bench/, Release), runs them all and prints one table of the figures
# with their targets; the table also replaces the one in docs/benchmarks.md. About five minutes
# of measuring after the build, most of it whole jobs on the virtual adapter's timed wire.
#
#   bash scripts/bench.sh            everything
#   BENCH_KEEP_DOC=1 bash ...        leave docs/benchmarks.md alone
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh bench

build=build-bench
jobs=2
echo "== build ($build, Release)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_TESTS=OFF \
  -DVARNEL_BUILD_BENCH=ON -DVARNEL_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j "$jobs" --target bench_packet_path bench_discovery bench_job \
  bench_window varnel-cli quorlink_virtual >/dev/null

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

run bench_packet_path "one packet through the whole path against two write(2) calls (~30 s)"
run bench_discovery "DeviceIni with 2, 10 and 50 interfaces (~15 s)"
run bench_job "whole varnel-cli jobs, with and without the wire's timing (~3 min)"
QT_QPA_PLATFORM=offscreen run bench_window "the job in the offscreen window and in the console view (~40 s)"

# Peak memory of the whole varnel-cli process for a 16 MiB job, as GNU time reports it.
echo "== varnel-cli: peak memory of a 16 MiB job"
image_mib=16
image=$(mktemp "${TMPDIR:-/tmp}/varnel-bench-XXXXXX.bin")
trap 'rm -f "$image"' EXIT
head -c $((image_mib * 1024 * 1024)) /dev/urandom >"$image"
if VARNEL_VIRTUAL_ADAPTER=memory=${image_mib}M /usr/bin/time -v -o "$logs/time-16M.txt" \
  "$bin/varnel-cli" --link "$build/virtual-adapter/libquorlink.so" "$image" >"$logs/memory-job.txt" 2>&1; then
  awk -v mib="$image_mib" -F': ' '/Maximum resident set size/ {
      peak = $2 / 1024; limit = 3.2 * mib + 20
      printf "| 4. peak memory of the %d MiB job, whole varnel-cli process (MiB) | %.1f | ≤ 3.2 × image + 20 = %.1f | %s |\n",
        mib, peak, limit, (peak <= limit ? "PASS" : "MISS")
    }' "$logs/time-16M.txt" >>"$table"
else
  echo "   the 16 MiB job did not program and verify; see $logs/memory-job.txt" >&2
  failed=1
fi

header="| figure | measured | target | result |
|---|---|---|---|"
echo
echo "$header"
cat "$table"

if [[ ${BENCH_KEEP_DOC:-0} != 1 && $failed == 0 ]]; then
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
