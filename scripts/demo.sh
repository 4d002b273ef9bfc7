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
started=()   # Linux processes the demo starts itself (the core stand-in, the client launchers)
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$root/scripts/prefix.sh" destroy "$run" >/dev/null 2>&1 || true
  "$root/scripts/display.sh" stop "$run" >/dev/null 2>&1 || true
}
trap cleanup EXIT INT TERM
cleanup
"$root/scripts/prefix.sh" create "$run" "$build/$target/tests/fixtures/timeout.exe"
"$root/scripts/display.sh" start "$run"
export QV_RUN_DIR=$run

# Until the main window exists, the demo stages a client installation in the prefix, runs the
# uninstall worker on it through a console stand-in for the window (uninstall_demo.exe), and shows
# item by item what was there before and what is left after, as seen from the Linux side.
. "$run/prefix.env"
wexec() { "$root/scripts/wine-exec.sh" "$@"; }
case "$target" in win32) view=/reg:32 ;; *) view=/reg:64 ;; esac
drive_c="$WINEPREFIX/drive_c"
unix_path() { local p=${1#[Cc]:}; printf '%s%s' "$drive_c" "${p//\\//}"; }

IFS='|' read -r appdata profile temp programs < <(wexec cmd /c 'echo %APPDATA%^|%USERPROFILE%^|%TEMP%^|%ProgramFiles%' | tr -d '\r')
install_win="$programs\\Quorvex VPN"
data_win="$appdata\\Quorvex"
shortcut_win="$profile\\Desktop\\Quorvex VPN.lnk"
startmenu_win="$appdata\\Microsoft\\Windows\\Start Menu\\Quorvex"
other_win="$programs\\Other App"
self_win="$temp\\uninstall_demo.exe"
uninstall_key='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvex VPN'
user_key='HKCU\Software\Quorvex VPN'
class_key='HKCR\Software\Quorvex VPN'
inet_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings'

echo "demo: staging a Quorvex VPN installation in $WINEPREFIX"
idle="$build/$target/tests/fixtures/idle_process.exe"
mkdir -p "$(unix_path "$install_win")/resources" "$(unix_path "$data_win")/logs" \
         "$(unix_path "$startmenu_win")" "$(unix_path "$other_win")" "$(unix_path "$profile")/Desktop"
cp "$build/$target/app/uninstall.exe" "$(unix_path "$install_win")/uninstall.exe"
for exe in Quorvex.exe QuorvexCore.exe transport.exe; do cp "$idle" "$(unix_path "$install_win")/$exe"; done
cp "$idle" "$(unix_path "$other_win")/other.exe"
echo "geoip" > "$(unix_path "$install_win")/resources/geoip.dat"
echo "mode: rule" > "$(unix_path "$data_win")/config.yaml"
echo "log" > "$(unix_path "$data_win")/logs/core.log"
echo "shortcut" > "$(unix_path "$shortcut_win")"
echo "shortcut" > "$(unix_path "$startmenu_win")/Quorvex.lnk"
echo "shortcut" > "$(unix_path "$startmenu_win")/Remove Quorvex.lnk"
echo "keep" > "$(unix_path "$other_win")/keep.txt"
cp "$build/$target/app/uninstall_demo.exe" "$(unix_path "$self_win")"

regs() { local s=${1//\\/\\\\}; printf '"%s"' "${s//\"/\\\"}"; }
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[%s]\r\n' "HKEY_LOCAL_MACHINE${uninstall_key#HKLM}"
  printf '"DisplayName"="Quorvex VPN"\r\n'
  printf '"UninstallString"=%s\r\n' "$(regs "\"$install_win\\uninstall.exe\"")"
  printf '"DisplayShortcut"=%s\r\n' "$(regs "$shortcut_win")"
  printf '[%s\\Components]\r\n"Core"="1"\r\n' "HKEY_LOCAL_MACHINE${uninstall_key#HKLM}"
  printf '[%s\\Profiles]\r\n"Current"="default"\r\n' "HKEY_CURRENT_USER${user_key#HKCU}"
  printf '[%s]\r\n"Handler"="quorvex"\r\n' "HKEY_CLASSES_ROOT${class_key#HKCR}"
  printf '[%s]\r\n"ProxyEnable"=dword:00000001\r\n"ProxyServer"="127.0.0.1:7890"\r\n"ProxyOverride"="localhost;127.*;<local>"\r\n' \
    "HKEY_CURRENT_USER${inet_key#HKCU}"
} > "$drive_c/qv-demo.reg"
wexec reg import 'C:\qv-demo.reg' "$view" >/dev/null
rm -f "$drive_c/qv-demo.reg"

# The client's processes, and one that is not the client's.
for exe in "$install_win\\Quorvex.exe" "$install_win\\QuorvexCore.exe" "$install_win\\transport.exe" "$other_win\\other.exe"; do
  wexec "$exe" 600 >/dev/null 2>&1 &
  started+=($!)
done

# The client core: a listener on 127.0.0.1:11720 that records the request and answers it.
core_log="$run/core-request.bin"
rm -f "$core_log" "$run/core-ready"
python3 - "$core_log" "$run/core-ready" <<'PY' &
import socket, sys
log, ready = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 11720))
s.listen(1)
open(ready, "w").close()
s.settimeout(300)
conn, _ = s.accept()
conn.settimeout(5)
data = b""
try:
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip() or 0)
    while len(body) < length:
        chunk = conn.recv(4096)
        if not chunk:
            break
        body += chunk
        data += chunk
    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
