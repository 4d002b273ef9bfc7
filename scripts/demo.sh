#!/usr/bin/env bash
# The main job: builds the uninstaller and runs the shipped 32-bit uninstall.exe in a throwaway
# Wine prefix. The run lives in namespaces of its own (scripts/isolate.sh): its stand-in core on
# 127.0.0.1:11720 clashes with no other run, and where the kernel cannot run 32-bit programs the
# user-mode emulator runs them there. QV_TARGET=win64 shows the 64-bit twin instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
target=${QV_TARGET:-win32}
case "$target" in
  win32|win64) ;;
  *) echo "demo: unknown target $target (win32 or win64)" >&2; exit 2 ;;
esac
run="$build/$target/demorun"
. "$root/scripts/wine-env.sh"

# Inside the namespace: the run itself.
if [ "${1:-}" = --inside ]; then
  cleanup() {
    "$root/scripts/prefix.sh" destroy "$run" >/dev/null 2>&1 || true
    "$root/scripts/display.sh" stop "$run" >/dev/null 2>&1 || true
  }
  trap cleanup EXIT INT TERM
  QV_TARGET=$target "$root/scripts/prefix.sh" create "$run" "$build/$target/tests/fixtures/timeout.exe"
  "$root/scripts/display.sh" start "$run"
  export QV_RUN_DIR=$run
  # Staging, the uninstaller, the before/after table and the screenshots are in demo.py.
  screens="$build/$target/demo-screens"
  rm -rf "$screens"
  python3 "$root/scripts/demo.py" "$run" "$build/$target" "$screens"
  exit $?
fi

bash "$root/scripts/setup.sh"
QV_TARGETS=$target bash "$root/scripts/build.sh"

if [ "$target" = win32 ]; then
  how="natively"
  if qv_i386_emulated; then how="through the user-mode emulator"; fi
  echo "demo: the shipped 32-bit $build/win32/app/uninstall.exe under Wine, $how"
else
  export QV_EMULATE_I386=0
  echo "demo: the 64-bit twin $build/win64/app/uninstall.exe under Wine (QV_TARGET=win64)"
fi
qv_discard_run "$run"
"$root/scripts/isolate.sh" bash "$0" --inside
