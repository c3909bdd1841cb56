#!/usr/bin/env bash
# Prints the folder that holds a Debian kernel (vmlinuz) and the modules the guests need: the HID
# ones (hid.ko, hid-generic.ko, uhid.ko) and, for the Windows guest that runs the host's own
# programs, virtio, 9p and overlayfs (the host's root shared into the guest), fetching and unpacking them on first use. The package is the
# one that linux-image-amd64 currently depends on; each version is cached in its own folder, so
# reruns never fetch again. Nothing is installed on the host: the package is only unpacked.
set -euo pipefail

cache=${1:?usage: fetch_kernel.sh CACHE_DIR}
mkdir -p "$cache"

modules=(hid hid-generic uhid virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci
  netfs fscache 9pnet 9pnet_virtio 9p overlay)
module_folders=(drivers/hid drivers/virtio fs/netfs fs/fscache net/9p fs/9p fs/overlayfs)

kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}

complete() {
  local dir=$1 module
  [[ -f $dir/vmlinuz ]] || return 1
  for module in "${modules[@]}"; do [[ -f $dir/$module.ko ]] || return 1; done
}

package=$(kernel_package)
if [[ -z $package ]]; then
  apt-get update -qq >&2 || true
  package=$(kernel_package)
fi
if [[ -z $package ]]; then
  # No package index at hand: any kernel fetched before will do.
  for dir in "$cache"/linux-image-*; do
    if complete "$dir"; then echo "$dir"; exit 0; fi
  done
  echo "fetch_kernel: cannot resolve linux-image-amd64 and no kernel is cached" >&2
  exit 1
fi

target=$cache/$package
if complete "$target"; then
  echo "$target"
  exit 0
fi

work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "fetch_kernel: downloading $package" >&2
download() { (cd "$work" && apt-get download -q -o APT::Sandbox::User=root "$package" >&2); }
if ! download; then
  # A package index older than the archive names a package that is gone: refresh it once.
  apt-get update -qq >&2
  package=$(kernel_package)
  target=$cache/$package
  download
fi
mkdir "$work/tree" "$work/out"
patterns=()
for folder in "${module_folders[@]}"; do patterns+=("*/modules/*/kernel/$folder/*"); done
dpkg-deb --fsys-tarfile "$work"/*.deb |
  tar -x -C "$work/tree" --wildcards './boot/vmlinuz-*' \
    "${patterns[@]}"
cp "$work"/tree/boot/vmlinuz-* "$work/out/vmlinuz"
for module in "${modules[@]}"; do
  found=$(find "$work/tree" -name "$module.ko*" | head -n 1)
  [[ -n $found ]] || { echo "fetch_kernel: $module.ko missing from $package" >&2; exit 1; }
  case $found in
    *.ko) cp "$found" "$work/out/$module.ko" ;;
    *.ko.xz) xz -dc "$found" >"$work/out/$module.ko" ;;
    *.ko.zst) zstd -qdc "$found" >"$work/out/$module.ko" ;;
    *.ko.gz) gzip -dc "$found" >"$work/out/$module.ko" ;;
    *) echo "fetch_kernel: unknown module format $found" >&2; exit 1 ;;
  esac
done
rm -rf "$target"
mv "$work/out" "$target"
echo "$target"
