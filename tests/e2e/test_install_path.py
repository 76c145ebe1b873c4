"""The install path: the skinned window, live progress, cancel, and the installer worker
with its attempts, signature check, silent install and hand-off."""

import re
import time
import unittest

from harness import (BUILD, E2E, EXE, GAME_NUMBER, PLATFORM, PRODUCT, WAITING_FOR_THE_PLAYER, Display, Scenario,
                     Screenshot, StandIns, close_to, make_picture, signed_installer, wait_closing_a_failed_window,
                     wait_for)

SCREEN = (1024, 768)
# Where a 400 x 200 window is centred on the test screen; a background picture keeps it.
WINDOW_LEFT = (SCREEN[0] - 400) >> 1
WINDOW_TOP = (SCREEN[1] - 200) >> 1
BACKGROUND = (40, 60, 90)
HEADER = (220, 120, 30)
INSTALLER_PATH = "/download/dazarad.exe"
# The run log of a round whose three attempts all failed.
FAILED_ROUND = ["Start download dazarad.exe, 0"] + ["Download dazarad.exe failed"] * 3 + [WAITING_FOR_THE_PLAYER]


def skinned_config(server):
    return f"""[forceupdate]
latest=1.6.5.2288
url={server.url(INSTALLER_PATH)}

[ui]
headerImg={server.url('/pdrop2/header.png')}
backgroundImg={server.url('/pdrop2/background.png')}
caption=澜川下载器 2010
captionColor=#ffffff
captionX=40
captionY=10
description=正在准备下载 %s
descriptionColor=#ffffff
progress=下载速度: %s/s, 剩余时间 %d 秒
progressColor=#ffffff
imgHeaderX=9
imgHeaderY=35
closeX=341
closeY=0
closeW=48
closeH=21
minimizeX=298
minimizeY=0
minimizeW=48
minimizeH=21
webLink1Text=认证信息
webLink1URL=http://license.example.com/notice?id=1
webLink1Color=#ffffff
webLink1X=45
webLink1Y=181
"""


