#!/usr/bin/env bash
# Runs every fuzz target over a copy of its seed corpus (fuzz/<layer>/corpus/<target>/), then
# fuzzes it briefly.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="$(realpath "${1:?build folder}")"
# The session targets read streams of operations, each checked against the whole show: inputs
# past these lengths cost far more time than they add behaviour (undo sessions stop at 64 steps).
max_len() {
  case "$1" in
    vlt3_fuzz_marker_session | vlt3_fuzz_load_session) echo 512 ;;
    vlt3_fuzz_undo_session | vlt3_fuzz_model_operations) echo 1024 ;;
    *) echo 4096 ;;
  esac
}
count=0
while IFS= read -r bin; do
  name="$(basename "$bin")"
  work="$(mktemp -d)"
  seeds="$(find "$PWD/fuzz" -type d -path "*/corpus/$name" | head -n1)"
  if [[ -n "$seeds" ]]; then cp -r "$seeds"/. "$work"/; fi
  if ! (cd "$work" && "$bin" -runs=2000 -max_total_time=10 -max_len="$(max_len "$name")" . >fuzz.log 2>&1); then
    echo "fuzz run failed: $name"
    tail -n 40 "$work/fuzz.log"
    exit 1
  fi
  rm -rf "$work"
  count=$((count + 1))
done < <(find "$build/fuzz" -type f -executable -name 'vlt3_fuzz_*' | sort)
echo "fuzz: $count target(s) run"
