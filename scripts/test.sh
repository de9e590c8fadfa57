#!/usr/bin/env bash
# Builds everything under AddressSanitizer + UBSan with warnings as errors and runs every test,
# then cross-builds the Windows parts and runs theirs under Wine.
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

# The Windows parts, cross-built with mingw-w64 and run under Wine.
bash scripts/test-windows.sh

# The test runner's closing line comes last, with how many tests were skipped and why (gtest
# prints the reason of each skip after a "Skipped" line in the test log).
summary="$(grep -E "tests passed, [0-9]+ tests failed" build/ci/ctest-summary.log | tail -n1)"
skipped="$(grep -cE "^[[:space:]]*[0-9]+ - .*\(Skipped\)$" build/ci/ctest-summary.log || true)"
if [[ "$skipped" -gt 0 ]]; then
  reasons="$(awk '/: Skipped$/ { getline; if (length($0)) print }' \
    build/ci/Testing/Temporary/LastTest.log | sort | uniq -c |
    awk '{ n = $1; $1 = ""; sub(/^ /, ""); printf "%s%s (%d)", sep, $0, n; sep = "; " }')"
  echo "$summary; $skipped skipped: ${reasons:-see the list above}"
else
  echo "$summary; none skipped"
fi
