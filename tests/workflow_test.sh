#!/usr/bin/env bash
# workflows/Snakefile on the local cores: a table and junction screens run as parts and
# merged are, byte for byte, the output of one run; a part that fails fails the workflow
# and leaves no merged output.
#   workflow_test.sh WORDENERGY SOURCE_DIR WORK_DIR
set -euo pipefail
prog=$1 src=$2 work=$3
if ! command -v snakemake >/dev/null 2>&1; then
  echo "snakemake not found: install it (README, Prerequisites)" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
words="$src/examples/words16.txt"

# The program the workflow is given; none: its default, wordenergy on PATH.
program=(wordenergy="$prog")

workflow() {  # out shards args
  snakemake -s "$src/workflows/Snakefile" --directory "$work" --cores 4 \
    --config "${program[@]}" out="$1" shards="$2" threads=2 args="$3" >"$work/$1.log" 2>&1
}

check() {  # name shards wordenergy-options...
  local name=$1 shards=$2
  shift 2
  "$prog" "$@" >"$work/$name.single"
  if ! workflow "$name.merged" "$shards" "$*"; then
    cat "$work/$name.merged.log"
    echo "FAIL: $name: the workflow failed" >&2
    exit 1
  fi
  if ! cmp "$work/$name.single" "$work/$name.merged"; then
    echo "FAIL: $name: the merged parts differ from one run" >&2
    exit 1
  fi
  if [ -e "$work/$name.merged.parts" ] && [ -n "$(ls -A "$work/$name.merged.parts")" ]; then
    echo "FAIL: $name: the parts were left behind" >&2
    exit 1
  fi
}

check bad_junctions 4 -tj -3 -ns 3 -nws 4 -file "$words" -words 16
check junctions 3 -joints -ns 2 -nws 8 -file "$words" -words 16
check table 5 -rev -file "$words" -words 16
program=()
PATH="$(dirname "$prog"):$PATH" check on_path 2 -self -file "$words" -words 16
program=(wordenergy="$prog")

if workflow failed.merged 3 "-direct -file $work/no_such_words.txt -words 16"; then
  echo "FAIL: a workflow whose parts fail succeeded" >&2
  exit 1
fi
if [ -e "$work/failed.merged" ]; then
  echo "FAIL: a failed workflow left a merged output" >&2
  exit 1
fi
echo "workflow: every case passed"
