#!/usr/bin/env bash
# Cross-builds the Windows preset (mingw-w64) and runs its tests under Wine on a virtual X
# display, with a fresh Wine prefix in the build folder. Everything it starts it stops by pid.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh

build=build/windows
cmake --preset windows
cmake --build --preset windows

# The runtime is linked in statically: every program and the module import system DLLs only.
allowed='^(kernel32|user32|gdi32|advapi32|ws2_32|bcrypt|winhttp|msvcrt|shell32|ole32|oleaut32|comctl32|comdlg32|uxtheme|msimg32|gdiplus|iphlpapi|shlwapi|crypt32|version)\.dll$'
status=0
while IFS= read -r binary; do
  while IFS= read -r dll; do
    if ! [[ "${dll,,}" =~ $allowed ]]; then
      echo "error: $binary imports $dll, which is not a system DLL" >&2
      status=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$binary" | awk '/DLL Name:/ { print $3 }')
done < <(find "$build" -path "$build/wineprefix*" -prune -o \( -name '*.exe' -o -name '*.dll' \) -print)
module="$build/src/main_window/reaper_veltrac3.dll"
if [[ -f "$module" ]]; then
  exports="$(x86_64-w64-mingw32-objdump -p "$module" |
    awk '/\[Ordinal\/Name Pointer\] Table/ { listing = 1; next } listing && NF == 0 { listing = 0 }
         listing { print $NF }')"
  if [[ "$exports" != "ReaperPluginEntry" ]]; then
    echo "error: $module exports [$exports], not ReaperPluginEntry alone" >&2
    status=1
  fi
  # Its texts are UTF-8 handed to the W functions: no ANSI window, drawing, dialog or shell call.
  ansi="$(x86_64-w64-mingw32-objdump -p "$module" |
    awk '/DLL Name:/ { dll = tolower($3); next }
         dll ~ /^(user32|gdi32|comdlg32|shell32)\.dll$/ && NF >= 3 && $NF ~ /[a-z0-9]A$/ { print $NF }')"
  if [[ -n "$ansi" ]]; then
    echo "error: $module imports ANSI text functions:" $ansi >&2
    status=1
  fi
fi
if ((status)); then exit "$status"; fi
echo "Imports checked: system DLLs only"

source scripts/wine-session.sh
start_wine_session "$PWD/$build/wineprefix"

# The Linux build's HTTPS test server, for the fetch over HTTPS with a test-made authority.
cmake --preset ci >/dev/null
cmake --build --preset ci --target vlt3_https_test_server
https_dir="$PWD/$build/https-test-server"
rm -rf "$https_dir"
mkdir -p "$https_dir"
build/ci/tests/updates/vlt3_https_test_server "$https_dir" </dev/null >/dev/null 2>&1 &
wine_extra_pids+=($!)
for _ in $(seq 1 100); do
  [[ -s "$https_dir/ports" ]] && break
  sleep 0.1
done
export VLT3_HTTPS_TEST_SERVER_DIR="$https_dir"

ctest --preset windows
# The themed edit's layout and the icon draws against their plain ways: figures, not a gate.
wine "$build/bench/windows/vlt3_timing_themed_ui.exe" </dev/null ||
  echo "note: the themed UI timing missed a target on this machine" >&2
