"""Pictures through ImageMagick: the screenshots a scenario reads, the skins it serves."""

import os
import subprocess
from pathlib import Path


class Screenshot:
    """The pixels of a screenshot, read through ImageMagick as raw RGB."""

    def __init__(self, path):
        self.path = Path(path)
        size = subprocess.run(["identify", "-format", "%w %h", str(path)], check=True, capture_output=True,
                              text=True, timeout=60).stdout.split()
        self.width, self.height = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], check=True,
                                  capture_output=True, timeout=60).stdout

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def count(self, x0, y0, x1, y1, predicate):
        """How many pixels of the rectangle [x0, x1) x [y0, y1) match."""
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if predicate(self.pixel(x, y)))


def close_to(expected, tolerance=12):
    return lambda rgb: all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def make_picture(path, width, height, color):
    """A plain picture of one colour, in the format its extension names; made aside and
    moved in whole, as scenarios running side by side may serve the same one. The same
    picture is always the same bytes (no time stamps): a scenario that signed its hash
    may serve it after another scenario made it again."""
    path = Path(path)
    made = path.with_name(f".{os.getpid()}.{path.name}")
    subprocess.run(["convert", "-size", f"{width}x{height}", f"xc:rgb{tuple(color)}",
                    "-define", "png:exclude-chunk=date,time", str(made)], check=True, timeout=60)
    made.replace(path)
    return path
