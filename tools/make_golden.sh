#!/usr/bin/env bash
# Writes the expected outputs of tests/golden/cases.txt with a built wordenergy:
#   tools/make_golden.sh [build/bin/wordenergy]
# Run it only when a change of results is intended, and say why in the commit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
prog="${1:-$root/build/bin/wordenergy}"
golden="$root/tests/golden"
while read -r name args; do
  case "$name" in ''|'#'*) continue ;; esac
  args="${args//@EX@/$root/examples}"
  args="${args//@GOLDEN@/$golden}"
  # shellcheck disable=SC2086
  # The outputs name the files they read: written back with the placeholders.
  "$prog" $args | sed -e "s|$root/examples|@EX@|g" -e "s|$golden|@GOLDEN@|g" > "$golden/$name.out"
done < "$golden/cases.txt"
