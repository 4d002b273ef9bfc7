# Shared by the scripts that run Wine for tests and the demo. Source it; it defines functions only.
#
# A run folder holds everything of one throwaway Wine run:
#   .qv-run        marker: only folders carrying it are ever wiped
#   prefix/        the Wine prefix (64-bit, WoW64)
#   home/          HOME of every Wine process of the run
#   prefix.env     WINEPREFIX, HOME and friends, sourced by wine-exec.sh
#   display.env    DISPLAY, written only when the run started its own Xvfb

qv_die() { echo "$*" >&2; exit 1; }

# Creates the run folder, or accepts an existing one that carries our marker.
qv_claim_run_dir() {
  local run=$1
  case "$run" in
    /*) ;;
    *) qv_die "run folder must be absolute: $run" ;;
  esac
  if [ -e "$run" ] && [ ! -f "$run/.qv-run" ]; then
    qv_die "refusing to use $run: it exists and is not a run folder of ours"
  fi
  mkdir -p "$run"
  touch "$run/.qv-run"
}

# Succeeds only when the prefix cannot reach outside itself: no drive letter leads out of it,
# no user folder is a link, and HOME lies inside the run folder. Prints what is wrong.
qv_check_prefix() {
  local prefix=$1 home=$2 run=$3 bad=0 real_prefix real_run entry target
  [ -d "$prefix/dosdevices" ] || { echo "prefix check: $prefix has no dosdevices" >&2; return 1; }
  real_prefix=$(realpath "$prefix")
  real_run=$(realpath "$run")
  for entry in "$prefix"/dosdevices/?: "$prefix"/dosdevices/?::; do
    [ -e "$entry" ] || [ -L "$entry" ] || continue
    case "$(basename "$entry")" in
      ?::) continue ;;   # raw device entries, not drives
    esac
    target=$(realpath -m "$entry")
    case "$target/" in
      "$real_prefix"/*) ;;
      *) echo "prefix check: drive $(basename "$entry") leads to $target" >&2; bad=1 ;;
    esac
  done
  if [ -d "$prefix/drive_c/users" ]; then
    while IFS= read -r entry; do
      echo "prefix check: user folder $entry is a link to $(readlink "$entry")" >&2
      bad=1
    done < <(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 3 -type l)
  fi
  case "$(realpath -m "$home")/" in
    "$real_run"/*) ;;
    *) echo "prefix check: HOME=$home lies outside the run folder" >&2; bad=1 ;;
  esac
  return $bad
}

# Every process that belongs to the run: Wine processes carry the prefix in their environment,
# helpers started by tests carry the run folder.
qv_run_pids() {
  local run=$1 prefix=$1/prefix pidfile pid skip p
  # Never ourselves or whoever started us (a test may call this with the run's variables set).
  skip=" "; p=$BASHPID
  while [ -n "$p" ] && [ "$p" -gt 1 ]; do
    skip="$skip$p "
    p=$(awk '{print $4}' "/proc/$p/stat" 2>/dev/null)
  done
  for pidfile in /proc/[0-9]*/environ; do
    pid=${pidfile#/proc/}; pid=${pid%/environ}
    case "$skip" in *" $pid "*) continue ;; esac
    if { tr '\0' '\n' < "$pidfile"; } 2>/dev/null | grep -qxF -e "WINEPREFIX=$prefix" -e "QV_RUN_DIR=$run"; then
      echo "$pid"
    fi
  done
}

# Whether 32-bit programs run here: Wine runs them through its 32-bit Linux loader, which a
# kernel booted without 32-bit support (ia32_emulation=off) cannot execute, unless
# scripts/isolate.sh registered an emulator for them in its namespace.
qv_i386_runs() {
  /usr/lib/wine/wine --version >/dev/null 2>&1
}

# Whether scripts/isolate.sh runs 32-bit programs through the user-mode emulator:
# QV_EMULATE_I386=1 always, 0 never, auto (default) where they do not run otherwise.
qv_i386_emulated() {
  case "${QV_EMULATE_I386:-auto}" in
    1) return 0 ;;
    auto) ! qv_i386_runs ;;
    *) return 1 ;;
  esac
}

# A run folder left by an earlier run, removed from outside its namespace: the namespace ended
# every process of it, and pid files in it name processes of that namespace, not of this one.
qv_discard_run() {
  local run=$1
  if [ -f "$run/.qv-run" ]; then rm -rf "$run"; fi
}

# Which Windows build a prefix made here runs by default: the shipped 32-bit one where 32-bit
# programs run, else the 64-bit twin. QV_TARGET=win32|win64 decides instead.
qv_runnable_target() {
  if [ -n "${QV_TARGET:-}" ]; then echo "$QV_TARGET"; return; fi
  if qv_i386_runs; then echo win32; else echo win64; fi
}

# The Wine loader for a target.
qv_wine_for() {
  case "$1" in
    win32) echo wine ;;
    *) echo /usr/lib/wine/wine64 ;;
  esac
}
