#!/usr/bin/env bash
# Runs the Windows build's timing programs under Wine (no Google Benchmark under mingw: they time
# with std::chrono and print their figures). Not a test: the figures go into the reports.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build=build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows --target vlt3_timing_winsock_sync

source scripts/wine-session.sh
start_wine_session "$PWD/$build/wineprefix-timing"

wine "$build/bench/windows/vlt3_timing_winsock_sync.exe" </dev/null
