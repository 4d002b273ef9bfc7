#!/usr/bin/env python3
"""Packs the uninstaller's skin: main.xml plus the images drawn here, into a deflate zip.

Every image is drawn twice: name.png at the layout's size and name@2x.png at twice it, which a
window at 200% scale (and, reduced, at 150%) draws instead of enlarging the first.

usage: make_skin.py SKIN_DIR OUT_ZIP
Entry names use forward slashes; nothing is encrypted.
"""
import math
import os
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngdraw import Canvas  # noqa: E402

ACCENT = (0xF0, 0x54, 0x3F, 1.0)
GLYPH = (0x70, 0x70, 0x70, 1.0)
WHITE = (0xFF, 0xFF, 0xFF, 1.0)


def cross(cx, cy, half, thickness, aspect):
    """Predicate of an 'x' of two strokes centred at (cx, cy); aspect = width / height."""
    def inside(x, y):
        dx, dy = (x - cx) * aspect, y - cy
        if max(abs(dx), abs(dy)) > half:
            return False
        return abs(dx - dy) / math.sqrt(2) <= thickness / 2 or abs(dx + dy) / math.sqrt(2) <= thickness / 2
    return inside


def close_button(background, glyph, scale=1):
    c = Canvas(46 * scale, 32 * scale)
    if background:
        c.paint(lambda x, y: True, background)
    aspect = 46 / 32
    c.paint(cross(0.5, 0.5, 0.17, 0.045, aspect), glyph)
    return c.png()


def logo(scale=1):
    c = Canvas(124 * scale, 124 * scale)
    # A rounded blue tile with a white ring and a tail: the client's mark.
    def tile(x, y):
        r = 0.18
        qx, qy = min(max(x, r), 1 - r), min(max(y, r), 1 - r)
        return (x - qx) ** 2 + (y - qy) ** 2 <= r * r
    c.paint(tile, (0x1E, 0x63, 0xD6, 1.0))

    def ring(x, y):
        d = math.hypot(x - 0.5, y - 0.47)
        return 0.17 <= d <= 0.26

    def tail(x, y):
        return abs((x - 0.62) - (y - 0.66)) <= 0.05 and 0.56 <= x <= 0.76 and 0.60 <= y <= 0.80
    c.paint(ring, WHITE)
    c.paint(tail, WHITE)
    return c.png()


def main(skin_dir, out_zip):
    entries = [('main.xml', open(os.path.join(skin_dir, 'main.xml'), 'rb').read())]
    for scale, suffix in ((1, ''), (2, '@2x')):
        entries += [
            ('img/close%s.png' % suffix, close_button(None, GLYPH, scale)),
            ('img/close_hot%s.png' % suffix, close_button((0xE8, 0x11, 0x23, 0.9), WHITE, scale)),
            ('img/close_push%s.png' % suffix, close_button((0xB0, 0x0C, 0x1A, 1.0), WHITE, scale)),
            ('img/logo4%s.png' % suffix, logo(scale)),
        ]
    tmp = out_zip + '.tmp'
    with zipfile.ZipFile(tmp, 'w', compression=zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    os.replace(tmp, out_zip)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
