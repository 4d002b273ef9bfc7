"""The X side of the throwaway display: finding Wine's windows, pressing keys, screenshots.

Keys go through XTEST (`xdotool key` without --window) to the window that has the X input focus,
as a person's key press would; events sent to a named window bypass Wine's focus handling.
"""

import os
import struct
import subprocess
import zlib


def use_display_of_run(run_dir):
    """Points DISPLAY at the Xvfb the run started itself, if it started one."""
    display_env = os.path.join(run_dir, "display.env")
    if os.path.exists(display_env):
        with open(display_env) as f:
            for line in f:
                if line.startswith("export DISPLAY="):
                    os.environ["DISPLAY"] = line.split("=", 1)[1].strip().strip("'\"")


def _xdotool(*args):
    result = subprocess.run(["xdotool", *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return result.stdout.decode("utf-8", "replace").split()


class Window:
    def __init__(self, wid):
        self.id = wid

    def geometry(self):
        """(x, y, width, height) on the screen, or None once the window is gone."""
        values = {}
        for line in subprocess.run(["xwininfo", "-id", str(self.id)], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL).stdout.decode().splitlines():
            name, _, value = line.strip().partition(":")
            values[name] = value.strip()
        if "Width" not in values:
            return None
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def mapped(self):
        out = subprocess.run(["xwininfo", "-id", str(self.id)], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout.decode()
        return "IsViewable" in out

    def name(self):
        """The title as the window manager would show it (_NET_WM_NAME, UTF-8)."""
        out = subprocess.run(["xprop", "-id", str(self.id), "-notype", "_NET_WM_NAME"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
        _, _, value = out.partition("=")
        value = value.strip()
        return value[1:-1] if value.startswith('"') else value

    def focus(self):
        _xdotool("windowfocus", str(self.id))

    def has_focus(self):
        return _xdotool("getwindowfocus") == [str(self.id)]

    def click(self, x, y):
        """A left click at (x, y) inside the window."""
        left, top, _, _ = self.geometry()
        _xdotool("mousemove", str(left + x), str(top + y), "click", "1")

    def drag(self, start, end, steps=8):
        """Presses the left button at `start` inside the window, moves to `end` (both relative
        to where the window is when the drag begins) and releases it there."""
        left, top, _, _ = self.geometry()
        _xdotool("mousemove", str(left + start[0]), str(top + start[1]), "mousedown", "1")
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            _xdotool("mousemove", str(left + x), str(top + y), "sleep", "0.03")
        _xdotool("mouseup", "1")

    def screenshot(self):
        data = subprocess.run(["xwd", "-id", str(self.id), "-silent"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout
        return Image.from_xwd(data)

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return hash(self.id)

    def __repr__(self):
        return "Window(%d)" % self.id


def windows_named(name):
    """Visible top-level windows titled exactly `name`, found by their X title."""
    return [Window(int(w)) for w in _xdotool("search", "--onlyvisible", "--name", "^%s$" % name)]


def windows_of_class(name):
    """Visible top-level windows of a program (Wine sets WM_CLASS to the executable's name)."""
    return [Window(int(w)) for w in _xdotool("search", "--onlyvisible", "--class", "^%s$" % name)]


def stacking_order():
    """X ids of the root's children, bottom first (what XQueryTree reports)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], stdout=subprocess.PIPE).stdout.decode("utf-8", "replace")
    ids = []
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("0x"):
            ids.append(int(line.split()[0], 16))
    return list(reversed(ids))  # xwininfo lists the top-most first


def move_pointer(x, y):
    """The mouse pointer to (x, y) on the screen."""
    _xdotool("mousemove", str(x), str(y))


def press(*keys):
    """Real key presses (XTEST) into whatever has the input focus."""
    _xdotool("key", "--delay", "60", *keys)


def hold(key, seconds, rate=25):
    """A key held down for `seconds`, as a keyboard's auto-repeat sends it: the press, more
    presses of the key while it is down (`rate` a second, each a repeat for the program that
    gets it), then the release. Wherever the input focus goes meanwhile."""
    _xdotool("keydown", key)
    for _ in range(int(seconds * rate)):
        _xdotool("sleep", "%.3f" % (1.0 / rate), "keydown", key)
    _xdotool("keyup", key)


class Image:
    """RGB pixels of a screenshot."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_xwd(data):
        if len(data) < 100:
            raise ValueError("no screenshot")
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
        red_mask, green_mask, blue_mask, ncolors = header[14], header[15], header[16], header[19]
        if bits_per_pixel not in (24, 32):
            raise ValueError("unexpected screenshot format: %d bits per pixel" % bits_per_pixel)
        # Xvfb reports 24 bits per pixel packed in three bytes, rows padded to bytes_per_line.
        step = bits_per_pixel // 8
        offset = header_size + ncolors * 12
        endian = "little" if byte_order == 0 else "big"

        def shift(mask):
            return (mask & -mask).bit_length() - 1

        rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = offset + y * bytes_per_line
            for x in range(width):
                p = int.from_bytes(data[row + x * step:row + x * step + step], endian)
                i = (y * width + x) * 3
                rgb[i] = (p & red_mask) >> rs
                rgb[i + 1] = (p & green_mask) >> gs
                rgb[i + 2] = (p & blue_mask) >> bs
        return Image(width, height, bytes(rgb))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def region(self, left, top, right, bottom):
        """Pixels of the rectangle [left, right) x [top, bottom), row by row."""
        return [self.pixel(x, y) for y in range(top, bottom) for x in range(left, right)]

    def save_png(self, path):
        rows = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3] for y in range(self.height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(chunk(b"IEND", b""))
