#!/usr/bin/env bash
# The whole test suite: installs missing packages, builds every configuration and runs its tests.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh test

jobs=$(nproc)

echo "== native build and tests"
cmake --preset default -DVARNEL_SYSTEM_TEST=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE system

echo "== report descriptor parser under libFuzzer (20 s)"
mkdir -p build-fuzz
if ! bash scripts/fuzz-descriptor.sh 20 >build-fuzz/fuzz.log 2>&1; then
  tail -n 40 build-fuzz/fuzz.log
  exit 1
fi
grep -E '^stat::number_of_executed_units' build-fuzz/fuzz.log || true

echo "== Intel HEX and S-record decoders under libFuzzer (20 s)"
if ! bash scripts/fuzz-hex-image.sh 20 >build-fuzz/hex-image-fuzz.log 2>&1; then
  tail -n 40 build-fuzz/hex-image-fuzz.log
  exit 1
fi
grep -E '^stat::number_of_executed_units' build-fuzz/hex-image-fuzz.log || true

echo "== Windows cross builds (mingw-w64), export tables, tests under wine64"
bash scripts/windows-test.sh

echo "== Windows programs on a real HID stack: x86_64 and i686 under wine in a qemu guest"
bash tests/system/run_windows_system_test.sh --work build/windows-system \
  --uhid-adapter build/bin/varnel-uhid-adapter \
  --wine-i386 "$(bash tests/system/fetch_wine_i386.sh .cache/wine-i386)" \
  --programs x86_64=build-win64/bin --programs i686=build-win32/bin --window i686

echo "== packages: .deb, Windows zips and installers"
bash scripts/package-test.sh