finally:
    open(log, "wb").write(data)
    conn.close()
    s.close()
PY
started+=($!)
for _ in $(seq 1 100); do [ -f "$run/core-ready" ] && break; sleep 0.1; done
[ -f "$run/core-ready" ] || qv_die "demo: the core stand-in did not start (port 11720 taken?)"

# ---- What is there: files from the Linux side, keys through reg.exe, processes from /proc.
state_path() {
  local p; p=$(unix_path "$1")
  if [ -d "$p" ]; then echo "folder, $(find "$p" -type f | wc -l) file(s)"
  elif [ -f "$p" ]; then echo "file"
  else echo "-"; fi
}
state_key() { if wexec reg query "$1" "$view" >/dev/null 2>&1; then echo "key"; else echo "-"; fi; }
state_value() {
  local line; line=$(wexec reg query "$1" /v "$2" "$view" 2>/dev/null | tr -d '\r' | grep -F "    $2    " || true)
  if [ -n "$line" ]; then echo "${line##*    }"; else echo "-"; fi
}
state_process() {
  local n=0 pid first
  for pid in $(qv_run_pids "$run"); do
    first=$(tr '\0' '\n' < "/proc/$pid/cmdline" 2>/dev/null | head -n 1) || continue
    first=${first##*\\}
    [ "${first,,}" = "${1,,}" ] && n=$((n + 1))
  done
  if [ "$n" -gt 0 ]; then echo "running ($n)"; else echo "-"; fi
}
state_core() {
  if [ -s "$core_log" ]; then
    echo "$(stat -c %s "$core_log") bytes: $(head -n 1 "$core_log" | tr -d '\r')"
  else echo "nothing received"; fi
}

items=(
  "installation folder|path|$install_win"
  "  uninstall.exe in it|path|$install_win\\uninstall.exe"
  "per-user data folder|path|$data_win"
  "recorded shortcut (DisplayShortcut)|path|$shortcut_win"
  "start-menu folder Quorvex|path|$startmenu_win"
  "  Quorvex.lnk|path|$startmenu_win\\Quorvex.lnk"
  "  Remove Quorvex.lnk|path|$startmenu_win\\Remove Quorvex.lnk"
  "unrelated folder Program Files\\Other App|path|$other_win"
  "uninstall key (HKLM)|key|$uninstall_key"
  "  UninstallString|value|$uninstall_key|UninstallString"
  "  DisplayShortcut|value|$uninstall_key|DisplayShortcut"
  "user key (HKCU)|key|$user_key"
  "class key (HKCR)|key|$class_key"
  "proxy: ProxyEnable|value|$inet_key|ProxyEnable"
  "proxy: ProxyServer|value|$inet_key|ProxyServer"
  "proxy: ProxyOverride|value|$inet_key|ProxyOverride"
  "process Quorvex.exe|process|Quorvex.exe"
  "process QuorvexCore.exe|process|QuorvexCore.exe"
  "process transport.exe|process|transport.exe"
  "unrelated process other.exe|process|other.exe"
  "core on 127.0.0.1:11720|core|"
  "uninstaller copy in Temp|path|$self_win"
)
snapshot() {
  local item kind a b
  for item in "${items[@]}"; do
    IFS='|' read -r _ kind a b <<<"$item"
    case "$kind" in
      path) state_path "$a" ;;
      key) state_key "$a" ;;
      value) state_value "$a" "$b" ;;
      process) state_process "$a" ;;
      core) state_core ;;
    esac
  done
}

for _ in $(seq 1 100); do [ "$(state_process transport.exe)" != "-" ] && [ "$(state_process other.exe)" != "-" ] && break; sleep 0.1; done
mapfile -t before < <(snapshot)

echo "demo: running the uninstall worker ($self_win)"
wexec "$self_win" || echo "demo: uninstall_demo.exe exited with code $?"
exited=$(date +%s%N)
for _ in $(seq 1 100); do [ -e "$(unix_path "$self_win")" ] || break; sleep 0.1; done
if [ ! -e "$(unix_path "$self_win")" ]; then
  echo "demo: the uninstaller's copy was deleted $(( ($(date +%s%N) - exited) / 1000000 )) ms after it exited"
fi
mapfile -t after < <(snapshot)

printf '\n%-40s | %-46s | %s\n' "item" "before" "after"
printf '%s\n' "$(printf '%.0s-' $(seq 1 128))"
for i in "${!items[@]}"; do
  printf '%-40s | %-46s | %s\n' "${items[$i]%%|*}" "${before[$i]}" "${after[$i]}"
done
echo
echo "demo: the request the core stand-in received:"
sed 's/^/    /' "$core_log" 2>/dev/null | tr -d '\r'
echo
