#!/usr/bin/env bash
# isolate.sh COMMAND [ARGS...]
#
# Runs COMMAND in namespaces of its own and passes its exit code through:
#   user     root stays root and every file keeps its owner (a full identity map of users and
#            groups), so the throwaway-prefix checks see exactly what they see outside
#   mount    private: what is mounted inside (/proc, binfmt_misc) is seen inside only
#   pid      a fresh /proc; when COMMAND ends, or this script is killed, everything started
#            inside ends with it (Wine servers, Xvfb, stand-ins left behind by a failed test)
#   network  its own loopback: two runs never clash on 127.0.0.1:11720
# It is no file sandbox: the file system is the machine's, and the prefix rules still guard it.
#
# 32-bit programs (Wine's 32-bit loader) run where the kernel runs them. Where it cannot
# (IA-32 emulation off), the static qemu-i386 that set-up unpacked is registered for i386 ELF
# in a binfmt_misc of the namespace's own, so they run inside through user-mode emulation and
# nothing is registered on the machine. QV_EMULATE_I386 chooses: auto (default), 1 always
# (to test that path where the kernel needs none), 0 never. QV_QEMU_I386 names the emulator.
#
# Exit code: COMMAND's (128+N when it died of signal N); 2 for bad usage; 125 when the
# namespaces could not be made.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-env.sh"
self="$here/$(basename "$0")"

qv_isolate_fail() { echo "isolate: $*" >&2; exit 125; }

# ---- Inside: pid 1 of the namespace, with its capabilities back (see below).
if [ "${1:-}" = --inside ]; then
  shift
  mount -t proc proc /proc || qv_isolate_fail "cannot mount a fresh /proc"
  ip link set lo up || qv_isolate_fail "cannot bring the loopback up"
  if [ -n "${QV_ISOLATE_QEMU:-}" ]; then
    binfmt=/proc/sys/fs/binfmt_misc
    mount -t binfmt_misc binfmt_misc "$binfmt" ||
      qv_isolate_fail "cannot mount a binfmt_misc of the namespace's own (needs Linux 6.7 or later)"
    # i386 executables and shared objects (ELF class 32, little-endian, machine 3). F: the
    # emulator is opened now, so it is found whatever the program's own view of the files.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf '%s' ":qemu-i386:M::$magic:$mask:$QV_ISOLATE_QEMU:F" > "$binfmt/register" ||
      qv_isolate_fail "cannot register $QV_ISOLATE_QEMU for i386 programs"
  fi
  unset QV_ISOLATE_QEMU
  # Pid 1 ignores signals it has no handler for; COMMAND runs as its child so that it does not.
  "$@"
  exit $?
fi

# ---- Outside.
if [ $# -eq 0 ]; then
  echo "usage: isolate.sh COMMAND [ARGS...]" >&2
  exit 2
fi

qemu=${QV_QEMU_I386:-${SKINUI_DEPS_DIR:-/opt/quorvex-deps}/qemu/qemu-i386}
case "${QV_EMULATE_I386:-auto}" in
  auto|1|0) ;;
  *) echo "isolate: QV_EMULATE_I386 must be auto, 1 or 0 (is '$QV_EMULATE_I386')" >&2; exit 2 ;;
esac
if qv_i386_emulated; then
  [ -x "$qemu" ] || qv_isolate_fail "no emulator for 32-bit programs at $qemu (scripts/setup.sh unpacks it)"
  export QV_ISOLATE_QEMU=$qemu
else
  unset QV_ISOLATE_QEMU
fi

# The new user namespace gets its identity map from out here (a process cannot give itself more
# than its own id). Until then its first program runs without capabilities; once the map is in
# place it executes the inside part again, which makes it root with every capability inside.
# That exec clears the parent-death signal, so setpriv sets it again: killing this script kills
# unshare (its own parent-death signal), which kills pid 1, which ends the whole namespace.
setpriv --pdeathsig KILL \
  unshare --user --mount --propagation private --pid --net --fork --kill-child=KILL -- \
  /bin/sh -c 'while [ -z "$(cat /proc/self/uid_map)" ]; do sleep 0.01; done
              exec setpriv --pdeathsig KILL bash "$0" --inside "$@"' "$self" "$@" <&0 &
ns_pid=$!

own_ns=$(readlink /proc/self/ns/user)
mapped=0
for _ in $(seq 1 1000); do
  ns=$(readlink "/proc/$ns_pid/ns/user" 2>/dev/null) || break
  if [ "$ns" != "$own_ns" ]; then
    if echo '0 0 4294967295' > "/proc/$ns_pid/uid_map" && echo '0 0 4294967295' > "/proc/$ns_pid/gid_map"; then
      mapped=1
    fi
    break
  fi
  sleep 0.01
done
if [ $mapped = 0 ]; then
  kill -KILL "$ns_pid" 2>/dev/null
  wait "$ns_pid" 2>/dev/null
  qv_isolate_fail "could not make the namespaces (user namespaces disabled?)"
fi
wait "$ns_pid"
