#!/usr/bin/env bash
# Builds the simulated REAPER host and starts it on the demo show; arguments go to the host
# (try --help). Commands are read from standard input.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target veltrac3-host
exec build/dev/host/veltrac3-host --resource-dir build/dev/reaper-resources "$@"
