#!/usr/bin/env bash
# Sets the machine up, builds, and runs every test under Wine on both builds:
#   win32  the product as shipped (32-bit): natively where the kernel runs 32-bit programs,
#          else through the user-mode emulator that scripts/isolate.sh registers for its run
#   win64  the same sources as 64-bit executables
# Each build's ctest runs in namespaces of its own (scripts/isolate.sh): its own 127.0.0.1, and
# nothing of it outlives the run. Fails when either build's tests fail.
# Extra arguments go to each ctest, e.g.: scripts/test.sh -R engine_tests
# QV_TEST_TARGETS="win32" limits the builds.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
targets=${QV_TEST_TARGETS:-win32 win64}

# Inside the namespace: one build's ctest, and the run's prefix and display removed however it ends.
if [ -n "${QV_TEST_TREE:-}" ]; then
  run="$QV_TEST_TREE/testrun"
  cleanup() {
    "$root/scripts/prefix.sh" destroy "$run" >/dev/null 2>&1 || true
    "$root/scripts/display.sh" stop "$run" >/dev/null 2>&1 || true
  }
  trap cleanup EXIT INT TERM
  cd "$QV_TEST_TREE" && ctest --output-on-failure "$@"
  exit $?
fi

set -e
for target in $targets; do
  case "$target" in
    win32|win64) ;;
    *) echo "test.sh: unknown target $target (win32 or win64)" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/setup.sh"
QV_TARGETS=$targets bash "$root/scripts/build.sh"
set +e

. "$root/scripts/wine-env.sh"
summary=()
failed=0
passed_total=0
failed_total=0
for target in $targets; do
  if [ "$target" = win32 ]; then
    emulate=${QV_EMULATE_I386:-auto}
    how="natively"
    if qv_i386_emulated; then how="through the user-mode emulator"; fi
    echo "test.sh: the win32 build (32-bit, as shipped) under Wine, $how"
  else
    emulate=0
    echo "test.sh: the win64 build (the 64-bit twin) under Wine"
  fi
  start=$SECONDS
  qv_discard_run "$build/$target/testrun"
  QV_EMULATE_I386=$emulate QV_TEST_TREE="$build/$target" \
    "$root/scripts/isolate.sh" bash "$root/scripts/test.sh" "$@" | tee "$build/$target/test.log"
  rc=${PIPESTATUS[0]}
  line=$(grep -E '^[0-9]+% tests passed' "$build/$target/test.log" | tail -n 1)
  summary+=("$target: ${line:-no ctest summary} (exit $rc, $((SECONDS - start)) s)")
  if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed_total=$((failed_total + BASH_REMATCH[1]))
    passed_total=$((passed_total + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
  [ "$rc" -eq 0 ] || failed=1
done

echo "test.sh: summary"
for s in "${summary[@]}"; do echo "  $s"; done
# A build whose ctest ended without a summary counts as one failure.
[ $failed = 0 ] || [ $failed_total -gt 0 ] || failed_total=1
echo "total: $passed_total passed, $failed_total failed"
exit $failed
