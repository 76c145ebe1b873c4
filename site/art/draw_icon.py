#!/usr/bin/env python3
"""Draws the kit's program icon, a white download arrow on a rounded blue square, as a
16 x 16 and a 32 x 32 picture of 16 colours in one .ico (about 1 KB: every byte is in
the downloaded exe):

    site/art/draw_icon.py [OUT.ico]     # default: site/art/pdrop2.ico

A publisher gives their own .ico in the build settings instead (PDROP_ICON, or "icon"
in the release settings); any .ico that Windows reads will do.
"""

import struct
import sys
from pathlib import Path

# Index 0 is never drawn: the AND mask makes those pixels transparent.
PALETTE = [(0, 0, 0), (0x1b, 0x5d, 0x9b), (0xff, 0xff, 0xff), (0xf0, 0x8a, 0x24)]
BLUE, WHITE, ORANGE = 1, 2, 3


def draw(size):
    """Rows top to bottom, one palette index per pixel."""
    unit = size / 16
    corner = 3 * unit
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            cx, cy = (x + 0.5) / unit, (y + 0.5) / unit  # in 16ths of the picture
            # Outside the rounded corners: transparent.
            dx = max(corner / unit - cx, cx - (16 - corner / unit), 0)
            dy = max(corner / unit - cy, cy - (16 - corner / unit), 0)
            if dx * dx + dy * dy > (corner / unit) ** 2:
                row.append(0)
                continue
            shaft = 6.5 <= cx <= 9.5 and 2.5 <= cy <= 8
            head = 8 <= cy <= 12 and abs(cx - 8) <= 12 - cy
            tray = 12.75 <= cy <= 14 and 3 <= cx <= 13
            row.append(WHITE if shaft or head else ORANGE if tray else BLUE)
        pixels.append(row)
    return pixels


def icon_image(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE + [(0, 0, 0)] * (16 - len(PALETTE)))
    colour, mask = b"", b""
    for row in reversed(pixels):  # bottom-up, as bitmaps are
        colour += bytes((row[x] << 4) | row[x + 1] for x in range(0, size, 2)).ljust(-(-size // 8) * 4, b"\0")
        bits = int("".join("1" if p == 0 else "0" for p in row), 2).to_bytes(size // 8, "big")
        mask += bits.ljust(-(-size // 32) * 4, b"\0")
    return header + palette + colour + mask


def icon_file(sizes=(16, 32)):
    images = [icon_image(draw(size)) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


if __name__ == "__main__":
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent / "pdrop2.ico"
    target.write_bytes(icon_file())
