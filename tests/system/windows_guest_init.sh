#!/bin/busybox sh
# /init of the Windows system-test guest: loads the HID, virtio, 9p and overlay modules, mounts
# the host's root (read-only) with the 32-bit wine tree laid over it, gives that tree its own
# /proc, /sys, /dev, /tmp and /run, mounts the writable results share, and runs the cases
# script (/config names it) inside it with the host's own bash, wine and tools. Every line the
# cases print goes to the console; the host decides on them alone. Then it powers off.

/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
dmesg -n 1
. /config

abort() {
  echo "FAIL guest set-up: $*"
  echo "0 passed, 1 failed"
  sync
  poweroff -f
}

for module in hid hid-generic uhid virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev \
  virtio_pci netfs fscache 9pnet 9pnet_virtio 9p overlay; do
  insmod /modules/$module.ko || abort "insmod $module.ko failed"
done

share() {  # share TAG FOLDER OPTIONS
  mkdir -p "$2"
  mount -t 9p -o "trans=virtio,version=9p2000.L,msize=512000,$3" "$1" "$2" ||
    abort "cannot mount the 9p share $1"
}
share hostroot /mnt/host ro,cache=loose
share wine32 /mnt/wine32 ro,cache=loose
# overlayfs refuses a lower layer that lies inside another one: each comes as a share of its own.
mkdir -p /newroot
mount -t overlay overlay -o lowerdir=/mnt/wine32:/mnt/host /newroot ||
  abort "cannot lay the 32-bit wine tree over the host's root"

mount -t proc proc /newroot/proc
mount -t sysfs sysfs /newroot/sys
mount -t devtmpfs devtmpfs /newroot/dev
mkdir -p /newroot/dev/shm /newroot/dev/pts
mount -t tmpfs -o mode=1777 tmpfs /newroot/dev/shm
mount -t devpts devpts /newroot/dev/pts
mount -t tmpfs -o mode=1777,size=1200m tmpfs /newroot/tmp
mount -t tmpfs tmpfs /newroot/run
mount -t tmpfs -o mode=1777 tmpfs /newroot/var/tmp
# Xvfb compiles its keymap into this folder.
mount -t tmpfs tmpfs /newroot/var/lib/xkb
# A checkout that lies under one of the folders the guest gets afresh (a clone in /tmp) would be
# hidden by them: show it again at its own path, from the host's read-only share.
checkout=${cases%/tests/system/windows_cases.sh}
case "$checkout" in
/tmp/* | /run/* | /var/tmp/*)
  mkdir -p "/newroot$checkout"
  mount -o bind "/mnt/host$checkout" "/newroot$checkout" || abort "cannot show $checkout again"
  ;;
esac
# Results only: programs started from a share mounted this way can crash (i686 under wine).
share results "/newroot$results" rw,cache=mmap

chroot /newroot /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/tmp/home \
  LANG=C.UTF-8 /bin/bash "$cases" "$arguments_file"
echo "cases script ended with status $?"
sync
umount "/newroot$results"
poweroff -f
