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
bash scripts/windows-test.sh
