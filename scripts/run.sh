#!/usr/bin/env bash
# Builds the simulated REAPER host (optimised) and starts it on the demo show; arguments go to
# the host (try --help). Commands are read from standard input. Paths given here or typed into
# the host are taken from the folder this script was started in.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(
  cd "$root"
  bash scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target veltrac3-host >&2
)
exec "$root/build/release/host/veltrac3-host" --resource-dir "$root/build/release/reaper-resources" "$@"
