#!/usr/bin/env python3
"""Copies an exe and gives the copy another fixed file version.

Usage: set_file_version.py SOURCE.exe DEST.exe A.B.C.D

Rewrites dwFileVersionMS/LS of the one VS_FIXEDFILEINFO block (signature 0xFEEF04BD,
structure version 1.0). The string table's "FileVersion" is left alone. Same rules as
tools/standins/file_version_patch.h, which the stand-in installer uses.
"""
import struct
import sys

SIGNATURE = struct.pack("<II", 0xFEEF04BD, 0x00010000)


def parse_version(text):
    parts = text.split(".")
    if len(parts) != 4 or not all(p.isdigit() and int(p) <= 0xFFFF for p in parts):
        raise ValueError(f"not a version a.b.c.d with parts 0..65535: {text!r}")
    return [int(p) for p in parts]


def set_file_version(image, version):
    offsets = []
    at = image.find(SIGNATURE)
    while at != -1:
        if at + 16 <= len(image):
            offsets.append(at)
        at = image.find(SIGNATURE, at + 1)
    if len(offsets) != 1:
        raise ValueError(f"expected one fixed file version block, found {len(offsets)}")
    a, b, c, d = parse_version(version)
    patched = bytearray(image)
    patched[offsets[0] + 8:offsets[0] + 16] = struct.pack("<II", a << 16 | b, c << 16 | d)
    return bytes(patched)


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    source, dest, version = argv[1:]
    with open(source, "rb") as f:
        image = f.read()
    try:
        patched = set_file_version(image, version)
    except ValueError as error:
        sys.exit(f"{source}: {error}")
    with open(dest, "wb") as f:
        f.write(patched)


if __name__ == "__main__":
    main(sys.argv)
