#!/usr/bin/env bash
# The man page keeps step with the program, both ways: every option and every exit status that
# `PROGRAM --help` lists (varnel-cli, varnel) must appear in its man page, and every option the
# man page's OPTIONS section describes must be one that --help lists.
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

# The tags of the OPTIONS section: the line after each .TP, up to the next section.
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man_page" | sed -n '/^\.TP/{n;p}' |
  sed 's/\\-/-/g' | grep -oE '(^|[ "])--?[a-zA-Z][a-zA-Z0-9-]*' | tr -d ' "' | sort -u)
[[ -n $page_options ]] || { echo "no options found in the OPTIONS section of $man_page"; exit 1; }
for option in $page_options; do
  if ! grep -qE "(^|[ ,])$option([ ,=]|$)" <<<"$help"; then
    echo "option $option of $man_page is missing from --help"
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

((missing == 0)) && echo "PASS: $man_page and --help list the same options and exit statuses"
