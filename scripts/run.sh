#!/usr/bin/env bash
# The main job: installs what is missing, builds the programs, then programs and verifies the
# sample image. On the adapter (USB 1130:0202) when one is attached; otherwise on the virtual
# adapter, slowed to one full-speed USB frame (1 ms) per report so that the progress is visible.
# Exits with varnel-cli's exit status (0 only for "Program OK!" and "Verify Successfully!").
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh run

build=build-run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

cli="$build/bin/varnel-cli"
image="$build/sample/sample.bin"

adapter_node=""
for uevent in /sys/class/hidraw/hidraw*/device/uevent; do
  [[ -e "$uevent" ]] || continue
  if grep -qi '^HID_ID=0003:00001130:00000202$' "$uevent"; then
    node=$(basename "$(dirname "$(dirname "$uevent")")")
    adapter_node="/dev/$node"
    break
  fi
done

echo
if [[ -n "$adapter_node" ]]; then
  echo "Adapter found ($adapter_node): programming $image"
  if [[ ! -r "$adapter_node" || ! -w "$adapter_node" ]]; then
    echo "Note: $adapter_node is not readable and writable for you; install" \
      "packaging/70-quorlink.rules into /etc/udev/rules.d and plug the adapter in again."
  fi
  exec "$cli" "$image"
fi

echo "No adapter (1130:0202) attached: programming $image on the virtual adapter"
echo "($build/virtual-adapter/libquorlink.so, 1 ms per USB report)."
export VARNEL_VIRTUAL_ADAPTER="delay-us=1000"
exec "$cli" --link "$PWD/$build/virtual-adapter/libquorlink.so" "$image"
