#!/usr/bin/env bash
# Fuzzes the HID report descriptor parser for N seconds (default 20) with libFuzzer, ASan and
# UBSan, in its own clang build folder build-fuzz/. Exits non-zero on any crash or finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEL_BUILD_FUZZ=ON -DVARNEL_BUILD_GUI=OFF -DVARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target report_descriptor_fuzzer -j "$(nproc)"

corpus=build-fuzz/descriptor-corpus
mkdir -p "$corpus"
build-fuzz/bin/report_descriptor_fuzzer -max_total_time="$seconds" -max_len=4096 \
  -print_final_stats=1 -artifact_prefix=build-fuzz/ "$corpus" tests/link/fuzz/corpus
