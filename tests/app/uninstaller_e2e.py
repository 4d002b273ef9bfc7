"""The whole uninstaller under Wine, used as a person would: started from a staged installation in
the run's throwaway prefix, the confirmation answered with real key presses, the outcome read
back from the prefix, the window checked in screenshots.

Arguments: the build folder of the target (build/win64). Environment: QV_RUN_DIR (the run's
sealed prefix and display), as ctest gives it. Screenshots go to <build>/tests/app/screens/.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

TARGET_DIR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
sys.path.insert(0, os.environ.get("QV_SCRIPTS", os.path.join(os.path.dirname(__file__), "..", "..", "scripts")))
import qvdesktop  # noqa: E402
import qvstage  # noqa: E402

TITLE = "Quorvex Uninstall Window"
TITLE_EN = "Quorvex VPN Uninstall Program !"   # the title label's
CAPTION_ZH = "Quorvex \u5378\u8f7d\u7a0b\u5e8f"
SIZE = (408, 238)
RING = 4
# Where the layout puts things, in window coordinates.
ACCENT_Y = RING + 32
ACCENT_X = (RING + 2, RING + 400 - 2)
BAR_Y = RING + 32 + 1 + 10 + 124 + 20 + 1   # a middle row of the 4-pixel bar
BAR_X = RING + 25
PERCENT_BOX = (RING + 295, RING + 191, RING + 375, RING + 221)
TITLE_BOX = (RING + 10, RING, RING + 300, RING + 32)
CLOSE_BUTTON = (RING + 400 - 23, RING + 16)
FULL_BAR = 400
FIRST_GATE_WIDTH = 220   # the first width past the first gate: 55%
SCREENS = None
SLOW_CORE = 1.9   # seconds; the uninstaller gives up on the core after 2
# The exit codes, as MSI, Intune and Configuration Manager read them.
SUCCESS, RESTART_NEEDED, CANCELLED, FAILED, ANOTHER_RUNNING, BAD_COMMAND_LINE = 0, 3010, 1602, 1603, 1618, 1639
# An attacker's files (tests/fixtures/planted_marker), planted under the names of what the
# uninstaller runs and loads; each leaves a file in MARKERS when it runs or is loaded.
PLANTED_PROGRAMS = ("cmd.exe", "timeout.exe")
PLANTED_LIBRARIES = ("gdiplus.dll", "msimg32.dll", "wininet.dll")
MARKERS = "C:\\qv-planted-markers"
# Wine then looks for these libraries as Windows does (beside the executable first) instead of
# always taking its own: a planted one would be loaded. Without its debugger a program that
# crashes on a planted library ends instead of waiting for someone to debug it.
NATIVE_FIRST = "gdiplus,msimg32,wininet=n,b;winedbg.exe=d"
# Who must not get into the copy's folder: Everyone, Users, Authenticated Users.
OUTSIDERS = ("S-1-1-0", "S-1-5-32-545", "S-1-5-11")
COPY_ITEM = "uninstaller copy in Windows Temp"
# The window as a screen reader reads it (tests/fixtures/screen_reader): its title, the close
# button and what it does, the logo, the bar with its value, the status and the percentage.
WINDOW_CLASS = "CMainWnd"
CLOSE_BOX = (RING + 354, RING, 46, 32)   # x, y, width, height in the window
# What the status line says when the bar halts for good (a step failed) and at the end.
HALTED_EN = "Some items remain. Close to finish."
HALTED_ZH = "\u90e8\u5206\u9879\u76ee\u672a\u80fd\u5220\u9664\u3002\u5173\u95ed\u7a97\u53e3\u5373\u53ef\u5b8c\u6210\u3002"


def screen_reader_tree(title, close, press, bar, status, percent):
    return ['client "%s"' % title,
            '  statictext "%s"' % title,
            '  pushbutton "%s" (%s)' % (close, press),
            '  graphic "Quorvex VPN"',
            '  progressbar "%s" = %s' % (bar, percent),
            '  statictext "%s"' % status,
            '  statictext "%s"' % percent]


TREE_LINE = re.compile(r'^( *\w+ ".*?"(?: = \S+)?(?: \(.*?\))?) state=(\S+) at=(-?\d+),(-?\d+),(\d+),(\d+)$')


# What the uninstall removes of a staged installation (the labels of qvstage's items).
CLIENT_ITEMS = ("installation folder", "uninstall.exe in it", "per-user data folder",
                "recorded shortcut (DisplayShortcut)", "start-menu folder Quorvex", "Quorvex.lnk",
                "Remove Quorvex.lnk", "uninstall key (HKLM)", "UninstallString", "QuietUninstallString",
                "DisplayShortcut",
                "user key (HKCU)", "class key (HKCR)", "proxy: ProxyServer", "autostart value Quorvex (HKCU Run)",
                "process Quorvex.exe", "process QuorvexCore.exe", "process transport.exe",
                COPY_ITEM)


def is_red(p):
    return p[0] > 200 and p[1] < 120 and p[2] < 100


def is_white(p):
    return min(p) >= 250


def bar_width(image):
    """Red pixels of the bar from its left end: the bar's visible width."""
    n = 0
    while BAR_X + n < image.width and is_red(image.pixel(BAR_X + n, BAR_Y)):
        n += 1
    return n


def fleet_caller():
    return os.path.join(TARGET_DIR, "tests", "fixtures", "fleet_caller.exe")


def exit_code_of(caller, timeout):
    """The whole exit code the fleet caller read (a Linux exit status keeps only 8 bits)."""
    out, _ = caller.communicate(timeout=timeout)
    lines = [l for l in out.decode("utf-8", "replace").replace("\r", "").split("\n") if l.startswith("exit ")]
    if caller.returncode != 0 or len(lines) != 1:
        raise AssertionError("the fleet caller failed (%s): %r" % (caller.returncode, out))
    return int(lines[0].split()[1])


def quoted(path):
    return '"%s"' % path


