#!/usr/bin/env python3
"""Writes the archive, image and layout fixtures of the UI core tests into OUT_DIR.

Only the standard library: zipfile writes the plain archive (a producer other than our reader),
and a small writer of our own makes what zipfile cannot: ZipCrypto-encrypted entries and entries
whose declared sizes lie. Everything is deterministic.
"""
import os
import struct
import sys
import zipfile
import zlib

LAYOUT = """<?xml version="1.0" encoding="utf-8" standalone="yes" ?>
<Window size="408,238" caption="0,0,0,32" layeredimage="" shadowsize="4" shadowfocusscales="0.8" nolayeredpadding="4,4,4,4">
    <Font shared="true" id="0" name="\u5fae\u8f6f\u96c5\u9ed1" size="14" bold="false" default="true" />
    <!-- the white page inside the shadow margin -->
    <VerticalLayout width="400" height="230" bkcolor="ffffffff">
        <HorizontalLayout height="32">
            <Label name="title_lab" text="Quorvex VPN Uninstall Program !" textpadding="10" />
            <Button name="close_btn" width="46" height="32" normalimage="img/close.png" hotimage="img/close_hot.png" pushedimage="img/close_push.png" />
        </HorizontalLayout>
        <Control height="1" bkcolor="fff0543f" padding="2,0,2" />
        <Control padding="138,10" width="124" height="124" bkimage="img/logo4.png" />
        <HorizontalLayout width="350" height="4" padding="25,20,0,0">
            <Label name="pro_unins_lab" width="1" height="4" bkcolor="fff0543f" />
            <Label height="4" bkcolor="ffa0a0a0" />
        </HorizontalLayout>
        <HorizontalLayout height="30">
            <Label name="status_lab" width="270" height="28" text="Uninstalling" align="left" padding="25,0,0,0" />
            <Label name="unins_percent_lab" text="0%" enabledeffect="true" width="80" height="30" align="right" textcolor="fff0543f" />
        </HorizontalLayout>
    </VerticalLayout>
</Window>
"""

PASSWORD = b"s3cret!"


def png(width, height, rgba_rows, color_type=6):
    """A PNG of 8-bit RGBA (colour type 6) or RGB (2) rows given as bytes."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rgba_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def test_image():
    """3 x 2 RGBA: opaque red, half-transparent red, transparent; opaque magenta, opaque
    white, alpha 64 (200, 100, 50)."""
    return png(3, 2, [bytes([255, 0, 0, 255, 255, 0, 0, 128, 10, 20, 30, 0]),
                      bytes([255, 0, 255, 255, 255, 255, 255, 255, 200, 100, 50, 64])])


def opaque_image():
    """2 x 1 RGB without alpha: magenta, green."""
    return png(2, 1, [bytes([255, 0, 255, 0, 255, 0])], color_type=2)


def icon(sizes=(32, 16)):
    """An icon file of 32-bit images, one per size: opaque blue with a fully transparent AND mask."""
    images = []
    for size in sizes:
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
        pixels = bytes([255, 0, 0, 255]) * (size * size)
        mask = bytes(((size + 31) // 32) * 4 * size)
        images.append(header + pixels + mask)
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, image in zip(sizes, images):
        directory += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def huge_header_image():
    """A PNG whose header declares 100,000 x 100,000 pixels, with one row of data."""
    data = png(1, 1, [bytes([1, 2, 3, 4])])
    body = b"IHDR" + struct.pack(">IIBBBBB", 100000, 100000, 8, 6, 0, 0, 0)
    ihdr = struct.pack(">I", 13) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return data[:8] + ihdr + data[8 + 25:]


class ZipCrypto:
    TABLE = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        TABLE.append(c)

    def __init__(self, password):
        self.keys = [0x12345678, 0x23456789, 0x34567890]
        for b in password:
            self.update(b)

    def crc(self, value, b):
        return self.TABLE[(value ^ b) & 0xFF] ^ (value >> 8)

    def update(self, b):
        k0, k1, k2 = self.keys
        k0 = self.crc(k0, b)
        k1 = ((k1 + (k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k2 = self.crc(k2, k1 >> 24)
        self.keys = [k0, k1, k2]

    def encrypt(self, data):
        out = bytearray()
        for b in data:
            t = (self.keys[2] | 2) & 0xFFFF
            out.append(b ^ (((t * (t ^ 1)) >> 8) & 0xFF))
            self.update(b)
        return bytes(out)


def write_zip(path, entries):
    """entries: (name, data, deflate, password or None, declared size or None)."""
    local = bytearray()
    central = bytearray()
    for name, data, deflate, password, declared in entries:
        crc = zlib.crc32(data) & 0xFFFFFFFF
        if deflate:
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            payload = packer.compress(data) + packer.flush()
        else:
            payload = data
        flag = 0
        if password is not None:
            flag = 1
            header = bytes(range(11)) + bytes([crc >> 24])
            payload = ZipCrypto(password).encrypt(header + payload)
        size = len(data) if declared is None else declared
        name_bytes = name.encode("ascii")
        fields = struct.pack("<HHHHHIIIHH", 20, flag, 8 if deflate else 0, 0, 0x21, crc, len(payload), size,
                             len(name_bytes), 0)
        offset = len(local)
        local += b"PK\x03\x04" + fields + name_bytes + payload
        central += (b"PK\x01\x02" + struct.pack("<H", 20) + fields + struct.pack("<HHHII", 0, 0, 0, 0, offset) +
                    name_bytes)
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(entries), len(entries), len(central), len(local), 0)
    with open(path, "wb") as f:
        f.write(bytes(local) + bytes(central) + end)


def main():
    out = sys.argv[1]
    os.makedirs(os.path.join(out, "skin", "img"), exist_ok=True)
    layout = LAYOUT.encode("utf-8")
    big = b"<a>" + b" " * (4 * 1024 * 1024 - 7) + b"</a>"  # exactly 4 MiB
    too_big = big[:-4] + b" </a>"                          # one byte more

    files = {
        "layout.xml": layout,
        "test.png": test_image(),
        "opaque.png": opaque_image(),
        "icon.ico": icon(),
        "huge_header.png": huge_header_image(),
        "skin/main.xml": layout,
        "skin/img/close.png": test_image(),
        "skin/empty.xml": b"",
        "skin/four_mib.xml": big,
        "skin/too_big.xml": too_big,
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    with zipfile.ZipFile(os.path.join(out, "skin.zip"), "w") as z:
        def add(name, data, method=zipfile.ZIP_DEFLATED):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
        add("main.xml", layout)
        add("img/close.png", test_image())
        add("img/opaque.png", opaque_image())
        add("stored.txt", b"stored, not deflated", zipfile.ZIP_STORED)
        add("dir\\back.png", test_image())
        add("empty.xml", b"")
        add("four_mib.xml", big)
        add("too_big.xml", too_big)
        add("bad.xml", b"<Window><Label></Window>")

    write_zip(os.path.join(out, "secret.zip"), [
        ("main.xml", layout, True, PASSWORD, None),
        ("img/close.png", test_image(), True, PASSWORD, None),
        ("stored.txt", b"stored and encrypted", False, PASSWORD, None),
        ("plain.xml", b"<plain/>", True, None, None),
    ])
    write_zip(os.path.join(out, "lying.zip"), [
        ("longer.xml", b"<a>declared longer than it is</a>", True, None, 5000),
        ("shorter.xml", b"<a>declared shorter than it is</a>", True, None, 10),
        ("stored_longer.xml", b"<a>stored</a>", False, None, 100),
        ("fine.xml", b"<fine/>", True, None, None),
    ])


if __name__ == "__main__":
    main()
