#!/usr/bin/env python3
"""The whole uninstaller under Wine against minimal programs of ours, in one run, interleaved.

Run by scripts/bench.sh (QV_RUN_DIR names its throwaway prefix and display). Figures:
  start-up   launch of the copy in %TEMP% (no relaunch wait) to the X MapNotify of its
             408 x 238 window, against bench/MinimalWindow.cpp's window;
  bar CPU    CPU of the Wine process, the wineserver and Xvfb from pressing OK until the window
             goes away (133 ticks at 10 ms), against bench/MinimalLayeredWindow.cpp's 133
             UpdateLayeredWindow calls (from its map to its unmap);
  memory     peak private memory of the uninstaller, as Windows reports it (memory_watcher.exe)
             and as Linux sees the Wine process (/proc/PID/status);
  size       of uninstall.exe in both builds;
  timeline   where each program's start-up goes, from a Wine trace of one more run of each.
Medians of several interleaved rounds; the last line holds the four figures for scripts.
Python standard library only; X through ctypes.
"""
import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 408, 238
BOX_CAPTION = b"Quorvex Uninstall Window"
UNINSTALL_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Quorvex VPN"
CLK_TCK = os.sysconf("SC_CLK_TCK")

MAP_NOTIFY, UNMAP_NOTIFY, DESTROY_NOTIFY = 19, 18, 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XWatch:
    """Map, unmap and destroy events of the root window's children (Wine's top-level windows
    are unmanaged, so they are the root's children)."""

    def __init__(self, display):
        path = ctypes.util.find_library("X11") or "libX11.so.6"
        x = ctypes.CDLL(path)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # Windows vanish between an event and our query: ignore X errors instead of exiting.
        self._handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise SystemExit("bench_uninstaller: cannot open display %s" % display)
        x.XSelectInput(self.dpy, x.XDefaultRootWindow(self.dpy), SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self.dpy, 0)
        self.fd = x.XConnectionNumber(self.dpy)
        self.event = (ctypes.c_long * 24)()

    def close(self):
        self.x.XCloseDisplay(self.dpy)

    def drain(self):
        self.x.XSync(self.dpy, 0)
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, self.event)

    def size(self, window):
        attrs = (ctypes.c_int * 64)()
        if not self.x.XGetWindowAttributes(self.dpy, window, attrs):
            return (0, 0)
        return (attrs[2], attrs[3])

    def name(self, window):
        out = ctypes.c_char_p()
        if not self.x.XFetchName(self.dpy, window, ctypes.byref(out)) or not out.value:
            return b""
        value = out.value
        self.x.XFree(out)
        return value

    def next_event(self, timeout):
        """(type, window, monotonic time) of the next map/unmap/destroy, or None on timeout."""
        deadline = time.monotonic() + timeout
        while True:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, self.event)
                now = time.monotonic()
                kind = self.event[0] & 0xFFFFFFFF
                if kind in (MAP_NOTIFY, UNMAP_NOTIFY, DESTROY_NOTIFY):
                    return kind, self.event[5], now
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)

    def wait(self, accept, timeout, idle=None, idle_every=0.02):
        """Waits for an event that accept(kind, window, when) takes; returns its (window, when)."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            step = min(left, idle_every) if idle else left
            ev = self.next_event(step)
            if ev is None:
                if idle:
                    idle()
                continue
            if accept(*ev):
                return ev[1], ev[2]


class Run:
    """The throwaway prefix of scripts/bench.sh and what lives in it."""

    def __init__(self, run_dir, build_dir):
        self.run_dir = run_dir
        self.build = build_dir
        self.env = dict(os.environ)
        for name in ("prefix.env", "display.env"):
            path = os.path.join(run_dir, name)
            if os.path.exists(path):
                for line in open(path):
                    line = line.strip()
                    if line.startswith("export ") and "=" in line:
                        key, _, value = line[len("export "):].partition("=")
                        self.env[key] = value.strip("'")
        self.prefix = self.env["WINEPREFIX"]
        self.display = self.env.get("DISPLAY") or os.environ.get("DISPLAY")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        out = self.wexec(["cmd", "/c", "echo %SystemRoot%^|%USERPROFILE%^|%ProgramFiles%"], capture=True)
        line = [l for l in out.replace("\r", "").split("\n") if "|" in l][-1]
        system_root, self.profile_win, self.programs_win = line.split("|")
        self.windows_temp = system_root + "\\Temp"

    def wexec(self, args, capture=False, background=False, extra_env=None):
        cmd = [os.path.join(ROOT, "scripts", "wine-exec.sh")] + args
        env = dict(os.environ, QV_RUN_DIR=self.run_dir, **(extra_env or {}))
        if background:
            # A session of its own, so that stop() can end the wrapper together with Wine.
            return subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, text=True, start_new_session=True)
        done = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, text=True)
        return done.stdout if capture else done.returncode

    def unix(self, win_path):
        """The Linux path of a path on drive C; a part that does not exist as written takes the
        case of an existing entry that matches it (Windows names are case-insensitive)."""
        path = self.drive_c
        for part in [part for part in win_path[2:].split("\\") if part]:
            if not os.path.lexists(os.path.join(path, part)) and os.path.isdir(path):
                part = next((entry for entry in os.listdir(path) if entry.lower() == part.lower()), part)
            path = os.path.join(path, part)
        return path

    def pids(self):
        """Linux pid -> first word of the command line (Wine puts the Windows path there), of
        every process of this prefix."""
        found = {}
        marker = ("WINEPREFIX=" + self.prefix).encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    first = f.read().split(b"\0")[0].decode(errors="replace")
            except OSError:
                continue
            found[int(entry)] = first
        return found

    def pid_of(self, image):
        for pid, first in self.pids().items():
            if first.replace("/", "\\").split("\\")[-1].lower() == image.lower():
                return pid
        return None

    def wineserver_pid(self):
        for pid, first in self.pids().items():
            if os.path.basename(first).startswith("wineserver"):
                return pid
        return None

    def xvfb_pid(self):
        path = os.path.join(self.run_dir, "xvfb.pid")
        return int(open(path).read()) if os.path.exists(path) else None


def wine_started(proc, timeout=5.0, with_pid=False):
    """When the wrapper (scripts/wine-exec.sh) starts the Wine process: the moment its child
    `env`, which executes the Wine loader, appears. The wrapper's own checks before that take
    about 0.1 s and are not the program's start-up. with_pid: (that moment, the child's pid,
    which becomes the Windows process)."""
    children = "/proc/%d/task/%d/children" % (proc.pid, proc.pid)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(children) as f:
                pids = f.read().split()
        except OSError:
            pids = []
        for pid in pids:
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    first = f.read().split(b"\0")[0]
            except OSError:
                continue
            name = os.path.basename(first)
            if name in (b"env", b"wine", b"wine64") or first[1:3] == b":\\":
                return (time.monotonic(), int(pid)) if with_pid else time.monotonic()
        time.sleep(0.0005)
    raise SystemExit("bench_uninstaller: the wrapper did not start Wine")


def stop(proc):
    """Ends a program started with Run.wexec(background=True): its Wine process first, so that
    the wrapper ends normally; the whole session if that is not enough."""
    if proc.poll() is None:
        try:
            with open("/proc/%d/task/%d/children" % (proc.pid, proc.pid)) as f:
                for pid in f.read().split():
                    os.kill(int(pid), signal.SIGKILL)
            proc.communicate(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except OSError:
                pass
    proc.communicate()


def cpu_seconds(pid, thread=False):
    """User and system CPU of a process, or with thread=True of its first thread alone (under
    Wine the Windows main thread, the one that runs the window)."""
    if not pid:
        return 0.0
    try:
        with open("/proc/%d/task/%d/stat" % (pid, pid) if thread else "/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLK_TCK
    except OSError:
        return 0.0


def status_kb(pid, key):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Bench:
    def __init__(self, run, xw, target):
        self.run = run
        self.xw = xw
        self.view = "/reg:32" if target == "win32" else "/reg:64"
        # The uninstaller runs in place (no relaunch, no one-second wait) from a copy folder of its
        # own in the Windows temporary folder, as after its relaunch: a new one for each run,
        # made as the relaunch makes it (make_copy_folder.exe), or it would relaunch. The
        # baselines start from a folder beside them.
        self.temp_exe_win = None
        self.baseline_win = run.windows_temp + "\\QuorvexBench"
        self.install_win = run.programs_win + "\\Quorvex VPN"
        self.shortcut_win = run.profile_win + "\\Desktop\\Quorvex VPN.lnk"
        # Wine debug channels for the next launches (--timeline); their output is kept in
        # self.output.
        self.trace = None
        self.output = ""
        self.server = run.wineserver_pid()
        self.xvfb = run.xvfb_pid()
        os.makedirs(run.unix(self.baseline_win), exist_ok=True)
        for exe in ("minimal_window.exe", "minimal_layered_window.exe"):
            shutil.copy(os.path.join(run.build, "bench", exe), run.unix(self.baseline_win + "\\" + exe))
        # The installer's shortcut is a shell link into the installation folder (the uninstaller
        # removes no other): made once by the tests' fixture, copied into place for every run.
        self.link_template = run.unix(self.baseline_win + "\\Quorvex VPN.lnk")
        if run.wexec([os.path.join(run.build, "tests", "fixtures", "make_link.exe"),
                      self.baseline_win + "\\Quorvex VPN.lnk", self.install_win + "\\Quorvex.exe"],
                     extra_env={"WINEDLLOVERRIDES": "winemenubuilder.exe=d"}) != 0 \
                or not os.path.exists(self.link_template):
            raise SystemExit("bench_uninstaller: make_link.exe could not make the shortcut")

    def shared_cpu(self):
        return cpu_seconds(self.server) + cpu_seconds(self.xvfb)

    # ---- staging
    def stage(self, installed_exe=None):
        if self.run.pid_of("uninstall.exe"):
            raise SystemExit("bench_uninstaller: an uninstall.exe still runs in the prefix")
        # The previous run's copy deletes itself and its folder about 3 s after it closed; wait
        # for that, or the deletion would take what is staged now.
        deadline = time.monotonic() + 15
        while self.temp_exe_win and os.path.exists(self.run.unix(self.temp_exe_win)) \
                and time.monotonic() < deadline:
            time.sleep(0.1)
        while any(first.lower().endswith(("cmd.exe", "timeout.exe")) for first in self.run.pids().values()) \
                and time.monotonic() < deadline:
            time.sleep(0.1)
        install = self.run.unix(self.install_win)
        os.makedirs(install, exist_ok=True)
        shutil.copy(installed_exe or os.path.join(self.run.build, "app", "uninstall.exe"),
                    os.path.join(install, "uninstall.exe"))
        with open(os.path.join(install, "settings.dat"), "w") as f:
            f.write("staged for the benchmark\n")
        shortcut = self.run.unix(self.shortcut_win)
        os.makedirs(os.path.dirname(shortcut), exist_ok=True)
        shutil.copy(self.link_template, shortcut)

        def reg_string(text):
            return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')
        reg = os.path.join(self.run.drive_c, "qv-bench.reg")
        with open(reg, "w", newline="") as f:
            f.write("Windows Registry Editor Version 5.00\r\n\r\n[%s]\r\n" % UNINSTALL_KEY)
            f.write('"DisplayName"="Quorvex VPN"\r\n')
            f.write('"UninstallString"=%s\r\n' % reg_string('"%s\\uninstall.exe"' % self.install_win))
            f.write('"DisplayShortcut"=%s\r\n' % reg_string(self.shortcut_win))
        rc = self.run.wexec(["reg", "import", "C:\\qv-bench.reg", self.view])
        os.remove(reg)
        if rc != 0:
            raise SystemExit("bench_uninstaller: reg import failed (%d)" % rc)
        made = self.run.wexec([os.path.join(self.run.build, "bench", "make_copy_folder.exe")], capture=True)
        folder = [line for line in made.replace("\r", "").split("\n") if line.startswith(self.run.windows_temp)]
        if not folder or not os.path.isdir(self.run.unix(folder[0])):
            raise SystemExit("bench_uninstaller: make_copy_folder.exe made no copy folder: " + made)
        self.temp_exe_win = folder[0] + "\\uninstall.exe"
        shutil.copy(os.path.join(self.run.build, "app", "uninstall.exe"), self.run.unix(self.temp_exe_win))

    def staged_left(self):
        return os.path.exists(self.run.unix(self.install_win)) or os.path.exists(self.run.unix(self.shortcut_win))

    # ---- one program from launch to its window on screen
    def launch(self, exe_win, idle=None, box=False, extra_env=None):
        """Starts the program; returns (process, its 408 x 238 window, seconds from launch to
        that window's map, seconds to the confirmation box's map or None). The window comes first:
        its first frame (the UpdateLayeredWindow that maps it) is drawn before the box is made."""
        self.xw.drain()
        if self.trace:
            extra_env = dict(extra_env or {}, QV_WINEDEBUG=self.trace)
        proc = self.run.wexec([exe_win], background=True, extra_env=extra_env)
        start = wine_started(proc)
        seen = {}

        def accept(kind, window, when):
            if kind != MAP_NOTIFY:
                return False
            size = self.xw.size(window)
            if size == (WIDTH, HEIGHT):
                seen.setdefault("window", (window, when))
            elif box and self.xw.name(window) == BOX_CAPTION:
                seen.setdefault("box", (window, when))
            return "window" in seen and (not box or "box" in seen)
        if self.xw.wait(accept, 20, idle) is None:
            stop(proc)
            raise SystemExit("bench_uninstaller: %s showed %s" % (exe_win, ", ".join(seen) or "nothing"))
        window, mapped = seen["window"]
        boxed = seen.get("box")
        self.box = boxed[0] if boxed else None
        return proc, window, mapped - start, (boxed[1] - start) if boxed else None

    def installed_startup(self, installed_exe=None):
        """From the start of the installed uninstall.exe, as "Apps & features" starts it, to its
        copy's window on screen: the relaunch included. The box is then cancelled and every
        uninstall.exe awaited."""
        self.stage(installed_exe)
        proc, window, startup, _ = self.launch(self.install_win + "\\uninstall.exe", box=True)
        subprocess.run(["xdotool", "windowfocus", str(self.box), "key", "Escape"],
                       env=dict(os.environ, DISPLAY=self.run.display), check=True)
        if self.wait_gone(window, 30) is None:
            stop(proc)
            raise SystemExit("bench_uninstaller: the cancelled window did not close")
        proc.wait(30)
        deadline = time.monotonic() + 30
        while self.run.pid_of("uninstall.exe") and time.monotonic() < deadline:
            time.sleep(0.05)
        return startup

    def wait_gone(self, window, timeout, idle=None):
        got = self.xw.wait(lambda k, w, t: k in (UNMAP_NOTIFY, DESTROY_NOTIFY) and w == window, timeout, idle)
        return got[1] if got else None

    def minimal_window(self):
        proc, _, startup, _ = self.launch(self.baseline_win + "\\minimal_window.exe")
        self.output = proc.communicate(timeout=20)[0]
        return startup

    def layered_window(self, memory=None):
        proc, window, startup, _ = self.launch(self.baseline_win + "\\minimal_layered_window.exe")
        pid = self.run.pid_of("minimal_layered_window.exe")
        began, cpu0, ui0, shared0 = time.monotonic(), cpu_seconds(pid), cpu_seconds(pid, True), self.shared_cpu()
        ended = self.wait_gone(window, 20, memory and (lambda: memory.sample(pid)))
        cpu1, ui1, shared1 = cpu_seconds(pid), cpu_seconds(pid, True), self.shared_cpu()
        if memory:
            memory.sample(pid)
        proc.wait(20)
        if ended is None:
            raise SystemExit("bench_uninstaller: the layered baseline did not close")
        return {"startup": startup, "cpu": cpu1 - cpu0 + shared1 - shared0, "wine_cpu": cpu1 - cpu0,
                "ui_cpu": ui1 - ui0, "wall": ended - began}

    def uninstaller(self, memory=None):
        self.stage()
        pid = [None]

        def idle():
            if memory:
                pid[0] = pid[0] or self.run.pid_of("uninstall.exe")
                memory.sample(pid[0])
        proc, window, startup, box_startup = self.launch(self.temp_exe_win, idle, box=True)
        elsewhere = [first for first in self.run.pids().values() if first.lower().endswith("\\uninstall.exe")
                     and first.lower() != self.temp_exe_win.lower()]
        if elsewhere:
            stop(proc)
            raise SystemExit("bench_uninstaller: the copy relaunched itself instead of running in place: %s"
                             % elsewhere)
        pid[0] = self.run.pid_of("uninstall.exe")
        # While the box waits for an answer the program should be idle: measured over 0.5 s.
        time.sleep(0.1)
        idle0 = cpu_seconds(pid[0]) + self.shared_cpu()
        time.sleep(0.5)
        idle_cpu = cpu_seconds(pid[0]) + self.shared_cpu() - idle0
        self.xw.drain()
        began, cpu0, ui0, shared0 = time.monotonic(), cpu_seconds(pid[0]), cpu_seconds(pid[0], True), self.shared_cpu()
        # Without a window manager X focus stays where it was: give it to the box, then Return
        # presses its default button, OK.
        subprocess.run(["xdotool", "windowfocus", str(self.box), "key", "Return"],
                       env=dict(os.environ, DISPLAY=self.run.display), check=True)
        ended = self.wait_gone(window, 30, idle if memory else None)
        cpu1, ui1, shared1 = cpu_seconds(pid[0]), cpu_seconds(pid[0], True), self.shared_cpu()
        if ended is None:
            stop(proc)
            raise SystemExit("bench_uninstaller: the uninstaller's window did not close after OK")
        if self.trace:
            self.output = proc.communicate(timeout=30)[0]  # a long trace would fill the pipe
        while proc.poll() is None:
            idle()
            time.sleep(0.02)
        if self.staged_left():
            raise SystemExit("bench_uninstaller: the staged installation was not removed")
        return {"startup": startup, "box": box_startup, "cpu": cpu1 - cpu0 + shared1 - shared0,
                "wine_cpu": cpu1 - cpu0, "ui_cpu": ui1 - ui0, "idle_cpu": idle_cpu, "wall": ended - began}


class LinuxMemory:
    """Peaks of a Wine process's memory as Linux counts it, sampled while it runs."""

    def __init__(self):
        self.rss_anon = 0
        self.hwm = 0
        self.threads = 0

    def sample(self, pid):
        if not pid:
            return
        anon = status_kb(pid, "RssAnon")
        hwm = status_kb(pid, "VmHWM")
        self.rss_anon = max(self.rss_anon, anon or 0)
        self.hwm = max(self.hwm, hwm or 0)
        self.threads = max(self.threads, status_kb(pid, "Threads") or 0)


