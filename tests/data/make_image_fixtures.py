#!/usr/bin/env python3
"""Makes the small picture fixtures of the image decoder tests (run once, commit the output).

JPEG files come from ImageMagick's `convert`; PNG files are written byte by byte so that
their colour type, bit depth, transparency and interlacing are exactly the ones tested.
"""
import struct
import subprocess
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent


def convert(*args):
    subprocess.run(["convert", *args], check=True, cwd=HERE)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def pack_row(samples, bit_depth):
    """Packs one row's samples (already flattened per channel) into bytes."""
    if bit_depth == 8:
        return bytes(samples)
    if bit_depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    bits = "".join(format(s, f"0{bit_depth}b") for s in samples)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png(name, rows, color_type, bit_depth, extra_chunks=(), interlaced=False):
    """rows: a list of rows, each a list of pixels, each a tuple of channel samples."""
    height, width = len(rows), len(rows[0])
    raw = b""
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            pixels = [rows[y][x] for x in range(x0, width, dx)]
            if pixels:
                raw += b"\0" + pack_row([s for p in pixels for s in p], bit_depth)
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, 1 if interlaced else 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    for kind, payload in extra_chunks:
        data += chunk(kind, payload)
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    (HERE / name).write_bytes(data)
    return data


def jpegs():
    convert("-size", "8x8", "xc:red", "-size", "8x8", "xc:blue", "+append",
            "-quality", "100", "-sampling-factor", "1x1", "two_colors.jpg")
    convert("-size", "372x80", "gradient:white-navy", "-quality", "60", "header_372x80.jpg")
    convert("-size", "8x8", "xc:gray50", "-colorspace", "Gray", "gray.jpg")
    convert("-size", "8x8", "xc:red", "-colorspace", "CMYK", "-quality", "100", "cmyk.jpg")
    convert("-size", "32x16", "gradient:yellow-navy", "-interlace", "JPEG", "progressive.jpg")

    whole = (HERE / "header_372x80.jpg").read_bytes()
    (HERE / "truncated.jpg").write_bytes(whole[: len(whole) * 6 // 10])

    # The frame header (SOF0: FF C0, length, precision, height, width) rewritten to 60000 x 60000.
    small = bytearray((HERE / "two_colors.jpg").read_bytes())
    sof = small.index(b"\xff\xc0")
    small[sof + 5:sof + 9] = struct.pack(">HH", 60000, 60000)
    (HERE / "huge_60000.jpg").write_bytes(bytes(small))


def pngs():
    # Palette, 4 bits, with transparency for two entries: opaque red, green, half-transparent
    # blue, fully transparent black.
    palette = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0])
    png("palette_trns.png", [[(0,), (1,), (2,), (3,)]], 3, 4,
        [(b"PLTE", palette), (b"tRNS", bytes([255, 255, 128, 0]))])
    png("gray2.png", [[(0,), (1,), (2,), (3,)]], 0, 2)
    png("rgba.png", [[(255, 0, 0, 255), (255, 0, 0, 128), (0, 0, 0, 0)]], 6, 8)
    png("rgb16_interlaced.png",
        [[(x * 0x1F00, y * 0x1F00, 0x8080) for x in range(9)] for y in range(9)], 2, 16,
        interlaced=True)
    noisy = [[((x * 37 + y * 91) % 251, (x * 13 ^ y * 7) % 256, (x * y) % 256) for x in range(32)]
             for y in range(32)]
    whole = png("noisy_32x32.png", noisy, 2, 8)
    (HERE / "truncated.png").write_bytes(whole[: len(whole) * 6 // 10])
    (HERE / "noisy_32x32.png").unlink()

    ihdr = struct.pack(">IIBBBBB", 60000, 60000, 8, 2, 0, 0, 0)
    (HERE / "huge_60000.png").write_bytes(
        b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(b"\0" * 64))
        + chunk(b"IEND", b""))


if __name__ == "__main__":
    jpegs()
    pngs()
