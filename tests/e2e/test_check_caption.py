"""The configuration check agrees with the real program: for the publisher kit, served as
the program fetches it, the caption that pdrop2-check says the program runs with is the
title of the program's window, also when the server refuses one of the files or one
arrives after the start-up minute; a picture the program gives up (a slow redirect, a long
wait) the check gives up too; the installer it accepts is the one the program's own
signature check accepts, and one past the build's limit is one both give up."""

import concurrent.futures
import importlib.machinery
import importlib.util
import os
import re
import shutil
import subprocess
from pathlib import Path

from harness import (EXE, GAME_NUMBER, PUBLISHER, SERVER_ROOT, WAITING_FOR_THE_PLAYER, Display, Scenario,
                     signed_installer, wait_closing_a_failed_window, wait_for)

ROOT = Path(__file__).resolve().parents[2]
CHECK_EXE = EXE.with_name("pdrop2-check.exe")
# The Linux check, which emulates the program's transfer rules with its own HTTP client.
NATIVE_CHECK = Path(os.environ.get("PDROP_NATIVE_CHECK") or ROOT / "build" / "native" / "pdrop2-check")
INSTALLER_PATH = "/download/dazarad.exe"


def load_make_site(site):
    loader = importlib.machinery.SourceFileLoader("make_site", str(site / "make-site"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("make_site", loader))
    loader.exec_module(module)
    return module


def effective_value(report, key):
    """(origin, value) of one [ui] key in the check's report."""
    section = report.split("\neffective configuration", 1)[1].split("\n\n", 1)[0]
    for line in section.splitlines():
        match = re.match(rf"^  {re.escape(key)} +(\S+) +(.*)$", line)
        if match:
            return match.group(1), match.group(2)
    raise AssertionError(f"{key} is not in the report:\n{report}")


class CheckAgreesWithTheProgram(Scenario):
    def setUp(self):
        super().setUp()
        self.display = Display(log=self.prefix.display_output)
        self.addCleanup(self.display.stop)
        self.prefix.show_on(self.display)
        # The kit as make-site writes it for the build's server; Wine's http_proxy brings
        # the program's built-in addresses, and the check's, to the local server.
        self.site = self.prefix.work / "site"
        shutil.copytree(ROOT / "site", self.site, ignore=shutil.ignore_patterns("*.dat", "download"))
        self.make_site = load_make_site(self.site)
        self.server.route(INSTALLER_PATH, hang=True)  # the window stays while we look
        self.server.route("/software2.xml", body=b"<software/>")
        shutil.copyfile(CHECK_EXE, self.prefix.work / CHECK_EXE.name)

    def serve_kit(self):
        for template in sorted((self.site / "pdrop2").rglob("*.dat.in")):
            self.make_site.render(template, SERVER_ROOT)
        for path in sorted((self.site / "pdrop2").rglob("*")):
            if path.is_file() and path.suffix != ".in":
                self.server.route("/" + path.relative_to(self.site).as_posix(), file=str(path))

    def env(self):
        return {"http_proxy": self.server.url("/")}

    def run_check(self, installer="publisher", **answer):
        """pdrop2-check.exe, run in the same Windows, on the served kit with the installer
        signed by `installer` (or served as `answer`): (exit code, report)."""
        out = self.prefix.work / "check.txt"
        base = f"{SERVER_ROOT}/pdrop2/"
        self.server.route(INSTALLER_PATH, **(answer or {"file": str(signed_installer(installer))}))
        result = self.prefix.run("cmd", ["/c", f"{CHECK_EXE.name} --game {GAME_NUMBER} {base} > check.txt"],
                                 extra_env=self.env(), timeout=180)
        self.server.route(INSTALLER_PATH, hang=True)
        return result.returncode, out.read_bytes().decode("gbk").replace("\r\n", "\n")

    def run_native_check(self):
        """The Linux check on the same server, when it is built: its report, or None."""
        if not NATIVE_CHECK.is_file():
            return None
        result = subprocess.run([str(NATIVE_CHECK), "--game", str(GAME_NUMBER), f"{SERVER_ROOT}/pdrop2/"],
                                env=dict(os.environ, http_proxy=self.server.url("/")), capture_output=True,
                                timeout=180)
        return result.stdout.decode("utf-8", "replace")

    def both_reports(self):
        """The Windows check's report and the Linux check's (when it is built), run at once on
        the same server: both wait out the same time limits, so side by side they take as
        long as one."""
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            windows, native = pool.submit(self.run_check), pool.submit(self.run_native_check)
            return list(filter(None, [windows.result()[1], native.result()]))

    def checked_caption(self):
        """What the check says of the caption."""
        code, report = self.run_check()
        self.assertEqual(code, 0, report)
        return effective_value(report, "caption")

    def progress_window(self):
        """The title and size of the program's largest window: the progress window."""
        proc = self.prefix.start(EXE, [], extra_env=self.env())
        self.addCleanup(lambda: proc.poll() is None and proc.kill())

        def largest():
            best = None
            for window in self.display.xdotool("search", "--onlyvisible", "--class", "pdrop2.exe").stdout.split():
                geometry = dict(line.split("=", 1) for line in
                                self.display.xdotool("getwindowgeometry", "--shell", window).stdout.split()
                                if "=" in line)
                size = (int(geometry.get("WIDTH", 0)), int(geometry.get("HEIGHT", 0)))
                if size[0] * size[1] > 16 * 16 and (best is None or size[0] * size[1] > best[0][0] * best[0][1]):
                    best = (size, window)
            return best

        found = wait_for(largest, 150, interval=0.5)
        self.assertTrue(found, "the progress window did not appear")
        name = self.display.xdotool("getwindowname", found[1]).stdout.rstrip("\n")
        self.prefix.stop()
        return name, found[0]

    def window_caption(self):
        return self.progress_window()[0]

    def test_the_window_caption_is_the_one_the_check_reports(self):
        self.serve_kit()
        origin, caption = self.checked_caption()
        self.assertEqual(origin, "pdrop.dat:" + str(self.line_of("pdrop2/pdrop.dat.in", "caption=")))
        self.assertEqual(self.window_caption(), caption)

        # A game file of its own replaces the general caption, for the check and the program.
        game_file = self.site / "pdrop2" / "games" / f"{GAME_NUMBER}.dat.in"
        game_file.write_text(game_file.read_text(encoding="utf-8") + "caption=星砂传说 安装程序\n", encoding="utf-8")
        self.serve_kit()
        origin, caption = self.checked_caption()
        self.assertEqual((origin, caption), (f"games/{GAME_NUMBER}.dat:{self.line_of(game_file, 'caption=')}",
                                             "星砂传说 安装程序"))
        self.assertEqual(self.window_caption(), caption)

    def test_a_file_the_server_refuses_is_left_out_by_both(self):
        game_file = self.site / "pdrop2" / "games" / f"{GAME_NUMBER}.dat.in"
        # The game's file names the newest version too: without it the program would hand
        # over at once (quiet path), as the check would say.
        text = game_file.read_text(encoding="utf-8").replace("[forceupdate]\n", "[forceupdate]\nlatest=1.6.5.2288\n", 1)
        game_file.write_text(text + "caption=星砂传说 安装程序\n", encoding="utf-8")
        self.serve_kit()
        self.server.route("/pdrop2/pdrop.dat", status=503)
        code, report = self.run_check()
        self.assertEqual(code, 1, report)
        self.assertRegex(report, r"(?m)^  error +pdrop\.dat +file-fetch +the file could not be fetched \(the server "
                                 r"answered HTTP 503\)")
        origin, caption = effective_value(report, "caption")
        self.assertEqual(origin, f"games/{GAME_NUMBER}.dat:{self.line_of(game_file, 'caption=')}")
        native = self.run_native_check()
        if native is not None:
            self.assertIn("file-fetch", native)
            self.assertEqual(effective_value(native, "caption"), (origin, caption))
        self.assertEqual(self.window_caption(), caption)

    def test_a_background_the_program_gives_up_is_given_up_by_the_check(self):
        """The program's limits on slow transfers, as the check applies them: the window
        is laid out without the background picture in both."""
        self.serve_kit()
        for report in self.both_reports():
            self.assertIn("\nwindow\n  390 x 200 without a frame", report)
        self.assertEqual(self.progress_window()[1], (390, 200))
        picture = (self.site / "pdrop2" / "background.png").read_bytes()
        slow = {
            # One progress window over the whole transfer, redirect included.
            "a slow redirect, then a slow body": [
                ("/pdrop2/background.png", dict(status=302, delay=20, headers={
                    "Location": f"{SERVER_ROOT}/elsewhere/background.png"})),
                ("/elsewhere/background.png", dict(body=picture, delay=15))],
            # No single wait longer than 30 s.
            "a pause of 34 s": [("/pdrop2/background.png", dict(body=picture, pause=[2048, 34]))],
        }
        for what, routes in slow.items():
            with self.subTest(what):
                for path, answer in routes:
                    self.server.route(path, **answer)
                for report in self.both_reports():
                    # Given up, or (a wait past the limit) only a first part that does not decode.
                    self.assertRegex(report, r"(?m)^  backgroundImg +pdrop\.dat:\d+ +(given up: |cut short|does not)")
                    self.assertIn("inside a frame: no background picture is shown", report)
                self.assertNotEqual(self.progress_window()[1], (390, 200))

    def test_a_file_after_the_start_up_minute_is_left_out_by_both(self):
        game_file = self.site / "pdrop2" / "games" / f"{GAME_NUMBER}.dat.in"
        game_file.write_text(game_file.read_text(encoding="utf-8") + "caption=星砂传说 安装程序\n", encoding="utf-8")
        self.serve_kit()
        # Both move steadily (no stall, no long wait), but together take about 68 s of the
        # program's shared minute: the game's file is still under way when it is up.
        folder = self.site / "pdrop2"
        self.server.route("/pdrop2/pdrop.dat", file=str(folder / "pdrop.dat"), throttle=80)
        self.server.route(f"/pdrop2/games/{GAME_NUMBER}.dat", file=str(folder / "games" / f"{GAME_NUMBER}.dat"),
                          throttle=60)
        general_caption = ("pdrop.dat:" + str(self.line_of("pdrop2/pdrop.dat.in", "caption=")), "澜川下载器 2010")
        for report in self.both_reports():
            self.assertRegex(report, rf"(?m)^  games/{GAME_NUMBER}\.dat +given up: still under way")
            self.assertEqual(effective_value(report, "caption"), general_caption)
            self.assertIn("inside a frame: no background picture is shown", report)
        # The program: the general file's caption, and no picture asked for after the minute.
        name, size = self.progress_window()
        self.assertEqual(name, general_caption[1])
        self.assertNotEqual(size, (390, 200))

    def test_an_installer_past_the_builds_limit_is_given_up_by_both(self):
        self.serve_kit()
        # Announced past the limit: refused before a byte of the body is read.
        too_large = dict(body=b"MZ", content_length=600 * 1024 * 1024)
        code, report = self.run_check(**too_large)
        self.assertEqual(code, 1, report)
        self.assertIn(f"the built-in installer at {SERVER_ROOT}{INSTALLER_PATH} has more than "
                      "536870912 bytes, the build's limit", report)
        log = self.enable_log()
        self.server.route(INSTALLER_PATH, **too_large)
        proc = self.prefix.start(EXE, [], extra_env=self.env())
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertEqual(wait_closing_a_failed_window(self.prefix, proc, log, 180), 0)
        self.assertEqual(log.read_bytes().decode("gbk").splitlines(),
                         ["Start download dazarad.exe, 0"] + ["Download dazarad.exe failed"] * 3 +
                         [WAITING_FOR_THE_PLAYER])

    def test_the_installer_is_checked_by_the_programs_own_signature_check(self):
        self.serve_kit()
        size = signed_installer("publisher").stat().st_size
        code, report = self.run_check("publisher")
        self.assertEqual(code, 0, report)
        self.assertIn(f"HTTP 200, {size} bytes, signed by {PUBLISHER}", report)
        for who in ("foreign", "unsigned"):
            with self.subTest(installer=who):
                code, report = self.run_check(who)
                self.assertEqual(code, 1, report)
                self.assertRegex(report, r"(?m)^  error +- +installer +the built-in installer at .* is refused: ")

    def line_of(self, relative, start):
        lines = (self.site / relative).read_text(encoding="utf-8").splitlines()
        return next(number for number, line in enumerate(lines, 1) if line.startswith(start))