def watched_memory(bench, image, runner, regions=False):
    watcher = os.path.join(bench.run.build, "bench", "memory_watcher.exe")
    proc = bench.run.wexec([watcher, image, "30"] + (["regions"] if regions else []), background=True)
    time.sleep(1.5)  # the watcher is up and polling before the program starts
    linux = LinuxMemory()
    runner(linux)
    out, _ = proc.communicate(timeout=60)
    figures = {}
    for word in out.split():
        key, _, value = word.partition("=")
        if value.isdigit():
            figures[key] = int(value)
    if not figures.get("seen"):
        raise SystemExit("bench_uninstaller: memory_watcher did not see %s: %s" % (image, out.strip()))
    figures["linux_rss_anon"] = linux.rss_anon * 1024
    figures["linux_hwm"] = linux.hwm * 1024
    if regions:
        print("%s: at most %d threads; committed private regions of 64 KB and more at the peak:"
              % (image, linux.threads))
        for line in out.splitlines():
            if line.startswith("region "):
                print("  " + line)
    return figures


def size_line(build_root, target):
    path = os.path.join(build_root, target, "app", "uninstall.exe")
    if not os.path.exists(path):
        return "%s: not built" % target
    size = os.path.getsize(path)
    return "%s: %d bytes (%.0f KB)" % (target, size, size / 1024)