class UninstallerRun:
    """One start of the installed uninstaller, as a caller that waits for it and reads its exit
    code (tests/fixtures/fleet_caller), and the windows and processes it brings."""

    def __init__(self, test, lc_all=None, program=None, cwd=None, dll_overrides=None, switches="", size=SIZE):
        self.test = test
        self.size = size  # the main window's, in pixels of the display's scale
        command = quoted(program or installation.uninstaller) + (" " + switches if switches else "")
        self.first = prefix.start(fleet_caller(), "run", command, lc_all=lc_all, cwd=cwd,
                                  dll_overrides=dll_overrides, capture=True)
        test.addCleanup(self.close)
        self.copy_pid = None
        self.copy = None          # Windows path of the running copy
        self.copy_folder = None   # and of its folder
        self.main = None
        self.box = None

    def close(self):
        """The caller's process ended and its output read, whatever the case did."""
        if self.first.poll() is None:
            self.first.kill()
        if self.first.stdout and not self.first.stdout.closed:
            self.first.communicate()

    def wait_relaunched(self):
        """The copy runs from a new folder of its own in the Windows temporary folder, which
        holds nothing else and which Everyone and Users cannot enter; the first process waits
        for it."""
        t = self.test
        found = qvstage.wait_for(installation.running_copy, 60)
        t.assertIsNotNone(found, "the copy in a folder of its own in %s was started: %s"
                          % (installation.windows_temp, installation.copy_folders()))
        self.copy_pid, self.copy = found
        self.copy_folder = self.copy.rpartition("\\")[0]
        t.assertEqual([self.copy_folder], installation.copy_folders(), "one copy folder")
        t.assertEqual(installation.windows_temp.lower(), self.copy_folder.rpartition("\\")[0].lower())
        t.assertEqual(["uninstall.exe"], os.listdir(prefix.unix_path(self.copy_folder)),
                      "the folder holds nothing but the copy")
        access = prefix.ask("access:" + self.copy_folder)[0]
        t.assertNotIn(access, ("-", "null"), "the copy folder's access list")
        for sid in OUTSIDERS:
            t.assertNotIn(sid + ":", access, "the copy folder lets %s in: %s" % (sid, access))
        t.assertIsNone(self.first.poll(), "the caller's process waits for the copy")

    def wait_confirmation(self):
        """The main window and the confirmation box over it; returns the box."""
        t = self.test

        def both():
            found = [w for w in qvdesktop.windows_of_class("uninstall.exe") if w.geometry()]
            mains = [w for w in found if w.geometry()[2:] == self.size]
            boxes = [w for w in found if w.geometry()[2:] != self.size]
            return (mains[0], boxes[0]) if len(mains) == 1 and len(boxes) == 1 else None
        found = qvstage.wait_for(both, 30)
        t.assertIsNotNone(found, "the main window and the confirmation box appear")
        self.main, self.box = found
        t.assertIsNotNone(qvstage.wait_for(self.box.has_focus, 5), "the confirmation box has the keyboard")
        return self.box

    def confirm(self):
        qvdesktop.press("Return")
        self.test.assertIsNotNone(qvstage.wait_for(lambda: not self.box.mapped(), 10), "the box closes")

    def wait_ended(self, timeout=60, code=SUCCESS):
        """The window goes, then the caller's process ends with `code` (the code the copy handed
        back), and the copy ends too; returns when the copy ended. (The copy's own Linux exit
        status says nothing: an emulated 32-bit Wine process ends with 0 whatever its code.)"""
        t = self.test
        t.assertIsNotNone(qvstage.wait_for(lambda: not self.main.mapped(), timeout), "the window closes")
        t.assertEqual(code, exit_code_of(self.first, 30), "exit code the caller read")
        t.assertIsNotNone(reaper.exit_code(self.copy_pid, 30), "the uninstaller's copy ends")
        return time.time()

    def wait_copy_deleted(self, ended):
        """The copy outlives its process; about 3 s later it is deleted, and then its folder."""
        t = self.test
        folder = prefix.unix_path(self.copy_folder)
        t.assertTrue(os.path.exists(os.path.join(folder, "uninstall.exe")), "the copy is still there when its process ends")
        t.assertIsNotNone(qvstage.wait_for(lambda: not os.path.exists(folder), 30, 0.05),
                          "the copy and its folder are deleted after the process ended: %s"
                          % (os.listdir(folder) if os.path.isdir(folder) else "-"))
        return time.time() - ended


class ScreenReader:
    """A screen reader's side, in processes of its own in the run's prefix: reads the window and
    presses its controls through MSAA (screen_reader.exe), counts the value changes it announces
    (winevent_listener.exe)."""

    def __init__(self, test):
        fixtures = os.path.join(TARGET_DIR, "tests", "fixtures")
        self.test = test
        self.reader = os.path.join(fixtures, "screen_reader.exe")
        self.listener_exe = os.path.join(fixtures, "winevent_listener.exe")
        self.listener = None
        self.lines = None

    def run(self, *args):
        result = prefix.exec(self.reader, *args, timeout=60)
        lines = result.stdout.decode("utf-8", "replace").replace("\r", "").split("\n")
        return result.returncode, [l for l in lines if l and not l.startswith(("wine:", "err:", "fixme:"))]

    def tree(self):
        """(the objects as role, name, value and action, one a line; their locations)"""
        code, lines = self.run("tree", WINDOW_CLASS)
        self.test.assertEqual(0, code, lines)
        shape, places = [], []
        for line in lines:
            match = TREE_LINE.match(line)
            self.test.assertIsNotNone(match, line)
            shape.append(match.group(1))
            places.append(tuple(int(match.group(i)) for i in range(3, 7)))
        return shape, places

    def press(self, name, refused=False):
        # Spelt in \uXXXX escapes: the command line goes through the ANSI code page.
        code, lines = self.run("press", WINDOW_CLASS, name.encode("ascii", "backslashreplace").decode())
        if refused:
            self.test.assertEqual((1, ["press failed: 80004005"]), (code, lines), "%s refused through MSAA" % name)
        else:
            self.test.assertEqual((0, ["pressed"]), (code, lines), "%s pressed through MSAA" % name)

    def listen(self):
        """Starts counting value changes; returns once the hook is in place."""
        ready = "C:\\qv-winevents-ready"
        path = prefix.unix_path(ready)
        if os.path.exists(path):
            os.remove(path)
        self.listener = prefix.start(self.listener_exe, WINDOW_CLASS, ready, "120", capture=True)
        self.test.addCleanup(self.stop)
        self.test.assertIsNotNone(qvstage.wait_for(lambda: os.path.exists(path), 30), "the listener is ready")

    def stop(self):
        if self.listener.poll() is None:
            self.listener.kill()
        self.listener.communicate()

    def heard(self):
        """What the listener heard once the window went: its lines ("focus NAME", "name NAME",
        "valuechanges N")."""
        if self.lines is None:
            out, _ = self.listener.communicate(timeout=60)
            self.lines = [l.strip() for l in out.decode("utf-8", "replace").split("\n") if l.strip()]
            self.test.assertEqual(0, self.listener.returncode,
                                  "the listener saw the window come and go: %s" % self.lines)
        return self.lines

    def value_changes(self):
        """How many value changes the listener heard once the window went."""
        counts = [l for l in self.heard() if l.startswith("valuechanges ")]
        self.test.assertEqual(1, len(counts), self.lines)
        return int(counts[0].split()[1])

    def events(self, kind):
        """The names the focus ("focus") or name-change ("name") events named, in order."""
        return [l[len(kind) + 1:] for l in self.heard() if l.startswith(kind + " ")]


