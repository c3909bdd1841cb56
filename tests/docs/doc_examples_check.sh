#!/usr/bin/env bash
# Runs every example command of the README, sim/README.md and the man pages, as a reader would
# copy it, changed only so that it runs on the virtual adapter: `varnel-cli` loads the virtual
# link library, build/ is this build tree, adapter IDs of the examples become the virtual
# adapters' IDs (1-1.2 is virtual-1, 1-1.3 virtual-2, ...), files the examples name are made in a
# folder of their own. Each must end as the text around it says: the exit status below, or, for
# the window, a window that stays open. An example found in the documents but not listed below,
# or listed below but gone from the documents, fails too, so that the list keeps step.
#
# usage: doc_examples_check.sh SOURCE_DIR BUILD_DIR VARNEL_CLI VIRTUAL_LIBRARY [VARNEL]
# (the build tree's paths must hold no spaces)
set -uo pipefail

source_dir=$1 build=$2 cli=$3 virtual=$4 gui=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# fw.hex of the examples: 64 KiB counting 00 to FF over and over, as Intel HEX. Its SHA-256 is
# the one the man page's example expects.
awk 'BEGIN {
  for (address = 0; address < 65536; address += 16) {
    line = sprintf(":10%04X00", address)
    sum = 16 + int(address / 256) + address % 256
    for (i = 0; i < 16; i++) {
      line = line sprintf("%02X", (address + i) % 256)
      sum += (address + i) % 256
    }
    printf "%s%02X\n", line, (256 - sum % 256) % 256
  }
  print ":00000001FF"
}' >"$work/fw.hex"

# The README's example serial store.
sed -n '/^    # Product line 7, bench 2/,/^    step = /s/^    //p' "$source_dir/README.md" \
  >"$work/line-7-bench-2.serial"

# --- the examples in the documents ----------------------------------------------------------

# Indented code lines that start a command of ours; a line ending in \ goes on on the next.
code_block_commands() {  # code_block_commands FILE
  awk '
    function flush() { if (joined != "") print joined; joined = "" }
    /^    / {
      line = $0
      sub(/^ +/, "", line)
      sub(/^\$ /, "", line)
      if (joined == "" && line !~ /^(varnel|build\/bin\/varnel|VARNEL_VIRTUAL_ADAPTER=|LD_LIBRARY_PATH=)/) next
      continued = sub(/ *\\$/, " ", line)
      joined = joined line
      if (!continued) flush()
      next
    }
    { flush() }
    END { flush() }
  ' "$1"
}

# `varnel-cli ...` in running text.
inline_commands() {  # inline_commands FILE
  grep -oE '`varnel(-cli)? [^`]*`' "$1" | tr -d '`'
}

# The man page's EXAMPLE section, unescaped from roff.
man_page_commands() {  # man_page_commands FILE
  sed -n '/^\.SH EXAMPLE/,/^\.SH [^E]/p' "$1" | sed -e 's/\\-/-/g' -e 's/\\e/\\/g' |
    awk '
      function flush() { if (joined != "") print joined; joined = "" }
      /^\./ { flush(); next }
      {
        line = $0
        sub(/^ +/, "", line)
        if (joined == "" && line !~ /^varnel/) next
        continued = sub(/ *\\$/, " ", line)
        joined = joined line
        if (!continued) flush()
      }
      END { flush() }
    '
}

documented=$(
  {
    code_block_commands "$source_dir/README.md"
    inline_commands "$source_dir/README.md"
    code_block_commands "$source_dir/sim/README.md"
    man_page_commands "$source_dir/packaging/man/varnel-cli.1"
    man_page_commands "$source_dir/packaging/man/varnel.1"
  } | tr -s ' ' | sed 's/ $//' | sort -u
)

# --- what each example is to do -------------------------------------------------------------

# example TEXT EXPECTED [SETUP [INPUT]]: TEXT as the documents write it; EXPECTED an exit status,
# "window" (the window opens and stays open), or "text" (a name or a synopsis in running text,
# not a command); SETUP the virtual adapter's settings when the example gives none; INPUT what is
# typed (a series: Enter for each further chip, then the end of input).
listed=()
declare -A expected setup input
example() {
  listed+=("$1")
  expected[$1]=$2
  setup[$1]=${3:-}
  input[$1]=${4:-}
}

