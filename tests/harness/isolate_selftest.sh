#!/usr/bin/env bash
# scripts/isolate.sh, the namespaces every test run lives in: exit codes pass through, root stays
# root over everyone's files, the loopback and the processes are the run's own, nothing outlives
# it, and the user-mode emulator for 32-bit programs is registered inside only. The last part
# forces the emulator (whether or not the kernel runs 32-bit programs itself) and runs the 32-bit
# harness tests through it in a prefix of their own, so the path of kernels without IA-32
# emulation is proven on every run.
# Arguments: the 32-bit harness_tests.exe, the timeout stand-in, a scratch folder for the prefix.
set -uo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
isolate=$scripts/isolate.sh
. "$scripts/wine-env.sh"
qemu=${QV_QEMU_I386:-${SKINUI_DEPS_DIR:-/opt/quorvex-deps}/qemu/qemu-i386}

# ---- Run inside the emulating namespace by the last part below.
if [ "${1:-}" = --emulated-harness ]; then
  harness_exe=$2 timeout_exe=$3 run=$4
  if ! "$scripts/prefix.sh" create "$run" "$timeout_exe" >/dev/null; then
    "$scripts/prefix.sh" destroy "$run" >/dev/null 2>&1
    exit 20
  fi
  QV_RUN_DIR=$run "$scripts/wine-exec.sh" "$harness_exe" > "$run.log" 2>&1 &
  harness=$!
  # A 32-bit program of the run whose Linux process is the emulator, seen while the tests run
  # (the stand-in timeout makes them last two seconds at least).
  seen=0
  while kill -0 "$harness" 2>/dev/null; do
    for pid in $(qv_run_pids "$run"); do
      if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$qemu" ]; then seen=1; fi
    done
    [ $seen = 1 ] && break
    sleep 0.1
  done
  wait "$harness"
  rc=$?
  "$scripts/prefix.sh" destroy "$run" >/dev/null 2>&1
  [ $rc = 0 ] || { cat "$run.log"; exit 21; }
  grep -E '^\[  PASSED  \]' "$run.log"
  [ $seen = 1 ] || exit 22
  exit 0
fi

