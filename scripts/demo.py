"""The demo's run: stages a Quorvex VPN installation in the run's throwaway prefix, starts the
installed uninstall.exe, confirms with a key press, and shows item by item what was there
before and what is left after, with screenshots of the window; then once more with a proxy that
is not the client's.

Arguments: the run folder (sealed prefix and display), the target's build folder, and the
folder for the screenshots. Started by scripts/demo.sh, which prepares all three.
"""

import os
import sys
import time

import qvdesktop
import qvstage

TITLE = "Quorvex Uninstall Window"
SIZE = (408, 238)


def say(text):
    print("demo: " + text, flush=True)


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

        say("starting %s" % installation.uninstaller)
        started = time.time()
        first = prefix.start(installation.uninstaller)
        code = first.wait(timeout=60)
        say("the first process ended with exit code %d after %.1f s (it relaunches itself from a copy"
            " in a folder of its own in %s)" % (code, time.time() - started, installation.windows_temp))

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
            say("the copy runs as %s; its folder's access list lets in: %s"
                % (copy, prefix.ask("access:" + copy_folder)[0]))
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
        code = reaper.exit_code(copy_pid, 30) if copy_pid else None
        say("the uninstaller's copy ended with exit code %s" % code)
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
        return uninstall_once(prefix, installation, reaper, target_dir, screens, scale=2,
                              shot_names=("3-confirmation-200", "4-uninstalling-200"),
                              proxy=qvstage.COMPANY_PROXY, outside_link=True)
    finally:
        prefix.exec("reg", "delete", key, "/v", "LogPixels", "/f")


if __name__ == "__main__":
    sys.exit(main())
