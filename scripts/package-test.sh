#!/usr/bin/env bash
# Builds every package from the finished builds and checks it as a user would get it:
#   - the .deb from build/ (needs the kernel system test's programs: -DVARNEL_SYSTEM_TEST=ON):
#     contents, lintian, unpacked programs with planted libraries around them, and the kernel
#     system test run with the unpacked programs and library;
#   - the zip and the installer from build-win64/ and build-win32/: contents, the files' version
#     resources and icons, and the x86_64 installer under wine64;
#   - the MIT licence (LICENSE) in each: the .deb's machine-readable copyright file, the zips'
#     LICENSE.txt and the installers' licence page.
# Packages land in build/packages/. Exits non-zero when any of that fails. The summary counts the
# results of the checks that report them one by one (see result-counts.sh) and hands them to
# scripts/test.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/result-counts.sh
source scripts/test-steps.sh

out=$root/build/packages
work=$out/checks
rm -rf "$out"
mkdir -p "$work"

started=$SECONDS

same_list() {  # same_list WHAT EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then
    echo "$1 differs (- expected, + found):"
    diff <(echo "$2") <(echo "$3")
    return 1
  fi
  echo "$1: $(wc -l <<<"$3") entries as expected"
}

deb=
build_deb() { deb=$(bash packaging/deb/make-deb.sh build "$out") && ls -l "$deb"; }

deb_contents() {
  local private_libdir expected actual
  private_libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/CMakeCache.txt)/varnel
  expected=$(printf '%s\n' usr/bin/varnel usr/bin/varnel-cli "usr/$private_libdir/libquorlink.so" \
    usr/lib/udev/rules.d/70-quorlink.rules usr/lib/tmpfiles.d/varnel.conf \
    usr/share/applications/varnel.desktop \
    usr/share/doc/varnel/changelog.gz usr/share/doc/varnel/copyright \
    usr/share/doc/varnel/README.md usr/share/doc/varnel/docs/linux-access.md \
    usr/share/icons/hicolor/scalable/apps/varnel.svg usr/share/man/man1/varnel-cli.1.gz \
    usr/share/man/man1/varnel.1.gz | sort)
  actual=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)
  same_list "files of $(basename "$deb")" "$expected" "$actual" || return 1
  dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends
}

deb_lintian() {
  local flags=(--fail-on error,warning)
  ((EUID == 0)) && flags+=(--allow-root)
  lintian "${flags[@]}" "$deb" && echo "lintian: no errors, no warnings"
}

unpacked=$work/unpacked
deb_unpacked_programs() {
  rm -rf "$unpacked" && dpkg-deb -x "$deb" "$unpacked" &&
    bash scripts/check-run-paths.sh "$unpacked" &&
    run_counted add_pass_fail_lines bash tests/install/planted_library_check.sh \
      "$unpacked/usr/bin/varnel-cli" \
      build/tests/install/libplanted_library.so "$work/planted" \
      "$(find "$unpacked" -name libquorlink.so)"
}

deb_system_test() {
  local guest=$work/guest
  mkdir -p "$guest"
  # The kernel that the build's own system test fetched, if it did.
  [[ -d build/tests/system/guest/kernel-cache ]] &&
    ln -sfn "$root/build/tests/system/guest/kernel-cache" "$guest/kernel-cache"
  run_counted add_pass_fail_lines bash tests/system/run_system_test.sh --work "$guest" \
    --guest-script tests/system/guest_init.sh --tree "$unpacked" \
    --file build/bin/varnel-uhid-adapter --file build/bin/varnel-fd-probe \
    --file build/bin/varnel-hidraw-bench
}

# The permission notice of LICENSE, the text that every package must carry word for word.
licence_notice() { sed -n '/^Permission is hereby granted/,$p' LICENSE; }

deb_copyright() {
  local copyright notice
  copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/varnel/copyright) || return 1
  head -n 1 <<<"$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    { echo "the copyright file is not in the machine-readable format"; return 1; }
  grep -qx 'Copyright: 2026 The varnel developers' <<<"$copyright" &&
    grep -qx 'License: Expat' <<<"$copyright" ||
    { echo "the copyright file names no Expat (MIT) licence of the varnel developers"; return 1; }
  # The licence paragraph's text: one space in front of each line, "." for an empty one.
  notice=$(sed -n '/^License: Expat$/,$p' <<<"$copyright" | tail -n +2 | sed -n '/^ /p' |
    sed 's/^ \.$//; s/^ //' | sed -n '/^Permission is hereby granted/,$p')
  [[ $notice == "$(licence_notice)" ]] ||
    { echo "the copyright file's licence text differs from LICENSE"; return 1; }
  echo "copyright: machine-readable, Expat (MIT), the text of LICENSE"
}

windows_licence_of() {  # windows_licence_of BUILD_DIR: the zip's LICENSE.txt, the licence page
  local zip_file=${windows_zip[$1]} folder log
  folder=$(basename "$zip_file" .zip)
  [[ $(unzip -p "$zip_file" "$folder/LICENSE.txt" | tr -d '\r') == "$(cat LICENSE)" ]] ||
    { echo "$folder/LICENSE.txt is not LICENSE"; return 1; }
  log=$out/$folder-work/makensis.log
  grep -q '^LicenseData: .*LICENSE\.txt"$' "$log" &&
    [[ $(grep -m 1 '^Page: ' "$log") == "Page: license" ]] ||
    { echo "the installer does not open with a licence page showing LICENSE.txt"; return 1; }
  echo "$folder: LICENSE.txt in the zip, licence page first in the installer"
}

