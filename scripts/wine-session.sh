# Sourced by the Windows scripts: a fresh Wine prefix in the given folder on a virtual X
# display. Everything it starts is stopped by pid when the sourcing script exits.
# start_wine_session PREFIX_DIR

wine_xvfb_pid=""
wine_server_pid=""
wine_extra_pids=()

stop_wine_session() {
  local pid
  for pid in "${wine_extra_pids[@]}" "$wine_server_pid" "$wine_xvfb_pid"; do
    if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
}

start_wine_session() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  rm -rf "$WINEPREFIX"
  trap stop_wine_session EXIT

  # Xvfb picks a free display and writes its number.
  local display_file
  display_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  wine_xvfb_pid=$!
  for _ in $(seq 1 100); do
    [[ -s "$display_file" ]] && break
    sleep 0.1
  done
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"

  # The server first, then the prefix, with DISPLAY set and no output kept: a program must never
  # wait on a pipe that Wine's services inherited.
  wineserver -p -f </dev/null >/dev/null 2>&1 &
  wine_server_pid=$!
  wineboot -i </dev/null >/dev/null 2>&1
  # One virtual desktop: a destroyed window then does not wait for the window manager.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f \
    </dev/null >/dev/null 2>&1
}