example 'varnel --adapter 1-1.2 --log /srv/bench/line-3.log --expect-sha256 4f6954ef8327e02bffae8b5bb46a8f8885204df5cc90f6ddc5c68939b8a6cb14' window
example 'varnel.exe --adapter=14.0-2.1 --log=\\fileserver\bench\line-3.log' window
example 'varnel.exe --image=C:\release\fw.bin --gang --expect-adapters 3 --log=\\fileserver\bench\line-3.log --serial=\\fileserver\bench\line-3.serial' window adapters=3
example 'build/bin/varnel-cli --link build/virtual-adapter/libquorlink.so build/sample/sample.bin' 0
example 'LD_LIBRARY_PATH=build/virtual-adapter build/bin/varnel' window
example 'varnel-cli --list-adapters' 0 adapters=2
example 'VARNEL_VIRTUAL_ADAPTER="flip=100:0x04,faulty-chip=2" build/bin/varnel-cli --link build/virtual-adapter/libquorlink.so --expect-adapters 1 --series --log bench.log build/sample/sample.bin' 1 '' $'\n\n'
example 'varnel-cli --adapter 1-1.3 fw.hex' 0 adapters=3
example 'varnel-cli --gang --expect-adapters 1-1.2,1-1.3,1-1.4 fw.hex' 0 adapters=3
example 'varnel-cli --help' 0
example 'varnel-cli --serial line-7-bench-2.serial --log bench.log fw.hex' 0
example 'varnel-cli --serial-status line-7-bench-2.serial' 0
example 'varnel-cli --log' text
example 'varnel-cli [OPTIONS] IMAGE' text
example 'varnel-cli 1.0.0' text
example 'varnel 1.0.0' text
example 'VARNEL_VIRTUAL_ADAPTER="report-length=64,delay-us=1000,flip=100" build/bin/varnel-cli --link build/virtual-adapter/libquorlink.so build/sample/sample.bin' 1
example 'VARNEL_VIRTUAL_ADAPTER="adapters=4,delay-us,flip@2=100,memory-dump@3=/tmp/chip3.bin" build/bin/varnel-cli --link build/virtual-adapter/libquorlink.so --gang build/sample/sample.bin' 1
example 'varnel-cli --format ihex --expect-sha256 7daca2095d0438260fa849183dfc67faa459fdf4936e1bc91eec6b281b27e4c2 --expect-adapters 1-1.2 --series --log bench.log fw.hex' 0 '' $'\n'

# --- the adaptation to the virtual adapter ------------------------------------------------

# The example as run here: only the program's and files' places, the link library and the
# adapters' IDs change.
adapted() {  # adapted TEXT
  sed -E \
    -e "s#(^|[ =])build/#\\1$build/#g" \
    -e "s#^varnel-cli #$cli --link $virtual #" \
    -e "s#^varnel(\\.exe)? #LD_LIBRARY_PATH=$build/virtual-adapter $gui #" \
    -e 's#1-1\.2#virtual-1#g' -e 's#1-1\.3#virtual-2#g' -e 's#1-1\.4#virtual-3#g' \
    -e 's#14\.0-2\.1#virtual-1#g' \
    -e 's#/srv/bench/line-3\.(log|serial)|\\\\fileserver\\bench\\line-3\.(log|serial)#line-3.\1\2#g' \
    -e 's#C:\\release\\fw\.bin#fw.hex#g' \
    -e 's#/tmp/chip3\.bin#chip3.bin#g' <<<"$1"
}

run_example() {  # run_example TEXT: sets status and output
  local command
  command=$(adapted "$1")
  local environment=()
  [[ -n ${setup[$1]} ]] && environment=("VARNEL_VIRTUAL_ADAPTER=${setup[$1]}")
  if [[ ${expected[$1]} == window ]]; then
    output=$(cd "$work" && printf '%s' "${input[$1]}" |
      env "${environment[@]}" QT_QPA_PLATFORM=offscreen timeout 5 bash -c "$command" 2>&1)
  else
    output=$(cd "$work" && printf '%s' "${input[$1]}" |
      env "${environment[@]}" timeout 120 bash -c "$command" 2>&1)
  fi
  status=$?
}

declare -A in_documents
while IFS= read -r text; do
  [[ -n $text ]] && in_documents[$text]=1
done <<<"$documented"

for text in "${!in_documents[@]}"; do
  if [[ -z ${expected[$text]+set} ]]; then
    echo "FAIL: an example with no expected outcome here: $text"
    failed=1
  fi
done

for text in "${listed[@]}"; do
  if [[ -z ${in_documents[$text]+set} ]]; then
    echo "FAIL: no longer in the documents: $text"
    failed=1
    continue
  fi
  want=${expected[$text]}
  [[ $want == text ]] && continue
  if [[ $want == window && -z $gui ]]; then
    echo "SKIP (no window program in this build): $text"
    continue
  fi
  run_example "$text"
  if [[ $want == window ]]; then
    # Still open when its time was up: the command line was taken and the window shown.
    if ((status == 124)); then
      echo "PASS (window open): $text"
    else
      echo "FAIL: $text: the window did not stay open (exit status $status): $output"
      failed=1
    fi
  elif ((status == want)); then
    echo "PASS (exit $status): $text"
  else
    echo "FAIL: $text: exit status $status, the text says $want: $output"
    failed=1
  fi
done

((failed == 0)) && echo "PASS: every example of the documents ends as its text says"
exit $failed
