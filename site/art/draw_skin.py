#!/usr/bin/env python3
"""Draws the progress window's skin pictures from plain shapes, gradients and text
with ImageMagick, so the committed pictures can be made again and changed:

    site/art/draw_skin.py            # writes into site/pdrop2/

    pdrop2/background.png   390 x 200  the whole window: dark title band (white caption,
                                       minimise and close marks), light body for the texts
    pdrop2/varari.png       372 x 80   the publisher's header, for games without their own
    pdrop2/games/18-header.jpg 372 x 80  game 18's header (a JPEG: both kinds are read)

The places follow the layout keys of pdrop2/pdrop.dat (caption at 40,10; header at 9,35;
minimise at 298,0 and close at 341,0, each 48 x 21). Stars are placed by a seeded
generator, and dates are left out of the files, so the output is the same every time.
"""

import random
import subprocess
import sys
from pathlib import Path

SITE = Path(__file__).resolve().parents[1]
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
# Without dates in the files the pictures only change when the drawing does.
# 8-bit RGB without an alpha channel: the window draws the pixels as they are.
REPRODUCIBLE = ["-strip", "-depth", "8", "-define", "png:exclude-chunks=date,time"]


def convert(*args):
    subprocess.run(["convert", *map(str, args)], check=True)


def background(out):
    w, h, band = 390, 200, 30
    convert(
        "-size", f"{w}x{h}", "gradient:#fbfcfe-#e6ecf5",
        # The title band: dark enough for the white caption and the light marks.
        "(", "-size", f"{w}x{band}", "gradient:#22345a-#131f38", ")",
        "-geometry", "+0+0", "-composite",
        "-fill", "#f08a24", "-draw", f"line 0,{band} {w},{band}",
        "-fill", "#f6b24a", "-draw", f"line 0,{band + 1} {w},{band + 1}",
        # The logo left of the caption: an orange disc with a white wave.
        "-fill", "#f08a24", "-stroke", "none", "-draw", "circle 22,15 22,6",
        "-fill", "none", "-stroke", "white", "-strokewidth", "2",
        "-draw", "bezier 15,16 18,11 21,20 24,14",
        "-draw", "bezier 21,14 24,9 27,18 30,12",
        # Minimise (298..346) and close (341..389) marks; the close area wins the overlap.
        "-stroke", "#c9d4ea", "-strokewidth", "2",
        "-draw", "line 316,15 326,15",
        "-draw", "line 361,7 369,15", "-draw", "line 369,7 361,15",
        # A thin frame around the header's place (9,35, 372 x 80) and around the window.
        "-strokewidth", "1", "-stroke", "#c3cde0", "-fill", "none",
        "-draw", "rectangle 8,34 381,115",
        "-stroke", "#0e182c", "-draw", f"rectangle 0,0 {w - 1},{h - 1}",
        *REPRODUCIBLE, f"PNG24:{out}")


def stars(rng, count, w, h, top_bias=1.0):
    """`-draw` arguments for small light dots, denser towards the top."""
    args = []
    for _ in range(count):
        x = rng.random() * w
        y = (rng.random() ** (1 + top_bias)) * h
        r = 0.5 + rng.random() * 1.1
        shade = 200 + int(rng.random() * 55)
        args += ["-fill", f"rgb({shade},{shade},{min(255, shade + 20)})",
                 "-draw", f"circle {x:.1f},{y:.1f} {x + r:.1f},{y:.1f}"]
    return args


def publisher_header(out):
    w, h = 372, 80
    rng = random.Random(2010)
    waves = []
    for i, shade in enumerate(("#2e7fa8", "#3b94bd", "#56aed3")):
        y = 52 + i * 9
        waves += ["-fill", shade, "-draw",
                  f"path 'M 0,{y} C 90,{y - 14} 180,{y + 14} 280,{y - 4} S 360,{y - 8} {w},{y - 2} "
                  f"L {w},{h} L 0,{h} Z'"]
    convert(
        "-size", f"{w}x{h}", "gradient:#0f3d5e-#1c6e93",
        *stars(rng, 25, w, 40), *waves,
        "-font", CJK_FONT, "-fill", "white", "-pointsize", "26",
        "-annotate", "+18+38", "澜川网络",
        "-pointsize", "13", "-fill", "#d9eef8", "-annotate", "+20+60", "游戏下载器 · 一次安装，畅玩全部游戏",
        *REPRODUCIBLE, f"PNG24:{out}")


def game_header(out):
    w, h = 372, 80
    rng = random.Random(18)
    dunes = [
        "-fill", "#6b3f2a", "-draw", f"path 'M 0,62 C 80,46 150,70 240,56 S 330,50 {w},58 L {w},{h} L 0,{h} Z'",
        "-fill", "#8f5634", "-draw", f"path 'M 0,72 C 100,60 190,80 290,66 S 350,64 {w},70 L {w},{h} L 0,{h} Z'",
    ]
    convert(
        "-size", f"{w}x{h}", "gradient:#1a1446-#c2603a",
        *stars(rng, 70, w, 55, top_bias=1.5),
        # A falling star over the dunes.
        "-stroke", "#ffe9b0", "-strokewidth", "1.5", "-draw", "line 300,12 330,24",
        "-stroke", "none", "-fill", "#fff6d8", "-draw", "circle 331,24 333,24",
        *dunes,
        "-font", CJK_FONT, "-pointsize", "30",
        "-fill", "#1a1030", "-annotate", "+20+45", "星砂传说",
        "-fill", "#ffe7a6", "-annotate", "+18+43", "星砂传说",
        "-quality", "90", *REPRODUCIBLE, out)


def main():
    pdrop2 = SITE / "pdrop2"
    (pdrop2 / "games").mkdir(parents=True, exist_ok=True)
    background(pdrop2 / "background.png")
    publisher_header(pdrop2 / "varari.png")
    game_header(pdrop2 / "games" / "18-header.jpg")
    return 0


if __name__ == "__main__":
    sys.exit(main())
