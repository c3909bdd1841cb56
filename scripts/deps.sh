#!/usr/bin/env bash
# Installs the Debian packages that are missing for the given profile ("run", "test" or "bench").
# Only Debian's own packages are used; nothing else is downloaded. The test profile also fetches
# Debian's 32-bit wine and its i386 libraries into .cache/wine-i386, unpacked, never installed:
# the Windows system test lays them over the host's root inside its qemu guest.
set -euo pipefail

profile=${1:-test}

run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev libxcb1-dev
  fonts-urw-base35 fonts-dejavu-core
)
test_packages=(
  "${run_packages[@]}"
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang clang-tidy libclang-rt-14-dev
  xvfb xauth imagemagick time xdotool x11-utils openbox fonts-wine
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine wine64 libc6-i386
  qemu-system-x86 busybox-static cpio libhidapi-dev
  dpkg-dev lintian nsis zip unzip file python3
)

bench_packages=(
  "${run_packages[@]}"
  libbenchmark-dev time
)

case "$profile" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  bench) wanted=("${bench_packages[@]}") ;;
  *) echo "usage: $0 [run|test|bench]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ $profile == test ]]; then
  repo=$(cd "$(dirname "$0")/.." && pwd)
  bash "$repo/tests/system/fetch_wine_i386.sh" "$repo/.cache/wine-i386" >/dev/null
fi
