#!/usr/bin/env bash
# Runs every fuzzer from its seed corpus with a fixed seed: for a bounded
# number of inputs (runs N, scaled down for the slow editor target) or for a
# time (seconds S each). New inputs go to a scratch folder, not into the tree.
# Usage: tests/fuzz/run.sh BUILD_DIR runs|seconds VALUE
set -euo pipefail
build=$1 mode=$2 value=$3
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keldoran-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
for name in key_decoder item_names search roster editor import; do
  if [ "$mode" = runs ]; then
    runs=$value
    [ "$name" = editor ] && runs=$((value / 10))
    limit=(-runs="$runs")
  else
    limit=(-max_total_time="$value")
  fi
  mkdir -p "$scratch/$name"
  log="$scratch/$name.log"
  if "$build/tests/fuzz/fuzz_$name" -seed=1 "${limit[@]}" -artifact_prefix="$scratch/" \
       "$scratch/$name" "$here/corpus/$name" >"$log" 2>&1; then
    echo "fuzz_$name: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" || tail -1 "$log"), nothing found"
  else
    echo "fuzz_$name FAILED:"; tail -40 "$log"; status=1
    ls "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* 2>/dev/null || true
  fi
done
exit "$status"
