#!/usr/bin/env bash
# The man page keeps step with the program: every option and every exit status that
# `PROGRAM --help` lists (varnel-cli, varnel) must appear in its man page.
#
# usage: man_page_check.sh PROGRAM MAN_PAGE
set -euo pipefail

program=$1 man_page=$2
help=$("$program" --help)
# roff writes a minus as \-.
page=$(sed 's/\\-/-/g' "$man_page")

missing=0
for option in $(grep -oE '(^|[ ,])--?[a-zA-Z][a-zA-Z0-9-]*' <<<"$help" | tr -d ' ,' | sort -u); do
  if ! grep -qE "(^|[^a-zA-Z0-9-])$option([^a-zA-Z0-9-]|$)" <<<"$page"; then
    echo "option $option of --help is missing from $man_page"
    missing=1
  fi
done

# A status is a number at the start of a line or after a colon or comma, followed by its text.
exit_statuses=$(sed -n '/^Exit status:/,$p' <<<"$help" |
  grep -oE '(^|[:,])[[:space:]]*[0-9]+[[:space:]]+[a-zA-Z(]' | grep -oE '[0-9]+' | sort -un)
[[ -n $exit_statuses ]] || { echo "no exit statuses found in --help"; exit 1; }
exit_section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$man_page")
for status in $exit_statuses; do
  if ! grep -qx "\.B $status" <<<"$exit_section"; then
    echo "exit status $status of --help is missing from the EXIT STATUS section of $man_page"
    missing=1
  fi
done

((missing == 0)) && echo "PASS: $man_page lists every option and exit status of --help"
