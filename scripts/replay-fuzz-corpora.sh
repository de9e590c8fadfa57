#!/usr/bin/env bash
# Runs every fuzz target over a copy of its seed corpus (fuzz/<layer>/corpus/<target>/), then
# fuzzes it briefly.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="$(realpath "${1:?build folder}")"
count=0
while IFS= read -r bin; do
  name="$(basename "$bin")"
  work="$(mktemp -d)"
  seeds="$(find "$PWD/fuzz" -type d -path "*/corpus/$name" | head -n1)"
  if [[ -n "$seeds" ]]; then cp -r "$seeds"/. "$work"/; fi
  if ! (cd "$work" && "$bin" -runs=2000 -max_total_time=10 . >fuzz.log 2>&1); then
    echo "fuzz run failed: $name"
    tail -n 40 "$work/fuzz.log"
    exit 1
  fi
  rm -rf "$work"
  count=$((count + 1))
done < <(find "$build/fuzz" -type f -executable -name 'vlt3_fuzz_*' | sort)
echo "fuzz: $count target(s) run"
