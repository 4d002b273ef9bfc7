#!/usr/bin/env python3
"""Draws the application icon: a rounded shield in the client's blue with a white key-hole ring.

Writes a .ico with 16, 32, 48 and 256 pixel images (32-bit with alpha), using the standard
library only, so the build needs no image tools.
"""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngdraw import coverage  # noqa: E402

BLUE = (0x1E, 0x63, 0xD6)
WHITE = (0xFF, 0xFF, 0xFF)


def in_shield(x, y):
    # Rounded square body, narrowing to a point at the bottom.
    if y < 0.08 or y > 0.94:
        return False
    if y < 0.55:
        half = 0.40
        if y < 0.16:
            half -= 0.16 - math.sqrt(max(0.0, 0.16 ** 2 - (0.16 - (y - 0.08) * 2) ** 2)) * 0.5
        return abs(x - 0.5) <= half
    return abs(x - 0.5) <= 0.40 * (0.94 - y) / 0.39


def in_ring(x, y):
    d = math.hypot(x - 0.5, y - 0.44)
    tail = 0.52 <= x <= 0.66 and 0.50 <= y <= 0.74 and abs((x - 0.5) - (y - 0.50) * 0.55) < 0.06
    return 0.13 <= d <= 0.21 or tail


def render(size):
    shield = coverage(size, size, in_shield)
    ring = coverage(size, size, in_ring)
    pixels = []
    for y in range(size):
        for x in range(size):
            a = shield[y][x]
            r = ring[y][x] * a
            rgb = tuple(round(BLUE[i] * (1 - r) + WHITE[i] * r) for i in range(3))
            pixels.append((*rgb, round(a * 255)))
    return pixels


def bmp_entry(size, pixels):
    # BITMAPINFOHEADER with doubled height (colour + mask), bottom-up BGRA rows, then a 1-bit mask.
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b, a = pixels[y * size + x]
            rows += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)
    return header + rows + mask


def png_entry(size, pixels):
    raw = b''.join(b'\x00' + b''.join(bytes(p) for p in pixels[y * size:(y + 1) * size])
                   for y in range(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main(out):
    sizes = [16, 32, 48, 256]
    images = []
    for s in sizes:
        px = render(s)
        images.append(png_entry(s, px) if s == 256 else bmp_entry(s, px))
    offset = 6 + 16 * len(sizes)
    data = struct.pack('<HHH', 0, 1, len(sizes))
    for s, img in zip(sizes, images):
        dim = 0 if s == 256 else s
        data += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, 'wb') as f:
        f.write(data + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1])