# Each Windows build's packages: the zip and the installer that make-packages.sh made of it.
declare -A windows_zip windows_installer
windows_packages_of() {  # windows_packages_of BUILD_DIR
  local listed made
  listed=$(bash packaging/windows/make-packages.sh "$1" "$out") || return 1
  mapfile -t made <<<"$listed"
  ((${#made[@]} == 2)) ||
    { echo "make-packages.sh named ${#made[@]} files, not a zip and an installer"; return 1; }
  windows_zip[$1]=${made[0]}
  windows_installer[$1]=${made[1]}
  ls -l "${made[@]}"
}

windows_zip_contents() {  # windows_zip_contents BUILD_DIR
  local zip_file=${windows_zip[$1]} folder expected actual
  folder=$(basename "$zip_file" .zip)
  expected=$(sed -n "s|^file |$folder/|p" "$1/packaging/package.txt" | sort)
  actual=$(unzip -Z1 "$zip_file" | grep -v '/$' | sort)
  same_list "files of $(basename "$zip_file")" "$expected" "$actual"
}

# Explorer's Details tab and icon of each file as the zip delivers it (stripped): a version
# resource with the project's version in all three, an icon in the programs.
windows_resources_of() {  # windows_resources_of BUILD_DIR
  local zip_file=${windows_zip[$1]} folder version unpacked_zip programs=()
  folder=$(basename "$zip_file" .zip)
  version=$(sed -n 's/^version //p' "$1/packaging/package.txt")
  unpacked_zip=$work/$folder-files
  rm -rf "$unpacked_zip" && unzip -q "$zip_file" -d "$unpacked_zip" || return 1
  mapfile -t programs < <(sed -n "s|^file \(.*\.exe\)$|$unpacked_zip/$folder/\1|p" \
    "$1/packaging/package.txt")
  python3 packaging/windows/pe_resources.py "$version" "$unpacked_zip/$folder/Quorlink.dll" &&
    python3 packaging/windows/pe_resources.py "$version" --icon "${programs[@]}"
}

installer_under_wine() {
  local setup=${windows_installer[build-win64]}
  run_counted add_pass_fail_lines bash packaging/windows/installer_test.sh "$setup" \
    build-win64/packaging/package.txt "$work/installer-x86_64"
}

i686_installer_format() {
  local setup=${windows_installer[build-win32]}
  # Runs on no machine here: check that it is a 32-bit Windows program with the installer inside.
  local kind
  kind=$(file "$setup") && echo "$kind"
  grep -q 'PE32 executable.*Intel 80386.*Nullsoft Installer' <<<"$kind"
}

deb_build=".deb build"
win64_packages="Windows x86_64 zip and installer"
win32_packages="Windows i686 zip and installer"
step "$deb_build" build_deb
step_after "$deb_build" -- ".deb contents (dpkg-deb -c) and fields" deb_contents
step_after "$deb_build" -- ".deb lintian" deb_lintian
step_after "$deb_build" -- ".deb copyright: the MIT licence, machine-readable" deb_copyright
step_after "$deb_build" -- ".deb unpacked: run paths, planted libraries" deb_unpacked_programs
step_after "$deb_build" -- ".deb unpacked: kernel system test with the package's programs" \
  deb_system_test
step "$win64_packages" windows_packages_of build-win64
step "$win32_packages" windows_packages_of build-win32
step_after "$win64_packages" -- "Windows x86_64 zip contents" windows_zip_contents build-win64
step_after "$win32_packages" -- "Windows i686 zip contents" windows_zip_contents build-win32
step_after "$win64_packages" -- \
  "Windows build-win64: LICENSE.txt in the zip, licence page in the installer" \
  windows_licence_of build-win64
step_after "$win32_packages" -- \
  "Windows build-win32: LICENSE.txt in the zip, licence page in the installer" \
  windows_licence_of build-win32
step_after "$win64_packages" -- "Windows x86_64 files: version resource and icon" \
  windows_resources_of build-win64
step_after "$win32_packages" -- "Windows i686 files: version resource and icon" \
  windows_resources_of build-win32
step_after "$win64_packages" -- "Windows x86_64 installer under wine64" installer_under_wine
step_after "$win32_packages" -- "Windows i686 installer is a 32-bit NSIS installer" \
  i686_installer_format

echo "== package summary ($((SECONDS - started)) s)"
printf '  %s\n' "${results[@]}"
echo "  packages:"
(cd "$out" && ls -l *.deb *.zip *.exe 2>/dev/null | awk '{ printf "    %-48s %9d bytes\n", $9, $5 }')
echo "  test results: $(results_line)"
save_results
if ((${#failures[@]})); then
  echo "Package checks FAILED: ${failures[*]}"
  exit 1
fi
echo "Package checks passed."
