#!/usr/bin/env bash
# Fails when a program or shared library under the given folders carries a run path entry that
# is empty (the loader reads it as the current directory, where anyone can plant a library) or
# that is not relative to $ORIGIN (a build machine's folder, or a system folder that overrides
# the loader's own order).
#
# usage: check-run-paths.sh [--except FOLDER]... FOLDER...
# --except leaves out a folder that holds copies of the machine's own libraries.
set -euo pipefail

except=()
folders=()
while (($#)); do
  case $1 in
    --except) except+=(-path "$2" -prune -o); shift 2 ;;
    *) folders+=("$1"); shift ;;
  esac
done
((${#folders[@]})) || { echo "usage: $0 [--except FOLDER]... FOLDER..." >&2; exit 2; }

checked=0
bad=0
while IFS= read -r -d '' file; do
  [[ $(head -c 4 "$file" | od -An -c | tr -d ' ') == 177ELF ]] || continue
  checked=$((checked + 1))
  while IFS= read -r run_path; do
    IFS=: read -r -a entries <<<"$run_path"
    # A trailing separator leaves no element behind in bash's split: count it explicitly.
    [[ $run_path == *: || -z $run_path ]] && entries+=("")
    for entry in "${entries[@]}"; do
      if [[ -z $entry ]]; then
        echo "$file: empty run path entry in [$run_path] (the current directory)"
        bad=$((bad + 1))
      elif [[ $entry != '$ORIGIN' && $entry != '$ORIGIN/'* ]]; then
        echo "$file: run path entry $entry in [$run_path] is not relative to \$ORIGIN"
        bad=$((bad + 1))
      fi
    done
  done < <(readelf -d "$file" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done < <(find "${folders[@]}" "${except[@]}" -type f \( -perm -u+x -o -name '*.so*' \) -print0)

echo "run paths: $checked ELF files checked, $bad bad entries"
((checked > 0 && bad == 0))
