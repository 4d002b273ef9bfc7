#!/usr/bin/env bash
# The main job: builds the uninstaller and runs it in a throwaway Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
target=$(qv_runnable_target)
run="$build/$target/demorun"
cleanup() {
  "$root/scripts/prefix.sh" destroy "$run" >/dev/null 2>&1 || true
  "$root/scripts/display.sh" stop "$run" >/dev/null 2>&1 || true
}
trap cleanup EXIT INT TERM
cleanup
"$root/scripts/prefix.sh" create "$run" "$build/$target/tests/fixtures/timeout.exe"
"$root/scripts/display.sh" start "$run"
export QV_RUN_DIR=$run

# The run itself (staging, the uninstaller, the before/after table, screenshots) is in demo.py.
screens="$build/$target/demo-screens"
rm -rf "$screens"
python3 "$root/scripts/demo.py" "$run" "$build/$target" "$screens"
