"""The demo's run: stages a Quorvex VPN installation in the run's throwaway prefix, starts the
installed uninstall.exe, confirms with a key press, and shows item by item what was there
before and what is left after, with screenshots of the window; then once more with a proxy that
is not the client's; then once silently, as a fleet tool runs "QuietUninstallString".

Arguments: the run folder (sealed prefix and display), the target's build folder, and the
folder for the screenshots. Started by scripts/demo.sh, which prepares all three.
"""

import os
import sys
import time

import qvdesktop
import qvstage

TITLE = "Quorvex Uninstall Window"
CODES = {0: "everything removed", 3010: "removed, some items at the next restart", 1602: "cancelled",
         1603: "something stayed", 1618: "another uninstaller runs", 1639: "bad command line"}
SIZE = (408, 238)


def say(text):
    print("demo: " + text, flush=True)


def start_as_caller(prefix, target_dir, *args):
    """Starts the fleet caller (tests/fixtures/fleet_caller.exe), which runs the uninstaller,
    waits for it and prints its whole exit code."""
    return prefix.start(os.path.join(target_dir, "tests", "fixtures", "fleet_caller.exe"), *args, capture=True)


def caller_code(caller, timeout):
    out, _ = caller.communicate(timeout=timeout)
    for line in out.decode("utf-8", "replace").replace("\r", "").split("\n"):
        if line.startswith("exit "):
            return int(line.split()[1])
    return None


def uninstall_once(prefix, installation, reaper, target_dir, screens, scale=1, shot_names=("1-confirmation",
                   "2-uninstalling"), **stage_options):
    """Stages, runs the installed uninstaller to its end and prints the before/after table;
    screenshots are taken when screens is given. scale is the display's (1 or 2, set through
    LogPixels by the caller). Returns 0 on success."""
    size = (SIZE[0] * scale, SIZE[1] * scale)
    core = qvstage.CoreStandIn()
    try:
        installation.stage(os.path.join(target_dir, "app", "uninstall.exe"), **stage_options)
        before = installation.snapshot()

        say("starting %s and waiting for it, as \"Apps & features\" does" % installation.uninstaller)
        started = time.time()
        first = start_as_caller(prefix, target_dir, "run", '"%s"' % installation.uninstaller)

        def windows():
            found = [w for w in qvdesktop.windows_of_class("uninstall.exe") if w.geometry()]
            mains = [w for w in found if w.geometry()[2:] == size]
            boxes = [w for w in found if w.geometry()[2:] != size]
            return (mains[0], boxes[0]) if mains and boxes else None
        found = qvstage.wait_for(windows, 30)
        if not found:
            say("the window did not appear")
            return 1
        main_window, box = found
        running = installation.running_copy()
        copy_pid, copy = running if running else (None, None)
        copy_folder = copy.rpartition("\\")[0] if copy else None
        if copy_folder:
            say("the copy runs as %s (the process started in the installation folder waits for it);"
                " its folder's access list lets in: %s" % (copy, prefix.ask("access:" + copy_folder)[0]))
        say("the window and the confirmation \"%s\" are shown, %.1f s after the start" % (box.name(), time.time() - started))
        shots = []
        time.sleep(0.3)
        if screens:
            path = os.path.join(screens, shot_names[0] + ".png")
            main_window.screenshot().save_png(path)
            shots.append(path)

        qvstage.wait_for(box.has_focus, 5) or box.focus()
        say("pressing Return (OK)")
        qvdesktop.press("Return")
        time.sleep(0.5)
        if screens:
            path = os.path.join(screens, shot_names[1] + ".png")
            main_window.screenshot().save_png(path)
            shots.append(path)

        if not qvstage.wait_for(lambda: not main_window.mapped(), 60):
            say("the window is still open after 60 s")
            return 1
        closed = time.time()
        say("the window closed by itself")
        code = caller_code(first, 30)
        say("the process started in the installation folder ended with exit code %s (%s)"
            % (code, CODES.get(code, "?")))
        folder = prefix.unix_path(copy_folder) if copy_folder else None
        if folder and qvstage.wait_for(lambda: not os.path.exists(folder), 20):
            say("the copy and then its folder were deleted %.1f s after the window closed" % (time.time() - closed))
        after = installation.snapshot()

        print()
        print(qvstage.table(installation.items,
                            before + ["nothing received"],
                            after + ["%d bytes: %s" % (len(core.request), core.request.split(b"\r\n")[0].decode())
                                     if core.request else "nothing received"],
                            extra=[("core on 127.0.0.1:11720", "", "")]))
        print()
        say("the request the core stand-in received:")
        for line in core.request.decode("utf-8", "replace").split("\r\n"):
            print("    " + line)
        if shots:
            print()
            say("screenshots:")
            for path in shots:
                print("    " + path)
        return 0
    finally:
        core.close()
        installation.stop_processes()


def uninstall_silently(prefix, installation, target_dir):
    """Stages, runs "QuietUninstallString" as a fleet tool would and prints the code and the table."""
    core = qvstage.CoreStandIn()
    try:
        installation.stage(os.path.join(target_dir, "app", "uninstall.exe"))
        before = installation.snapshot()
        quiet = prefix.ask("value:%s|QuietUninstallString" % qvstage.UNINSTALL_KEY)[0]
        say("running QuietUninstallString as winget or Intune would: %s" % quiet)
        started = time.time()
        caller = start_as_caller(prefix, target_dir, "registry", "QuietUninstallString")
        windows = set()
        while caller.poll() is None:
            windows.update(w.id for w in qvdesktop.windows_of_class("uninstall.exe"))
            time.sleep(0.1)
        code = caller_code(caller, 10)
        say("exit code %s (%s) after %.1f s; windows shown: %d" % (code, CODES.get(code, "?"), time.time() - started,
                                                                     len(windows)))
        qvstage.wait_for(lambda: not installation.copy_folders(), 20)
        after = installation.snapshot()
        print()
        print(qvstage.table(installation.items, before, after))
        return 0 if code == 0 and not windows else 1
    finally:
        core.close()
        installation.stop_processes()


def main():
    run_dir, target_dir, screens = sys.argv[1:4]
    qvdesktop.use_display_of_run(run_dir)
    os.makedirs(screens, exist_ok=True)
    reaper = qvstage.Reaper()
    prefix = qvstage.Prefix(run_dir, target_dir)
    installation = qvstage.Installation(prefix)
    say("staging a Quorvex VPN installation in %s: the client's loopback proxy, another program's "
        "transport.exe, and a link inside the installation to the user's own folder" % prefix.wineprefix)
    code = uninstall_once(prefix, installation, reaper, target_dir, screens, outside_link=True)
    if code:
        return code
    print()
    say("once more, with a company proxy (%s) that the user set up: it stays; the display at 200%%"
        " (LogPixels 192), where the window is laid out and drawn at twice the size" % qvstage.COMPANY_PROXY)
    key = "HKCU\\Control Panel\\Desktop"
    prefix.exec("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "192", "/f")
    try:
        code = uninstall_once(prefix, installation, reaper, target_dir, screens, scale=2,
                              shot_names=("3-confirmation-200", "4-uninstalling-200"),
                              proxy=qvstage.COMPANY_PROXY, outside_link=True)
    finally:
        prefix.exec("reg", "delete", key, "/v", "LogPixels", "/f")
    if code:
        return code
    print()
    return uninstall_silently(prefix, installation, target_dir)


if __name__ == "__main__":
    sys.exit(main())
