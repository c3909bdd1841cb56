#!/usr/bin/env bash
# Builds every package from the finished builds and checks it as a user would get it:
#   - the .deb from build/ (needs the kernel system test's programs: -DVARNEL_SYSTEM_TEST=ON):
#     contents, lintian, unpacked programs with planted libraries around them, and the kernel
#     system test run with the unpacked programs and library;
#   - the zip and the installer from build-win64/ and build-win32/: contents, and the x86_64
#     installer under wine64;
#   - the MIT licence (LICENSE) in each: the .deb's machine-readable copyright file, the zips'
#     LICENSE.txt and the installers' licence page.
# Packages land in build/packages/. Exits non-zero when any of that fails. The summary counts the
# results of the checks that report them one by one (see result-counts.sh) and hands them to
# scripts/test.sh.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/result-counts.sh

out=$root/build/packages
work=$out/checks
rm -rf "$out"
mkdir -p "$work"

started=$SECONDS
failures=()
results=()
step() {  # step NAME COMMAND...: runs one step, records its outcome and time
  local name=$1 status=0
  shift
  local begin=$SECONDS
  echo "== $name"
  step_began
  "$@" || status=$?
  step_ended "$status"
  if ((status == 0)); then
    results+=("ok      $name ($((SECONDS - begin)) s)")
  else
    results+=("FAILED  $name ($((SECONDS - begin)) s)")
    failures+=("$name")
  fi
}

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
  local zip_file=${windows_packages[$1]%%$'\n'*} folder log
  folder=$(basename "$zip_file" .zip)
  [[ $(unzip -p "$zip_file" "$folder/LICENSE.txt" | tr -d '\r') == "$(cat LICENSE)" ]] ||
    { echo "$folder/LICENSE.txt is not LICENSE"; return 1; }
  log=$out/$folder-work/makensis.log
  grep -q '^LicenseData: .*LICENSE\.txt"$' "$log" &&
    [[ $(grep -m 1 '^Page: ' "$log") == "Page: license" ]] ||
    { echo "the installer does not open with a licence page showing LICENSE.txt"; return 1; }
  echo "$folder: LICENSE.txt in the zip, licence page first in the installer"
}

declare -A windows_packages
windows_packages_of() {  # windows_packages_of BUILD_DIR
  local made expected actual
  made=$(bash packaging/windows/make-packages.sh "$1" "$out") || return 1
  windows_packages[$1]=$made
  ls -l $made
  local zip_file=${made%%$'\n'*} folder
  folder=$(basename "$zip_file" .zip)
  expected=$(sed -n "s|^file |$folder/|p" "$1/packaging/package.txt" | sort)
  actual=$(unzip -Z1 "$zip_file" | grep -v '/$' | sort)
  same_list "files of $(basename "$zip_file")" "$expected" "$actual"
}

installer_under_wine() {
  local setup=${windows_packages[build-win64]#*$'\n'}
  run_counted add_pass_fail_lines bash packaging/windows/installer_test.sh "$setup" \
    build-win64/packaging/package.txt "$work/installer-x86_64"
}

i686_installer_format() {
  local setup=${windows_packages[build-win32]#*$'\n'}
  # Runs on no machine here: check that it is a 32-bit Windows program with the installer inside.
  local kind
  kind=$(file "$setup") && echo "$kind"
  grep -q 'PE32 executable.*Intel 80386.*Nullsoft Installer' <<<"$kind"
}

step ".deb build" build_deb
if [[ -n $deb ]]; then
  step ".deb contents (dpkg-deb -c) and fields" deb_contents
  step ".deb lintian" deb_lintian
  step ".deb copyright: the MIT licence, machine-readable" deb_copyright
  step ".deb unpacked: run paths, planted libraries" deb_unpacked_programs
  step ".deb unpacked: kernel system test with the package's programs" deb_system_test
fi
step "Windows x86_64 zip and installer" windows_packages_of build-win64
step "Windows i686 zip and installer" windows_packages_of build-win32
for build in build-win64 build-win32; do
  [[ -n ${windows_packages[$build]:-} ]] &&
    step "Windows $build: LICENSE.txt in the zip, licence page in the installer" \
      windows_licence_of "$build"
done
[[ -n ${windows_packages[build-win64]:-} ]] &&
  step "Windows x86_64 installer under wine64" installer_under_wine
[[ -n ${windows_packages[build-win32]:-} ]] &&
  step "Windows i686 installer is a 32-bit NSIS installer" i686_installer_format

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
