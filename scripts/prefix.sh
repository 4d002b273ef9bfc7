#!/usr/bin/env bash
# prefix.sh create RUN_DIR [TIMEOUT_EXE]  - a fresh, sealed 64-bit prefix in RUN_DIR/prefix
# prefix.sh destroy RUN_DIR               - ends every process of the run and removes RUN_DIR
# prefix.sh check RUN_DIR                 - fails unless the prefix is sealed
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

cmd=${1:-}; run=${2:-}
[ -n "$cmd" ] && [ -n "$run" ] || qv_die "usage: prefix.sh create|destroy|check RUN_DIR [TIMEOUT_EXE]"

write_env() {
  cat > "$run/prefix.env" <<ENV
export WINEPREFIX='$run/prefix'
export WINEARCH=win64
export HOME='$run/home'
export XDG_CONFIG_HOME='$run/home/.config'
export XDG_CACHE_HOME='$run/home/.cache'
export XDG_DATA_HOME='$run/home/.local/share'
export WINEDEBUG=\${QV_WINEDEBUG:--all}
export QV_WINE='$(qv_wine_for "$(qv_runnable_target)")'
ENV
}

case "$cmd" in
create)
  timeout_exe=${3:-}
  qv_claim_run_dir "$run"
  if [ -f "$run/prefix.env" ]; then
    "$0" destroy-prefix "$run"
  fi
  rm -rf "$run/prefix" "$run/home"
  mkdir -p "$run/home"
  write_env
  . "$run/prefix.env"
  # No display for wineboot, and no Mono/Gecko download prompts.
  env -u DISPLAY LC_ALL=en_US.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml=" "$QV_WINE" wineboot -i >/dev/null 2>&1
  wineserver -w

  # Seal it before anything else runs in it: no drive letter outside the prefix ...
  for entry in "$WINEPREFIX"/dosdevices/?:; do
    target=$(realpath -m "$entry")
    case "$target/" in
      "$(realpath "$WINEPREFIX")"/*) ;;
      *) rm -f "$entry" ;;
    esac
  done
  # ... and the user folders that Wine links to $HOME become plain folders.
  find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 3 -type l | while IFS= read -r link; do
    rm -f "$link" && mkdir -p "$link"
  done
  qv_check_prefix "$WINEPREFIX" "$HOME" "$run" || qv_die "prefix.sh: the new prefix is not sealed"

  # Unmanaged windows: without a window manager every closed managed window costs about 2 s.
  "$QV_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1

  # Wine has no timeout.exe; cmd.exe of either bitness must find our stand-in.
  if [ -n "$timeout_exe" ]; then
    cp "$timeout_exe" "$WINEPREFIX/drive_c/windows/system32/timeout.exe"
    cp "$timeout_exe" "$WINEPREFIX/drive_c/windows/syswow64/timeout.exe"
  fi
  wineserver -w
  # Keep the wineserver warm for the whole run; destroy ends it.
  setsid wineserver -p </dev/null >/dev/null 2>&1 &
  echo "prefix ready: $WINEPREFIX"
  ;;
destroy-prefix|destroy)
  [ -f "$run/.qv-run" ] || { [ "$cmd" = destroy ] && [ ! -e "$run" ] && exit 0; qv_die "prefix.sh: $run is not a run folder"; }
  if [ -f "$run/prefix.env" ]; then
    ( . "$run/prefix.env"; wineserver -k >/dev/null 2>&1 || true )
  fi
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    pids=$(qv_run_pids "$run")
    [ -z "$pids" ] && break
    kill -9 $pids 2>/dev/null || true
    sleep 0.3
  done
  left=$(qv_run_pids "$run")
  if [ -n "$left" ]; then
    echo "prefix.sh: processes of the run survived: $left" >&2
    exit 1
  fi
  if [ "$cmd" = destroy ]; then
    # The display is stopped by its own fixture; never wipe a folder whose Xvfb still runs.
    if [ -f "$run/xvfb.pid" ] && kill -0 "$(cat "$run/xvfb.pid")" 2>/dev/null; then
      rm -rf "$run/prefix" "$run/home" "$run/prefix.env"
    else
      rm -rf "$run"
    fi
  fi
  ;;
check)
  . "$run/prefix.env"
  qv_check_prefix "$WINEPREFIX" "$HOME" "$run"
  ;;
*)
  qv_die "prefix.sh: unknown command $cmd"
  ;;
esac
