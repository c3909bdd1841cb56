#!/usr/bin/env bash
# Prints the folder that holds Debian's 32-bit wine (wine32:i386, libwine:i386) and the i386
# libraries it loads (C++ unwinding, udev for the hidraw bus, X11 and fonts for a window),
# unpacked as a tree to lay over the host's root, fetching them on first use. Nothing is
# installed on the host and dpkg's architectures stay as they are: the i386 package lists live in
# apt state of their own under the cache, used for these downloads only. The host's libc6-i386
# is the 32-bit C library. Each wine version is cached in its own folder, so reruns never fetch.
set -euo pipefail

cache=${1:?usage: fetch_wine_i386.sh CACHE_DIR}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

libraries=(
  libunwind8 liblzma5 libgcc-s1 libudev1
  libx11-6 libxcb1 libxau6 libxdmcp6 libbsd0 libmd0 libxext6 libxrender1 libxrandr2 libxi6
  libxfixes3 libxcursor1 libxinerama1 libxcomposite1 libxxf86vm1
  libfreetype6 libpng16-16 zlib1g libbrotli1 libfontconfig1 libexpat1
)

# The host's wine: the 32-bit one must be the very same version.
version=$(dpkg-query -W -f='${Version}' wine64 2>/dev/null || true)
[[ -n $version ]] || { echo "fetch_wine_i386: wine64 is not installed" >&2; exit 1; }
target=$cache/wine-$version
if [[ -f $target/complete ]]; then
  echo "$target/root"
  exit 0
fi

apt_state=$cache/apt
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
apt_options=(-q -o APT::Architectures::=amd64 -o APT::Architectures::=i386
  -o "Dir::State::Lists=$apt_state/lists" -o "Dir::Cache=$apt_state/cache")
[[ $(id -u) -eq 0 ]] && apt_options+=(-o APT::Sandbox::User=root)

work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "fetch_wine_i386: downloading wine32 $version and its i386 libraries" >&2
apt-get "${apt_options[@]}" update >&2
(cd "$work" && apt-get "${apt_options[@]}" download "wine32:i386=$version" \
  "libwine:i386=$version" "${libraries[@]/%/:i386}" >/dev/null)
for package in wine32 libwine "${libraries[@]}"; do
  compgen -G "$work/${package}_*_i386.deb" >/dev/null ||
    { echo "fetch_wine_i386: $package:i386 was not downloaded" >&2; exit 1; }
done

mkdir "$work/root"
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
# The host's /lib, /bin and /sbin are links into /usr: in a tree laid over it, a real folder of
# that name would hide the host's whole folder.
for folder in bin sbin lib; do
  if [[ -d $work/root/$folder && ! -L $work/root/$folder ]]; then
    mkdir -p "$work/root/usr/$folder"
    cp -a "$work/root/$folder/." "$work/root/usr/$folder/"
    rm -rf "${work:?}/root/$folder"
  fi
done

# What libwine's post-installation script does on a real install: the mingw zlib, marked as a
# builtin DLL of wine's, else user32 and every DLL that needs it fail to load.
zlib=$(compgen -G '/usr/i686-w64-mingw32/lib/zlib*.dll' | head -n 1)
[[ -n $zlib ]] || { echo "fetch_wine_i386: the mingw zlib (libz-mingw-w64) is missing" >&2; exit 1; }
builtin=$work/root/usr/lib/i386-linux-gnu/wine/i386-windows/$(basename "$zlib")
{
  head -c 64 "$zlib"
  printf 'Wine builtin DLL'
  head -c 16 /dev/zero
  tail -c +97 "$zlib"
} >"$builtin"

rm -rf "$target"
mkdir -p "$target"
mv "$work/root" "$target/root"
(cd "$work" && ls -- *.deb) >"$target/complete"
rm -rf "$apt_state/cache/archives"
echo "$target/root"
