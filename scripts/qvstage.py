"""A staged Quorvex VPN installation in a throwaway Wine prefix, and what is left of it.

Shared by the demo (scripts/demo.py) and the end-to-end tests. Everything runs through
scripts/wine-exec.sh, which refuses any prefix that is not sealed off from the Linux side.
"""

import ctypes
import os
import shutil
import socket
import subprocess
import threading
import time

SCRIPTS = os.path.dirname(os.path.abspath(__file__))

UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvex VPN"
USER_KEY = r"HKCU\Software\Quorvex VPN"
CLASS_KEY = r"HKCR\Software\Quorvex VPN"
INET_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
PENDING = r"HKLM\SYSTEM\CurrentControlSet\Control\Session Manager|PendingFileRenameOperations"
CLIENT_PROXY = "127.0.0.1:7890"
COMPANY_PROXY = "proxy.corp.example:3128"
CORE_PORT = 11720
CLIENT_PROCESSES = ("Quorvex.exe", "QuorvexCore.exe", "transport.exe")
# The uninstaller runs from a copy in a folder of its own directly in the Windows temporary folder.
COPY_FOLDER_PREFIX = "QuorvexUninstall-"
PR_SET_CHILD_SUBREAPER = 36


def wait_for(condition, timeout, step=0.05):
    """Polls condition() until it returns something true; returns that, or None on timeout."""
    deadline = time.time() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.time() >= deadline:
            return None
        time.sleep(step)


class Reaper:
    """Collects the exit status of the programs that Wine starts on its own (the relaunched copy):
    this process is their subreaper, so they become its children when their parents end. Only
    Windows programs are reaped here; subprocess waits for the children it started itself."""

    def __init__(self):
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")
        self.statuses = {}
        self._lock = threading.Lock()
        threading.Thread(target=self._run, daemon=True).start()

    def _run(self):
        me = os.getpid()
        while True:
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                pid = int(entry)
                try:
                    with open("/proc/%d/stat" % pid) as f:
                        stat = f.read()
                except OSError:
                    continue
                comm = stat[stat.find("(") + 1:stat.rfind(")")]
                fields = stat[stat.rfind(")") + 1:].split()
                # Wine names its processes after the program; our own children are scripts and tools.
                if fields[0] != "Z" or int(fields[1]) != me or not comm.lower().endswith(".exe"):
                    continue
                try:
                    _, status = os.waitpid(pid, os.WNOHANG)
                except ChildProcessError:
                    continue
                with self._lock:
                    self.statuses[pid] = os.waitstatus_to_exitcode(status)
            time.sleep(0.02)

    def exit_code(self, pid, timeout):
        """The exit code of a reparented process, or None if it has not ended within timeout."""
        def ended():
            with self._lock:
                return (self.statuses[pid],) if pid in self.statuses else None
        result = wait_for(ended, timeout)
        return result[0] if result else None


class CoreStandIn:
    """The client core: a listener on 127.0.0.1:11720 that records the request and answers it,
    after answer_delay seconds (a slow core keeps the uninstaller waiting at that step)."""

    def __init__(self, answer_delay=0.0):
        self.request = b""
        self.answer_delay = answer_delay
        self.received = threading.Event()
        self.answered = threading.Event()
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._server.bind(("127.0.0.1", CORE_PORT))
        self._server.listen(4)
        self._server.settimeout(0.2)
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while not self._stop.is_set():
            try:
                conn, _ = self._server.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with conn:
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
                    self.request = data
                    self.received.set()
                    time.sleep(self.answer_delay)
                    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
                    self.answered.set()
                except (OSError, ValueError):
                    pass

    def close(self):
        self._stop.set()
        self._thread.join()
        self._server.close()


