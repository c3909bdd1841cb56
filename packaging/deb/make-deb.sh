#!/usr/bin/env bash
# Builds the Debian package from a build tree: installs it into a staging tree (prefix /usr,
# stripped), adds the Debian files, computes the dependencies from the binaries with
# dpkg-shlibdeps and packs the tree with dpkg-deb. Prints the package's path.
#
# usage: make-deb.sh BUILD_DIR OUT_DIR
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "$1")
mkdir -p "$2"
out=$(realpath "$2")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[[ -n $version ]] || { echo "make-deb: no project version in $build/CMakeCache.txt" >&2; exit 1; }

# dpkg-shlibdeps expects the layout of a source package: debian/control, debian/<package>.
work=$out/deb-work
stage=$work/debian/varnel
rm -rf "$work"
mkdir -p "$stage"
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log"

doc=$stage/usr/share/doc/varnel
install -d "$doc"
install -m 644 "$here/copyright" "$doc/copyright"
gzip -9n <"$here/changelog" >"$doc/changelog.gz"
# --help, the man pages and the lines about access rights send the reader to the README and to
# docs/linux-access.md: both are here, uncompressed, under the names those texts use.
source_dir=$(cd "$here/../.." && pwd)
install -m 644 "$source_dir/README.md" "$doc/README.md"
install -D -m 644 "$source_dir/docs/linux-access.md" "$doc/docs/linux-access.md"
gzip -9n "$stage"/usr/share/man/man1/*.1
# Debian's layout: no group or other write bits, whatever the build machine's umask was.
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod go-w {} +

install -d "$stage/DEBIAN"
printf 'Source: varnel\n\nPackage: varnel\nArchitecture: any\n' >"$work/debian/control"
binaries=()
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] || continue
  # As Debian strips its packages' binaries: no debug information, no compiler notes.
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
  binaries+=("-e$file")
done < <(find "$stage" -type f -print0)
depends=$(cd "$work" && dpkg-shlibdeps -O "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p')
[[ -n $depends ]] || { echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
install -m 755 "$here/postinst" "$here/postrm" "$stage/DEBIAN/"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@DEPENDS@/$depends/" \
  -e "s/@INSTALLED_SIZE@/$(du -sk --exclude=DEBIAN "$stage" | cut -f1)/" \
  "$here/control.in" >"$stage/DEBIAN/control"

package=$out/varnel_${version}_${arch}.deb
dpkg-deb --root-owner-group --build "$stage" "$package" >/dev/null
echo "$package"