# QV_BENCH_TRACE adds channels; QV_BENCH_KEEP_TRACE names a folder that receives the traces.
TRACE = "+timestamp,+loaddll,+win,+gdiplus" + "".join("," + c for c in os.environ.get("QV_BENCH_TRACE", "").split(",") if c)
# Milestones of a start-up in a Wine trace: (label, what the line holds), the first line of each.
MILESTONES = [
    ("imports loaded (last one)", None),
    ("display driver loaded", "Loaded L\"C:\\\\windows\\\\system32\\\\winex11.drv"),
    ("theme library loaded", "uxtheme.dll"),
    ("COM started (its hidden window)", "OleMainThreadWndClass"),
    ("GDI+ started", "trace:gdiplus:GdiplusStartup"),
    ("the window created", "WIN_CreateWindowEx L\"%s\""),
    ("its first paint begins", "NtUserBeginPaint"),
    ("its first layered frame", "NtUserUpdateLayeredWindow"),
    ("the confirmation box created", "WIN_CreateWindowEx L\"\" #8002"),
]


def trace_milestones(output, title):
    """Milliseconds from the exe's load to each milestone in one program's +timestamp trace."""
    lines = [l for l in output.splitlines() if len(l) > 9 and l[0].isdigit() and ":trace:" in l]
    if not lines:
        return {}
    stamp = lambda line: float(line.split(":", 1)[0]) * 1000
    start = stamp(lines[0])
    found = {}
    for line in lines:
        for label, text in MILESTONES[1:]:
            if label not in found and (text % title if "%s" in text else text) in line:
                found[label] = stamp(line) - start
        # The display driver is loaded once the imports are: the last load before it.
        if ":trace:loaddll:" in line and "display driver loaded" not in found:
            found["imports loaded (last one)"] = stamp(line) - start
    return found


