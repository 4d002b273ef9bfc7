#!/usr/bin/env bash
# Runs a Windows program in the current run's throwaway prefix (QV_RUN_DIR), never elsewhere:
# it refuses to start Wine unless the prefix is sealed off from the Linux side.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"

run=${QV_RUN_DIR:-}
if [ -z "$run" ] || [ ! -f "$run/.qv-run" ] || [ ! -f "$run/prefix.env" ]; then
  echo "wine-exec: no test prefix (QV_RUN_DIR=$run); refusing to run Wine" >&2
  exit 125
fi
. "$run/prefix.env"
[ -f "$run/display.env" ] && . "$run/display.env"
if ! qv_check_prefix "$WINEPREFIX" "$HOME" "$run"; then
  echo "wine-exec: the prefix is not sealed; refusing to run Wine" >&2
  exit 125
fi
# Wine's own background processes (services, explorer, ...) inherit the output of the program
# that started them and outlive it: through a pipe they would keep ctest waiting. The output
# goes to a file that is printed once the program has ended.
out=$(mktemp "$run/wine-exec.XXXXXX")
# A program named relative to the caller's folder stays found after the cd below.
if [ $# -gt 0 ] && [ -f "$1" ]; then
  set -- "$(realpath "$1")" "${@:2}"
fi
# Programs start in C:\ of the prefix, or in QV_START_IN (a folder of drive C, as a path relative
# to it: "users/root/Downloads"), never in a Linux folder outside it.
drive_c=$(realpath "$WINEPREFIX/drive_c")
start_in=$drive_c
if [ -n "${QV_START_IN:-}" ]; then
  start_in=$(realpath -m "$drive_c/$QV_START_IN")
  case "$start_in/" in
    "$drive_c"/*) ;;
    *) echo "wine-exec: QV_START_IN=$QV_START_IN is not on drive C of the prefix" >&2; exit 125 ;;
  esac
fi
cd "$start_in" || exit 125
# A fixed UI language unless a test asks for another (QV_LC_ALL=zh_CN.UTF-8).
env LC_ALL="${QV_LC_ALL:-en_US.UTF-8}" "${QV_WINE:-wine}" "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
