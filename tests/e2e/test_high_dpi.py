"""The skinned window on a display at 150 % and 200 %: the prefix's LogPixels says the
scale, and the program, declared aware of it, scales itself (Wine stretches nothing for
a program that does not). The window, the pictures, the bar and the fonts are their
96-DPI sizes times the scale, and the pictures are resampled smoothly."""

import os
import subprocess
import unittest

from harness import E2E, Screenshot, close_to, wait_for
from install_scenario import BACKGROUND, HEADER, SCREEN, InstallPath

# The header's right half, so that a smooth resampling shows at the seam.
HEADER_RIGHT = (30, 160, 90)
CAPTION = "澜川下载器 2010"


def two_tone_picture(path, width, height, left, right):
    """A picture whose left half is `left` and right half `right`; the same bytes each time."""
    made = path.with_name(f".{os.getpid()}.{path.name}")  # aside, moved in whole
    half = width // 2
    subprocess.run(["convert", "-size", f"{half}x{height}", f"xc:rgb{tuple(left)}",
                    "-size", f"{width - half}x{height}", f"xc:rgb{tuple(right)}", "+append",
                    "-define", "png:exclude-chunk=date,time", str(made)], check=True, timeout=60)
    made.replace(path)
    return path


class ScaledWindow(InstallPath):
    dpi = 144
    download_seconds = 20  # long enough to see the bar move and ask the question

    def scaled(self, value):
        """A 96-DPI pixel count at the display's scale, halves rounded up."""
        return (value * self.dpi + 48) // 96

    def setUp(self):
        super().setUp()
        r = self.prefix.reg("add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                            "/d", str(self.dpi), "/f")
        self.assertEqual(r.returncode, 0, r.stderr)
        header = E2E / "pictures" / "header-two-tone.png"
        two_tone_picture(header, 372, 80, HEADER, HEADER_RIGHT)
        self.server.route("/pdrop2/header.png", file=str(header))
        # Where the frameless window stands: centred as the scaled 400 x 200 window is.
        self.left = (SCREEN[0] - self.scaled(400)) >> 1
        self.top = (SCREEN[1] - self.scaled(200)) >> 1

    def at(self, x, y):
        """A point given at 96 DPI within the window, on the screen."""
        return self.left + self.scaled(x), self.top + self.scaled(y)

    def window_geometry(self):
        found = self.display.visible_windows_named(f"^{CAPTION}$")
        self.assertTrue(found, "no window with the caption")
        shell = self.display.xdotool("getwindowgeometry", "--shell", found[-1]).stdout
        values = dict(line.split("=", 1) for line in shell.split())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def bar_fill(self, shot):
        left, top = self.at(14, 145)
        right = self.left + self.scaled(14 + 362)
        row = top + self.scaled(20) // 2
        return shot.count(left + 2, row, right - 2, row + 1,
                          lambda rgb: not close_to((255, 255, 255), 30)(rgb) and not close_to(BACKGROUND)(rgb))

    def text_rows(self, shot, x0, y0, x1, y1):
        """How many rows, from the first to the last, hold the white text in the rectangle."""
        rows = [y for y in range(y0, y1) if shot.count(x0, y, x1, y + 1, close_to((255, 255, 255), 60))]
        return rows[-1] - rows[0] + 1 if rows else 0

    def test_window_pictures_bar_and_text_at_the_scale(self):
        proc = self.start_pdrop()
        inside = self.at(200, 190)
        if not wait_for(lambda: close_to(BACKGROUND)(self.screenshot("wait").pixel(*inside)), 60, interval=0.5):
            self.fail(f"no scaled window; run log: {self.log.read_bytes()!r}; exit code: {proc.poll()}")
        self.assertEqual(self.window_geometry(), (self.left, self.top, self.scaled(390), self.scaled(200)))

        # The bar is painted and has moved: what is checked below is the running window.
        shot = wait_for(lambda: (s := self.screenshot("moving")) and self.bar_fill(s) > 0 and s, 60, interval=0.5)
        self.assertTrue(shot, "the bar never moved")

        width, height = self.scaled(390), self.scaled(200)
        background = close_to(BACKGROUND)
        for x, y in ((1, 1), (width - 2, height - 2)):
            self.assertTrue(background(shot.pixel(self.left + x, self.top + y)), (x, y))
        self.assertFalse(background(shot.pixel(self.left + width + 1, self.top + height // 2)), "wider than scaled")

        # The header picture fills (9, 35) 372 x 80 scaled, its halves on either side of a seam.
        header_left, header_top = self.at(9, 35)
        header_right, header_bottom = self.at(9 + 372, 35 + 80)
        self.assertTrue(close_to(HEADER)(shot.pixel(header_left, header_top)))
        self.assertTrue(close_to(HEADER_RIGHT)(shot.pixel(header_right - 1, header_bottom - 1)))
        self.assertTrue(background(shot.pixel(header_left - 1, header_top + 10)))
        self.assertTrue(background(shot.pixel(header_right, header_top + 10)))
        self.assertTrue(background(shot.pixel(header_left + 10, header_bottom)))
        # Smooth: at the seam some pixels lie between the halves' colours, as nearest-pixel
        # stretching would never give.
        seam = header_left + (header_right - header_left) // 2
        row = header_top + 10
        blended = shot.count(seam - 4, row, seam + 4, row + 1,
                             lambda rgb: not close_to(HEADER)(rgb) and not close_to(HEADER_RIGHT)(rgb))
        self.assertGreater(blended, 0, "the picture was not resampled smoothly")

        # The bar at (14, 145) 362 x 20 scaled: bare background just outside it.
        bar_left, bar_top = self.at(14, 145)
        bar_right, bar_bottom = self.at(14 + 362, 145 + 20)
        middle = (bar_top + bar_bottom) // 2
        self.assertFalse(background(shot.pixel(bar_left + 1, middle)))
        self.assertFalse(background(shot.pixel(bar_right - 2, middle)))
        self.assertTrue(background(shot.pixel(bar_left - 2, middle)))
        self.assertTrue(background(shot.pixel(bar_right + 1, middle)))
        self.assertTrue(background(shot.pixel(bar_left + 100, bar_top - 2)))
        self.assertFalse(background(shot.pixel(bar_left + 100, bar_top + 1)))

        # The description's font is drawn at the display's size: its glyphs, 10 rows tall
        # at 96 DPI, stand about 10 times the scale (a pixel or two less for rounding), and
        # always taller than the 13 pixels of the unscaled font.
        description = (bar_left, self.at(0, 120)[1], bar_right, bar_top - 1)
        rows = self.text_rows(shot, *description)
        self.assertGreater(rows, 13)
        self.assertGreaterEqual(rows, self.scaled(10) - 2)

        # The close hot spot at (341, 0) 48 x 21 takes its clicks at the scaled place.
        self.display.xdotool("mousemove", *map(str, self.at(341 + 24, 10)), "click", "1")
        self.answer_question("n")
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()


class DoubleScaleWindow(ScaledWindow):
    dpi = 192



if __name__ == "__main__":
    unittest.main()
