#!/usr/bin/env bash
# Runs every fuzz target over its seed corpus (fuzz/<layer>/corpus/<target>/), then briefly fuzzes.
set -euo pipefail
build="${1:?build folder}"
cd "$(dirname "${BASH_SOURCE[0]}")/.."
count=0
while IFS= read -r bin; do
  name="$(basename "$bin")"
  corpus="$(find fuzz -type d -path "*/corpus/$name" | head -n1)"
  args=(-runs=2000 -max_total_time=20)
  [[ -n "$corpus" ]] && args+=("$corpus")
  # A temporary corpus copy keeps the seeds in the tree untouched.
  work="$(mktemp -d)"
  [[ -n "$corpus" ]] && cp -r "$corpus"/. "$work"/ && args=("${args[@]:0:2}" "$work")
  if ! (cd "$work" && "$bin" "${args[@]}" >fuzz.log 2>&1); then
    echo "fuzz run failed: $name"
    tail -n 40 "$work/fuzz.log"
    exit 1
  fi
  rm -rf "$work"
  count=$((count + 1))
done < <(find "$build/fuzz" -type f -executable -name 'vlt3_fuzz_*' | sort)
echo "fuzz: $count target(s) run"
