#!/usr/bin/env bash
# Checks the field names of every source file that a build compiles against the naming rule of
# docs/architecture.md, with the rule's clang-tidy part (.clang-tidy).
#
#   scripts/check-names.sh [BUILD_FOLDER] [PATH_PATTERN]    (default: build, every source file)
#
# BUILD_FOLDER needs compile_commands.json (the presets write it). PATH_PATTERN, an extended regular
# expression, limits the check to the files, and the headers, whose path inside the tree matches.
# Exits non-zero when a name breaks the rule, and lists each such name once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
pattern=${2:-.}

[[ -f $build/compile_commands.json ]] ||
  { echo "$build/compile_commands.json is missing: configure $build first" >&2; exit 2; }
mapfile -t sources < <(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    print(entry["file"])' "$build/compile_commands.json" |
  sed -n "s|^$root/||p" | grep -E '^(adapter|bench|frontend|link|sim|tests)/' |
  grep -E -- "$pattern" | sort -u)
((${#sources[@]})) || { echo "no source file matches $pattern"; exit 0; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    --header-filter="^$root/(adapter|bench|frontend|link|sim|tests)/" >"$log" 2>&1 || true
# A header's names are told once, however many files include it.
mapfile -t broken < <(grep -E '(warning|error): .*\[readability-identifier-naming' "$log" |
  sed "s|^$root/||" | grep -E -- "^[^:]*($pattern)" | sort -u)
if ((${#broken[@]})); then
  printf '%s\n' "${broken[@]}"
  echo "${#broken[@]} names break the naming rule in ${#sources[@]} files checked"
  exit 1
fi
if grep -qE '(error|fatal error): ' "$log" && ! grep -q 'readability-identifier-naming' "$log"; then
  grep -E '(error|fatal error): ' "$log" | head -n 20
  echo "clang-tidy could not check every file"
  exit 1
fi
echo "names: ${#sources[@]} files checked, every field follows the rule"
