#!/usr/bin/env bash
# The Windows programs on a real HID stack: boots the Debian kernel of the kernel system test
# under qemu (full CPU emulation, so 32-bit code runs too), shares the host's root into it
# read-only with Debian's 32-bit wine laid over it, and runs varnel-cli.exe and varnel.exe with
# the real Quorlink.dll under wine against the uhid virtual adapter, for each architecture given.
# Passes or fails on the result lines that the guest prints; the results folder keeps the
# guest's logs and the window's screenshot.
#
# usage: run_windows_system_test.sh --work DIR --uhid-adapter PROGRAM --wine-i386 ROOT
#          --programs ARCH=FOLDER... [--window ARCH] [--only PATTERN]
# ARCH is x86_64 or i686; FOLDER holds that build's varnel-cli.exe, varnel.exe and Quorlink.dll.
# --window names the architecture whose varnel.exe runs a job under a virtual X server (none
# when not given). --only runs the cases whose name matches the extended regular expression.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=
uhid_adapter=
wine_i386=
programs=()
window_arch=
only=
boot_timeout=${VARNEL_SYSTEM_TEST_BOOT_TIMEOUT:-1800}

while (($#)); do
  case $1 in
    --work) work=$2; shift 2 ;;
    --uhid-adapter) uhid_adapter=$2; shift 2 ;;
    --wine-i386) wine_i386=$2; shift 2 ;;
    --programs) programs+=("$2"); shift 2 ;;
    --window) window_arch=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "run_windows_system_test: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [[ -z $work || -z $uhid_adapter || -z $wine_i386 || ${#programs[@]} -eq 0 ]]; then
  sed -n '9,13p' "$0" >&2
  exit 2
fi
[[ -d $wine_i386/usr/lib/i386-linux-gnu/wine ]] ||
  { echo "run_windows_system_test: no 32-bit wine in $wine_i386 (scripts/deps.sh test fetches it)" >&2; exit 1; }

mkdir -p "$work"
work=$(cd "$work" && pwd)
uhid_adapter=$(realpath "$uhid_adapter")
wine_i386=$(realpath "$wine_i386")
kernel=$("$here/fetch_kernel.sh" "$work/kernel-cache")

# The programs of each architecture, copied so that the guest sees them as they were built.
rm -rf "$work/programs" "$work/results"
mkdir -p "$work/programs" "$work/results"
arches=()
for entry in "${programs[@]}"; do
  arch=${entry%%=*}
  folder=${entry#*=}
  mkdir "$work/programs/$arch"
  for file in varnel-cli.exe varnel.exe Quorlink.dll; do
    cp "$folder/$file" "$work/programs/$arch/" ||
      { echo "run_windows_system_test: $folder/$file missing" >&2; exit 1; }
  done
  arches+=("$arch")
done

start=$(date +%s)
"$here/prepare_wine_prefix.sh" "$work/prefix" "$wine_i386"
echo "wine prefix prepared in $(($(date +%s) - start)) s ($(du -sh "$work/prefix" | cut -f1))"

cat >"$work/cases.conf" <<EOF
prefix_template=$work/prefix
programs=$work/programs
results=$work/results
uhid_adapter=$uhid_adapter
arches="${arches[*]}"
window_arch=$window_arch
only='$only'
EOF

root=$work/initramfs
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,mnt,modules}
cp /bin/busybox "$root/bin/busybox"
cp "$here/windows_guest_init.sh" "$root/init"
chmod 755 "$root/init"
cp "$kernel"/*.ko "$root/modules/"
cat >"$root/config" <<EOF
results=$work/results
cases=$here/windows_cases.sh
arguments_file=$work/cases.conf
EOF
initrd=$work/initramfs.cpio
(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet) >"$initrd"

console=$work/console.log
start=$(date +%s)
set +e
timeout --kill-after=10 "$boot_timeout" qemu-system-x86_64 -accel tcg -m 3072 -smp 1 \
  -nographic -no-reboot -kernel "$kernel/vmlinuz" -initrd "$initrd" \
  -append "console=ttyS0 panic=-1 quiet" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$wine_i386,mount_tag=wine32,security_model=none,readonly=on,multidevs=remap" \
  -virtfs "local,path=$work/results,mount_tag=results,security_model=none,multidevs=remap" \
  </dev/null >"$console" 2>&1
qemu_status=$?
set -e
echo "guest ran $(($(date +%s) - start)) s (qemu exit status $qemu_status)"

clean=$work/console.txt
tr -d '\r' <"$console" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g; s/\x1bc//g' >"$clean"
grep -aoE '(PASS|FAIL|INFO|TIME) .*' "$clean" || true
summary=$(grep -aoE '[0-9]+ passed, [0-9]+ failed' "$clean" | tail -n 1 || true)
echo "results and logs: $work/results"

if [[ -z $summary ]]; then
  echo "run_windows_system_test: the guest ended without a summary; last console lines:" >&2
  tail -n 40 "$clean" >&2
  exit 1
fi
echo "$summary"
[[ $summary =~ ^[1-9][0-9]*\ passed,\ 0\ failed$ ]]