def setUpModule():
    global prefix, installation, reaper, SCREENS
    run_dir = os.environ.get("QV_RUN_DIR")
    if not run_dir or not TARGET_DIR:
        raise unittest.SkipTest("needs QV_RUN_DIR and the target's build folder")
    qvdesktop.use_display_of_run(run_dir)
    SCREENS = os.path.join(TARGET_DIR, "tests", "app", "screens")
    os.makedirs(SCREENS, exist_ok=True)
    prefix = qvstage.Prefix(run_dir, TARGET_DIR)
    installation = qvstage.Installation(prefix)
    reaper = qvstage.Reaper()


def tearDownModule():
    if TARGET_DIR and os.environ.get("QV_RUN_DIR"):
        installation.stop_processes()


class UninstallerEndToEnd(unittest.TestCase):
    # The title area of each language's window, kept so that whichever runs second compares.
    titles = {}

    def setUp(self):
        self.core = qvstage.CoreStandIn()
        self.uninstaller_exe = os.path.join(TARGET_DIR, "app", "uninstall.exe")

    def tearDown(self):
        self.core.close()
        installation.stop_processes()

    def stage(self, **options):
        installation.stage(self.uninstaller_exe, **options)
        return installation.states()

    def start_until_confirmation(self, lc_all=None, switches="", size=SIZE, **stage_options):
        """Stages, starts the installed uninstaller and waits for its confirmation; returns the
        state before and the run."""
        before = self.stage(**stage_options)
        run = UninstallerRun(self, lc_all=lc_all, switches=switches, size=size)
        run.wait_relaunched()
        run.wait_confirmation()
        return before, run

    def state(self):
        return installation.states()

    def shot(self, window, name):
        image = window.screenshot()
        image.save_png(os.path.join(SCREENS, name + ".png"))
        return image

    def assert_everything_removed(self, before, after):
        expected = dict(before)
        for name in CLIENT_ITEMS:
            expected[name] = "-"
        expected["proxy: ProxyEnable"] = "0"
        self.assertEqual(expected, after)
        self.assertTrue(self.core.received.is_set(), "the core got its request")
        self.assertTrue(self.core.request.startswith(b"PATCH /configs HTTP/1.1\r\n"), self.core.request)
        self.assertTrue(self.core.request.endswith(b'{"tun":{"enable":false}}'), self.core.request)

    def assert_window_pixels(self, image, scale=1):
        """The window's pixels; at a display scale of 2 every layout pixel is a 2 x 2 block."""
        s = scale
        self.assertEqual((SIZE[0] * s, SIZE[1] * s), (image.width, image.height))
        # The shadow ring around the page: per-pixel alpha that X without a compositor shows as
        # its premultiplied colour, black. The page inside it is white.
        for x, y in ((0, 0), (RING * s - 1, 120 * s), (200 * s, RING * s - 1), (SIZE[0] * s - 1, 120 * s),
                     (200 * s, SIZE[1] * s - 1)):
            self.assertEqual((0, 0, 0), image.pixel(x, y), "ring at %d,%d" % (x, y))
        for x, y in ((RING * s, RING * s), (RING * s, (SIZE[1] - RING) * s - 1),
                     ((SIZE[0] - RING) * s - 1, (SIZE[1] - RING) * s - 1), ((SIZE[0] - RING) * s - 1, 120 * s)):
            self.assertTrue(is_white(image.pixel(x, y)), "page at %d,%d: %s" % (x, y, image.pixel(x, y)))
        # The red accent line under the caption, 2 pixels in from each side.
        for row in range(ACCENT_Y * s, (ACCENT_Y + 1) * s):
            self.assertTrue(is_white(image.pixel(ACCENT_X[0] * s - 1, row)))
            self.assertTrue(all(is_red(image.pixel(x, row)) for x in range(ACCENT_X[0] * s, ACCENT_X[1] * s)),
                            "accent line")
            self.assertTrue(is_white(image.pixel(ACCENT_X[1] * s, row)))
        self.assertTrue(is_white(image.pixel(200 * s, (ACCENT_Y + 1) * s)))
        # The logo: a blue square in the middle.
        logo = image.pixel((RING + 138 + 10) * s, (RING + 43 + 10) * s)
        self.assertTrue(logo[2] > 150 and logo[0] < 100, "logo colour %s" % (logo,))

    def assert_title_differs_from_other_language(self, language, title):
        self.titles[language] = title
        if len(self.titles) == 2:
            self.assertNotEqual(self.titles["en"], self.titles["zh"], "the titles differ by language")

    # ---- the cases

    def test_uninstall_removes_the_client_and_then_itself(self):
        before, run = self.start_until_confirmation()
        self.assertEqual("-", before[COPY_ITEM])
        self.assertEqual(TITLE, run.box.name())
        left, top, _, _ = run.main.geometry()
        self.assertEqual(((1280 - SIZE[0]) // 2, (800 - SIZE[1]) // 2), (left, top), "centred on the screen")
        confirm = self.shot(run.main, "confirmation-en")
        self.assertEqual(1, bar_width(confirm), "the bar waits at its first pixel")
        self.assert_title_differs_from_other_language("en", confirm.region(*TITLE_BOX))
        untouched = self.state()
        self.assertEqual("1 folder(s), 1 file(s)", untouched[COPY_ITEM])
        untouched[COPY_ITEM] = "-"
        self.assertEqual(before, untouched, "nothing is touched before the answer")

        run.confirm()
        first = run.main.screenshot()
        time.sleep(0.3)
        running = self.shot(run.main, "running-en")
        self.assert_window_pixels(running)
        self.assertGreater(bar_width(running), bar_width(first), "the bar grows")
        percent = running.region(*PERCENT_BOX)
        self.assertTrue(any(is_red(p) for p in percent), "the percentage is shown in red")
        self.assertNotEqual(first.region(*PERCENT_BOX), percent, "the percentage changes")

        ended = run.wait_ended()
        delay = run.wait_copy_deleted(ended)
        print("\n  copy and its folder deleted %.1f s after the process ended" % delay, file=sys.stderr)
        self.assertGreater(delay, 1.0, "deleted by the delayed command, not at once")
        self.assert_everything_removed(before, self.state())

    def test_what_is_not_the_clients_survives(self):
        # Another program's "transport.exe" runs, the user's proxy is a company proxy, and the
        # installation folder holds a link to the user's own folder.
        before, run = self.start_until_confirmation(proxy=qvstage.COMPANY_PROXY, outside_link=True)
        self.assertEqual("link", before["link to it: Quorvex VPN\\profiles"])
        self.assertEqual("folder, 1 file(s)", before["user's folder Documents\\VPN profiles"])
        self.assertEqual("running (1)", before["unrelated transport.exe in Other App"])
        self.assertEqual(qvstage.COMPANY_PROXY, before["proxy: ProxyServer"])
        run.confirm()
        run.wait_copy_deleted(run.wait_ended(code=FAILED))
        expected = dict(before)
        for name in CLIENT_ITEMS:
            expected[name] = "-"
        expected["proxy: ProxyServer"] = qvstage.COMPANY_PROXY   # and ProxyEnable stays 1
        # Wine cannot remove a directory link as a link: it stays, with the folder holding it,
        # and neither is scheduled for the next restart (which would follow the link). The folder
        # stayed, so the registration and the autostart value stay for a retry.
        expected["installation folder"] = "folder, 0 file(s)"
        for name in ("uninstall key (HKLM)", "UninstallString", "QuietUninstallString", "DisplayShortcut",
                     "autostart value Quorvex (HKCU Run)"):
            expected[name] = before[name]
        self.assertEqual("-", before["deletions scheduled for the next restart"])
        self.assertEqual(expected, self.state())

    def test_links_a_users_program_puts_in_lose_nothing(self):
        # A program of the user points "AppData" at a folder of its own that leads, through a
        # link, to a folder it wants deleted; and while the uninstaller waits for the core (after
        # it found the installation folder to be the client's), the program moves the folder
        # holding the installation away and puts a link to another folder in its place.
        victim = "C:\\qv-victim"
        shell_folders = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
        parent = installation.install.rpartition("\\")[0]
        moved = parent + "-moved"
        unix_victim = prefix.unix_path(victim)
        unix_parent, unix_moved = prefix.unix_path(parent), prefix.unix_path(moved)
        # The program's own folder (outside the user folders, which the prefix keeps free of links).
        mine = "C:\\qv-mine"
        unix_mine = prefix.unix_path(mine)

        def clean():
            # rm -rf never follows a link.
            subprocess.run(["rm", "-rf", "--", unix_victim, unix_mine], check=True)
        clean()
        self.addCleanup(clean)
        for folder in (victim + "\\Quorvex VPN", victim + "\\Roaming\\Quorvex", mine):
            os.makedirs(prefix.unix_path(folder))
        for path in (victim + "\\Quorvex VPN\\keep.txt", victim + "\\Roaming\\Quorvex\\keep.txt"):
            with open(prefix.unix_path(path), "w") as f:
                f.write("the victim's\n")
        os.symlink(os.path.relpath(unix_victim, unix_mine), os.path.join(unix_mine, "profile"))
        app_data = prefix.ask("value:%s|AppData" % shell_folders)[0]
        before, run = self.start_until_confirmation()
        installed = before["installation folder"]
        self.core.answer_delay = 5
        swapped = False
        try:
            result = prefix.exec("reg", "add", shell_folders, "/v", "AppData", "/t", "REG_SZ", "/d",
                                 mine + "\\profile\\Roaming", "/f")
            self.assertEqual(0, result.returncode, result.stdout)
            run.confirm()
            self.assertTrue(self.core.received.wait(30), "the core got its request")
            os.rename(unix_parent, unix_moved)
            os.symlink(os.path.relpath(unix_victim, os.path.dirname(unix_parent)), unix_parent)
            swapped = True
            self.assertTrue(self.core.answered.wait(30), "the core answered")
            run.wait_ended(code=FAILED)
        finally:
            if swapped:
                os.remove(unix_parent)
                os.rename(unix_moved, unix_parent)
            if app_data == "-":
                prefix.exec("reg", "delete", shell_folders, "/v", "AppData", "/f")
            else:
                prefix.exec("reg", "add", shell_folders, "/v", "AppData", "/t", "REG_EXPAND_SZ", "/d", app_data, "/f")
        after = self.state()
        self.assertTrue(os.path.exists(prefix.unix_path(victim + "\\Quorvex VPN\\keep.txt")),
                        "the folder the installation's path led to keeps its file")
        self.assertTrue(os.path.exists(prefix.unix_path(victim + "\\Roaming\\Quorvex\\keep.txt")),
                        "the folder the data folder's path led to keeps its file")
        self.assertEqual(installed, after["installation folder"], "nothing of the moved installation was deleted")
        self.assertEqual(before["per-user data folder"], after["per-user data folder"])
        self.assertNotEqual("-", after["uninstall key (HKLM)"], "the registration stays for a retry")
        self.assertEqual("-", after["deletions scheduled for the next restart"])

    # ---- as fleet tools run it: silent, waited for, the exit code read

    def run_quietly(self, extra=None, holder=None):
        """Runs "QuietUninstallString" (with `extra` appended) as winget does and watches that no
        window of the uninstaller is ever mapped; returns the exit code and the state at the
        moment the caller saw it."""
        args = ["registry", "QuietUninstallString"] + ([extra] if extra else [])
        caller = prefix.start(fleet_caller(), *args, capture=True)
        seen = set()
        while caller.poll() is None:
            seen.update(w.id for w in qvdesktop.windows_of_class("uninstall.exe"))
            time.sleep(0.05)
        code = exit_code_of(caller, 10)
        at_exit = self.state()
        self.assertEqual(set(), seen, "a window of the uninstaller was mapped")
        return code, at_exit

    def test_quiet_uninstall_string_as_a_fleet_tool_runs_it(self):
        before = self.stage()
        self.assertEqual(quoted(installation.uninstaller) + " /S", before["QuietUninstallString"])
        code, at_exit = self.run_quietly()
        self.assertEqual(SUCCESS, code)
        # By the time the caller sees 0 everything is gone but the waiting first process's own
        # file and folder (and the copy); those go within a few seconds.
        going = ("installation folder", "uninstall.exe in it", COPY_ITEM)
        self.assertEqual({name: "-" for name in CLIENT_ITEMS if name not in going},
                         {name: at_exit[name] for name in CLIENT_ITEMS if name not in going})
        started = time.time()
        gone = qvstage.wait_for(lambda: not os.path.exists(prefix.unix_path(installation.install)), 10)
        self.assertIsNotNone(gone, "the installation folder goes within a few seconds: %s"
                             % self.state()["installation folder"])
        print("\n  installation folder gone %.1f s after the caller saw the code" % (time.time() - started),
              file=sys.stderr)
        self.assertIsNotNone(qvstage.wait_for(lambda: not installation.copy_folders(), 30), "the copy goes")
        self.assert_everything_removed(before, self.state())

    def test_a_file_held_by_another_program_is_scheduled_or_fails_and_the_log_says_so(self):
        before = self.stage()
        held = installation.install + "\\resources\\geoip.dat"
        holder_exe = "C:\\qv-holder\\viewer.exe"
        os.makedirs(prefix.unix_path("C:\\qv-holder"), exist_ok=True)
        self.addCleanup(shutil.rmtree, prefix.unix_path("C:\\qv-holder"), True)
        shutil.copy(os.path.join(TARGET_DIR, "tests", "fixtures", "idle_process.exe"), prefix.unix_path(holder_exe))
        holder = prefix.start(holder_exe, "120", held)
        self.addCleanup(lambda: (holder.kill(), holder.wait()))
        log = "C:\\qv logs\\held.log"
        os.makedirs(prefix.unix_path("C:\\qv logs"), exist_ok=True)
        self.addCleanup(shutil.rmtree, prefix.unix_path("C:\\qv logs"), True)
        self.assertIsNotNone(qvstage.wait_for(lambda: prefix.count_processes("viewer.exe"), 20), "the holder runs")
        time.sleep(1)   # it opens the file once it runs
        code, after = self.run_quietly('"/LOG=%s"' % log)
        scheduled = after["deletions scheduled for the next restart"] != "-"
        # The rule: scheduled only in folders that only administrators can change (under Wine
        # the folders read back as the user's own: nothing is scheduled, the file stays).
        self.assertEqual(RESTART_NEEDED if scheduled else FAILED, code)
        self.assertNotEqual("-", after["installation folder"], "the held file stays until the restart")
        with open(prefix.unix_path(log), "rb") as f:
            text = f.read().decode("utf-8")
        for line in ("Quorvex VPN uninstaller 1.0.0\r\n", "\r\nTime: 20", "\r\nCommand line: uninstall.exe /S ",
                     "\r\nWindows version: ", "\r\nAccount: ", "\r\nProfile cleaned: ",
                     "\r\nStep: core tunnel off: done\r\n", "\r\nStep: registry keys: ",
                     "\r\nStep: start-menu entries: done\r\n",
                     ("\r\nScheduled for the next restart: " if scheduled else "\r\nStayed: ") + held,
                     "\r\nExit code: %d (" % code):
            self.assertIn(line.lower(), text.lower())
        if not scheduled:
            self.assertIn("\r\nStayed: the uninstall registration", text)

    def test_a_bad_switch_changes_nothing(self):
        before = self.stage()
        for switches in ("/S /bogus", "/S /LOG=", "/quiet /S extra", "/S /HANDOFF=4:8"):
            caller = prefix.start(fleet_caller(), "run", quoted(installation.uninstaller) + " " + switches,
                                  capture=True)
            self.assertEqual(BAD_COMMAND_LINE, exit_code_of(caller, 60), switches)
            self.assertEqual([], qvdesktop.windows_of_class("uninstall.exe"), "nothing shown: " + switches)
            self.assertEqual(before, self.state(), "nothing changed: " + switches)

    def test_cancel_touches_nothing(self):
        before, run = self.start_until_confirmation()
        qvdesktop.press("Escape")
        run.wait_copy_deleted(run.wait_ended(timeout=15, code=CANCELLED))
        self.assertEqual(before, self.state(), "nothing touched, and the copy is gone with its folder")
        self.assertFalse(self.core.received.is_set(), "no request to the core")

    def test_missing_uninstall_string_halts_the_bar_at_55_percent(self):
        _, run = self.start_until_confirmation(uninstall_string=False)
        run.confirm()

        def settled():
            a = bar_width(run.main.screenshot())
            time.sleep(0.5)
            b = bar_width(run.main.screenshot())
            return (a,) if a == b and a > 1 else None
        width = qvstage.wait_for(settled, 15)
        self.assertIsNotNone(width, "the bar stops")
        self.assertEqual(FIRST_GATE_WIDTH, width[0], "the bar halts at the first gate")
        time.sleep(2)
        halted = self.shot(run.main, "halted-at-55")
        self.assertEqual(FIRST_GATE_WIDTH, bar_width(halted), "and stays there")
        self.assertTrue(run.main.mapped())
        self.assertEqual("folder, 5 file(s)", self.state()["installation folder"],
                         "without the location the installation folder stays")
        # The person gives up with the close button: the program ends and removes its copy.
        run.main.click(*CLOSE_BUTTON)
        ended = run.wait_ended(timeout=15, code=FAILED)
        run.wait_copy_deleted(ended)

    def test_caption_drags_the_window_and_the_close_button_does_not(self):
        # A halted bar keeps the window up for as long as the test needs.
        _, run = self.start_until_confirmation(uninstall_string=False)
        run.confirm()
        left, top, _, _ = run.main.geometry()
        run.main.drag((100, 20), (160, 60))
        moved = qvstage.wait_for(lambda: run.main.geometry()[:2] == (left + 60, top + 40), 5)
        self.assertIsNotNone(moved, "dragged by its caption: %s" % (run.main.geometry(),))
        # Pressed on the close button, dragged away and released: no move and no close.
        run.main.drag(CLOSE_BUTTON, (CLOSE_BUTTON[0] - 150, CLOSE_BUTTON[1] + 100))
        time.sleep(0.5)
        self.assertEqual((left + 60, top + 40), run.main.geometry()[:2], "the close button does not drag")
        self.assertTrue(run.main.mapped(), "nor does it close when released elsewhere")
        # Below the caption the window does not drag either.
        run.main.drag((200, 120), (260, 160))
        time.sleep(0.5)
        self.assertEqual((left + 60, top + 40), run.main.geometry()[:2], "the page below the caption does not drag")

    def test_close_button_while_the_steps_run_ends_the_program_once_they_are_done(self):
        # A slow core (answering just before the worker would give up on it) holds the worker
        # at its first step, so the click most likely comes while the steps run. The window
        # goes at once; the program ends only after the last step.
        self.core.answer_delay = SLOW_CORE
        before, run = self.start_until_confirmation()
        run.confirm()
        run.main.click(*CLOSE_BUTTON)
        self.assertIsNotNone(qvstage.wait_for(lambda: not run.main.mapped(), 5), "the window goes")
        ended = run.wait_ended(timeout=30)
        run.wait_copy_deleted(ended)
        after = self.state()
        self.assert_everything_removed(before, after)
        self.assertEqual(before["unrelated folder Program Files\\Other App"],
                         after["unrelated folder Program Files\\Other App"])
        self.assertEqual("running (1)", after["unrelated process other.exe"])

    def test_enter_held_on_the_box_runs_the_uninstall_to_its_end(self):
        # The box takes the first press; the key's repeats and its release then reach the main
        # window, whose focused close button must not take them for a press of its own.
        self.core.answer_delay = SLOW_CORE
        before, run = self.start_until_confirmation()
        qvdesktop.hold("Return", 1.0)
        self.assertFalse(run.box.mapped(), "the box took the key")
        ended = run.wait_ended(timeout=60)
        run.wait_copy_deleted(ended)
        self.assert_everything_removed(before, self.state())

    def keyboard_cues_off(self):
        """The user's "underline access keys" setting off (it is on in a fresh Wine prefix, and
        then focus cues show always), as Windows comes; put back afterwards."""
        key = "HKCU\\Control Panel\\Desktop"
        out = prefix.exec("reg", "query", key, "/v", "UserPreferencesMask").stdout.decode("utf-8", "replace")
        match = re.search(r"UserPreferencesMask\s+REG_BINARY\s+([0-9A-Fa-f]+)", out)
        self.assertIsNotNone(match, out)
        mask = bytearray.fromhex(match.group(1))
        off = bytearray(mask)
        off[0] &= ~0x20
        for value, when in ((off, None), (mask, "cleanup")):
            args = ("reg", "add", key, "/v", "UserPreferencesMask", "/t", "REG_BINARY", "/d", value.hex(), "/f")
            if when:
                self.addCleanup(prefix.exec, *args)
            else:
                self.assertEqual(0, prefix.exec(*args).returncode)

    def test_halted_window_shows_the_focus_after_tab_and_escape_ends_the_program(self):
        self.keyboard_cues_off()
        _, run = self.start_until_confirmation(uninstall_string=False)
        run.confirm()
        halted = qvstage.wait_for(lambda: bar_width(run.main.screenshot()) == FIRST_GATE_WIDTH, 15)
        self.assertIsNotNone(halted, "the bar halts at the first gate")
        qvdesktop.move_pointer(0, 0)   # nothing hot
        if not run.main.has_focus():
            run.main.focus()
        self.assertIsNotNone(qvstage.wait_for(run.main.has_focus, 5), "the main window has the keyboard")
        button = (CLOSE_BOX[0], CLOSE_BOX[1], CLOSE_BOX[0] + CLOSE_BOX[2], CLOSE_BOX[1] + CLOSE_BOX[3])
        time.sleep(0.3)
        untouched = self.shot(run.main, "close-before-tab").region(*button)
        qvdesktop.press("Tab")
        cue = qvstage.wait_for(lambda: run.main.screenshot().region(*button) != untouched, 5)
        self.assertIsNotNone(cue, "Tab shows the focus on the close button")
        self.shot(run.main, "close-after-tab")
        qvdesktop.press("Escape")
        ended = run.wait_ended(timeout=15, code=FAILED)
        run.wait_copy_deleted(ended)

    def test_screen_reader_press_while_the_box_is_up_changes_nothing(self):
        # The box disables the window: its close button takes no press, whoever asks. The
        # process then ends with the box's cancel, and nothing was touched.
        before, run = self.start_until_confirmation()
        reader = ScreenReader(self)
        reader.press("Close", refused=True)
        time.sleep(1)
        self.assertTrue(run.box.mapped(), "the box is still up")
        during = self.state()
        during.pop(COPY_ITEM)
        expected = dict(before)
        expected.pop(COPY_ITEM)
        self.assertEqual(expected, during, "nothing is touched")
        if not run.box.has_focus():
            run.box.focus()
        self.assertIsNotNone(qvstage.wait_for(run.box.has_focus, 5), "the box has the keyboard")
        qvdesktop.press("Escape")
        run.wait_copy_deleted(run.wait_ended(timeout=15, code=CANCELLED))
        after = self.state()
        self.assertEqual("-", after.pop(COPY_ITEM), "a cancelled run removes its copy")
        self.assertEqual(expected, after)
        self.assertFalse(self.core.received.is_set(), "no request to the core")

    def press_alt_f4(self, run):
        if not run.main.has_focus():
            run.main.focus()
        self.assertIsNotNone(qvstage.wait_for(run.main.has_focus, 5), "the main window has the keyboard")
        qvdesktop.press("alt+F4")
        self.assertIsNotNone(qvstage.wait_for(lambda: not run.main.mapped(), 5), "Alt+F4 hides the window")

    def test_alt_f4_on_a_halted_bar_ends_the_program(self):
        # Without the location the bar halts at 55% for good. Once the steps are done the hidden
        # window is all that is left, so it ends the program as the close button does.
        before, run = self.start_until_confirmation(uninstall_string=False)
        run.confirm()
        halted = qvstage.wait_for(lambda: bar_width(run.main.screenshot()) == FIRST_GATE_WIDTH, 15)
        self.assertIsNotNone(halted, "the bar halts at the first gate")
        self.press_alt_f4(run)
        ended = run.wait_ended(timeout=30, code=FAILED)
        run.wait_copy_deleted(ended)
        after = self.state()
        self.assertEqual(before["installation folder"], after["installation folder"],
                         "without the location the installation folder stays")
        self.assertEqual("-", after["uninstall key (HKLM)"], "the steps after the gate ran")

    def test_alt_f4_while_the_bar_runs_and_the_uninstall_completes(self):
        # Run with a log in the default place (switches in any case): the account's temporary folder.
        self.core.answer_delay = SLOW_CORE
        temp = prefix.unix_path(installation.temp)
        logs_before = set(n for n in os.listdir(temp) if n.startswith("Quorvex VPN Uninstall "))
        before, run = self.start_until_confirmation(switches="/log /NoRestart")
        run.confirm()
        self.press_alt_f4(run)
        ended = run.wait_ended(timeout=60)
        run.wait_copy_deleted(ended)
        self.assert_everything_removed(before, self.state())
        logs = [n for n in os.listdir(temp) if n.startswith("Quorvex VPN Uninstall ") and n not in logs_before]
        self.assertEqual(1, len(logs), logs)
        self.assertRegex(logs[0], r"^Quorvex VPN Uninstall \d{8}-\d{6}\.log$")
        with open(os.path.join(temp, logs[0]), "rb") as f:
            text = f.read().decode("utf-8")
        os.remove(os.path.join(temp, logs[0]))
        self.assertIn("\r\nCommand line: uninstall.exe /log /NoRestart\r\n", text)
        self.assertIn("\r\nStep: installation and data folders: done\r\n", text)
        self.assertNotIn("Stayed: ", text)
        self.assertTrue(text.endswith("Exit code: 0 (everything of the client was removed)\r\n"), text[-200:])

    def test_second_instance_brings_the_first_window_forward(self):
        _, run = self.start_until_confirmation()
        # Another program's window over the uninstaller.
        cover = subprocess.Popen(["xmessage", "-geometry", "600x400+340+200", "cover"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            cover_window = qvstage.wait_for(lambda: qvdesktop.windows_named("xmessage"), 10)
            self.assertIsNotNone(cover_window)
            order = qvdesktop.stacking_order()
            self.assertGreater(order.index(cover_window[0].id), order.index(run.main.id), "covered first")

            second = prefix.start(fleet_caller(), "run", quoted(run.copy), capture=True)
            self.assertEqual(ANOTHER_RUNNING, exit_code_of(second, 60), "the second instance ends with 1618")
            windows = [w for w in qvdesktop.windows_of_class("uninstall.exe") if w.geometry()[2:] == SIZE]
            self.assertEqual([run.main], windows, "no second window")
            order = qvdesktop.stacking_order()
            self.assertGreater(order.index(run.main.id), order.index(cover_window[0].id),
                               "the first window is in front again")
        finally:
            cover.kill()
            cover.wait()
        # A fleet tool's silent run meanwhile, asked to log to a link to another file: 1618,
        # nothing shown, the file behind the link untouched, and its own copy removed.
        # (Outside the user folders: the prefix refuses to run with a link in them.)
        folder = os.path.join(prefix.drive_c, "qv-link-test")
        os.makedirs(folder, exist_ok=True)
        self.addCleanup(subprocess.run, ["rm", "-rf", "--", folder])
        victim, link = folder + "/victim.txt", "C:\\qv-link-test\\link.log"
        with open(victim, "w") as f:
            f.write("the user's own\n")
        os.symlink("victim.txt", folder + "/link.log")
        silent = prefix.start(fleet_caller(), "registry", "QuietUninstallString", '"/LOG=%s"' % link, capture=True)
        self.assertEqual(ANOTHER_RUNNING, exit_code_of(silent, 60), "a silent second instance ends with 1618")
        self.assertEqual({run.main.id, run.box.id}, {w.id for w in qvdesktop.windows_of_class("uninstall.exe")},
                         "nothing shown but the first instance's window and box")
        with open(victim) as f:
            self.assertEqual("the user's own\n", f.read(), "written through the link")
        self.assertIsNotNone(qvstage.wait_for(lambda: installation.copy_folders() == [run.copy_folder], 30),
                             "the second copy is removed: %s" % installation.copy_folders())
        # Wine leaves its keyboard focus on the disabled main window it brought forward, whatever
        # the X focus, and the main window takes no key while its box is up: the box cannot be
        # answered from the keyboard here. The test ends the program and removes its copy itself.
        os.kill(run.copy_pid, 9)
        self.assertIsNotNone(qvstage.wait_for(lambda: not run.main.mapped(), 15), "the window goes")
        shutil.rmtree(prefix.unix_path(run.copy_folder), ignore_errors=True)

    # ---- read by a screen reader in another process while the uninstall runs; without the
    # location the bar halts at 55% for good, so the window waits for the reader

    def read_halted_window(self, halted_status, lc_all=None):
        _, run = self.start_until_confirmation(lc_all=lc_all, uninstall_string=False)
        reader = ScreenReader(self)
        reader.listen()
        before, _ = reader.tree()
        run.confirm()
        halted = qvstage.wait_for(lambda: bar_width(run.main.screenshot()) == FIRST_GATE_WIDTH, 15)
        self.assertIsNotNone(halted, "the bar halts at the first gate")
        # Once the steps are done the status says why the bar stays.
        read = qvstage.wait_for(lambda: (lambda t: t if '"%s"' % halted_status in t[0][5] else None)(reader.tree()), 15)
        self.assertIsNotNone(read, "the status says the bar halted: %s" % (reader.tree()[0],))
        after, places = read
        return run, reader, before, after, places

    def test_screen_reader_follows_the_bar_and_presses_close(self):
        run, reader, before, after, places = self.read_halted_window(HALTED_EN)
        # While the confirmation is asked the bar is at 0%; at the gate at 55%.
        self.assertEqual(screen_reader_tree(TITLE_EN, "Close", "Press", "Uninstall progress", "Uninstalling", "0%"),
                         before)
        self.assertEqual(screen_reader_tree(TITLE_EN, "Close", "Press", "Uninstall progress", HALTED_EN, "55%"),
                         after)
        left, top, width, height = run.main.geometry()
        self.assertEqual((left, top, width, height), places[0], "the client area is the whole window, on the screen")
        self.assertEqual((left + CLOSE_BOX[0], top + CLOSE_BOX[1]) + CLOSE_BOX[2:], places[2], "the close button")
        # The close button, pressed by the screen reader, ends the program as a click does.
        reader.press("Close")
        ended = run.wait_ended(timeout=15, code=FAILED)
        run.wait_copy_deleted(ended)
        self.assertEqual(55, reader.value_changes(), "one value change per percentage step, 1% to 55%")
        # After the box the focus is on the close button, and the reader heard it; it heard the
        # status change too.
        self.assertIn("Close", reader.events("focus"), reader.heard())
        self.assertIn(HALTED_EN, reader.events("name"), reader.heard())

    def test_screen_reader_hears_chinese_when_the_interface_is_chinese(self):
        run, reader, _, after, _ = self.read_halted_window(HALTED_ZH, lc_all="zh_CN.UTF-8")
        self.assertEqual(screen_reader_tree("Quorvex VPN \u5378\u8f7d\u7a0b\u5e8f", "\u5173\u95ed", "\u6309\u4e0b",
                                            "\u5378\u8f7d\u8fdb\u5ea6", HALTED_ZH, "55%"),
                         after)
        reader.press("\u5173\u95ed")
        run.wait_copy_deleted(run.wait_ended(timeout=15, code=FAILED))
        self.assertEqual(55, reader.value_changes())
        self.assertIn(HALTED_ZH, reader.events("name"), reader.heard())

    # ---- as an attacker would try: programs and libraries planted where the elevated
    # uninstaller used to pick them up

    def plant(self, folders):
        fixtures = os.path.join(TARGET_DIR, "tests", "fixtures")
        for folder in folders:
            path = prefix.unix_path(folder)
            os.makedirs(path, exist_ok=True)
            for names, fixture in ((PLANTED_PROGRAMS, "planted_marker.exe"), (PLANTED_LIBRARIES, "planted_marker.dll")):
                for name in names:
                    shutil.copy(os.path.join(fixtures, fixture), os.path.join(path, name))
                    self.addCleanup(lambda p=os.path.join(path, name): os.path.exists(p) and os.remove(p))

    def markers(self):
        """What ran or was loaded of the planted files: one line each."""
        folder = prefix.unix_path(MARKERS)
        found = []
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            with open(os.path.join(folder, name), "rb") as f:
                found.append(f.read().decode("utf-16-le", "replace"))
        return found

    def test_planted_programs_and_libraries_are_never_used(self):
        # In the user's temporary folder, in the installation folder and in the working folder the
        # uninstaller is started from; libraries searched for as Windows does.
        start_in = installation.profile + "\\Downloads\\Quorvex VPN setup"
        shutil.rmtree(prefix.unix_path(MARKERS), ignore_errors=True)
        self.addCleanup(lambda: shutil.rmtree(prefix.unix_path(MARKERS), ignore_errors=True))
        self.stage()
        self.plant((installation.temp, installation.install, start_in))
        before = self.state()
        failure = None
        try:
            run = UninstallerRun(self, cwd=start_in, dll_overrides=NATIVE_FIRST)
            run.wait_relaunched()
            run.wait_confirmation()
            run.confirm()
            run.wait_copy_deleted(run.wait_ended())
        except AssertionError as error:
            failure = error
        # What ran first: it explains a run that went wrong too.
        self.assertEqual([], self.markers(), "planted files ran or were loaded")
        if failure:
            raise failure
        self.assert_everything_removed(before, self.state())

    def test_no_copy_folder_shows_the_copy_error_and_changes_nothing(self):
        # The Windows temporary folder replaced by a file: no copy folder can be made there.
        before = self.stage()
        temp = prefix.unix_path(installation.windows_temp)
        aside = temp + ".qv-aside"
        os.rename(temp, aside)
        try:
            with open(temp, "w") as f:
                f.write("not a folder\n")
            first = prefix.start(fleet_caller(), "run", quoted(installation.uninstaller), capture=True)
            box = qvstage.wait_for(lambda: [w for w in qvdesktop.windows_of_class("uninstall.exe") if w.geometry()], 30)
            self.assertIsNotNone(box, "the error box appears")
            self.assertEqual(1, len(box), "the error box and no main window")
            box = box[0]
            self.assertEqual(TITLE, box.name())
            self.assertNotEqual(SIZE, box.geometry()[2:])
            self.shot(box, "copy-error")
            self.assertIsNone(first.poll(), "the program waits for the box")
            if not box.has_focus():
                box.focus()
            self.assertIsNotNone(qvstage.wait_for(box.has_focus, 5), "the box has the keyboard")
            qvdesktop.press("Return")
            self.assertEqual(FAILED, exit_code_of(first, 30), "exit code after the error box")
        finally:
            os.remove(temp)
            os.rename(aside, temp)
        self.assertEqual(before, self.state(), "nothing changed")

    def test_window_at_200_percent_is_drawn_at_twice_the_size(self):
        """With the display at 200% (LogPixels 192, read by the next process) the window is
        laid out and drawn again at twice the size, not enlarged: the glyphs of the title keep
        edges one pixel wide, which an enlarged 100% window could not have."""
        key = "HKCU\\Control Panel\\Desktop"
        set_dpi = prefix.exec("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f")
        self.assertEqual(0, set_dpi.returncode, set_dpi.stdout)
        try:
            before, run = self.start_until_confirmation(size=(SIZE[0] * 2, SIZE[1] * 2))
            image = self.shot(run.main, "confirmation-en-200")
            self.assert_window_pixels(image, 2)
            title = image.region(*(v * 2 for v in TITLE_BOX))
            self.assertGreater(sum(1 for p in title if min(p) < 128), 200, "a title is drawn, at twice the size")
            # An enlarged window has every pixel twice in each direction; this one has single
            # pixels along its glyph edges.
            lone = 0
            for y in range(TITLE_BOX[1] * 2, TITLE_BOX[3] * 2, 2):
                for x in range(TITLE_BOX[0] * 2, TITLE_BOX[2] * 2, 2):
                    if image.pixel(x, y) != image.pixel(x + 1, y) or image.pixel(x, y) != image.pixel(x, y + 1):
                        lone += 1
            self.assertGreater(lone, 50, "glyph edges drawn at the display's scale")
            qvdesktop.press("Escape")
            run.wait_copy_deleted(run.wait_ended(timeout=15, code=CANCELLED))
            self.assertEqual(before, self.state(), "cancelled: nothing touched")
        finally:
            prefix.exec("reg", "delete", key, "/v", "LogPixels", "/f")

    def test_chinese_interface(self):
        before, run = self.start_until_confirmation(lc_all="zh_CN.UTF-8")
        box = run.box
        self.assertEqual(CAPTION_ZH, box.name())
        self.shot(run.main, "confirmation-zh")
        run.confirm()
        time.sleep(0.3)
        running = self.shot(run.main, "running-zh")
        self.assert_window_pixels(running)
        self.assert_title_differs_from_other_language("zh", running.region(*TITLE_BOX))
        self.assertTrue(any(min(p) < 128 for p in running.region(*TITLE_BOX)), "a title is drawn")
        run.wait_copy_deleted(run.wait_ended())
        self.assert_everything_removed(before, self.state())


if __name__ == "__main__":
    unittest.main(verbosity=2)
