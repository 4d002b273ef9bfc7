#!/usr/bin/env bash
# display.sh start RUN_DIR - starts Xvfb for the run when no DISPLAY is set
# display.sh stop RUN_DIR  - stops the Xvfb that start started
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

cmd=${1:-}; run=${2:-}
[ -n "$cmd" ] && [ -n "$run" ] || qv_die "usage: display.sh start|stop RUN_DIR"

case "$cmd" in
start)
  qv_claim_run_dir "$run"
  if [ -n "${DISPLAY:-}" ]; then
    echo "display: using DISPLAY=$DISPLAY"
    exit 0
  fi
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    setsid Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp </dev/null >"$run/xvfb.log" 2>&1 &
    echo $! > "$run/xvfb.pid"
    for _ in $(seq 1 100); do
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        echo "export DISPLAY=:$n" > "$run/display.env"
        echo "display: Xvfb on :$n"
        exit 0
      fi
      kill -0 "$(cat "$run/xvfb.pid")" 2>/dev/null || break
      sleep 0.1
    done
    kill "$(cat "$run/xvfb.pid")" 2>/dev/null || true
    rm -f "$run/xvfb.pid"
  done
  qv_die "display: could not start Xvfb"
  ;;
stop)
  if [ -f "$run/xvfb.pid" ]; then
    pid=$(cat "$run/xvfb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$run/xvfb.pid" "$run/display.env"
  fi
  # The last fixture to end removes the folder.
  if [ -f "$run/.qv-run" ] && [ ! -f "$run/prefix.env" ]; then
    rm -rf "$run"
  fi
  ;;
*)
  qv_die "display.sh: unknown command $cmd"
  ;;
esac
