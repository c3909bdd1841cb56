#!/usr/bin/env bash
# The whole test suite: installs missing packages, builds every configuration and runs its tests.
# Stops at the first stage that fails. The last line, also when a stage failed, counts the results
# of the test programs of every stage that ran: "N passed, M failed" (see result-counts.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/result-counts.sh

counts=$(mktemp -d)
finish() {
  local status=$?
  step_ended "$status"
  rm -rf "$counts"
  results_line
  exit "$status"
}
trap finish EXIT

# A test script of its own, which leaves its counts for this one.
run_test_script() {  # run_test_script SCRIPT
  local status=0
  VARNEL_TEST_RESULTS=$counts/$(basename "$1").txt bash "$1" || status=$?
  add_saved_results "$counts/$(basename "$1").txt" || true
  return "$status"
}

step_began
bash scripts/deps.sh test

jobs=$(nproc)

echo "== native build and tests"
step_began
cmake --preset default -DVARNEL_SYSTEM_TEST=ON >/dev/null
cmake --build build -j "$jobs"
run_counted add_ctest_results ctest --test-dir build --output-on-failure -j "$jobs"

echo "== field names against the naming rule (clang-tidy)"
step_began
bash scripts/check-names.sh build

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
step_began
cmake --preset asan >/dev/null
cmake --build build-asan -j "$jobs"
run_counted add_ctest_results ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE system

echo "== report descriptor parser under libFuzzer (20 s)"
step_began
mkdir -p build-fuzz
if ! bash scripts/fuzz-descriptor.sh 20 >build-fuzz/fuzz.log 2>&1; then
  tail -n 40 build-fuzz/fuzz.log
  exit 1
fi
grep -E '^stat::number_of_executed_units' build-fuzz/fuzz.log || true

echo "== Intel HEX and S-record decoders under libFuzzer (20 s)"
step_began
if ! bash scripts/fuzz-hex-image.sh 20 >build-fuzz/hex-image-fuzz.log 2>&1; then
  tail -n 40 build-fuzz/hex-image-fuzz.log
  exit 1
fi
grep -E '^stat::number_of_executed_units' build-fuzz/hex-image-fuzz.log || true

echo "== Windows cross builds (mingw-w64), export tables, tests under wine64"
step_began
run_test_script scripts/windows-test.sh

echo "== Windows programs on a real HID stack: x86_64 and i686 under wine in a qemu guest"
step_began
run_counted add_pass_fail_lines bash tests/system/run_windows_system_test.sh \
  --work build/windows-system \
  --uhid-adapter build/bin/varnel-uhid-adapter \
  --wine-i386 "$(bash tests/system/fetch_wine_i386.sh .cache/wine-i386)" \
  --programs x86_64=build-win64/bin --programs i686=build-win32/bin --window i686

echo "== packages: .deb, Windows zips and installers"
step_began
run_test_script scripts/package-test.sh
