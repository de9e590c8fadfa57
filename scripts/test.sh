#!/usr/bin/env bash
# Builds everything under AddressSanitizer + UBSan with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh

# Cheap checks first.
bash scripts/check-format.sh

cmake --preset ci
cmake --build --preset ci
ctest --preset ci | tee build/ci/ctest-summary.log

# Fuzz targets build with clang and replay their seed corpora.
if compgen -G "fuzz/*/CMakeLists.txt" >/dev/null; then
  cmake --preset fuzz
  cmake --build --preset fuzz --target vlt3_fuzzers
  bash scripts/replay-fuzz-corpora.sh build/fuzz
fi

# The test runner's closing line comes last.
grep -E "tests passed, [0-9]+ tests failed" build/ci/ctest-summary.log | tail -n1