class Prefix:
    """Runs Windows programs in the run folder's sealed prefix."""

    def __init__(self, run_dir, target_dir):
        self.run_dir = run_dir
        self.target_dir = target_dir
        self.wineprefix = os.path.join(run_dir, "prefix")
        self.drive_c = os.path.join(self.wineprefix, "drive_c")
        self.env = dict(os.environ, QV_RUN_DIR=run_dir)
        self.state_probe = os.path.join(target_dir, "tests", "fixtures", "state_probe.exe")

    def exec(self, *args, lc_all=None, timeout=120, extra_env=None):
        env = dict(self.env)
        env.update(extra_env or {})
        if lc_all:
            env["QV_LC_ALL"] = lc_all
        return subprocess.run([os.path.join(SCRIPTS, "wine-exec.sh"), *args], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)

    def start(self, *args, lc_all=None, cwd=None, dll_overrides=None, capture=False):
        """Starts a program; cwd is its working folder (a folder of drive C), dll_overrides
        Wine's load order for it and the programs it starts (WINEDLLOVERRIDES); with capture its
        output (given once it has ended) can be read from the process's stdout."""
        env = dict(self.env)
        if lc_all:
            env["QV_LC_ALL"] = lc_all
        if cwd:
            env["QV_START_IN"] = os.path.relpath(self.unix_path(cwd), self.drive_c)
        if dll_overrides:
            env["WINEDLLOVERRIDES"] = dll_overrides
        return subprocess.Popen([os.path.join(SCRIPTS, "wine-exec.sh"), *args], env=env,
                                stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def ask(self, *questions):
        """Answers of the state probe, one per question (see tests/fixtures/state_probe.cpp)."""
        result = self.exec(self.state_probe, *questions)
        lines = result.stdout.decode("utf-8", "replace").replace("\r", "").split("\n")
        answers = [line for line in lines if not line.startswith(("wine:", "err:", "fixme:"))]
        if result.returncode != 0 or len(answers) < len(questions):
            raise RuntimeError("state probe failed: " + result.stdout.decode("utf-8", "replace"))
        return answers[:len(questions)]

    def unix_path(self, windows_path):
        """The Linux path of a path on drive C. Windows names are case-insensitive: a part that
        does not exist as written takes the case of an existing entry that matches it."""
        drive, _, rest = windows_path.partition(":")
        if drive.upper() != "C":
            raise ValueError("not on drive C: " + windows_path)
        path = self.drive_c
        for part in [part for part in rest.split("\\") if part]:
            if not os.path.lexists(os.path.join(path, part)) and os.path.isdir(path):
                part = next((entry for entry in os.listdir(path) if entry.lower() == part.lower()), part)
            path = os.path.join(path, part)
        return path

    def pids(self):
        """Linux pids of every process running in the prefix."""
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    environ = f.read().split(b"\0")
            except OSError:
                continue
            if ("WINEPREFIX=" + self.wineprefix).encode() in environ:
                found.append(int(entry))
        return found

    # Natively Wine's loader replaces its Linux command line with the Windows one; a 32-bit
    # program run through the user-mode emulator keeps "qemu-i386 /usr/lib/wine/wine" before it.
    LAUNCHERS = ("qemu-i386", "wine", "wine64")

    def windows_processes(self):
        """(pid, Windows command line's first word) of every program running in the prefix."""
        result = []
        for pid in self.pids():
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    words = f.read().decode("utf-8", "replace").split("\0")
            except OSError:
                continue
            while len(words) > 1 and os.path.basename(words[0]) in self.LAUNCHERS:
                words = words[1:]
            result.append((pid, words[0]))
        return result

    def count_processes(self, image_name):
        return sum(1 for _, first in self.windows_processes()
                   if first.rsplit("\\", 1)[-1].lower() == image_name.lower())

    def count_processes_at(self, image_path):
        """Processes started from exactly this file (a same-named program elsewhere is not counted)."""
        return sum(1 for _, first in self.windows_processes() if first.lower() == image_path.lower())


class Installation:
    """One staged installation: where everything lies, how to stage it, and a snapshot."""

    def __init__(self, prefix):
        self.prefix = prefix
        appdata, profile, temp, programs, windows = prefix.ask(
            "env:APPDATA", "env:USERPROFILE", "env:TEMP", "env:ProgramFiles", "env:SystemRoot")
        self.install = programs + "\\Quorvex VPN"
        self.uninstaller = self.install + "\\uninstall.exe"
        self.data = appdata + "\\Quorvex"
        self.shortcut = profile + "\\Desktop\\Quorvex VPN.lnk"
        self.start_menu = appdata + "\\Microsoft\\Windows\\Start Menu\\Quorvex"
        self.other = programs + "\\Other App"
        self.profile = profile
        self.other_transport = self.other + "\\transport.exe"   # another program's "transport.exe"
        # The user's own folder, linked from inside the installation (when staged with a link).
        self.outside = profile + "\\Documents\\VPN profiles"
        self.link = self.install + "\\profiles"
        self.temp = temp
        self.windows_temp = windows + "\\Temp"
        self.started = []   # the client's stand-in processes (wine-exec.sh children)

        self.items = [
            ("installation folder", "path", self.install),
            ("  uninstall.exe in it", "path", self.uninstaller),
            ("per-user data folder", "path", self.data),
            ("recorded shortcut (DisplayShortcut)", "path", self.shortcut),
            ("start-menu folder Quorvex", "path", self.start_menu),
            ("  Quorvex.lnk", "path", self.start_menu + "\\Quorvex.lnk"),
            ("  Remove Quorvex.lnk", "path", self.start_menu + "\\Remove Quorvex.lnk"),
            ("unrelated folder Program Files\\Other App", "path", self.other),
            ("uninstall key (HKLM)", "key", UNINSTALL_KEY),
            ("  UninstallString", "value", UNINSTALL_KEY + "|UninstallString"),
            ("  QuietUninstallString", "value", UNINSTALL_KEY + "|QuietUninstallString"),
            ("  DisplayShortcut", "value", UNINSTALL_KEY + "|DisplayShortcut"),
            ("user key (HKCU)", "key", USER_KEY),
            ("class key (HKCR)", "key", CLASS_KEY),
            ("proxy: ProxyEnable", "value", INET_KEY + "|ProxyEnable"),
            ("proxy: ProxyServer", "value", INET_KEY + "|ProxyServer"),
            ("proxy: ProxyOverride", "value", INET_KEY + "|ProxyOverride"),
            ("autostart value Quorvex (HKCU Run)", "value", RUN_KEY + "|Quorvex"),
            ("autostart value Other App (HKCU Run)", "value", RUN_KEY + "|Other App"),
            ("process Quorvex.exe", "process-at", self.install + "\\Quorvex.exe"),
            ("process QuorvexCore.exe", "process-at", self.install + "\\QuorvexCore.exe"),
            ("process transport.exe", "process-at", self.install + "\\transport.exe"),
            ("unrelated process other.exe", "process", "other.exe"),
            ("unrelated transport.exe in Other App", "process-at", self.other_transport),
            ("user's folder Documents\\VPN profiles", "path", self.outside),
            ("  link to it: Quorvex VPN\\profiles", "link", self.link),
            ("deletions scheduled for the next restart", "pending", PENDING),
            ("uninstaller copy in Windows Temp", "copies", self.windows_temp),
        ]

    def stage(self, uninstall_exe, uninstall_string=True, proxy=CLIENT_PROXY, outside_link=False,
              processes=True):
        """Lays out a fresh installation (whatever an earlier run left is replaced) and starts
        the client's processes. uninstall_exe is the Linux path of the program to install; proxy
        is the user's proxy server; outside_link links the user's own folder from inside the
        installation (a link Wine shows as a directory link); processes=False leaves the
        client's and the other program's processes unstarted (the peer benchmark's payload)."""
        self.stop_processes()
        p = self.prefix
        # rm -rf never follows a link: the user's folder behind one stays until removed itself.
        for folder in (self.install, self.data, self.start_menu, self.other, self.outside):
            subprocess.run(["rm", "-rf", "--", p.unix_path(folder)], check=True)
        if os.path.lexists(p.unix_path(self.shortcut)):
            os.remove(p.unix_path(self.shortcut))
        for folder in self.copy_folders():
            shutil.rmtree(p.unix_path(folder))
        idle = os.path.join(p.target_dir, "tests", "fixtures", "idle_process.exe")
        os.makedirs(p.unix_path(self.install + "\\resources"))
        os.makedirs(p.unix_path(self.data + "\\logs"))
        os.makedirs(p.unix_path(self.start_menu))
        os.makedirs(p.unix_path(self.other))
        os.makedirs(os.path.dirname(p.unix_path(self.shortcut)), exist_ok=True)
        os.makedirs(p.unix_path(self.outside))
        subprocess.run(["cp", uninstall_exe, p.unix_path(self.uninstaller)], check=True)
        for exe in CLIENT_PROCESSES:
            subprocess.run(["cp", idle, p.unix_path(self.install + "\\" + exe)], check=True)
        subprocess.run(["cp", idle, p.unix_path(self.other + "\\other.exe")], check=True)
        subprocess.run(["cp", idle, p.unix_path(self.other_transport)], check=True)
        for path, text in ((self.install + "\\resources\\geoip.dat", "geoip"),
                           (self.data + "\\config.yaml", "mode: rule"),
                           (self.data + "\\logs\\core.log", "log"),
                           (self.start_menu + "\\Quorvex.lnk", "shortcut"),
                           (self.start_menu + "\\Remove Quorvex.lnk", "shortcut"),
                           (self.other + "\\keep.txt", "keep"),
                           (self.outside + "\\work.conf", "the user's own profile")):
            with open(p.unix_path(path), "w") as f:
                f.write(text + "\n")
        if outside_link:
            # Relative, so that it stays inside the prefix.
            link = p.unix_path(self.link)
            os.symlink(os.path.relpath(p.unix_path(self.outside), os.path.dirname(link)), link)
        # The installer's shortcut: a shell link to the client. Wine's menu builder, which would
        # open the client's program for an icon while it runs, is switched off for it.
        result = p.exec(os.path.join(p.target_dir, "tests", "fixtures", "make_link.exe"), self.shortcut,
                        self.install + "\\Quorvex.exe", extra_env={"WINEDLLOVERRIDES": "winemenubuilder.exe=d"})
        if result.returncode != 0:
            raise RuntimeError("make_link failed: " + result.stdout.decode("utf-8", "replace"))
        self._import_registry(uninstall_string, proxy)
        if not processes:
            return
        exes = [self.install + "\\" + name for name in CLIENT_PROCESSES] + [self.other + "\\other.exe",
                                                                            self.other_transport]
        for exe in exes:
            self.started.append(p.start(exe, "600"))
        deadline = time.time() + 20
        while time.time() < deadline:
            if all(p.count_processes_at(exe) for exe in exes):
                return
            time.sleep(0.1)
        raise RuntimeError("the client's processes did not start")

    def _import_registry(self, uninstall_string, proxy):
        def text(value):
            return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')
        hklm = "HKEY_LOCAL_MACHINE" + UNINSTALL_KEY[len("HKLM"):]
        lines = ["Windows Registry Editor Version 5.00", ""]
        # A fresh key each time: the leading "-" removes what an earlier run left.
        lines += ["[-%s]" % hklm, "[-HKEY_CURRENT_USER%s]" % USER_KEY[len("HKCU"):],
                  "[-HKEY_CLASSES_ROOT%s]" % CLASS_KEY[len("HKCR"):], ""]
        lines += ["[%s]" % hklm, '"DisplayName"="Quorvex VPN"']
        if uninstall_string:
            lines.append('"UninstallString"=%s' % text('"%s"' % self.uninstaller))
            # What fleet tools (winget, Intune) run for a silent removal.
            lines.append('"QuietUninstallString"=%s' % text('"%s" /S' % self.uninstaller))
        lines.append('"DisplayShortcut"=%s' % text(self.shortcut))
        lines += ["[%s\\Components]" % hklm, '"Core"="1"']
        lines += ["[HKEY_CURRENT_USER%s\\Profiles]" % USER_KEY[len("HKCU"):], '"Current"="default"']
        lines += ["[HKEY_CLASSES_ROOT%s]" % CLASS_KEY[len("HKCR"):], '"Handler"="quorvex"']
        lines += ["[HKEY_CURRENT_USER%s]" % INET_KEY[len("HKCU"):], '"ProxyEnable"=dword:00000001',
                  '"ProxyServer"=%s' % text(proxy), '"ProxyOverride"="localhost;127.*;<local>"']
        lines += ["[HKEY_CURRENT_USER%s]" % RUN_KEY[len("HKCU"):],
                  '"Quorvex"=%s' % text('"%s\\Quorvex.exe" --autostart' % self.install),
                  '"Other App"=%s' % text('"%s\\other.exe"' % self.other)]
        # Nothing scheduled by an earlier run.
        lines += ["[HKEY_LOCAL_MACHINE\\%s]" % PENDING.split("|")[0][len("HKLM\\"):],
                  '"%s"=-' % PENDING.split("|")[1]]
        reg_file = os.path.join(self.prefix.drive_c, "qv-stage.reg")
        with open(reg_file, "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")
        # The view the uninstaller of this build reads: 32-bit programs see the 32-bit one.
        view = "/reg:32" if os.path.basename(self.prefix.target_dir) == "win32" else "/reg:64"
        result = self.prefix.exec("reg", "import", "C:\\qv-stage.reg", view)
        os.remove(reg_file)
        if result.returncode != 0:
            raise RuntimeError("reg import failed: " + result.stdout.decode("utf-8", "replace"))

    def stop_processes(self):
        for proc in self.started:
            if proc.poll() is None:
                proc.kill()
        for proc in self.started:
            proc.wait()
        self.started = []
        # Whatever of the client or of an earlier uninstaller still runs, including a pending
        # self-deletion, which would otherwise act in the next run.
        leftovers = CLIENT_PROCESSES + ("other.exe", "uninstall.exe", "cmd.exe", "timeout.exe")
        for pid, first in self.prefix.windows_processes():
            name = first.rsplit("\\", 1)[-1].lower()
            if name in [n.lower() for n in leftovers]:
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass

    def copy_folders(self):
        """Windows paths of the copy folders in the Windows temporary folder."""
        base = self.prefix.unix_path(self.windows_temp)
        names = sorted(os.listdir(base)) if os.path.isdir(base) else []
        return [self.windows_temp + "\\" + name for name in names
                if name.lower().startswith(COPY_FOLDER_PREFIX.lower()) and os.path.isdir(os.path.join(base, name))]

    def running_copy(self):
        """(pid, Windows path) of an uninstaller running from a copy folder, or None."""
        folders = [folder.lower() for folder in self.copy_folders()]
        for pid, first in self.prefix.windows_processes():
            folder, _, name = first.rpartition("\\")
            if folder.lower() in folders and name.lower() == "uninstall.exe":
                return pid, first
        return None

    def snapshot(self):
        """The state of every item, in the order of self.items."""
        p = self.prefix
        questions = ["%s:%s" % ("value" if kind == "pending" else kind, what)
                     for _, kind, what in self.items if kind in ("key", "value", "pending")]
        answers = iter(p.ask(*questions))
        states = []
        for _, kind, what in self.items:
            if kind == "path":
                path = p.unix_path(what)
                if os.path.isdir(path):
                    files = sum(len(names) for _, _, names in os.walk(path))
                    states.append("folder, %d file(s)" % files)
                elif os.path.exists(path):
                    states.append("file")
                else:
                    states.append("-")
            elif kind in ("key", "value"):
                states.append(next(answers))
            elif kind == "pending":
                # Pairs of source and destination; an empty destination deletes the source.
                answer = next(answers)
                strings = answer.split("|") if answer != "-" else []
                pairs = [strings[i] for i in range(0, len(strings) - 1, 2) if strings[i] and not strings[i + 1]]
                states.append("%d path(s)" % len(pairs) if pairs else "-")
            elif kind == "link":
                path = p.unix_path(what)
                states.append("link" if os.path.islink(path) else ("-" if not os.path.lexists(path) else "no link"))
            elif kind == "process":
                n = p.count_processes(what)
                states.append("running (%d)" % n if n else "-")
            elif kind == "process-at":
                n = p.count_processes_at(what)
                states.append("running (%d)" % n if n else "-")
            elif kind == "copies":
                folders = [p.unix_path(folder) for folder in self.copy_folders()]
                files = sum(len(names) for folder in folders for _, _, names in os.walk(folder))
                states.append("%d folder(s), %d file(s)" % (len(folders), files) if folders else "-")
        return states

    def states(self):
        """The snapshot by item label (leading spaces left out)."""
        return dict(zip([name.strip() for name, _, _ in self.items], self.snapshot()))


def table(items, before, after, extra=()):
    """The before/after table; extra rows (name, kind, what) follow the items."""
    lines = ["%-40s | %-46s | %s" % ("item", "before", "after"), "-" * 128]
    for (name, _, _), b, a in zip(list(items) + list(extra), before, after):
        lines.append("%-40s | %-46s | %s" % (name, b, a))
    return "\n".join(lines)
