#!/usr/bin/env bash
# Builds and runs every benchmark (bench_*.exe) under Wine in a throwaway prefix, then the
# host-side ones (bench/bench_*.py, which start Windows programs themselves) with the same
# prefix and display, in namespaces of their own (scripts/isolate.sh).
# They time the 64-bit build: on kernels without IA-32 emulation the 32-bit one runs through a
# user-mode emulator, which would distort every figure, and the figures stay comparable between
# machine kinds. QV_BENCH_TARGET=win32 times the shipped build instead.
# Arguments: optional name filters (substrings of the benchmark names). The peer benchmark
# (bench/bench_peer.py, against an NSIS uninstaller) runs only when named: "bench.sh peer"; it
# alone needs NSIS, which its set-up installs then ("setup.sh peer").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
target=${QV_BENCH_TARGET:-win64}
case "$target" in
  win32|win64) ;;
  *) echo "bench: unknown target $target (win32 or win64)" >&2; exit 2 ;;
esac
. "$root/scripts/wine-env.sh"
run="$build/$target/benchrun"
[ "$target" = win64 ] && export QV_EMULATE_I386=0

peer=0
for f in "$@"; do [ "$f" = peer ] && peer=1; done

if [ "${1:-}" != --inside ]; then
  if [ $peer = 1 ]; then bash "$root/scripts/setup.sh" peer; else bash "$root/scripts/setup.sh"; fi
  QV_TARGETS=$target bash "$root/scripts/build.sh"
  if [ "$target" = win32 ] && qv_i386_emulated; then
    echo "bench: warning: the 32-bit build runs through the user-mode emulator here; its figures are the emulator's"
  fi
  qv_discard_run "$run"
  exec "$root/scripts/isolate.sh" bash "$0" --inside "$@"
fi
shift

cleanup() {
  "$root/scripts/prefix.sh" destroy "$run" >/dev/null 2>&1 || true
  "$root/scripts/display.sh" stop "$run" >/dev/null 2>&1 || true
}
trap cleanup EXIT INT TERM
QV_TARGET=$target "$root/scripts/prefix.sh" create "$run" "$build/$target/tests/fixtures/timeout.exe" >/dev/null
"$root/scripts/display.sh" start "$run" >/dev/null
export QV_RUN_DIR=$run
echo "bench: the $target build under Wine$([ "$target" = win64 ] && echo " (the 64-bit twin: see bench/README.md)")"
shopt -s nullglob
for exe in "$build/$target"/bench/bench_*.exe "$root"/bench/bench_*.py; do
  name=$(basename "${exe%.py}" .exe)
  if [ $# -gt 0 ]; then
    keep=0
    for f in "$@"; do case "$name" in *"$f"*) keep=1 ;; esac; done
    [ $keep = 1 ] || continue
  fi
  [ "$name" = bench_peer ] && [ $peer = 0 ] && continue
  echo "== $name"
  case "$exe" in
    *.py) BUILD_DIR=$build QV_BENCH_TARGET=$target python3 "$exe" ;;
    *) "$root/scripts/wine-exec.sh" "$exe" ;;
  esac
done
