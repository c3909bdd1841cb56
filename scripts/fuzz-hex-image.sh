#!/usr/bin/env bash
# Fuzzes the Intel HEX and S-record decoders for N seconds (default 20) with libFuzzer, ASan and
# UBSan, in the clang build folder build-fuzz/. Exits non-zero on any crash or finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-20}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEL_BUILD_FUZZ=ON -DVARNEL_BUILD_GUI=OFF -DVARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target hex_image_fuzzer -j "$(nproc)"

corpus=build-fuzz/hex-image-corpus
mkdir -p "$corpus"
build-fuzz/bin/hex_image_fuzzer -max_total_time="$seconds" -max_len=4096 \
  -dict=tests/frontend/fuzz/hex_image.dict -print_final_stats=1 \
  -artifact_prefix=build-fuzz/hex-image- "$corpus" tests/frontend/fuzz/corpus