harness_exe=${1:?32-bit harness test executable}
timeout_exe=${2:?timeout stand-in}
scratch_root=${3:?scratch folder}
failures=0
passes=0
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok   - $what"; passes=$((passes + 1)); else echo "FAIL - $what"; failures=$((failures + 1)); fi
}
# Processes carrying the marker in their environment, wherever they run.
marked() {
  local f
  for f in /proc/[0-9]*/environ; do
    { tr '\0' '\n' < "$f"; } 2>/dev/null | grep -qxF "QV_ISOLATE_MARK=$1" && echo "${f//[^0-9]/}"
  done
}
wait_for() { # wait_for SECONDS COMMAND...: polls until COMMAND succeeds
  local end=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done
}
none_marked() { [ -z "$(marked "$1")" ]; }
some_marked() { [ -n "$(marked "$1")" ]; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# ---- Exit codes and usage.
for rc in 0 1 42 125; do
  "$isolate" sh -c "exit $rc"
  check "exit code $rc passes through" test $? -eq $rc
done
"$isolate" sh -c 'kill -TERM $$'
check "a command killed by SIGTERM gives 143" test $? -eq 143
"$isolate" /no/such/program 2>/dev/null
check "a missing command gives 127" test $? -eq 127
check "what the command reads from standard input reaches it" test "$(echo through | "$isolate" cat)" = through
"$isolate" >/dev/null 2>"$scratch/err"
check "no command: usage error 2" test $? -eq 2 -a -s "$scratch/err"
QV_EMULATE_I386=sometimes "$isolate" true 2>"$scratch/err"
check "an unknown QV_EMULATE_I386 is refused with 2" test $? -eq 2 -a -s "$scratch/err"
QV_EMULATE_I386=1 QV_QEMU_I386=$scratch/no-qemu "$isolate" touch "$scratch/ran" 2>"$scratch/err"
check "forced emulation without an emulator fails with 125 and runs nothing" \
  test $? -eq 125 -a ! -e "$scratch/ran"
check "  and says where the emulator should be" grep -q "$scratch/no-qemu" "$scratch/err"

# ---- Identity: root over every owner's files, as outside.
echo secret > "$scratch/owned"
chown 4242:4343 "$scratch/owned"
chmod 600 "$scratch/owned"
check "root inside is root" test "$("$isolate" id -u):$("$isolate" id -g)" = "0:0"
check "a file keeps its owner inside" test "$("$isolate" stat -c %u:%g "$scratch/owned")" = "4242:4343"
"$isolate" sh -c "echo more >> '$scratch/owned'"
check "root inside writes another owner's private file" test "$(tail -n 1 "$scratch/owned")" = more

# ---- Its own processes and loopback.
check "the command sees only the namespace's processes" \
  test "$("$isolate" sh -c 'ls -d /proc/[0-9]* | wc -l')" -lt 10 -a \
       "$("$isolate" sh -c "test -e /proc/$$ && echo leak || echo own")" = own
check "the loopback is up inside" \
  "$isolate" python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(); socket.create_connection(s.getsockname()).close()'
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(); print(s.getsockname()[1], flush=True); time.sleep(60)' > "$scratch/port" &
listener=$!
wait_for 10 test -s "$scratch/port"
port=$(cat "$scratch/port")
check "a port taken outside is free inside, and outside's listener is unreachable" \
  "$isolate" python3 -c "import socket, sys
s = socket.socket(); s.bind(('127.0.0.1', $port)); s.listen()
c = socket.create_connection(('127.0.0.1', $port)); a, _ = s.accept()
sys.exit(0 if a.getpeername() == c.getsockname() else 1)"
kill "$listener"; wait "$listener" 2>/dev/null

# ---- Nothing outlives the run: not when the command ends, not when the script is killed.
QV_ISOLATE_MARK=ended "$isolate" sh -c 'setsid sleep 300 </dev/null >/dev/null 2>&1 & exit 0'
check "a detached process ends when the command ends" wait_for 10 none_marked ended
for sig in TERM KILL; do
  QV_ISOLATE_MARK=$sig "$isolate" sh -c 'setsid sleep 300 </dev/null >/dev/null 2>&1 & sleep 300' &
  pid=$!
  wait_for 10 some_marked "$sig"
  check "the command runs (before SIG$sig)" test -n "$(marked "$sig")"
  kill -"$sig" "$pid"
  wait "$pid" 2>/dev/null
  check "everything inside ends when the script gets SIG$sig" wait_for 10 none_marked "$sig"
done

# ---- The emulator for 32-bit programs: registered inside only.
binfmt_outside() { ls /proc/sys/fs/binfmt_misc 2>/dev/null | tr '\n' ' '; }
before=$(binfmt_outside)
qv_i386_runs; runs_before=$?
# Outside is looked at while the emulating namespace still runs, and again after it ended.
QV_ISOLATE_MARK=emulating QV_EMULATE_I386=1 "$isolate" \
  sh -c "cat /proc/sys/fs/binfmt_misc/qemu-i386 > '$scratch/registered'; sleep 300" &
emulating=$!
wait_for 10 test -s "$scratch/registered"
registered=$(cat "$scratch/registered")
check "forced emulation registers the emulator inside" \
  grep -qx "interpreter $qemu" <<< "$registered"
check "  enabled, opened at registration (F)" \
  test "$(grep -cx -e enabled -e 'flags: F' <<< "$registered")" -eq 2
check "  while it runs, nothing is registered outside" test "$(binfmt_outside)" = "$before"
qv_i386_runs
check "  and whether 32-bit programs run outside is unchanged" test $? -eq $runs_before
kill "$emulating"; wait "$emulating" 2>/dev/null
wait_for 10 none_marked emulating
check "Wine's 32-bit loader runs inside under emulation" \
  env QV_EMULATE_I386=1 "$isolate" sh -c '/usr/lib/wine/wine --version >/dev/null'
check "QV_EMULATE_I386=0 registers nothing" \
  test "$(QV_EMULATE_I386=0 "$isolate" sh -c 'ls /proc/sys/fs/binfmt_misc | wc -l')" -eq 0
check "after it, nothing is registered outside" test "$(binfmt_outside)" = "$before"
qv_i386_runs
check "  and whether 32-bit programs run outside is unchanged" test $? -eq $runs_before

mkdir -p "$scratch_root"
run="$scratch_root/emulated-run"
QV_EMULATE_I386=1 QV_TARGET=win32 "$isolate" bash "$0" --emulated-harness "$harness_exe" "$timeout_exe" "$run"
rc=$?
check "the 32-bit harness tests pass under forced emulation in a prefix of their own" test $rc -ne 20 -a $rc -ne 21
check "  and ran as an emulated process" test $rc -eq 0
check "  and their prefix is gone" test ! -e "$run"
rm -f "$run.log"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
