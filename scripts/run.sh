#!/usr/bin/env bash
# Builds the simulated REAPER host and starts it on the demo show.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
if [[ ! -f host/CMakeLists.txt ]]; then
  echo "The simulated REAPER host is not built yet; run 'bash scripts/test.sh' for the tests."
  exit 0
fi
cmake --preset dev
cmake --build --preset dev --target veltrac3-host
exec build/dev/host/veltrac3-host "$@"
