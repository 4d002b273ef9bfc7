#!/usr/bin/env bash
# Builds and runs every benchmark (bench_*.exe) under Wine in a throwaway prefix, then the
# host-side ones (bench/bench_*.py, which start Windows programs themselves) with the same
# prefix and display.
# Arguments: optional name filters (substrings of the benchmark names).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
. "$root/scripts/wine-env.sh"
target=$(qv_runnable_target)
QV_TARGETS=$target bash "$root/scripts/build.sh"

run="$build/$target/benchrun"
cleanup() {
  "$root/scripts/prefix.sh" destroy "$run" >/dev/null 2>&1 || true
  "$root/scripts/display.sh" stop "$run" >/dev/null 2>&1 || true
}
trap cleanup EXIT INT TERM
cleanup
"$root/scripts/prefix.sh" create "$run" "$build/$target/tests/fixtures/timeout.exe" >/dev/null
"$root/scripts/display.sh" start "$run" >/dev/null
export QV_RUN_DIR=$run
echo "bench: $target build under Wine"
shopt -s nullglob
for exe in "$build/$target"/bench/bench_*.exe "$root"/bench/bench_*.py; do
  name=$(basename "${exe%.py}" .exe)
  if [ $# -gt 0 ]; then
    keep=0
    for f in "$@"; do case "$name" in *"$f"*) keep=1 ;; esac; done
    [ $keep = 1 ] || continue
  fi
  echo "== $name"
  case "$exe" in
    *.py) BUILD_DIR=$build QV_BENCH_TARGET=$target python3 "$exe" ;;
    *) "$root/scripts/wine-exec.sh" "$exe" ;;
  esac
done