class InstallPath(Scenario):
    """A machine without the main downloader, a server with the signed installer."""

    download_seconds = None  # how long the installer takes to arrive; None: at full speed
    installer = "publisher"

    def setUp(self):
        super().setUp()
        self.display = Display(f"{SCREEN[0]}x{SCREEN[1]}x24")
        self.addCleanup(self.display.stop)
        self.prefix.show_on(self.display)
        self.standins = StandIns(self.prefix)
        pictures = E2E / "pictures"
        pictures.mkdir(parents=True, exist_ok=True)
        self.server.route("/pdrop2/header.png", file=str(make_picture(pictures / "header.png", 372, 80, HEADER)))
        self.server.route("/pdrop2/background.png",
                          file=str(make_picture(pictures / "background.png", 390, 200, BACKGROUND)))
        self.server.route("/software2.xml", body=b"<software/>")
        self.serve_config(general=skinned_config(self.server))
        self.serve_installer(self.installer, seconds=self.download_seconds)
        self.log = self.enable_log()
        self.temp_before = self.user_temp_files()

    def serve_installer(self, who, path=INSTALLER_PATH, seconds=None, **answer):
        """Serves the stand-in installer signed by `who`, sent over `seconds` when given."""
        installer = signed_installer(who)
        throttle = max(1, installer.stat().st_size // seconds) if seconds else None
        self.server.route(path, file=str(installer), throttle=throttle, **answer)

    def env(self, installer_options="", main_options=""):
        env = self.standins.env(main_options=main_options, installer_options=installer_options)
        env["http_proxy"] = self.server.url("/")  # the built-in addresses reach the local server
        return env

    def start_pdrop(self, args=None, **env):
        args = [self.base_url()] if args is None else args
        proc = self.prefix.start(EXE, args, extra_env=self.env(**env))
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.pdrop = proc
        return proc

    def run_to_end(self, args=None, timeout=180, **env):
        """Runs the program to its end; a window left waiting after a failed round is closed."""
        return wait_closing_a_failed_window(self.prefix, self.start_pdrop(args, **env), self.log, timeout)

    def screenshot(self, name):
        return Screenshot(self.display.screenshot(self.prefix.work / f"{name}.png"))

    def wait_for_window(self, timeout=60):
        """Waits until the skin's background is on the screen."""
        inside = (WINDOW_LEFT + 200, WINDOW_TOP + 190)

        def shown():
            return close_to(BACKGROUND)(self.screenshot("wait").pixel(*inside))
        if not wait_for(shown, timeout, interval=0.5):
            output = self.prefix.output.read_bytes()[-2000:]
            fetched = [r["path"] for r in self.server.requests()]
            self.fail(f"the skinned window did not appear; fetched: {fetched}; run log: {self.log.read_bytes()!r}; "
                      f"exit code: {self.pdrop.poll()}; Wine's output: {output!r}")

    def wait_for_window_gone(self, timeout=20):
        inside = (WINDOW_LEFT + 200, WINDOW_TOP + 190)
        return wait_for(lambda: not close_to(BACKGROUND)(self.screenshot("gone").pixel(*inside)), timeout,
                        interval=0.5)

    def bar_fill(self, shot):
        """How far the progress bar is filled, in pixels, on its middle row."""
        bar_left, bar_top, bar_width = WINDOW_LEFT + 14, WINDOW_TOP + 145, 362
        row = bar_top + 10
        return shot.count(bar_left + 2, row, bar_left + bar_width - 2, row + 1,
                          lambda rgb: not close_to((255, 255, 255), 30)(rgb) and not close_to(BACKGROUND)(rgb))

    def user_temp_files(self):
        return {p for p in self.prefix.temp.rglob("*")}

    def assert_nothing_left_behind(self):
        """Nothing new in the user's temporary folder, and no staging folder left in the
        Windows folder's Temp."""
        self.assertEqual(sorted(self.user_temp_files() - self.temp_before), [])
        windows_temp = self.prefix.drive_c / "windows" / "temp"
        self.assertEqual(sorted(p.name for p in windows_temp.glob("pdrop-*")), [])

    def bar_moved_beyond(self, fill, name, timeout=30):
        """A screenshot whose progress bar is filled further than `fill`, once the download
        has moved it on (the first chunks of a slow download take seconds); None if it does
        not within `timeout`."""
        def moved():
            shot = self.screenshot(name)
            return shot if self.bar_fill(shot) > fill else None
        return wait_for(moved, timeout, interval=0.5)

    def question_box(self):
        """The cancel question's window, once it is there; None after 20 s. The minimised
        application window carries the same title on a bar about 20 pixels high: the
        question is the window named so that is taller than that."""
        def box():
            for window in self.display.xdotool("search", "--name", "^下载器$").stdout.split():
                size = self.display.xdotool("getwindowgeometry", window).stdout
                match = re.search(r"Geometry: (\d+)x(\d+)", size)
                if match and int(match.group(2)) > 60:
                    return window
            return None
        return wait_for(box, 20)

    def answer_question(self, key):
        box = self.question_box()
        self.assertTrue(box, "no question box")
        self.type_into(box, key)

    def type_into(self, window, key):
        """Presses a key as a player does, on the keyboard into the focused window: a key
        sent to a window (XSendEvent) can leave Wine's key state down, and the next question
        box to open then takes it for its own answer."""
        self.display.xdotool("windowfocus", "--sync", window)
        self.display.xdotool("key", key)

    def assert_installed_and_handed_off(self):
        self.assertEqual(self.standins.installer.values("args"), ["/S"])
        self.assertEqual(self.standins.main.wait_for("message"), [f"5108 {GAME_NUMBER} 0"])


class SuccessfulInstall(InstallPath):
    def test_log_order_and_nothing_left_behind(self):
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        exe = self.prefix.windows_path(self.prefix.install_dir() / "varari.exe")
        window = self.standins.main.values("window")[0]
        self.assertEqual(self.log_lines(), [
            "Start download dazarad.exe, 0",
            "Executing varari.exe",
            "software.xml updated",
            "Executing " + exe,
            f"SendMessage {window}, 5108, {GAME_NUMBER}",
            "Download dazarad.exe complete successful",
        ])
        self.assert_nothing_left_behind()

    def test_configured_address_404_falls_back_to_the_built_in_one(self):
        self.server.route(INSTALLER_PATH + "-missing", status=404)
        self.serve_config(general=skinned_config(self.server).replace(
            self.server.url(INSTALLER_PATH), self.server.url(INSTALLER_PATH + "-missing")))
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        hosts = [r["host"] for r in self.server.requests(INSTALLER_PATH)]
        self.assertEqual(hosts, ["update.example.com"])
        self.assertNotIn("Download dazarad.exe failed", self.log_lines())


class WindowDuringDownload(InstallPath):
    download_seconds = 30  # long enough to watch the bar move, also on a loaded machine

    def test_skin_layout_and_moving_progress(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        first = self.screenshot("first")
        # The background fills the frameless 390 x 200 window at the 400 x 200 centring.
        for x, y in ((2, 2), (387, 197), (200, 190)):
            self.assertTrue(close_to(BACKGROUND)(first.pixel(WINDOW_LEFT + x, WINDOW_TOP + y)), (x, y))
        self.assertFalse(close_to(BACKGROUND)(first.pixel(WINDOW_LEFT + 391, WINDOW_TOP + 100)))
        # The header picture at (9, 35), 372 x 80.
        for x, y in ((9, 35), (380, 114), (200, 70)):
            self.assertTrue(close_to(HEADER)(first.pixel(WINDOW_LEFT + x, WINDOW_TOP + y)), (x, y))
        self.assertTrue(close_to(BACKGROUND)(first.pixel(WINDOW_LEFT + 8, WINDOW_TOP + 34)))
        second = self.bar_moved_beyond(self.bar_fill(first), "second")
        self.assertTrue(second, "the bar did not move")
        line = (WINDOW_LEFT + 14, WINDOW_TOP + 170, WINDOW_LEFT + 376, WINDOW_TOP + 186)
        self.assertGreater(second.count(*line, close_to((255, 255, 255), 60)), 20, "no progress line")
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()


class DamagedHeaderPicture(InstallPath):
    download_seconds = 10

    def test_undecodable_header_is_hidden_and_the_window_carries_on(self):
        # A truncated PNG answered with 200: fetched, not decodable.
        whole = (E2E / "pictures" / "header.png").read_bytes()
        self.server.route("/pdrop2/header.png", body=whole[: len(whole) // 2])
        proc = self.start_pdrop()
        self.wait_for_window()
        shot = self.screenshot("damaged")
        for x, y in ((9, 35), (200, 70)):
            self.assertTrue(close_to(BACKGROUND)(shot.pixel(WINDOW_LEFT + x, WINDOW_TOP + y)), (x, y))
        proc.wait(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()


class Cancel(InstallPath):
    download_seconds = 60  # room for two questions, also under the slower 32-bit Wine

    def click_hot_spot(self, which):
        x = {"close": 360, "minimise": 310}[which]
        self.display.xdotool("mousemove", str(WINDOW_LEFT + x), str(WINDOW_TOP + 10), "click", "1")

    def taskbar(self, *action):
        """The application window carries the taskbar button "下载器". It is a 0 x 0 pop-up
        without an X window of its own, so the stand-in taskbar speaks to it by message."""
        return self.prefix.run(BUILD / "standin_taskbar.exe", ["PdropApplication", *action]).returncode

    def assert_one_worker_ran_to_the_end(self, proc):
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()
        self.assertEqual(len(self.server.requests(INSTALLER_PATH)), 1, "a second worker started")

    def test_no_brings_the_window_back_with_the_bar_moved_on(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        before = self.bar_fill(self.screenshot("before"))
        self.click_hot_spot("close")
        self.assertTrue(self.wait_for_window_gone(), "the window stayed while the question was open")
        self.answer_question("n")
        self.wait_for_window(20)
        self.assertTrue(self.bar_moved_beyond(before, "after"), "the bar did not move on")
        self.assert_one_worker_ran_to_the_end(proc)

    def test_minimise_and_restore_keep_the_one_worker(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        self.click_hot_spot("minimise")
        self.assertTrue(self.wait_for_window_gone(), "minimising left the window on the screen")
        self.assertEqual(self.taskbar(), 0, "no application window to restore")
        self.wait_for_window(20)
        self.assert_one_worker_ran_to_the_end(proc)

    def test_yes_ends_the_program_and_no_installer_runs(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        self.click_hot_spot("close")
        self.answer_question("y")
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.standins.installer.lines(), [])
        self.assertEqual(self.standins.main.lines(), [])

    def test_closing_the_taskbar_button_asks_too(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        before = self.bar_fill(self.screenshot("before"))
        self.assertEqual(self.taskbar("close"), 0, "no application window")
        self.assertTrue(self.wait_for_window_gone(), "the window stayed while the question was open")
        self.answer_question("n")
        self.wait_for_window(20)
        self.assertTrue(self.bar_moved_beyond(before, "after"), "the bar did not move on")
        # Closed while minimised: the same question, and "No" brings the window back.
        self.click_hot_spot("minimise")
        self.assertTrue(self.wait_for_window_gone(), "minimising left the window on the screen")
        self.assertEqual(self.taskbar("close"), 0)
        self.answer_question("n")
        self.wait_for_window(20)
        self.assert_one_worker_ran_to_the_end(proc)

    def test_esc_asks_like_the_close_button_and_enter_does_nothing(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        found = self.display.xdotool("search", "--onlyvisible", "--name", "^澜川下载器 2010$").stdout.split()
        self.assertTrue(found, "no window named by the caption")
        self.type_into(found[0], "Return")
        time.sleep(2)
        inside = (WINDOW_LEFT + 200, WINDOW_TOP + 190)
        self.assertTrue(close_to(BACKGROUND)(self.screenshot("enter").pixel(*inside)), "Enter hid the window")
        self.type_into(found[0], "Escape")
        self.assertTrue(self.wait_for_window_gone(), "Esc did not ask")
        self.answer_question("n")
        self.wait_for_window(20)
        self.assert_one_worker_ran_to_the_end(proc)

    def test_log_off_asks_nothing_and_ends_the_program(self):
        for question_open in (False, True):
            with self.subTest(question_open=question_open):
                proc = self.start_pdrop()
                self.wait_for_window()
                if question_open:
                    self.click_hot_spot("close")
                    self.assertTrue(self.question_box(), "no question box")
                # Log-off asks every top-level window whether the session may end, then ends it.
                self.assertEqual(self.prefix.run("wineboot", ["--end-session"], timeout=60).returncode, 0)
                proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(self.standins.installer.lines(), [])


class MousePresses(InstallPath):
    """The window class asks for double clicks, so a quick second press arrives as one:
    it must act like the first. The window must stay while the presses are made and
    answered, also under the slower 32-bit Wine; the scenarios do not wait for the end."""
    download_seconds = 60

    def test_link_opens_in_the_browser_at_every_press(self):
        self.prefix.use_standin_browser()
        proc = self.start_pdrop()
        self.wait_for_window()
        link = '"http://license.example.com/notice?id=1"'  # one quoted argument
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 50), str(WINDOW_TOP + 186), "click", "1")
        self.assertEqual(self.standins.browser.wait_for("args"), [link])
        self.display.xdotool("click", "--repeat", "2", "--delay", "100", "1")
        self.assertTrue(wait_for(lambda: self.standins.browser.values("args") == [link] * 3, 30),
                        self.standins.browser.values("args"))
        self.assertIsNone(proc.poll(), "the window was gone before the presses were answered")

    def test_a_quick_second_press_on_the_free_area_drags_the_window(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        x, y = WINDOW_LEFT + 385, WINDOW_TOP + 130  # right of the header and the text block
        self.display.xdotool("mousemove", str(x), str(y), "click", "1")
        self.display.xdotool("mousedown", "1")
        for step in range(1, 11):
            self.display.xdotool("mousemove", str(x + 5 * step), str(y + 3 * step))
        self.display.xdotool("mouseup", "1")

        def moved():  # by (50, 30): the old top-left corner is bare, the skin reaches past the old bottom-right
            shot = self.screenshot("moved")
            return (not close_to(BACKGROUND)(shot.pixel(WINDOW_LEFT + 2, WINDOW_TOP + 2))
                    and close_to(BACKGROUND)(shot.pixel(WINDOW_LEFT + 390 + 40, WINDOW_TOP + 200 + 20)))
        self.assertTrue(wait_for(moved, 10, interval=0.5), "the window did not move")
        self.assertIsNone(proc.poll())


class FailedDownloads(InstallPath):
    def test_no_network_three_failed_attempts_then_the_window_waits(self):
        # Nothing answers: no configuration, no pictures, no installer; the proxy that
        # stands for the internet refuses every connection.
        proc = self.prefix.start(EXE, ["http://127.0.0.1:9/pdrop2/"],
                                 extra_env=dict(self.env(), http_proxy="http://127.0.0.1:9"))
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        self.assertEqual(wait_closing_a_failed_window(self.prefix, proc, self.log, 180), 0)
        self.assertEqual(self.log_lines(), FAILED_ROUND)
        self.assertEqual(self.server.requests(), [])
        self.assert_nothing_left_behind()

    def test_configured_and_built_in_addresses_failing_make_six_requests(self):
        self.server.route(INSTALLER_PATH, status=503)
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(self.log_lines(), FAILED_ROUND)
        hosts = [r["host"] for r in self.server.requests(INSTALLER_PATH)]
        self.assertEqual(hosts.count("update.example.com"), 3)
        self.assertEqual(len(hosts), 6)

    def test_refused_installers_are_never_started(self):
        for who in ("unsigned", "tampered", "foreign"):
            with self.subTest(installer=who):
                self.server.reset()
                self.serve_config(general=skinned_config(self.server))
                self.server.route("/pdrop2/header.png", status=404)
                self.server.route("/pdrop2/background.png", status=404)
                self.server.route(INSTALLER_PATH, file=str(signed_installer(who)))
                self.log.write_bytes(b"")
                self.assertEqual(self.run_to_end(), 0)
                lines = self.log_lines()
                self.assertEqual(lines.count("Download dazarad.exe failed"), 3, lines)
                self.assertNotIn("Executing varari.exe", lines)
                self.assertTrue(all(line.startswith("dazarad.exe refused: ") for line in lines
                                    if "refused" in line), lines)
                self.assertEqual(self.standins.installer.lines(), [])
                self.assert_nothing_left_behind()

    def test_installer_exit_code_1_means_no_hand_off(self):
        self.assertEqual(self.run_to_end(installer_options="exit=1"), 0)
        self.assertEqual(self.standins.installer.values("exit"), ["1"])
        self.assertEqual(self.log_lines(), [
            "Start download dazarad.exe, 0",
            "Executing varari.exe",
            "Download dazarad.exe complete successful",
        ])
        self.assertEqual(self.standins.main.lines(), [])


class FailedRound(InstallPath):
    """After the last failed attempt the window stays and says so; the player tries again
    once the connection is back, or closes it without a question, as nothing runs."""

    def setUp(self):
        super().setUp()
        # No description of its own: the line is bare until the failure is told on it.
        self.serve_config(general=skinned_config(self.server).replace("description=正在准备下载 %s\n", ""))
        self.server.route(INSTALLER_PATH, status=503)
        self.standins.use_taskbar_list()

    def description_ink(self):
        """Light text pixels on the description line, below the bar."""
        shot = self.screenshot("description")
        return shot.count(WINDOW_LEFT + 14, WINDOW_TOP + 120, WINDOW_LEFT + 300, WINDOW_TOP + 140,
                          lambda rgb: not close_to(BACKGROUND, 60)(rgb))

    def wait_for_the_failure(self):
        proc = self.start_pdrop()
        self.wait_for_window()
        self.assertTrue(wait_for(lambda: self.log_lines()[-1:] == [WAITING_FOR_THE_PLAYER], 120), self.log_lines())
        self.assertIsNone(proc.poll(), "the window closed after the failed round")
        return proc

    def assert_second_round_installs(self, proc):
        proc.communicate(timeout=180)
        self.assertEqual(proc.returncode, 0)
        self.assert_installed_and_handed_off()
        self.assertEqual(self.log_lines()[:len(FAILED_ROUND) + 2], FAILED_ROUND + [
            "Start download dazarad.exe, 0", "Executing varari.exe"])
        self.assertEqual(self.log_lines()[-1], "Download dazarad.exe complete successful")

    def test_the_window_tells_the_failure_and_enter_tries_again(self):
        proc = self.wait_for_the_failure()
        self.assertTrue(wait_for(lambda: self.description_ink() > 50, 10), "no failure text")
        self.assertEqual(self.standins.taskbar.values("state")[-1], "4")  # the error state
        found = self.display.xdotool("search", "--onlyvisible", "--name", "^澜川下载器 2010$").stdout.split()
        self.assertTrue(found, "no window named by the caption")
        self.serve_installer("publisher")  # the connection is back
        self.display.xdotool("key", "--window", found[0], "Return")
        self.assert_second_round_installs(proc)

    def test_one_click_on_the_window_tries_again(self):
        proc = self.wait_for_the_failure()
        self.serve_installer("publisher")
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 385), str(WINDOW_TOP + 130), "click", "1")
        self.assert_second_round_installs(proc)

    def test_closing_after_the_failure_asks_nothing(self):
        proc = self.wait_for_the_failure()
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 360), str(WINDOW_TOP + 10), "click", "1")
        proc.communicate(timeout=30)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.log_lines(), FAILED_ROUND)
        self.assertEqual(self.standins.installer.lines(), [])


def request_header(request, name):
    """The value of the header `name` in a logged request, or None."""
    return next((v for k, v in request["headers"] if k.lower() == name.lower()), None)


class Resume(InstallPath):
    """A line that drops part-way. The configuration names no installer address, so every
    attempt asks the built-in one, and the next attempt can continue what the last kept."""

    ETAG = {"ETag": '"v1"'}

    def setUp(self):
        super().setUp()
        self.serve_config(general=skinned_config(self.server).replace(f"url={self.server.url(INSTALLER_PATH)}\n", ""))
        self.body = signed_installer("publisher").read_bytes()
        self.cut = len(self.body) * 6 // 10

    def serve(self, *answers):
        self.server.route(INSTALLER_PATH, sequence=[dict(body=self.body, **a) for a in answers])

    def asked(self, name="Range"):
        return [request_header(r, name) for r in self.server.requests(INSTALLER_PATH)]

    def assert_installed_after(self, failed_attempts):
        self.assertEqual(self.run_to_end(), 0)
        self.assert_installed_and_handed_off()
        lines = self.log_lines()
        self.assertEqual(lines[:1 + failed_attempts],
                         ["Start download dazarad.exe, 0"] + ["Download dazarad.exe failed"] * failed_attempts)
        self.assertEqual(lines[1 + failed_attempts], "Executing varari.exe")
        self.assertEqual(lines[-1], "Download dazarad.exe complete successful")
        self.assert_nothing_left_behind()

    def taskbar_states(self):
        """The taskbar button's progress states in order, repeats left out, and its values."""
        states = []
        for state in self.standins.taskbar.values("state"):
            if not states or states[-1] != state:
                states.append(state)
        return states, [int(v.split("/")[0]) for v in self.standins.taskbar.values("value")]

    def fresh_run(self):
        """Between the cases of a table: a new log, new records, new answers."""
        self.server.reset()
        self.serve_config(general=skinned_config(self.server).replace(f"url={self.server.url(INSTALLER_PATH)}\n", ""))
        self.server.route("/software2.xml", body=b"<software/>")
        self.log.write_bytes(b"")
        for record in (self.standins.installer, self.standins.main):
            record.path.unlink(missing_ok=True)

    def test_a_cut_then_206_continues_and_the_installer_runs(self):
        self.standins.use_taskbar_list()
        self.serve({"cut_at": self.cut, "headers": self.ETAG, "ranges": True},
                   {"headers": self.ETAG, "ranges": True})
        self.assert_installed_after(failed_attempts=1)
        self.assertEqual(self.asked(), [None, f"bytes={self.cut}-"])
        self.assertEqual(self.asked("If-Range"), [None, '"v1"'])
        self.assertEqual(self.server.bytes_sent(INSTALLER_PATH), len(self.body))
        # Normal (2) while it runs, paused (8) between the attempts, none (0) once the
        # installer runs; the bar goes on from the bytes kept, never back.
        states, values = self.taskbar_states()
        self.assertEqual(states, ["2", "8", "2", "0"])
        self.assertEqual(values, sorted(values))
        self.assertGreater(values[-1], 9000)

    def test_a_whole_new_body_starts_over(self):
        cases = {
            "the range answered with 200": ({"headers": self.ETAG},),
            "a changed ETag": ({"headers": {"ETag": '"v2"'}, "ranges": True},),
        }
        for case, rest in cases.items():
            with self.subTest(case):
                self.fresh_run()
                self.serve({"cut_at": self.cut, "headers": self.ETAG, "ranges": True}, *rest)
                self.assert_installed_after(failed_attempts=1)
                self.assertEqual(self.asked(), [None, f"bytes={self.cut}-"])
                self.assertEqual(self.server.bytes_sent(INSTALLER_PATH), self.cut + len(self.body))

    def test_a_206_that_is_not_the_rest_fails_and_the_next_attempt_starts_from_0(self):
        size = len(self.body)
        cases = {
            "wrong start": (self.cut + 1, f"bytes {self.cut + 1}-{size - 1}/{size}"),
            "wrong total": (self.cut, f"bytes {self.cut}-{size - 1}/{size + 1}"),
        }
        for case, (start, content_range) in cases.items():
            with self.subTest(case):
                self.fresh_run()
                self.server.route(INSTALLER_PATH, sequence=[
                    {"body": self.body, "cut_at": self.cut, "headers": self.ETAG},
                    {"status": 206, "body": self.body[start:], "headers": dict(self.ETAG, **{
                        "Content-Range": content_range})},
                    {"body": self.body, "headers": self.ETAG},
                ])
                self.assert_installed_after(failed_attempts=2)
                self.assertEqual(self.asked(), [None, f"bytes={self.cut}-", None])

    def test_without_a_validator_nothing_is_asked_for_again(self):
        self.serve({"cut_at": self.cut, "ranges": True}, {"ranges": True})
        self.assert_installed_after(failed_attempts=1)
        self.assertEqual(self.asked(), [None, None])

    def test_the_partial_file_is_never_started_when_every_attempt_is_cut(self):
        quarter = len(self.body) // 4
        self.standins.use_taskbar_list()
        self.serve({"cut_at": quarter, "headers": self.ETAG, "ranges": True})
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(self.log_lines(), FAILED_ROUND)
        self.assertEqual(self.asked(), [None, f"bytes={quarter}-", f"bytes={2 * quarter}-"])
        self.assertEqual(self.standins.installer.lines(), [])
        self.assertEqual(self.taskbar_states()[0], ["2", "8", "2", "8", "2", "4"])  # error (4) at the end
        self.assert_nothing_left_behind()


class LaunchDecisionOnTheInstallPath(InstallPath):
    """Decisions that lead to the window although a main downloader is there."""

    def test_forced_update_installs_although_the_main_downloader_runs(self):
        self.serve_config(general=skinned_config(self.server).replace("[ui]", "1.6.5.2282=1\n\n[ui]"))
        self.standins.install_main_downloader(self.prefix.install_dir(), "1.6.5.2282")
        running = self.standins.start_running_main_downloader()
        self.assertEqual(self.run_to_end(installer_options="version=1.6.5.2288"), 0)
        self.assertEqual(self.standins.installer.values("args"), ["/S"])
        self.assertEqual(self.standins.uninstaller.lines(), [])
        self.assertTrue(wait_for(lambda: running.values("message") + self.standins.main.values("message"), 30))

    def test_force_level_2_uninstalls_silently_before_the_window(self):
        self.serve_config(general=skinned_config(self.server).replace("[ui]", "1.6.5.2282=2\n\n[ui]"))
        folder = self.prefix.install_dir()
        self.standins.install_main_downloader(folder, "1.6.5.2282")
        self.assertEqual(self.run_to_end(), 0)
        self.assertEqual(self.standins.uninstaller.values("args"), ["/S"])
        self.assertEqual(self.standins.uninstaller.values("show"), ["0"])
        self.assertEqual(self.standins.uninstaller.values("exe")[0].lower(),
                         (self.prefix.windows_path(folder) + "\\uninst.exe").lower())
        self.assert_installed_and_handed_off()

    def test_testui_shows_the_window_although_the_copy_is_current(self):
        self.standins.install_main_downloader(self.prefix.install_dir(), "1.6.5.2288")
        for switch in ("-testui", "/TESTUI"):
            with self.subTest(switch=switch):
                self.log.write_bytes(b"")
                self.assertEqual(self.run_to_end([self.base_url(), switch]), 0)
                self.assertEqual(self.log_lines()[0], "Start download dazarad.exe, 0")


class WithoutConfiguration(InstallPath):
    """Offline at first, the server down or a portal in the way: no configuration arrives,
    so no "latest" version is known. A machine without the main downloader must still get
    it, from the built-in address."""

    def test_no_configuration_and_no_copy_installs_from_the_built_in_address(self):
        self.serve_config(general=None, game=None)
        self.assertEqual(self.run_to_end([]), 0)
        self.assert_installed_and_handed_off()
        self.assertEqual([r["host"] for r in self.server.requests(INSTALLER_PATH)], ["update.example.com"])


class SecondStart(InstallPath):
    """A player who thinks nothing happened starts the program again: the second start
    must not race the first with a second download and installer."""

    def test_a_second_start_brings_the_minimised_window_back_and_ends(self):
        self.server.route(INSTALLER_PATH, hang=True)  # the first run's window stays
        first = self.start_pdrop()
        self.wait_for_window()
        self.display.xdotool("mousemove", str(WINDOW_LEFT + 310), str(WINDOW_TOP + 10), "click", "1")
        self.assertTrue(self.wait_for_window_gone(), "minimising left the window on the screen")
        asked = len(self.server.requests())
        second = self.prefix.start(EXE, [self.base_url()], extra_env=self.env())
        self.addCleanup(lambda: second.poll() is None and second.kill())
        self.assertEqual(second.wait(timeout=60), 0)
        self.wait_for_window(20)
        self.assertEqual(self.log_lines()[-1], "Already running: its window is brought to the front")
        self.assertEqual(len(self.server.requests()), asked, "the second start fetched something")
        self.assertIsNone(first.poll())


class RepeatedStarts(InstallPath):
    """Start after start of the install path, each the first program of its prefix's
    session as in a scenario, must show the window: a start that hangs once in many
    is a player left in front of nothing."""

    starts = 3 if PLATFORM == "win32" else 10  # the emulated prefix starts programs five times slower

    def test_every_start_shows_the_window(self):
        self.standins.install_main_downloader(self.prefix.install_dir(), "1.6.5.2282")
        self.server.route(INSTALLER_PATH, hang=True)  # the window stays as it first appears
        for start in range(self.starts):
            with self.subTest(start=start):
                proc = self.start_pdrop()
                self.wait_for_window()
                self.assertIsNone(proc.poll())
            proc.kill()
            proc.wait()
            self.prefix.stop()


if __name__ == "__main__":
    unittest.main()


NOT_SHOWN = "The window could not be shown: installing without it"


class WithoutADisplay(InstallPath):
    """The prefix draws on X, but its display is gone: no window can be made. The player
    still gets the game, and the program ends when the work does, whichever way it went."""

    def setUp(self):
        super().setUp()
        # A refused address rather than the freed display number, which a server started
        # beside this scenario could take over.
        self.prefix.env["DISPLAY"], holder = self.display.stop_for_good()
        self.addCleanup(holder.close)

    def test_the_install_runs_without_the_window(self):
        # The stand-in main downloader cannot make its window on the lost display either, so
        # the installer ends with 1 and no hand-off waits for it.
        self.assertEqual(self.run_to_end(timeout=120, installer_options="exit=1"), 0)
        self.assertEqual(self.standins.installer.values("args"), ["/S"])
        # Wine sometimes reports the showing although nothing reaches the screen: the work
        # then starts from the show event, as on a display, and still ends the program.
        lines = [line for line in self.log_lines() if line != NOT_SHOWN]
        self.assertEqual(lines, ["Start download dazarad.exe, 0", "Executing varari.exe",
                                 "Download dazarad.exe complete successful"])

    def test_a_failed_round_ends_the_program_as_nobody_can_try_again(self):
        self.server.route(INSTALLER_PATH, status=503)
        proc = self.start_pdrop()
        # Ends without anyone closing anything. Not its exit code: where Wine reported a
        # showing, its X11 driver may end the process with 1 once it touches the lost display.
        proc.wait(timeout=120)
        self.assertEqual([line for line in self.log_lines() if line != NOT_SHOWN], FAILED_ROUND[:-1])
