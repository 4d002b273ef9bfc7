#!/usr/bin/env bash
# Sets the machine up, builds, and runs the tests under Wine in a throwaway prefix.
# Extra arguments go to ctest, e.g.: scripts/test.sh -R engine_tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
target=$(qv_runnable_target)
echo "test.sh: running the $target build under Wine"
run="$build/$target/testrun"
# ctest's clean-up fixtures end the run; this covers an interrupted ctest as well.
cleanup() {
  "$root/scripts/prefix.sh" destroy "$run" >/dev/null 2>&1 || true
  "$root/scripts/display.sh" stop "$run" >/dev/null 2>&1 || true
}
trap cleanup EXIT INT TERM
cd "$build/$target"
ctest --output-on-failure "$@"