def traced_startups(bench):
    """One traced run of each program (after the timed rounds): its milestones and its map time."""
    bench.trace = TRACE
    rows = []
    try:
        for name, title, runner in (("minimal window", "Minimal Window", bench.minimal_window),
                                    ("uninstall.exe", "Quorvex Uninstall Window",
                                     lambda: bench.uninstaller()["startup"])):
            mapped = runner()
            rows.append((name, trace_milestones(bench.output, title), mapped))
            keep = os.environ.get("QV_BENCH_KEEP_TRACE")
            if keep:
                with open(os.path.join(keep, "trace-%s.txt" % name.replace(" ", "_")), "w") as f:
                    f.write(bench.output)
    finally:
        bench.trace = None
    return rows


def print_timeline(rows, medians):
    print("start-up timeline: one run of each under a Wine trace (%s; it slows both)," % TRACE[1:].replace(",+", ", "))
    print("milliseconds from the exe's load (the trace's first line) to each milestone:")
    print("  %-38s%s" % ("", "".join("%16s" % name for name, _, _ in rows)))
    for label, _ in MILESTONES:
        print("  %-38s%s" % (label, "".join("%16s" % ("%.0f" % m[label] if label in m else "-") for _, m, _ in rows)))
    print("  %-38s%s" % ("traced: window mapped, from Wine's start", "".join("%16.0f" % (s * 1000) for _, _, s in rows)))
    print("  %-38s%s" % ("untraced medians, the same", "".join("%16.0f" % (s * 1000) for s in medians)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=9, help="interleaved timing rounds")
    parser.add_argument("--memory-rounds", type=int, default=3)
    parser.add_argument("--regions", action="store_true", default=os.environ.get("QV_BENCH_REGIONS") == "1",
                        help="list the large committed private regions at the memory peak of each memory round")
    parser.add_argument("--target", default=os.environ.get("QV_BENCH_TARGET", "win64"))
    parser.add_argument("--installed", action="store_true", default=os.environ.get("QV_BENCH_INSTALLED") == "1",
                        help="only the start-up from the installation folder, the relaunch included; "
                             "QV_BENCH_INSTALLED_EXE names another build's uninstall.exe to time instead")
    args = parser.parse_args()
    run_dir = os.environ.get("QV_RUN_DIR")
    if not run_dir or not os.path.exists(os.path.join(run_dir, "prefix.env")):
        raise SystemExit("bench_uninstaller: run it through scripts/bench.sh (no QV_RUN_DIR)")
    build_root = os.environ.get("BUILD_DIR") or os.path.join(ROOT, "build")
    run = Run(run_dir, os.path.join(build_root, args.target))
    if not run.display:
        raise SystemExit("bench_uninstaller: no display")
    xw = XWatch(run.display)
    bench = Bench(run, xw, args.target)

    # A hidden window keeps Wine's desktop process running between the programs (through the
    # staging and the self-deletion waits), so every launch below finds the same warm
    # wineserver and desktop.
    keeper = run.wexec([os.path.join(run.build, "bench", "minimal_window.exe"), "900"], background=True)
    if args.installed:
        exe = os.environ.get("QV_BENCH_INSTALLED_EXE") or None
        try:
            bench.installed_startup(exe)  # warm-up
            times = [bench.installed_startup(exe) for _ in range(args.rounds)]
        finally:
            stop(keeper)
            xw.close()
        print("bench_uninstaller: %s build, %s" % (args.target, exe or "this build's uninstall.exe"))
        print("start-up from the installation folder to the copy's window mapped (the relaunch included), "
              "%d rounds: median %.0f ms (%.0f-%.0f ms)" % (len(times), statistics.median(times) * 1000,
                                                          min(times) * 1000, max(times) * 1000))
        print("installed_startup_ms=%.0f" % (statistics.median(times) * 1000))
        return
    try:
        for _ in range(2):  # warm-up: the desktop process, the file cache, Wine's DLLs
            bench.minimal_window()
            bench.layered_window()
            bench.uninstaller()

        mins, layered, ours = [], [], []
        for r in range(args.rounds):
            steps = [lambda: mins.append(bench.minimal_window()),
                     lambda: ours.append(bench.uninstaller()),
                     lambda: layered.append(bench.layered_window())]
            for step in (steps if r % 2 == 0 else steps[::-1]):
                step()
        mem_ours, mem_layered = [], []
        for _ in range(args.memory_rounds):
            mem_layered.append(watched_memory(bench, "minimal_layered_window.exe",
                                              lambda m: bench.layered_window(memory=m), args.regions))
            mem_ours.append(watched_memory(bench, "uninstall.exe", lambda m: bench.uninstaller(memory=m),
                                           args.regions))
        traced = traced_startups(bench)
    finally:
        stop(keeper)
        xw.close()

    med = statistics.median
    ms = lambda s: "%.1f ms" % (s * 1000)
    print("bench_uninstaller: %s build, %d interleaved rounds, medians (min-max)" % (args.target, args.rounds))
    s_min, s_ours, s_lay = med(mins), med([o["startup"] for o in ours]), med([l["startup"] for l in layered])
    rng = lambda xs: "%s-%s" % (ms(min(xs)), ms(max(xs)))
    print("start-up, from the Wine process's start to its 408 x 238 window mapped:")
    print("  minimal window         %s (%s)" % (ms(s_min), rng(mins)))
    print("  minimal layered window %s" % ms(s_lay))
    print("  uninstall.exe          %s (%s)" % (ms(s_ours), rng([o["startup"] for o in ours])))
    boxes = [o["box"] for o in ours if o["box"] is not None]
    if boxes:
        print("  (its confirmation box, mapped after it: %s)" % ms(med(boxes)))
    startup_ratio = med([o["startup"] / m for o, m in zip(ours, mins)])
    print("  ratio                  %.2f, median of the rounds' own ratios (target <= 1.2); of the medians %.2f; "
          "best against best %.2f" % (startup_ratio, s_ours / s_min, min(o["startup"] for o in ours) / min(mins)))
    print("  per round (ours/bare, ms): %s" % " ".join(
        "%.0f/%.0f" % (o["startup"] * 1000, m * 1000) for o, m in zip(ours, mins)))
    print_timeline(traced, (s_min, s_ours))
    c_ours, c_lay = med([o["cpu"] for o in ours]), med([l["cpu"] for l in layered])
    w_ours, w_lay = med([o["wall"] for o in ours]), med([l["wall"] for l in layered])
    print("CPU during 133 ticks (wine process + wineserver + Xvfb):")
    print("  minimal layered window %.3f s in %.2f s (%.0f%% of a core; its own process %.3f s)"
          % (c_lay, w_lay, 100 * c_lay / w_lay, med([l["wine_cpu"] for l in layered])))
    print("  uninstall.exe, OK to window closed %.3f s in %.2f s (%.0f%% of a core; its own process %.3f s)"
          % (c_ours, w_ours, 100 * c_ours / w_ours, med([o["wine_cpu"] for o in ours])))
    cpu_ratio = med([o["cpu"] / l["cpu"] for o, l in zip(ours, layered)])
    print("  ratio                  %.2f, median of the rounds' own ratios (target <= 1.0); of the medians %.2f"
          % (cpu_ratio, c_ours / c_lay))
    print("  window thread alone: minimal layered window %.3f s, uninstall.exe %.3f s (ratio %.2f)"
          % (med([l["ui_cpu"] for l in layered]), med([o["ui_cpu"] for o in ours]),
             med([o["ui_cpu"] for o in ours]) / max(med([l["ui_cpu"] for l in layered]), 0.001)))
    print("  uninstall.exe idle with the box up: %.3f s in 0.5 s" % med([o["idle_cpu"] for o in ours]))
    print("  per round (ours/baseline): %s" % " ".join(
        "%.3f/%.3f" % (o["cpu"], l["cpu"]) for o, l in zip(ours, layered)))
    if mem_ours:
        mb = lambda b: "%.1f MB" % (b / 1048576)
        peak = lambda rows, key: max(r[key] for r in rows)
        print("peak memory over %d runs each (largest):" % len(mem_ours))
        for label, rows in (("uninstall.exe", mem_ours), ("minimal layered window", mem_layered)):
            print("  %-23s PrivateUsage %s, committed private %s, peak working set %s; "
                  "Linux: RssAnon %s, VmHWM %s" % (label, mb(peak(rows, "private_usage")),
                                                   mb(peak(rows, "committed_private")),
                                                   mb(peak(rows, "working_set")),
                                                   mb(peak(rows, "linux_rss_anon")), mb(peak(rows, "linux_hwm"))))
        memory_ratio = peak(mem_ours, "committed_private") / peak(mem_layered, "committed_private")
        print("  committed private, uninstall.exe against the bare layered window: %.2f (target <= 1.3)"
              % memory_ratio)
    print("size of uninstall.exe (the shipped win32 one: target <= 700,000 bytes):")
    for target in ("win32", "win64"):
        print("  " + size_line(build_root, target))
    shipped = os.path.join(build_root, "win32", "app", "uninstall.exe")
    # The last line, for scripts: the four figures the targets are set on.
    print("startup_ratio=%.2f cpu_ratio=%.2f memory_ratio=%s exe_bytes=%s" % (
        startup_ratio, cpu_ratio, "%.2f" % memory_ratio if mem_ours else "nan",
        os.path.getsize(shipped) if os.path.exists(shipped) else "nan"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
