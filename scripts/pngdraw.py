"""Tiny anti-aliased drawing and PNG writing with the standard library only.

Shapes are predicates over the unit square (x, y in 0..1); a pixel's coverage is the share of
its sub-samples inside the shape.
"""
import struct
import zlib


def coverage(width, height, inside, samples=4):
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    hits += inside((px + (sx + 0.5) / samples) / width,
                                   (py + (sy + 0.5) / samples) / height)
            row.append(hits / (samples * samples))
        rows.append(row)
    return rows


def blend(under, over, alpha):
    """Straight-alpha 'over': both are (r, g, b, a) with a in 0..1."""
    out_a = alpha * over[3] + under[3] * (1 - alpha * over[3])
    if out_a == 0:
        return (0, 0, 0, 0.0)
    rgb = tuple((over[i] * alpha * over[3] + under[i] * under[3] * (1 - alpha * over[3])) / out_a
                for i in range(3))
    return (*rgb, out_a)


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0.0)):
        self.width, self.height = width, height
        self.pixels = [fill] * (width * height)

    def paint(self, inside, colour):
        """Paints colour (r, g, b, a 0..1) over the pixels covered by the shape."""
        cov = coverage(self.width, self.height, inside)
        for y in range(self.height):
            for x in range(self.width):
                c = cov[y][x]
                if c:
                    i = y * self.width + x
                    self.pixels[i] = blend(self.pixels[i], colour, c)

    def rgba_rows(self):
        for y in range(self.height):
            yield bytes(v for p in self.pixels[y * self.width:(y + 1) * self.width]
                        for v in (round(p[0]), round(p[1]), round(p[2]), round(p[3] * 255)))

    def png(self):
        raw = b''.join(b'\x00' + row for row in self.rgba_rows())

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data
                    + struct.pack('>I', zlib.crc32(kind + data)))

        return (b'\x89PNG\r\n\x1a\n'
                + chunk(b'IHDR', struct.pack('>IIBBBBB', self.width, self.height, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
