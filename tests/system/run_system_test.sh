#!/usr/bin/env bash
# Boots a stock Debian kernel under qemu with an initramfs that carries busybox, the given
# programs and every shared library they need, lets the guest script run its checks against
# uhid virtual devices, and passes or fails on the result line that the guest prints.
#
# usage: run_system_test.sh --work DIR --guest-script FILE [--file PROGRAM_OR_LIBRARY]...
#                           [--tree ROOT]
# The files land side by side in /opt/varnel/bin of the guest, as they sit in the build's bin.
# --tree takes programs and libraries from an installed tree instead (an unpacked package or a
# DESTDIR install): ROOT is copied to the guest's root as it is, so that they find each other as
# installed, and /opt/varnel/bin links to each of them by its name.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=
guest_script=
files=()
tree=
boot_timeout=${VARNEL_SYSTEM_TEST_BOOT_TIMEOUT:-600}

while (($#)); do
  case $1 in
    --work) work=$2; shift 2 ;;
    --guest-script) guest_script=$2; shift 2 ;;
    --file) files+=("$2"); shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    *) echo "run_system_test: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n $work && -n $guest_script ]] || { echo "usage: $0 --work DIR --guest-script FILE [--file F]..." >&2; exit 2; }

mkdir -p "$work"
kernel=$("$here/fetch_kernel.sh" "$work/kernel-cache")

root=$work/initramfs
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,work,modules,opt/varnel/bin}

cp /bin/busybox "$root/bin/busybox"
cp "$guest_script" "$root/init"
chmod 755 "$root/init"
cp "$kernel"/*.ko "$root/modules/"

# Every library that the dynamic loader resolves for a file, at the path it resolved it to.
copy_libraries() {
  local path
  while read -r path; do
    [[ -e $root$path ]] && continue
    mkdir -p "$root$(dirname "$path")"
    cp -L "$path" "$root$path"
  done < <(ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }')
}

for file in "${files[@]}"; do
  cp -L "$file" "$root/opt/varnel/bin/"
  copy_libraries "$file"
done

if [[ -n $tree ]]; then
  tree=$(realpath "$tree")
  cp -a "$tree/." "$root/"
  while IFS= read -r -d '' path; do
    [[ $(head -c 4 "$path" | od -An -c | tr -d ' ') == 177ELF ]] || continue
    ln -sf "${path#"$tree"}" "$root/opt/varnel/bin/$(basename "$path")"
    copy_libraries "$path"
  done < <(find "$tree" -type f -print0)
fi

initrd=$work/initramfs.cpio
(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet) >"$initrd"
echo "initramfs: $(du -h "$initrd" | cut -f1), kernel: $(basename "$kernel")"

console=$work/console.log
start=$(date +%s)
set +e
timeout --kill-after=10 "$boot_timeout" qemu-system-x86_64 -accel tcg -m 512 -smp 1 \
  -nographic -no-reboot -kernel "$kernel/vmlinuz" -initrd "$initrd" \
  -append "console=ttyS0 panic=-1 quiet" </dev/null >"$console" 2>&1
qemu_status=$?
set -e
echo "guest ran $(($(date +%s) - start)) s (qemu exit status $qemu_status)"

# The console also carries firmware output and terminal escape codes: keep only the guest's
# result lines.
clean=$work/console.txt
tr -d '\r' <"$console" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1bc//g' >"$clean"
grep -aoE '(PASS|FAIL|INFO|BENCH) .*' "$clean" || true
summary=$(grep -aoE '[0-9]+ passed, [0-9]+ failed' "$clean" | tail -n 1 || true)

if [[ -z $summary ]]; then
  echo "run_system_test: the guest ended without a summary; last console lines:" >&2
  tail -n 40 "$clean" >&2
  exit 1
fi
echo "$summary"
[[ $summary =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]]
