#!/usr/bin/env python3
"""Our uninstaller against a real NSIS uninstaller of a comparable product, in one run, interleaved.

Run by `scripts/bench.sh peer` (QV_RUN_DIR names its throwaway prefix and display); never part
of a plain `scripts/bench.sh` or of CI: it needs NSIS (`scripts/setup.sh peer`). The peer is
bench/peer/PeerProduct.nsi, built here with makensis (64-bit stub, amd64-unicode) and installed
silently in the prefix before each of its runs; ours is staged by scripts/qvstage.py with the
same kinds of files, keys, shortcuts and autostart value (no client processes: the peer has
none to end). Both are started from their installation folders by their UninstallString, as
"Apps & features" does. Figures:
  click to box  the Wine process's start to the X MapNotify of the confirmation box (through
                each one's relaunch from a temporary copy); OK is then pressed and the run is
                followed until everything is gone;
  silent        `uninstall.exe /S`, as a fleet tool runs QuietUninstallString: the Wine
                process's start to done, i.e. the process the caller started has ended (its exit
                code is what the caller sees) and so has every process of the uninstaller, and
                the staged files are gone. An uninstaller that maps a window or does not end
                within a bound has no silent mode: "n/a", its box is cancelled;
  memory        the peak committed private memory of the process that does the work (the
                temporary copy), largest of several runs (memory_watcher.exe);
  size          of each uninstaller.
Medians of interleaved rounds; the last line holds the three ratios (ours / NSIS).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import bench_uninstaller as bu  # noqa: E402  (beside this file)
import qvstage  # noqa: E402

NSIS_SCRIPT = os.path.join(BENCH, "peer", "PeerProduct.nsi")
PEER_NAME = "Peer VPN"
PEER_BOX = b"Peer VPN Uninstall"
PEER_UNINSTALL_KEY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Peer VPN"
# Each program's bounds: generous, a run takes a few seconds.
BOX_BOUND, DONE_BOUND, SILENT_BOUND = 60, 60, 60
POLL = 0.005


def fail(message):
    raise SystemExit("bench_peer: " + message)


class Product:
    """One uninstaller under test: where it lies, how to stage it, what of it must go."""
    label = ""
    box_caption = b""
    uninstaller = ""
    copy_start = ""

    def __init__(self, prefix):
        self.prefix = prefix
        self.copy_seen = None

    def stage(self):
        raise NotImplementedError

    def staged_paths(self):
        """Windows paths the uninstall removes."""
        raise NotImplementedError

    def registry(self):
        """state_probe questions whose answers must be "-" once the uninstall is done."""
        raise NotImplementedError

    def paths_left(self):
        return [path for path in self.staged_paths() if os.path.lexists(self.prefix.unix_path(path))]

    def registry_left(self):
        questions = self.registry()
        answers = self.prefix.ask(*questions)
        return [q for q, a in zip(questions, answers) if a != "-"]

    def running(self):
        """Processes of the uninstaller: its image, or its temporary copy (the last one seen is
        kept in self.copy_seen)."""
        found = []
        for pid, first in self.prefix.windows_processes():
            if first.lower().startswith(self.copy_start.lower()):
                self.copy_seen = first
                found.append(pid)
            elif first.lower() == self.uninstaller.lower():
                found.append(pid)
        return found


class Ours(Product):
    label = "ours"
    box_caption = bu.BOX_CAPTION

    def __init__(self, prefix, target_dir):
        super().__init__(prefix)
        self.exe = os.path.join(target_dir, "app", "uninstall.exe")
        self.installation = qvstage.Installation(prefix)
        self.uninstaller = self.installation.uninstaller
        self.copy_start = self.installation.windows_temp + "\\" + qvstage.COPY_FOLDER_PREFIX
        self.size = os.path.getsize(self.exe)

    def stage(self):
        self.installation.stage(self.exe, processes=False)

    def staged_paths(self):
        i = self.installation
        return [i.install, i.data, i.shortcut, i.start_menu]

    def registry(self):
        return ["key:" + qvstage.UNINSTALL_KEY, "key:" + qvstage.USER_KEY, "key:" + qvstage.CLASS_KEY,
                "value:" + qvstage.RUN_KEY + "|Quorvex", "value:" + qvstage.INET_KEY + "|ProxyServer"]


class Peer(Product):
    """The NSIS product: built once, installed silently before each run."""
    label = "NSIS"
    box_caption = PEER_BOX

    def __init__(self, prefix, work_dir):
        super().__init__(prefix)
        # The peer is a 64-bit program: its program files folder, also as a 32-bit probe asks.
        appdata, profile, temp, programs = prefix.ask("env:APPDATA", "env:USERPROFILE", "env:TEMP",
                                                      "env:ProgramW6432")
        self.install = programs + "\\" + PEER_NAME
        self.uninstaller = self.install + "\\uninstall.exe"
        self.paths = [self.install, appdata + "\\PeerVPN", profile + "\\Desktop\\" + PEER_NAME + ".lnk",
                      appdata + "\\Microsoft\\Windows\\Start Menu\\Programs\\Peer"]
        # NSIS's uninstaller runs from a copy of itself in the user's temporary folder.
        self.copy_start = temp + "\\~nsu"
        self.installer = "C:\\PeerBench\\peer_product.exe"
        self.installer_size = self.build(work_dir)
        self.size = None

    def build(self, work_dir):
        """Makes the installer from the script and a payload of the same kinds of files as ours
        (the client's programs are the tests' idle stand-in, as qvstage.py installs them)."""
        payload = os.path.join(work_dir, "payload")
        shutil.rmtree(work_dir, ignore_errors=True)
        os.makedirs(os.path.join(payload, "resources"))
        idle = os.path.join(self.prefix.target_dir, "tests", "fixtures", "idle_process.exe")
        for name in ("Peer.exe", "PeerCore.exe", "transport.exe"):
            shutil.copy(idle, os.path.join(payload, name))
        with open(os.path.join(payload, "resources", "geoip.dat"), "w") as f:
            f.write("geoip\n")
        out = self.prefix.unix_path(self.installer)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        made = subprocess.run(["makensis", "-V2", "-DPAYLOAD=" + payload,
                               "-DOUTFILE=" + out, NSIS_SCRIPT],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if made.returncode != 0 or not os.path.exists(out):
            fail("makensis failed:\n" + made.stdout)
        return os.path.getsize(out)

    def stage(self):
        for path in self.paths:
            subprocess.run(["rm", "-rf", "--", self.prefix.unix_path(path)], check=True)
        # Wine's menu builder would act on the shortcuts the installer makes: off, as for ours.
        done = self.prefix.exec(self.installer, "/S", extra_env={"WINEDLLOVERRIDES": "winemenubuilder.exe=d"})
        if done.returncode != 0 or self.paths_left() != self.paths:
            fail("the NSIS installer failed (%d), staged %s:\n%s"
                 % (done.returncode, self.paths_left(), done.stdout.decode("utf-8", "replace")))
        left = self.registry_left()
        if len(left) != len(self.registry()):
            fail("the NSIS installer wrote only %s" % left)
        self.size = os.path.getsize(self.prefix.unix_path(self.uninstaller))

    def staged_paths(self):
        return self.paths

    def registry_left(self):
        if os.path.basename(self.prefix.target_dir) != "win32":
            return super().registry_left()
        # The 32-bit probe reads the 32-bit view; the peer writes the 64-bit one.
        left = []
        for question in self.registry():
            key, _, value = question.partition(":")[2].partition("|")
            if self.prefix.exec("reg", "query", key, *(["/v", value] if value else []), "/reg:64").returncode == 0:
                left.append(question)
        return left

    def registry(self):
        return ["key:" + PEER_UNINSTALL_KEY, "key:HKCU\\Software\\" + PEER_NAME,
                "key:HKCR\\Software\\" + PEER_NAME, "value:" + qvstage.RUN_KEY + "|" + PEER_NAME,
                "value:" + qvstage.INET_KEY + "|ProxyServer"]


class Caller:
    """A program started as a caller starts it, and when its Windows process ended (what a
    caller waiting on the process sees)."""

    def __init__(self, proc):
        self.proc = proc
        self.started, pid = bu.wine_started(proc, with_pid=True)
        self.ended = None
        threading.Thread(target=self._watch, args=(pid,), daemon=True).start()

    def _watch(self, pid):
        while True:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except OSError:
                state = "X"
            if state in ("Z", "X"):
                self.ended = time.monotonic()
                return
            time.sleep(0.002)


class Bench:
    def __init__(self, run, xw):
        self.run = run
        self.xw = xw

    def start(self, product, *args):
        self.xw.drain()
        return Caller(self.run.wexec([product.uninstaller] + list(args), background=True))

    def wait_done(self, product, caller, bound, on_map=None, idle=None):
        """Follows a run until the caller's process has ended, no process of the uninstaller is
        left and its staged files are gone: (caller's end, done, caller's exit code), monotonic,
        or None after bound seconds. on_map(window) is called on each window mapped meanwhile
        and ends the wait when it returns true."""
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            event = self.xw.next_event(POLL)
            if event and event[0] == bu.MAP_NOTIFY and on_map and on_map(event[1]):
                return None
            if idle:
                idle()
            now = time.monotonic()
            if caller.ended is not None and caller.proc.poll() is not None \
                    and not product.paths_left() and not product.running():
                return caller.ended, now, caller.proc.returncode
        return None

    def end(self, product, caller):
        for pid in product.running():
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        bu.stop(caller.proc)

    def check_removed(self, product, how):
        left = product.paths_left() + product.registry_left()
        if left:
            fail("%s, %s: left %s" % (product.label, how, ", ".join(left)))

    def interactive(self, product, stage=True, idle=None):
        """Click to box; OK; followed to done. Returns the figures of the run."""
        if stage:
            product.stage()
        caller = self.start(product)
        copy_started = []

        def watch_copy():
            # When the temporary copy's process appears: the relaunch's share of the wait.
            if not copy_started and any(first.lower().startswith(product.copy_start.lower())
                                        for _, first in product.prefix.windows_processes()):
                copy_started.append(time.monotonic())
            if idle:
                idle()
        got = self.xw.wait(lambda kind, window, when: kind == bu.MAP_NOTIFY
                           and self.xw.name(window) == product.box_caption, BOX_BOUND, watch_copy, 0.01)
        if got is None:
            self.end(product, caller)
            fail("%s showed no confirmation box within %d s" % (product.label, BOX_BOUND))
        box, mapped = got
        # Without a window manager X focus stays where it was: give it to the box; Return presses
        # its default button, OK.
        subprocess.run(["xdotool", "windowfocus", str(box), "key", "Return"],
                       env=dict(os.environ, DISPLAY=self.run.display), check=True)
        done = self.wait_done(product, caller, DONE_BOUND, idle=idle)
        if done is None:
            self.end(product, caller)
            fail("%s did not finish within %d s after OK" % (product.label, DONE_BOUND))
        self.check_removed(product, "after OK")
        start = caller.started
        copy = copy_started[0] - start if copy_started else None
        return {"box": mapped - start, "done": done[1] - start, "caller": done[0] - start, "rc": done[2],
                "copy": copy, "copy_to_box": mapped - start - copy if copy is not None else None}

    def silent(self, product):
        """`/S` to done, or None when it shows a window or does not end within the bound."""
        product.stage()
        caller = self.start(product, "/S")
        shown = []

        def on_map(window):
            shown.append(window)
            return True
        done = self.wait_done(product, caller, SILENT_BOUND, on_map)
        if done is None:
            if shown:
                # Its box comes with or after its window: cancelled, nothing is removed.
                got = self.xw.wait(lambda kind, window, when: kind == bu.MAP_NOTIFY and
                                   self.xw.name(window) == product.box_caption, BOX_BOUND) \
                    if self.xw.name(shown[0]) != product.box_caption else (shown[0], 0)
                if got:
                    subprocess.run(["xdotool", "windowfocus", str(got[0]), "key", "Escape"],
                                   env=dict(os.environ, DISPLAY=self.run.display), check=True)
                    qvstage.wait_for(lambda: not product.running() and caller.proc.poll() is not None, 30)
            self.end(product, caller)
            return {"shown": bool(shown)}
        self.check_removed(product, "after /S")
        start = caller.started
        return {"done": done[1] - start, "caller": done[0] - start, "rc": done[2]}

    def memory(self, product):
        """Peak memory of the run's temporary copy (the process that does the work)."""
        product.stage()
        watcher = os.path.join(self.run.build, "bench", "memory_watcher.exe")
        regions = ["regions"] if os.environ.get("QV_BENCH_REGIONS") == "1" else []
        proc = self.run.wexec([watcher, product.copy_start, "60"] + regions, background=True)
        time.sleep(1.5)  # the watcher is up and polling before the program starts
        linux = bu.LinuxMemory()
        pid = [None]

        def idle():
            if not pid[0]:
                pid[0] = next((p for p, first in product.prefix.windows_processes()
                               if first.lower().startswith(product.copy_start.lower())), None)
            linux.sample(pid[0])
        self.interactive(product, stage=False, idle=idle)
        out, _ = proc.communicate(timeout=90)
        figures = {}
        for word in out.split():
            key, _, value = word.partition("=")
            if value.isdigit():
                figures[key] = int(value)
        if not figures.get("seen"):
            fail("memory_watcher did not see %s's copy: %s" % (product.label, out.strip()))
        figures["linux_rss_anon"] = linux.rss_anon * 1024
        if regions:
            print("%s's copy: committed private regions of 64 KB and more at the peak (at most %d threads):"
                  % (product.label, linux.threads))
            for line in out.splitlines():
                if line.startswith("region "):
                    print("  " + line)
        return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("QV_BENCH_ROUNDS", "5")),
                        help="interleaved timing rounds (QV_BENCH_ROUNDS)")
    parser.add_argument("--memory-rounds", type=int, default=int(os.environ.get("QV_BENCH_MEMORY_ROUNDS", "3")))
    parser.add_argument("--target", default=os.environ.get("QV_BENCH_TARGET", "win64"))
    args = parser.parse_args()
    run_dir = os.environ.get("QV_RUN_DIR")
    if not run_dir or not os.path.exists(os.path.join(run_dir, "prefix.env")):
        fail("run it through scripts/bench.sh peer (no QV_RUN_DIR)")
    if not shutil.which("makensis"):
        fail("makensis is missing: scripts/bench.sh peer installs it (scripts/setup.sh peer)")
    build_root = os.environ.get("BUILD_DIR") or os.path.join(ROOT, "build")
    target_dir = os.path.join(build_root, args.target)
    run = bu.Run(run_dir, target_dir)
    if not run.display:
        fail("no display")
    prefix = qvstage.Prefix(run_dir, target_dir)
    xw = bu.XWatch(run.display)
    bench = Bench(run, xw)
    ours = Ours(prefix, target_dir)
    peer = Peer(prefix, os.path.join(run_dir, "peer"))
    products = (peer, ours)

    keeper = run.wexec([os.path.join(target_dir, "bench", "minimal_window.exe"), "900"], background=True)
    timed = {p.label: {"interactive": [], "silent": []} for p in products}
    memory = {p.label: [] for p in products}
    silent_mode = {}
    try:
        # Warm-up (the desktop process, the file cache, Wine's DLLs), and whether each has a
        # silent mode at all: one that shows a window is not asked again.
        for product in products:
            bench.interactive(product)
            silent_mode[product.label] = "shown" not in bench.silent(product)
        for r in range(args.rounds):
            order = products if r % 2 == 0 else products[::-1]
            for product in order:
                timed[product.label]["interactive"].append(bench.interactive(product))
            for product in order:
                if silent_mode[product.label]:
                    figures = bench.silent(product)
                    if "shown" in figures:
                        fail("%s showed a window in a silent run after a silent warm-up" % product.label)
                    timed[product.label]["silent"].append(figures)
        for r in range(args.memory_rounds):
            for product in (products if r % 2 == 0 else products[::-1]):
                memory[product.label].append(bench.memory(product))
    finally:
        bu.stop(keeper)
        xw.close()

    med = statistics.median
    ms = lambda s: "%.0f ms" % (s * 1000)
    mb = lambda b: "%.1f MB" % (b / 1048576)
    def cell(rows, key, none="n/a (no silent mode)"):
        values = [r[key] for r in rows if r.get(key) is not None]
        return "%s (%s-%s)" % (ms(med(values)), ms(min(values)), ms(max(values))) if values else none
    codes = lambda rows: ",".join(sorted({str(r["rc"]) for r in rows})) if rows else "-"
    print("bench_peer: %s build of ours against NSIS %s (amd64-unicode stub), %d interleaved rounds, "
          "medians (min-max), from the Wine process's start" % (args.target, nsis_version(), args.rounds))
    rows = [("click to confirmation box", lambda p: cell(timed[p.label]["interactive"], "box")),
            ("  of which until its copy runs", lambda p: cell(timed[p.label]["interactive"], "copy", "not seen")),
            ("  and from the copy's start", lambda p: cell(timed[p.label]["interactive"], "copy_to_box", "not seen")),
            ("  then OK to done (from start)", lambda p: cell(timed[p.label]["interactive"], "done")),
            ("  caller's process ended (from start)", lambda p: cell(timed[p.label]["interactive"], "caller")),
            ("  caller's exit codes", lambda p: codes(timed[p.label]["interactive"])),
            ("silent /S to done", lambda p: cell(timed[p.label]["silent"], "done")),
            ("  caller's process ended", lambda p: cell(timed[p.label]["silent"], "caller")),
            ("  caller's exit codes", lambda p: codes(timed[p.label]["silent"])),
            ("peak committed private (copy)", lambda p: mb(max(m["committed_private"] for m in memory[p.label]))),
            ("peak PagefileUsage (copy)", lambda p: mb(max(m["private_usage"] for m in memory[p.label]))),
            ("  Linux RssAnon", lambda p: mb(max(m["linux_rss_anon"] for m in memory[p.label]))),
            ("uninstaller exe (of the timed build)", lambda p: "%d bytes" % p.size)]
    print("  %-40s %-28s %s" % ("", "NSIS", "ours"))
    for label, value in rows:
        print("  %-40s %-28s %s" % (label, value(peer), value(ours)))
    print("  the copies ran as: NSIS %s; ours %s" % (peer.copy_seen, ours.copy_seen))
    print("  NSIS installer exe %d bytes; ours (win32, shipped) %s" % (
        peer.installer_size, bu.size_line(build_root, "win32")))
    pairs = zip(timed[ours.label]["interactive"], timed[peer.label]["interactive"])
    box_ratio = med([o["box"] / p["box"] for o, p in pairs])
    print("  per round, click to box (ours/NSIS, ms): %s" % " ".join(
        "%.0f/%.0f" % (o["box"] * 1000, p["box"] * 1000)
        for o, p in zip(timed[ours.label]["interactive"], timed[peer.label]["interactive"])))
    if timed[ours.label]["silent"] and timed[peer.label]["silent"]:
        silent_ratio = "%.2f" % med([o["done"] / p["done"] for o, p in
                                     zip(timed[ours.label]["silent"], timed[peer.label]["silent"])])
    else:
        silent_ratio = "n/a"
    memory_ratio = max(m["committed_private"] for m in memory[ours.label]) / \
        max(m["committed_private"] for m in memory[peer.label])
    resident_ratio = max(m["private_usage"] for m in memory[ours.label]) / \
        max(m["private_usage"] for m in memory[peer.label])
    print("  ratios: median of the rounds' own ratios (time), of the peaks (memory: committed private, "
          "as Windows counts private bytes; of PagefileUsage, the pages touched, %.2f)" % resident_ratio)
    print("peer: click_to_box_ratio=%.2f silent_ratio=%s memory_ratio=%.2f" % (box_ratio, silent_ratio, memory_ratio))
    return 0


def nsis_version():
    done = subprocess.run(["makensis", "-VERSION"], stdout=subprocess.PIPE, text=True)
    return done.stdout.strip()


if __name__ == "__main__":
    sys.exit(main())
