#!/usr/bin/env bash
# The harness's own faults: a leaky prefix, a wrapper that runs Wine where it must not, a failing
# test that does not fail the run, a clean-up that leaves processes behind.
set -uo pipefail
scripts=${QV_SCRIPTS:?}; run=${QV_RUN_DIR:?}; harness_exe=${1:?harness test executable}
idle_exe=${2:?idle process fixture}
. "$scripts/wine-env.sh"
failures=0
passes=0
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; passes=$((passes + 1)); else echo "FAIL - $what"; failures=$((failures + 1)); fi
}

real_home=$HOME
prefix=$run/prefix
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

check "the run's prefix is sealed" "$scripts/prefix.sh" check "$run"
check "no drive letter other than c: is mapped" \
  test "$(cd "$prefix/dosdevices" && ls -d ?: 2>/dev/null | tr '\n' ' ')" = "c: "
check "user folders are plain folders" \
  test -z "$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 3 -type l)"

marker="qv-marker-$$"
QV_MARKER=$marker "$scripts/wine-exec.sh" "$harness_exe" --gtest_filter='HarnessPrefix.WritesMarkerIntoUserFolders' >/dev/null 2>&1
check "a file written to Desktop lands inside the prefix" compgen -G "$prefix/drive_c/users/*/Desktop/$marker"
check "a file written to Documents lands inside the prefix" compgen -G "$prefix/drive_c/users/*/Documents/$marker"
check "nothing lands in the real home" \
  test ! -e "$real_home/Desktop/$marker" -a ! -e "$real_home/Documents/$marker" -a ! -e "$real_home/$marker"

# wine-exec refuses to run without a prefix, and with a prefix that reaches the Linux root.
env -u QV_RUN_DIR "$scripts/wine-exec.sh" cmd /c exit 0 >/dev/null 2>&1
check "wine-exec refuses without a run folder" test $? -eq 125
fake=$scratch/fake-run
mkdir -p "$fake/prefix/dosdevices" "$fake/home"
touch "$fake/.qv-run"
ln -s / "$fake/prefix/dosdevices/z:"
printf "export WINEPREFIX='%s'\nexport HOME='%s'\n" "$fake/prefix" "$fake/home" > "$fake/prefix.env"
QV_RUN_DIR=$fake "$scripts/wine-exec.sh" cmd /c exit 0 >/dev/null 2>&1
check "wine-exec refuses a prefix whose z: leads to /" test $? -eq 125
rm "$fake/prefix/dosdevices/z:"
ln -s "$real_home" "$fake/prefix/dosdevices/y:"
QV_RUN_DIR=$fake "$scripts/wine-exec.sh" cmd /c exit 0 >/dev/null 2>&1
check "wine-exec refuses a prefix whose y: leads to the real home" test $? -eq 125

# A failing test fails the ctest run it is part of.
mkdir -p "$scratch/ctest"
cat > "$scratch/ctest/CTestTestfile.cmake" <<CT
add_test(fails_on_purpose "$scripts/wine-exec.sh" "$harness_exe" --gtest_also_run_disabled_tests --gtest_filter=HarnessSelfTest.DISABLED_FailsOnPurpose)
set_tests_properties(fails_on_purpose PROPERTIES ENVIRONMENT "QV_RUN_DIR=$run")
CT
(cd "$scratch/ctest" && ctest >/dev/null 2>&1)
check "a failing test makes ctest fail" test $? -ne 0

# Clean-up ends everything that runs in a prefix and removes its folder.
own=$scratch/own-run
"$scripts/prefix.sh" create "$own" >/dev/null 2>&1
QV_RUN_DIR=$own "$scripts/wine-exec.sh" "$idle_exe" 300 >/dev/null 2>&1 &
for _ in $(seq 1 50); do
  [ -n "$(env -u QV_RUN_DIR -u WINEPREFIX bash -c ". '$scripts/wine-env.sh'; qv_run_pids '$own'")" ] && break
  sleep 0.2
done
check "an idle process runs in the second prefix" \
  test -n "$(env -u QV_RUN_DIR bash -c ". '$scripts/wine-env.sh'; qv_run_pids '$own'")"
"$scripts/prefix.sh" destroy "$own" >/dev/null 2>&1
check "destroy succeeds" test $? -eq 0
check "nothing of the second prefix is left running" \
  test -z "$(env -u QV_RUN_DIR bash -c ". '$scripts/wine-env.sh'; qv_run_pids '$own'")"
check "the second run folder is gone" test ! -e "$own"
wait 2>/dev/null

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
